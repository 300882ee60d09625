// "lottosz.dat" read in its different shapes, and "lotto52.ki" written from it, end to end.
#include "support/lotto_run.h"

namespace e2e {
namespace {

// Every run here enters the week 1 2 3 4 5 and asks for week 1.
const std::vector<std::string> kEntry = {"1 2 3 4 5", "1"};
const Week kWeek52 = {1, 2, 3, 4, 5};

std::string Joined(const Year& year, const std::string& betweenNumbers,
                   const std::string& betweenWeeks) {
  std::string text;
  for (const Week& week : year) {
    for (int p = 0; p < 5; ++p) text += (p ? betweenNumbers : "") + std::to_string(week[p]);
    text += betweenWeeks;
  }
  return text;
}

Year WithFirstWeek(Week first) {
  Year year = FixtureYear();
  year[0] = first;
  return year;
}

Year ZerosBut(std::initializer_list<int> leading) {
  Year year(51, Week{});
  int i = 0;
  for (int n : leading) year[i / 5][i % 5] = n, ++i;
  return year;
}

struct YearCase {
  const char* name;
  friend void PrintTo(const YearCase& c, std::ostream* out) { *out << c.name; }
  std::string lottosz;  // the input file's bytes
  Year year;            // weeks 1 to 51 as they must be read
};

const YearCase kYearCases[] = {
    {"OneWeekALine", YearText(FixtureYear()), FixtureYear()},
    {"All255OnOneLine", Joined(FixtureYear(), " ", " "), FixtureYear()},
    {"TabsBlanksBlankLinesAndCrLf", "\r\n\t " + Joined(FixtureYear(), "\t  ", "\r\n\r\n \t\r\n"),
     FixtureYear()},
    {"HexNegativeAndLargeValuesModulo256",
     "$1F -1 300 $5a 256\n" +
         YearText(FixtureYear()).substr(YearText(FixtureYear()).find('\n') + 1),
     WithFirstWeek({31, 255, 44, 90, 0})},
    {"JunkAfterThe255thTokenIgnored", YearText(FixtureYear()) + "1 banana 12x $ - \x1a 9\n",
     FixtureYear()},
    {"EmptyFileReadsZeros", "", ZerosBut({})},
    {"ShortFileReadsZerosForTheRest", "7 8 9\n10 11\n12 13", ZerosBut({7, 8, 9, 10, 11, 12, 13})},
    {"CtrlZEndsTheData", "1 2 3\x1a 4 5 6\n", ZerosBut({1, 2, 3})},
};

class YearFileTest : public ::testing::TestWithParam<YearCase> {};

TEST_P(YearFileTest, ReadAndWrittenBack) {
  const YearCase& c = GetParam();
  LottoRun s({}, {.lottosz = c.lottosz});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s,
      FirstScreenRows({{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", WeekRow(c.year[0])})));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(c.year, kWeek52));
  EXPECT_EQ(s.Dir().Read("lottosz.dat"), c.lottosz) << "the input file is only read";
  EXPECT_EQ(s.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, YearFileTest, ::testing::ValuesIn(kYearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(YearFile, OlderLongerFileReplacedWhole) {
  std::string old;
  for (int i = 0; i < 300; ++i) old += "99 98 97 96 95 \r\n";
  LottoRun s({}, {.prepare = [&](const WorkDir& dir) { dir.Write("lotto52.ki", old); }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(23), AtColumn10(kDone));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), kWeek52));
}

}  // namespace
}  // namespace e2e
