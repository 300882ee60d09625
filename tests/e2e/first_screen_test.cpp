// The first screen on a real terminal: week 52 typed at the five prompts, N, week N shown, the
// completion message, and the year file written from it.
#include <cstring>

#include "support/lotto_run.h"

namespace e2e {
namespace {

// One number a line, out of order, with the sample year: every prompt, the cursor at each one, the
// whole screen at the completion message, the year file, and nothing on standard output.
TEST(MainRun, SampleYearWithNumbersOutOfOrder) {
  const std::string yearText = SampleYearText();
  const Year year = ParseYear(yearText);

  LottoRun s({}, {.lottosz = yearText});
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(s, ScreenWith({{1, "         Adja meg az 52. hét lottószámait!"},
                                      {3, "         1. szám ="}})));
  EXPECT_EQ(s.Cursor(), (Position{20, 3}));

  const char* numbers[] = {"80", "5", "47", "12", "33"};
  for (int i = 0; i < 5; ++i) {
    s.Type(numbers[i]);
    ASSERT_TRUE(s.WaitForInput());
    EXPECT_EQ(s.Cursor(), (Position{20 + static_cast<int>(strlen(numbers[i])), 2 * i + 3}));
    s.Type("\r");
    ASSERT_TRUE(s.WaitForInput());
    if (i < 4) {
      EXPECT_EQ(s.Cursor(), (Position{20, 2 * i + 5})) << "prompt " << i + 2;
    }
  }
  EXPECT_EQ(s.Row(13), "         5  12  33  47  80");
  EXPECT_EQ(s.Row(15), "         Adjon meg egy számot 1-51 között! N =");
  EXPECT_EQ(s.Cursor(), (Position{48, 15}));

  s.Type("3\r");
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(s, {
                              "         Adja meg az 52. hét lottószámait!",
                              "",
                              "         1. szám = 80",
                              "",
                              "         2. szám = 5",
                              "",
                              "         3. szám = 47",
                              "",
                              "         4. szám = 12",
                              "",
                              "         5. szám = 33",
                              "",
                              "         5  12  33  47  80",
                              "",
                              "         Adjon meg egy számot 1-51 között! N = 3",
                              "",
                              AtColumn10(WeekRow(year[2])),
                              "",
                              kAnyRow,
                              "",
                              kAnyRow,
                              "",
                              "         A fájl kiírása befejezôdött",
                              "",
                              "",
                          }));
  EXPECT_EQ(s.Cursor(), (Position{1, 24}));
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(year, {5, 12, 33, 47, 80}));

  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "") << "only a runtime error may write to standard output";
  EXPECT_EQ(s.Stderr(), "");
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  // The run stays on the main screen, so what it showed is still there after the end.
  EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(s.Output().find("\x1b[?47h"), std::string::npos);
  EXPECT_EQ(s.Output().find("\x1b[?1047h"), std::string::npos);
}

// The line editor on the terminal: Backspace (both codes) and Ctrl-S, Esc and Ctrl-A erasing,
// Ctrl-D and Ctrl-F bringing back the previous line, keys that give no character ignored, an empty
// line skipped.
TEST(LineEditing, EditingKeysAtThePrompts) {
  LottoRun s;
  ASSERT_TRUE(s.WaitForInput());

  s.Type("1234\x7f\x08\x13");  // Backspace as 127 and as 8, and Ctrl-S: back, blank, back
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(3), "         1. szám = 1");
  EXPECT_EQ(s.Cursor(), (Position{21, 3}));
  s.Type("\x7f\x7f");  // with nothing left to erase, the prompt stays whole
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(3), "         1. szám =");
  EXPECT_EQ(s.Cursor(), (Position{20, 3}));
  s.Type("17\r");

  ASSERT_TRUE(s.WaitForInput());
  s.Type("999\x1b");  // a lone Esc, nothing after it, erases the whole line
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(5), "         2. szám =");
  EXPECT_EQ(s.Cursor(), (Position{20, 5}));
  s.Type("8\x01");  // so does Ctrl-A
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(5), "         2. szám =");
  EXPECT_EQ(s.Cursor(), (Position{20, 5}));
  // An Esc followed at once by a byte that cannot start a key sequence is a lone Esc too. (Wine's
  // console, which reads the terminal's keys for a Windows build, takes the two as Alt and 4: there
  // the Esc comes alone.)
  if (s.UnderWine()) {
    s.Type("7\x1b");
    ASSERT_TRUE(s.WaitForInput());
    s.Type("45");
  } else {
    s.Type(std::string("7\x1b") + "45");
  }
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(5), "         2. szám = 45");
  EXPECT_EQ(s.Cursor(), (Position{22, 5}));
  s.Type("\r");

  ASSERT_TRUE(s.WaitForInput());
  s.Type("\x04");  // Ctrl-D brings back one character of the previous line
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(7), "         3. szám = 4");
  s.Type("\x06");  // Ctrl-F the rest of it, up to its end
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(7), "         3. szám = 45");
  EXPECT_EQ(s.Cursor(), (Position{22, 7}));
  s.Type("\r");

  ASSERT_TRUE(s.WaitForInput());
  // Arrow keys (CSI and SS3 forms), F1 and F5 of the Linux console, F1 and F2 with a modifier as
  // SS3 with parameters, Ctrl-Z, a tab and a character outside code page 437 do nothing. (Wine's
  // console knows only the arrows of these, and leaves the terminal's Ctrl-Z stopping the process.)
  s.Type(s.UnderWine() ? "6\x1b[A\t€\x1bOB1"
                       : "6\x1b[A\x1b[[A\x1b[[E\x1bO2P\x1bO1;2Q\x1a\t€\x1bOB1");
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(9), "         4. szám = 61");
  EXPECT_EQ(s.Cursor(), (Position{22, 9}));
  s.Type("\r");

  ASSERT_TRUE(s.WaitForInput());
  s.Type("\r");  // an empty line: the echo moves to the next row and the prompt waits on
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Cursor(), (Position{1, 12}));
  s.Type("2\r");
  ASSERT_TRUE(s.WaitForInput());
  s.Type("1\r");
  ASSERT_TRUE(s.WaitForInput());

  std::vector<std::string> expected = FirstScreenRows(
      {{"17", "45", "45", "61", ""}, "2  17  45  45  61", "1", "31  1  40  11  21"});
  expected[11] = "2";
  EXPECT_TRUE(ScreenIs(s, expected));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {2, 17, 45, 45, 61}));
}

// An escape sequence cut off by a pause, as a slow line or a key's bytes split between two reads
// may leave it: the sequence is dropped when the short wait runs out, and the keys typed after
// the pause are keys of their own, not the rest of it.
TEST(EscapeSequence, CutOffByAPauseLeavesTheKeysAfterIt) {
  LottoRun s;
  for (const auto& [start, number] : {std::pair{"\x1b[", "12"}, {"\x1bO", "34"}}) {
    ASSERT_TRUE(s.WaitForInput());
    s.Type(start);
    ASSERT_TRUE(s.WaitForInput());  // in a read that waits: the short wait ran out
    s.Type(std::string(number) + "\r");
  }
  ASSERT_TRUE(TypeLines(s, {"5 6 7", "1"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s, FirstScreenRows(
             {{"12", "34", "5 6 7", "", ""}, "5  6  7  12  34", "1", "31  1  40  11  21"})));
  EXPECT_EQ(FinishRun(s), 0);
}

// A terminal that reports a window of 0 by 0 does not know its size: the screen is 80 by 25.
TEST(WindowSize, UnknownIsEightyByTwentyFive) {
  LottoRun s({.windowSizeUnknown = true});
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s,
      FirstScreenRows({{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "31  1  40  11  21"})));
  EXPECT_EQ(s.Cursor(), (Position{1, 24}));
  EXPECT_EQ(FinishRun(s), 0);
}

// The terminal's window size is the screen: texts wrap at its last column, the bottom row scrolls,
// and a cursor move to a cell outside it is ignored, so the text goes on where the cursor stands.
struct WindowCase {
  const char* name;
  friend void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }
  int columns;
  int rows;
  std::vector<std::string> lines;  // typed before the screen is compared
  std::vector<std::string> screen;
  Position cursor;
};

const WindowCase kWindowCases[] = {
    {"FortyColumns",
     40,
     25,
     {"1 2 3 4 5", "3"},
     ScreenWith({
         {1, "         Adja meg az 52. hét lottószámai"},
         {2, "t!"},
         {3, "         1. szám = 1 2 3 4 5"},
         {5, "         2. szám ="},
         {7, "         3. szám ="},
         {9, "         4. szám ="},
         {11, "         5. szám ="},
         {13, "         1  2  3  4  5"},
         {15, "         Adjon meg egy számot 1-51 közöt"},
         {16, "t! N = 3"},
         {17, "         33  3  42  13  23"},
         {19, kAnyRow},
         {20, kAnyRow},
         {21, kAnyRow},
         {22, kAnyRow},
         {23, "         A fájl kiírása befejezôdött"},
     }),
     {1, 24}},
    // Column 10 does not exist: every move is ignored and the texts run on from column 1.
    {"NineColumns",
     9,
     25,
     {"7"},
     ScreenWith({
         {1, "Adja meg"},
         {2, "az 52. hé"},
         {3, "t lottósz"},
         {4, "ámait!"},
         {5, "1. szám ="},
         {6, " 7"},
         {7, "2. szám ="},
     }),
     {2, 8}},
    // Rows 13 and 15 do not exist: the sorted week and the N prompt come at the bottom row, and
    // the line ends there scroll the screen up.
    {"TwelveRows",
     80,
     12,
     {"1 2 3 4 5"},
     ScreenWith({{2, "         1. szám = 1 2 3 4 5"},
                 {4, "         2. szám ="},
                 {6, "         3. szám ="},
                 {8, "         4. szám ="},
                 {10, "         5. szám ="},
                 {11, "1  2  3  4  5"},
                 {12, "Adjon meg egy számot 1-51 között! N ="}},
                12),
     {39, 12}},
};

class WindowSizeTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowSizeTest, ScreenBoundedByTheWindow) {
  const WindowCase& c = GetParam();
  LottoRun s({.columns = c.columns, .rows = c.rows});
  ASSERT_TRUE(TypeLines(s, c.lines));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(s, c.screen));
  EXPECT_EQ(s.Cursor(), c.cursor);
  // The rest of the run, whatever it shows on so small a screen, ends normally.
  for (int i = 0; i < 8 && s.WaitForInputOrExit(); ++i) s.Type("1\r");
  EXPECT_EQ(s.WaitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowSizeTest, ::testing::ValuesIn(kWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
