// The program and its terminal: Ctrl-C, no controlling terminal, standard input not the terminal.
#include <algorithm>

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
  bool year_file_written;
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
  WorkDir dir;
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  PtySession s({.directory = dir.path()});
  ASSERT_TRUE(TypeLines(s, c.lines));
  ASSERT_TRUE(s.WaitForInput());
  s.Type(c.keys);
  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_EQ(s.Stdout(), "") << "Ctrl-C ends the run with no message";
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  EXPECT_EQ(s.UnreadInputAtExit(), 0) << "keys typed after Ctrl-C must not reach the shell";
  EXPECT_TRUE(ScreenIs(s, c.screen));
  EXPECT_EQ(s.Cursor(), c.cursor);
  EXPECT_EQ(dir.Exists("lotto52.ki"), c.year_file_written);
}

INSTANTIATE_TEST_SUITE_P(Cases, CtrlCTest, ::testing::ValuesIn(kCtrlCCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Terminal, NoControllingTerminalStopsWith152BeforeAnyFile) {
  WorkDir dir;
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  PtySession s({.directory = dir.path(), .no_terminal = true});
  EXPECT_EQ(s.WaitForExit(), 152);
  EXPECT_TRUE(IsRuntimeError(s.Stdout(), 152));
  // One sentence, on one line.
  EXPECT_GT(s.Stderr().size(), 10u);
  EXPECT_EQ(std::count(s.Stderr().begin(), s.Stderr().end(), '\n'), 1) << s.Stderr();
  EXPECT_TRUE(s.Stderr().ends_with('\n'));
  EXPECT_FALSE(dir.Exists("lotto52.ki"));
}

// The keyboard is the terminal itself, whatever standard input is.
TEST(Terminal, StandardInputElsewhereKeysStillFromTheTerminal) {
  WorkDir dir;
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  PtySession s({.directory = dir.path(), .stdin_from_null = true});
  ASSERT_TRUE(TypeLines(s, {"9 8 7 6 5", "2"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s,
      FirstScreenRows({{"9 8 7 6 5", "", "", "", ""}, "5  6  7  8  9", "2", "32  2  41  12  22"})));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(dir.Read("lotto52.ki"), YearFile(FixtureYear(), {5, 6, 7, 8, 9}));
}

}  // namespace
}  // namespace e2e
