// The program and its terminal: Ctrl-C, no controlling terminal, standard input not the terminal.
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include "support/lotto_run.h"

namespace e2e {
namespace {

struct CtrlCCase {
  const char* name;
  friend void PrintTo(const CtrlCCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::string> lines;  // typed before
  std::string keys;                // typed at the prompt, Ctrl-C among them
  std::vector<std::string> screen;
  Position cursor;
  bool yearFileWritten;
};

std::vector<std::string> DoneWithRow24(std::string row24) {
  std::vector<std::string> rows =
      FirstScreenRows({{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "31  1  40  11  21"});
  rows[23] = std::move(row24);
  return rows;
}

const CtrlCCase kCtrlCCases[] = {
    {"AtTheFirstPrompt",
     {},
     "\x03",
     ScreenWith({{1, AtColumn10(kTitle)}, {3, "         1. szám = ^C"}}),
     {1, 4},
     false},
    // Ctrl-C acts at once: the keys typed after it are thrown away, not echoed.
    {"MidLineKeysAfterItDiscarded",
     {"7"},
     "12\x03"
     "99\r",
     ScreenWith(
         {{1, AtColumn10(kTitle)}, {3, "         1. szám = 7"}, {5, "         2. szám = 12^C"}}),
     {1, 6},
     false},
    {"AtTheWeekPrompt",
     {"1 2 3 4 5"},
     "\x03",
     FirstScreenRows(
         {{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "^C", "", Reached::kWeekAsked}),
     {1, 16},
     false},
    {"AtTheWaitAfterTheCompletionMessage",
     {"1 2 3 4 5", "1"},
     "\x03",
     DoneWithRow24("^C"),
     {1, 25},
     true},
};

class CtrlCTest : public ::testing::TestWithParam<CtrlCCase> {};

TEST_P(CtrlCTest, EndsWith255AndRestoresTheTerminal) {
  const CtrlCCase& c = GetParam();
  LottoRun s;
  ASSERT_TRUE(TypeLines(s, c.lines));
  ASSERT_TRUE(s.WaitForInput());
  s.Type(c.keys);
  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_EQ(s.Stdout(), "") << "Ctrl-C ends the run with no message";
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  EXPECT_EQ(s.UnreadInputAtExit(), 0) << "keys typed after Ctrl-C must not reach the shell";
  EXPECT_TRUE(ScreenIs(s, c.screen));
  EXPECT_EQ(s.Cursor(), c.cursor);
  EXPECT_EQ(s.Dir().Exists("lotto52.ki"), c.yearFileWritten);
}

INSTANTIATE_TEST_SUITE_P(Cases, CtrlCTest, ::testing::ValuesIn(kCtrlCCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Thousands of keys come after the Ctrl-C, all there before it looks (it is stopped meanwhile,
// with the terminal left raw): they are thrown away with the rest, and none is left for the
// shell.
TEST(CtrlC, ThousandsOfKeysTypedAfterItNeverReachTheShell) {
  LottoRun s;
  ASSERT_TRUE(s.WaitForInput());
  s.Signal(SIGSTOP);
  ASSERT_TRUE(s.WaitForStop());
  s.Type("\x03" + std::string(8000, '7'));
  s.Signal(SIGCONT);
  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_EQ(s.UnreadInputAtExit(), 0);
  EXPECT_TRUE(ScreenIs(s, ScreenWith({{1, AtColumn10(kTitle)}, {3, "         1. szám = ^C"}})));
}

// ---- What the terminal itself sends through the input ----

struct SwallowedCase {
  const char* name;
  friend void PrintTo(const SwallowedCase& c, std::ostream* out) { *out << c.name; }
  std::string typed;  // 12 80 5 47 33 and Enter, with what is swallowed among them
};

const SwallowedCase kSwallowedCases[] = {
    // Late replies to queries of a program that ran before, and mouse reports, arrive as if
    // typed: each is swallowed whole.
    {"TerminalReports",
     "12 "
     "\x1b]11;rgb:0000/0000/0000\a"  // OSC, ended by BEL
     "80 "
     "\x1bP1$r0m\x1b\\"  // DCS, ended by ST
     "5 "
     "\x1b_Gi=1;OK\x1b\\"  // APC
     "\x1b[M #1"           // an X10 mouse report: its three bytes look like keys
     "47 "
     "\x1b^note\x1b\\"                     // PM
     "\x1bXtext\x1b\\"                     // SOS
     "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"    // OSC, ended by ST
     "\x1b[<0;3;4M\x1b[24;80R\x1b[?64;1c"  // SGR mouse, cursor position, device attributes
     "33\r"},
    // More keys at one prompt than the program keeps typed ahead (64 KiB), control keys that are
    // ignored, still leave room for those behind them: the Enter ends the line.
    {"MoreControlKeysThanAreKeptAhead", "12 " + std::string(70 * 1024, '\x1a') + "80 5 47 33\r"},
};

class SwallowedTest : public ::testing::TestWithParam<SwallowedCase> {};

TEST_P(SwallowedTest, TheNumbersAroundAreReadAsTyped) {
  LottoRun s;
  ASSERT_TRUE(s.WaitForInput());
  s.Type(GetParam().typed);
  ASSERT_TRUE(TypeLines(s, {"1"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows({{"12 80 5 47 33", "", "", "", ""},
                                           "5  12  33  47  80",
                                           "1",
                                           WeekRow(FixtureYear()[0])})));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {5, 12, 33, 47, 80}));
}

INSTANTIATE_TEST_SUITE_P(Cases, SwallowedTest, ::testing::ValuesIn(kSwallowedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Keys typed before the start ----

// Keys typed while the shell starts the program are taken by the terminal in its cooked mode,
// which turns Enter into a line feed: such a line feed ends the line as Enter does. A line feed
// typed later (Ctrl-J) is a control key, and ignored.
TEST(Terminal, AnEnterTypedBeforeTheStartEndsItsLine) {
  LottoRun s({.typedBeforeStart = "1 2 3 4 5\r"});
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s, FirstScreenRows(
             {{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "", "", Reached::kWeekAsked})));
  s.Type("1\n");
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(15), AtColumn10(kAskWeek + "1")) << "the line goes on";
  EXPECT_EQ(s.Row(17), "");
  s.Type("\r");
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(17), AtColumn10(WeekRow(FixtureYear()[0])));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
}

// ---- Start-ups that end before anything is drawn ----

struct RefusedStartCase {
  const char* name;
  friend void PrintTo(const RefusedStartCase& c, std::ostream* out) { *out << c.name; }
  SessionOptions options;  // but the directory
  int code;
  const char* reason;  // a word of the sentence on standard error
};

const RefusedStartCase kRefusedStarts[] = {
    {"NoControllingTerminal", {.noTerminal = true}, 152, "controlling terminal"},
    // Such a terminal shows cursor sequences as garbage.
    {"DumbTerminal", {.environment = {"TERM=dumb"}}, 152, "TERM=dumb"},
};

class RefusedStartTest : public ::testing::TestWithParam<RefusedStartCase> {};

TEST_P(RefusedStartTest, OneSentenceOnStandardErrorAndTheRuntimeErrorBeforeAnyFile) {
  const RefusedStartCase& c = GetParam();
  LottoRun s(c.options);
  EXPECT_EQ(s.WaitForExit(), c.code);
  EXPECT_EQ(s.Stdout(), "Runtime error " + std::string(c.code < 10 ? "00" : "") +
                            std::to_string(c.code) + " at 0000:0000.\r\n");
  EXPECT_EQ(std::count(s.Stderr().begin(), s.Stderr().end(), '\n'), 1) << s.Stderr();
  EXPECT_TRUE(s.Stderr().ends_with('\n'));
  EXPECT_NE(s.Stderr().find(c.reason), std::string::npos) << s.Stderr();
  EXPECT_EQ(s.Output(), "") << "nothing is drawn";
  if (!c.options.noTerminal) {
    EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  }
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedStartTest, ::testing::ValuesIn(kRefusedStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// The terminal is opened once: with room for the descriptors 0 to 2 and one more (which the
// dynamic loader needs, so no smaller limit lets the program start), the run goes on to the draw
// file, whose open fails with too many open files.
TEST(Terminal, AtTheOpenFilesLimitTheDrawFileFailsWithCode4) {
  LottoRun s({.openFilesLimit = 4});
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  EXPECT_EQ(s.WaitForExit(), 4);
  EXPECT_TRUE(s.Stdout().starts_with("Runtime error 004 at ")) << s.Stdout();
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

// Without TERM the program draws as on any terminal that places the cursor.
TEST(Terminal, UnsetTermDrawsAsUsual) {
  LottoRun s({.environment = {"TERM"}});
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s,
      FirstScreenRows({{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "31  1  40  11  21"})));
  EXPECT_EQ(FinishRun(s), 0);
}

// ---- Standard descriptors closed or going nowhere ----

// Started with standard descriptors closed, the program does not take them for its own files:
// the runtime-error message goes nowhere, not into the terminal.
class ClosedDescriptorsTest : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(ClosedDescriptorsTest, StayOutOfTheProgramsWay) {
  LottoRun s({.closedDescriptors = GetParam()}, {.lottosz = std::nullopt});
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  EXPECT_EQ(s.WaitForExit(), 2) << "lottosz.dat is missing";
  EXPECT_EQ(s.Output().find("Runtime error"), std::string::npos);
  EXPECT_EQ(s.Stderr(), "");
  EXPECT_TRUE(ScreenIs(
      s, FirstScreenRows(
             {{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "", Reached::kWeekAsked})));
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDescriptorsTest,
                         ::testing::Values(std::vector<int>{1}, std::vector<int>{2},
                                           std::vector<int>{0, 1}, std::vector<int>{0, 2},
                                           std::vector<int>{1, 2}, std::vector<int>{0, 1, 2}),
                         [](const auto& info) {
                           std::string name = "Closed";
                           for (const int fd : info.param) name += std::to_string(fd);
                           return name;
                         });

// What the descriptor `fd` of the process names: a file, a device, "pipe:[...]".
std::string DescriptorTarget(pid_t pid, int fd) {
  std::error_code error;
  const auto link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  return std::filesystem::read_symlink(link, error).string();
}

// Each descriptor closed at the start is the null device while the program runs, so that the
// terminal, which the program opens next, never takes the place of standard error.
TEST_P(ClosedDescriptorsTest, EachIsTheNullDeviceWhileTheProgramRuns) {
  LottoRun s({.closedDescriptors = GetParam()});
  ASSERT_TRUE(s.WaitForInput());
  for (const int fd : GetParam()) EXPECT_EQ(DescriptorTarget(s.Pid(), fd), "/dev/null") << fd;
  s.Type("\x03");
  EXPECT_EQ(s.WaitForExit(), 255);
}

// The message's write to a pipe whose reader is gone fails; the run still ends with the error's
// status, not by SIGPIPE.
TEST(Terminal, RuntimeErrorIntoAPipeWithoutAReaderEndsWithItsStatus) {
  LottoRun s({.stdoutReaderGone = true}, {.lottosz = std::nullopt});
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  EXPECT_EQ(s.WaitForExit(), 2);
  EXPECT_EQ(s.TerminatingSignal(), 0);
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

// The keyboard is the terminal itself, whatever standard input is.
TEST(Terminal, StandardInputElsewhereKeysStillFromTheTerminal) {
  LottoRun s({.stdinFromNull = true});
  ASSERT_TRUE(TypeLines(s, {"9 8 7 6 5", "2"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s,
      FirstScreenRows({{"9 8 7 6 5", "", "", "", ""}, "5  6  7  8  9", "2", "32  2  41  12  22"})));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace e2e
