/*
 * Builds the screens, year texts and year files that the end-to-end tests expect, and drives the
 * program through a pseudo-terminal session. A test turns input bytes into a Year with ParseYear,
 * and from that Year come both the expected rows (WeekRow, FirstScreenRows) and the expected
 * output file (YearFile). TypeLines answers the prompts and FinishRun takes the run to its end, so
 * they are called in that order, with the program waiting for input in between. The remaining
 * helpers check runtime-error stops, prepare preload settings and look into a run's directory.
 */
#include "support/lotto_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace e2e {

std::string Prompt(int i) {
  return std::to_string(i) + ". szám = ";
}

std::string AtColumn10(std::string_view text) {
  return std::string(9, ' ') + std::string(text);
}

std::vector<std::string> ScreenWith(std::initializer_list<std::pair<int, std::string>> rows,
                                    int rowCount) {
  std::vector<std::string> screen(static_cast<size_t>(rowCount));
  // Rows count from 1, so row 19 lands at index 18; at() throws for a row outside the screen, row
  // 0 included.
  for (const auto& [row, text] : rows) screen.at(static_cast<size_t>(row - 1)) = text;
  return screen;
}

::testing::AssertionResult ScreenIs(const PtySession& session,
                                    const std::vector<std::string>& expected) {
  const std::vector<std::string> actual = session.Screen();
  std::ostringstream differences;
  bool same = expected.size() == actual.size();
  if (!same) differences << "expected " << expected.size() << " rows\n";
  // Only rows present on both sides are compared; a differing row count has already made the
  // result a failure.
  for (size_t i = 0; i < actual.size() && i < expected.size(); ++i) {
    if (expected[i] == kAnyRow || expected[i] == actual[i]) continue;
    same = false;
    differences << "row " << i + 1 << ": expected |" << expected[i] << "|\n"
                << "        got      |" << actual[i] << "|\n";
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences.str() << session.Dump();
}

Year FixtureYear() {
  Year year;
  // The five offsets differ, so a week never repeats a number, and the largest, w + 39, ends at 90
  // in week 51.
  for (int w = 1; w <= 51; ++w) year.push_back(Week{w + 30, w, w + 39, w + 10, w + 20});
  return year;
}

std::string SampleYearText() {
  std::ifstream in(LOTTO_SAMPLE_YEAR, std::ios::binary);
  // The failure is recorded without stopping the test, which goes on with an empty text.
  if (!in) ADD_FAILURE() << "cannot read the sample year " << LOTTO_SAMPLE_YEAR;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// RunDirectory comes before PtySession in the base list, so dir_ exists when In() fills it, and
// the files are in place before the session starts. Swapping the bases would break this.
LottoRun::LottoRun(SessionOptions options, const RunFiles& files)
    : PtySession(In(dir_, std::move(options), files)) {}

SessionOptions LottoRun::In(const WorkDir& dir, SessionOptions options, const RunFiles& files) {
  if (files.lottosz) dir.Write("lottosz.dat", *files.lottosz);
  // Runs after lottosz.dat is written, so that the hook can still change or replace that file.
  if (files.prepare) files.prepare(dir);
  options.directory = dir.Path();
  return options;
}

std::string YearText(const Year& year) {
  std::string text;
  for (const Week& week : year) {
    for (int p = 0; p < 5; ++p) text += (p ? " " : "") + std::to_string(week[p]);
    text += "\n";
  }
  return text;
}

Year ParseYear(const std::string& text) {
  std::istringstream in(text);
  // Entries the text does not supply stay 0; reading stops at the first token that is not a
  // number.
  Year year(51, Week{});
  long long value = 0;
  for (int i = 0; i < 255 && in >> value; ++i) {
    // Keeps the low byte: 300 is stored as 44 and -1 as 255. Entry i = 7 goes to week index 1,
    // position 2.
    year[i / 5][i % 5] = static_cast<int>(value & 0xFF);
  }
  return year;
}

std::string YearFile(const Year& year, const Week& week52) {
  std::string bytes;
  auto line = [&](const Week& week) {
    // The last number gets its blank too, so a line reads "1 2 3 4 5 " before CR LF.
    for (int n : week) bytes += std::to_string(n) + " ";
    bytes += "\r\n";
  };
  for (const Week& week : year) line(week);
  line(week52);
  return bytes;
}

std::string WeekRow(const Week& week) {
  std::string row;
  for (int n : week) row += std::to_string(n) + "  ";
  return row.substr(0, row.size() - 2);
}

std::vector<std::string> FirstScreenRows(const FirstScreen& screen) {
  std::vector<std::string> rows(25);
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  rows[0] = AtColumn10(kTitle);
  // Prompts 1 to 5 fall on indexes 2, 4, 6, 8 and 10. Trimming matters when nothing was typed, as
  // the prompt itself ends in a blank.
  for (int i = 1; i <= 5; ++i) rows[2 * i] = trimmed(AtColumn10(Prompt(i) + screen.typed[i - 1]));
  rows[12] = AtColumn10(screen.sorted);
  rows[14] = trimmed(AtColumn10(kAskWeek + screen.n));
  // When only the week was asked for, rows 17, 19 and 21 stay blank and are compared as such.
  if (screen.reached != Reached::kWeekAsked) {
    rows[16] = screen.week.empty() ? "" : AtColumn10(screen.week);
    rows[18] = kAnyRow;
    rows[20] = kAnyRow;
  }
  if (screen.reached == Reached::kFileWritten) rows[22] = AtColumn10(kDone);
  return rows;
}

bool TypeLines(PtySession& session, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    // There is no wait after the last line, so the caller waits before looking at the screen.
    if (!session.WaitForInput()) return false;
    session.Type(line + "\r");
  }
  return true;
}

int FinishRun(PtySession& session) {
  // The first Enter goes out without a wait, so the program must already be waiting. Five at most
  // keep a program that asks forever from looping here.
  for (int enters = 0; enters < 5 && !session.Exited(); ++enters) {
    session.Type("\r");
    if (!session.WaitForInputOrExit()) break;
  }
  return session.WaitForExit();
}

::testing::AssertionResult IsRuntimeError(const std::string& stdoutText, int code) {
  static const std::regex kMessage("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  std::smatch match;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", code);
  // regex_match needs the whole output to fit, so extra text before or after the message fails.
  // Code 5 is compared as "005".
  if (std::regex_match(stdoutText, match, kMessage) && match[1] == digits) {
    return ::testing::AssertionSuccess();
  }
  std::string shown;
  for (char c : stdoutText)
    shown += c == '\r' ? std::string("\\r") : c == '\n' ? "\\n" : std::string(1, c);
  return ::testing::AssertionFailure() << "standard output \"" << shown
                                       << "\" is not the runtime-error message of code " << digits;
}

std::vector<std::string> NamesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be opened gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> CallSeams(std::vector<std::string> settings) {
  // A sanitized program wants its runtime loaded first; the shim comes before it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already in the environment are kept in front, joined by a colon.
  const std::string asanOptions = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  settings.push_back(std::string("LD_PRELOAD=") + LOTTO_CALL_SEAMS);
  settings.push_back("ASAN_OPTIONS=" + asanOptions + "verify_asan_link_order=0");
  return settings;
}

std::vector<std::string> SlowWrites(int microseconds) {
  return CallSeams({"SLOW_WRITE_MICROSECONDS=" + std::to_string(microseconds)});
}

bool SavesInto(pid_t pid, const std::filesystem::path& dir) {
  std::error_code error;
  // The links under /proc hold resolved paths, so dir is resolved too before its name is compared
  // with a file's parent.
  const std::filesystem::path directory = std::filesystem::canonical(dir, error);
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::filesystem::path file = std::filesystem::read_symlink(entry.path(), error);
    if (file.parent_path() == directory && file.filename() != "lottosz.dat") return true;
  }
  return false;
}

std::filesystem::path ProgramForAnyUser(const WorkDir& dir) {
  namespace fs = std::filesystem;
  const fs::path program = dir / "lotto";
  fs::copy_file(ProgramUnderTest(), program);
  // Other users need search permission on the directory as well as execute permission on the copy.
  fs::permissions(dir.Path(), fs::perms(0755));
  fs::permissions(program, fs::perms(0755));
  return program;
}

void ExpectRuntimeErrorStop(PtySession& session, int code) {
  // Waiting for the exit comes first, so that the output and final terminal settings checked below
  // are complete.
  EXPECT_EQ(session.WaitForExit(), code);
  EXPECT_TRUE(IsRuntimeError(session.Stdout(), code));
  EXPECT_EQ(session.Stderr(), "");
  EXPECT_TRUE(
      SameTerminalSettings(session.InitialTerminalSettings(), session.FinalTerminalSettings()));
}

}  // namespace e2e
