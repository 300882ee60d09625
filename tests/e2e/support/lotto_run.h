// What the lotto program shows and writes, and the steps of a run, for the end-to-end tests.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_session.h"

namespace e2e {

// Screen texts as a UTF-8 terminal shows them.
inline const std::string kTitle = "Adja meg az 52. hét lottószámait!";
inline const std::string kAskWeek = "Adjon meg egy számot 1-51 között! N = ";
inline const std::string kDone = "A fájl kiírása befejezôdött";
inline const std::string kSomeUndrawn = "Van olyan szám, amit nem húztak ki.";
inline const std::string kNoneUndrawn = "Nincs olyan szám, amit nem húztak ki.";
inline const std::string kOddCountTail = " alkalommal húztak páratlan számot.";
inline const std::string kPrimesCaption = "A következô prímeket nem húzták ki.";
// "1. szám = " ... "5. szám = "
std::string Prompt(int i);
// The text as it stands from column 10 of its row.
std::string AtColumn10(std::string_view text);

// An expected row that ScreenIs does not compare (the statistics rows, filled by a later stage).
inline const std::string kAnyRow = "\x01(not compared)";

// A screen of `rowCount` rows, blank but for the given (row, text) pairs.
std::vector<std::string> ScreenWith(std::initializer_list<std::pair<int, std::string>> rows,
                                    int rowCount = 25);

// The whole screen, row by row, against the expected rows (one per screen row).
::testing::AssertionResult ScreenIs(const PtySession& session,
                                    const std::vector<std::string>& expected);

using Week = std::array<int, 5>;
using Year = std::vector<Week>;  // weeks 1 to 51, as stored (0 to 255)

// A year of 51 distinct weeks of five distinct numbers from 1 to 90, not in order within a week:
// week w is w+30, w, w+39, w+10, w+20 (week 1: 31 1 40 11 21; week 51: 81 51 90 61 71).
Year FixtureYear();
// The bytes of examples/lottosz.dat, the sample year; a failure when it cannot be read.
std::string SampleYearText();
// The year as "lottosz.dat": one week a line, numbers separated by one blank, LF line ends.
std::string YearText(const Year& year);
// The integer tokens of a plain decimal "lottosz.dat", modulo 256, as weeks.
Year ParseYear(const std::string& text);
// The bytes "lotto52.ki" must hold: weeks 1 to 51, then week 52.
std::string YearFile(const Year& year, const Week& week52);
// A week as the screen shows it: each number followed by two blanks (trailing blanks trimmed).
std::string WeekRow(const Week& week);

// The usual run: week 52 typed as 1 2 3 4 5, then week 1 asked for, over an older year file whose
// bytes are kOldYear; the directory then holds the two files alone.
inline const std::vector<std::string> kEntry = {"1 2 3 4 5", "1"};
inline const Week kWeek52 = {1, 2, 3, 4, 5};
inline const std::string kOldYear = "an older year\r\n";
inline const std::vector<std::string> kTheTwoFiles = {"lotto52.ki", "lottosz.dat"};

// What the directory of a run holds when the program starts.
struct RunFiles {
  // The bytes of "lottosz.dat"; none at all when empty (std::nullopt).
  std::optional<std::string> lottosz = YearText(FixtureYear());
  // Anything else the test puts there first (a "lotto52.ki", a link, a named pipe, permissions).
  std::function<void(const WorkDir& dir)> prepare{};
};

// The directory that a LottoRun makes for its session, made before the session starts.
class RunDirectory {
 protected:
  WorkDir dir_;
};

// One run of the program in a fresh directory of its own that holds `files`: the session starts
// there at once, with `options` (whose directory is this one).
class LottoRun : private RunDirectory, public PtySession {
 public:
  explicit LottoRun(SessionOptions options = {}, const RunFiles& files = {});

  const WorkDir& Dir() const { return dir_; }

 private:
  static SessionOptions In(const WorkDir& dir, SessionOptions options, const RunFiles& files);
};

// How far the first screen got.
enum class Reached { kWeekAsked, kWeekShown, kFileWritten };
struct FirstScreen {
  std::array<std::string, 5> typed;  // the echo after each prompt, rows 3 to 11
  std::string sorted;                // row 13 from column 10
  std::string n;                     // the echo after the N prompt, row 15
  std::string week;                  // row 17 from column 10, once shown
  Reached reached = Reached::kFileWritten;
};
// The 25 rows of the first screen: rows 19 and 21 are not compared once the week is shown.
std::vector<std::string> FirstScreenRows(const FirstScreen& screen);

// Types each line followed by Enter, waiting for the program to ask before each one.
bool TypeLines(PtySession& session, const std::vector<std::string>& lines);

// From the completion message on: presses Enter at every wait until the program ends (a later
// stage adds waits after this one), and returns the exit status.
int FinishRun(PtySession& session);

// Standard output holds exactly the runtime-error message of `code`.
::testing::AssertionResult IsRuntimeError(const std::string& stdoutText, int code);

// The names in a directory, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& dir);
// Environment entries that preload the library of call seams (support/call_seams.c), set by the
// "NAME=value" entries of `settings`.
std::vector<std::string> CallSeams(std::vector<std::string> settings);
// Those that slow each write of the program to a regular file by `microseconds`, so that the save
// of the year file lasts a while.
std::vector<std::string> SlowWrites(int microseconds);
// Whether process `pid` has a file open in `dir` other than "lottosz.dat": the year file, or
// the new file that replaces it.
bool SavesInto(pid_t pid, const std::filesystem::path& dir);

// A copy of the program in `dir`, where any user may run it (the build tree may lie below a
// directory that is closed to others).
std::filesystem::path ProgramForAnyUser(const WorkDir& dir);

// Waits for the program to end and checks that it stopped with runtime error `code`: that status,
// the message alone on standard output, nothing on standard error, the terminal settings restored.
void ExpectRuntimeErrorStop(PtySession& session, int code);

}  // namespace e2e
