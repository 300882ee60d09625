// The two statistics lines of the first screen, rows 19 and 21, over weeks 1 to 51 of the year
// as the terminal shows them; week 52, typed at the keyboard, never takes part.
#include "support/lotto_run.h"

namespace e2e {
namespace {

// The fixture year (every number from 1 to 90 drawn; 129 odd entries) with one entry changed.
// 90 stands only at week 51, position 3.
std::string FixtureWithWeek51Middle(int value) {
  Year year = FixtureYear();
  year[50][2] = value;
  return YearText(year);
}

struct StatisticsCase {
  const char* name;
  friend void PrintTo(const StatisticsCase& c, std::ostream* out) { *out << c.name; }
  std::string (*lottosz)();  // the input file's bytes
  std::string week52Line;    // typed at the first prompt; N is 1
  Week week52;               // sorted
  std::string undrawnRow;    // row 19 from column 10
  int oddCount;              // row 21: the count before the fixed text
};

const StatisticsCase kStatisticsCases[] = {
    {"EveryNumberDrawn",
     [] { return YearText(FixtureYear()); },
     "1 2 3 4 5",
     {1, 2, 3, 4, 5},
     kNoneUndrawn,
     129},
    // Checked by hand: 8, 36, 43 and 78 never occur in the sample; 124 of its entries are odd.
    {"SampleYear", SampleYearText, "80 5 47 12 33", {5, 12, 33, 47, 80}, kSomeUndrawn, 124},
    {"EmptyInputFile", [] { return std::string(); }, "1 2 3 4 5", {1, 2, 3, 4, 5}, kSomeUndrawn, 0},
    // 90 typed for week 52 only, with four odd numbers: neither line sees week 52.
    {"NumberOnlyInWeek52",
     [] { return FixtureWithWeek51Middle(2); },
     "1 3 5 7 90",
     {1, 3, 5, 7, 90},
     kSomeUndrawn,
     129},
    // 91 in place of 90 matches no number, yet it is odd.
    {"ValueAbove90",
     [] { return FixtureWithWeek51Middle(91); },
     "1 2 3 4 5",
     {1, 2, 3, 4, 5},
     kSomeUndrawn,
     130},
    // The file ends before its last number, the only 90: that entry reads as 0, matching none.
    {"ShortInputFile",
     [] {
       Year year = FixtureYear();
       year[50] = {81, 51, 61, 71, 90};
       const std::string text = YearText(year);
       return text.substr(0, text.rfind(' ')) + "\n";
     },
     "1 2 3 4 5",
     {1, 2, 3, 4, 5},
     kSomeUndrawn,
     129},
    // All 255 entries odd: the largest count, in three digits.
    {"EveryEntryOdd",
     [] {
       return YearText(Year(51, Week{1, 3, 5, 7, 9}));
     },
     "2 4 6 8 10",
     {2, 4, 6, 8, 10},
     kSomeUndrawn,
     255},
};

class StatisticsTest : public ::testing::TestWithParam<StatisticsCase> {};

TEST_P(StatisticsTest, RowsNineteenAndTwentyOne) {
  const StatisticsCase& c = GetParam();
  const std::string lottosz = c.lottosz();
  const Year year = ParseYear(lottosz);
  LottoRun s({}, {.lottosz = lottosz});
  ASSERT_TRUE(TypeLines(s, {c.week52Line, "1"}));
  ASSERT_TRUE(s.WaitForInput());
  std::vector<std::string> expected =
      FirstScreenRows({{c.week52Line, "", "", "", ""}, WeekRow(c.week52), "1", WeekRow(year[0])});
  expected[18] = AtColumn10(c.undrawnRow);
  expected[20] = AtColumn10(std::to_string(c.oddCount) + kOddCountTail);
  EXPECT_TRUE(ScreenIs(s, expected));
  EXPECT_EQ(s.Cursor(), (Position{1, 24}));
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(year, c.week52));

  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Stderr(), "");
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsTest, ::testing::ValuesIn(kStatisticsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
