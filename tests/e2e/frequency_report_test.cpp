// The second screen on a real terminal: the counts of the year file as it is on disk after the
// wait, the undrawn primes, and the two closing Enters that scroll the screen at its bottom row.
#include <sstream>

#include "support/lotto_run.h"

namespace e2e {
namespace {

constexpr int kPrimes[] = {2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                           41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89};

bool IsPrime(int number) {
  for (int prime : kPrimes) {
    if (prime == number) return true;
  }
  return false;
}

// How often each number from 1 to 90 stands among the first 260 tokens of a decimal year file,
// each stored modulo 256; other values have no counter and are not counted.
std::array<int, 91> CountYearFile(const std::string& bytes) {
  std::array<int, 91> counts{};
  std::istringstream in(bytes);
  long long value = 0;
  for (int i = 0; i < 260 && in >> value; ++i) {
    const int stored = static_cast<int>(value & 0xFF);
    if (stored >= 1 && stored <= 90) ++counts[stored];
  }
  return counts;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The second screen as the program builds it, with as many rows below row 25 as the prime list
// needs, and the cursor after the list.
struct Report {
  std::vector<std::string> rows;
  Position cursor;
};

Report ReportOf(const std::array<int, 91>& counts) {
  Report report{std::vector<std::string>(25), {}};
  report.rows[1] = AtColumn10(kFrequencyHeading);
  for (int r = 0; r < 6; ++r) {
    std::string row(80, ' ');
    for (int c = 0; c < 15; ++c) {
      const std::string count = std::to_string(counts[15 * r + c + 1]);
      row.replace(3 * c + 7, count.size(), count);
    }
    report.rows[2 * r + 6] = Trimmed(row);
  }
  report.rows[21] = AtColumn10(kPrimesCaption);
  std::string list(9, ' ');
  for (int k = 1; k <= 90; ++k) {
    if (counts[k] == 0 && IsPrime(k)) list += std::to_string(k) + "   ";
  }
  for (size_t at = 0, row = 23; at < list.size(); at += 80, ++row) {
    if (row >= report.rows.size()) report.rows.resize(row + 1);
    report.rows[row] = Trimmed(list.substr(at, 80));
  }
  report.cursor = {static_cast<int>(list.size() % 80) + 1, 24 + static_cast<int>(list.size() / 80)};
  return report;
}

// What a terminal of `rows` rows shows of the report when the cursor stands at `cursor`: a text
// or line end past the bottom row has scrolled the screen up, so the cursor's row is the bottom.
struct View {
  std::vector<std::string> screen;
  Position cursor;
};

View Shown(const Report& report, Position cursor, int rows) {
  const int scrolled = std::max(0, cursor.row - rows);
  View view{std::vector<std::string>(static_cast<size_t>(rows)), {cursor.column, 0}};
  for (int row = 1; row <= rows; ++row) {
    const size_t at = static_cast<size_t>(row + scrolled - 1);
    if (at < report.rows.size()) view.screen[row - 1] = report.rows[at];
  }
  view.cursor.row = cursor.row - scrolled;
  return view;
}

// The fixture year with 90, which stands only at week 51 position 3, replaced by 2.
std::string FixtureWithout90() {
  Year year = FixtureYear();
  year[50][2] = 2;
  return YearText(year);
}

// A year of no prime: 1 in every week beside four others taken in turn from the other numbers
// that are not prime, so that 1 is drawn 52 times with the entered week below.
std::string YearWithoutPrimes() {
  std::vector<int> others;
  for (int k = 4; k <= 90; ++k) {
    if (!IsPrime(k)) others.push_back(k);
  }
  Year year;
  for (size_t w = 0, next = 0; w < 51; ++w) {
    Week week{1};
    for (size_t p = 1; p < 5; ++p) week[p] = others[next++ % others.size()];
    year.push_back(week);
  }
  return YearText(year);
}

struct ReportCase {
  const char* name;
  friend void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }
  std::string (*lottosz)();
  std::string week52Line;  // typed at the first prompt; N is 1
  Week week52;             // sorted
  int rows;                // of the terminal, 80 columns wide
  // "lotto52.ki" replaced during the wait after the completion message; null: left as written.
  std::string (*edit)(const std::string& written);
  // Rows of the terminal, stated literally, when the second screen has appeared.
  std::vector<std::pair<int, std::string>> literalRows;
};

const ReportCase kReportCases[] = {
    {"SampleYear",
     SampleYearText,
     "80 5 47 12 33",
     {5, 12, 33, 47, 80},
     25,
     nullptr,
     {{2, "         A kihúzott számok gyakorisága."},
      {7, "       3  4  1  3  4  2  3  0  2  2  3  4  3  3  2"},
      {22, "         A következô prímeket nem húzták ki."},
      {24, "         43"}}},
    // The list fits row 24, which is the bottom row: the closing Enters scroll at once.
    {"SampleYearOn24Rows",
     SampleYearText,
     "80 5 47 12 33",
     {5, 12, 33, 47, 80},
     24,
     nullptr,
     {{2, "         A kihúzott számok gyakorisága."}, {24, "         43"}}},
    {"EveryPrimeDrawn",
     [] { return YearText(FixtureYear()); },
     "1 2 3 4 5",
     {1, 2, 3, 4, 5},
     25,
     nullptr,
     {{7, "       2  2  2  2  2  1  1  1  1  1  2  2  2  2  2"},
      {22, "         A következô prímeket nem húzták ki."},
      {24, ""}}},
    // 116 characters: 71 on row 24 up to column 80, 45 on row 25.
    {"NoPrimeDrawn",
     YearWithoutPrimes,
     "1 4 6 8 9",
     {1, 4, 6, 8, 9},
     25,
     nullptr,
     {{7, "       52 0  0  5  0  5  0  5  5  4  0  4  0  4  4"},
      {24, "         2   3   5   7   11   13   17   19   23   29   31   37   41   43   47"},
      {25, "53   59   61   67   71   73   79   83   89"}}},
    // Past column 80 of the bottom row the list scrolls the screen up by one row.
    {"NoPrimeDrawnOn24Rows",
     YearWithoutPrimes,
     "1 4 6 8 9",
     {1, 4, 6, 8, 9},
     24,
     nullptr,
     {{1, "         A kihúzott számok gyakorisága."},
      {2, ""},
      {21, "         A következô prímeket nem húzták ki."},
      {23, "         2   3   5   7   11   13   17   19   23   29   31   37   41   43   47"},
      {24, "53   59   61   67   71   73   79   83   89"}}},
    // 90, never drawn in weeks 1 to 51, is counted once: the last count of row 17.
    {"NumberOnlyInWeek52",
     FixtureWithout90,
     "1 3 5 7 90",
     {1, 3, 5, 7, 90},
     25,
     nullptr,
     {{17, "       2  2  2  2  2  2  1  1  1  1  1  1  1  1  1"}}},
    {"FirstWeekEditedDuringTheWait",
     [] { return YearText(FixtureYear()); },
     "1 2 3 4 5",
     {1, 2, 3, 4, 5},
     25,
     [](const std::string& written) {
       return "90 90 90 90 90 \r\n" + written.substr(written.find('\n') + 1);
     },
     {{7, "       1  2  2  2  2  1  1  1  1  1  1  2  2  2  2"},
      {17, "       2  2  2  2  2  2  1  1  1  1  1  1  1  1  6"}}},
    // Only two weeks are left: the other numbers read as 0, which has no counter. The list passes
    // column 80 between the blanks after 67.
    {"ShortenedDuringTheWait",
     [] { return YearText(FixtureYear()); },
     "1 2 3 4 5",
     {1, 2, 3, 4, 5},
     25,
     [](const std::string&) { return std::string("31 1 40 11 21 \r\n32 2 41 12 22 \r\n"); },
     {{7, "       1  1  0  0  0  0  0  0  0  0  1  1  0  0  0"},
      {24, "         3   5   7   13   17   19   23   29   37   43   47   53   59   61   67"},
      {25, " 71   73   79   83   89"}}},
};

class ReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportTest, SecondScreenAndTheClosingEnters) {
  const ReportCase& c = GetParam();
  const std::string lottosz = c.lottosz();
  ASSERT_FALSE(lottosz.empty()) << LOTTO_SAMPLE_YEAR;
  const Year year = ParseYear(lottosz);
  LottoRun s({.rows = c.rows}, {.lottosz = lottosz});
  ASSERT_TRUE(TypeLines(s, {c.week52Line, "1"}));
  ASSERT_TRUE(s.WaitForInput());
  // The first screen ends on row 23, so it fits 24 rows too.
  std::vector<std::string> first =
      FirstScreenRows({{c.week52Line, "", "", "", ""}, WeekRow(c.week52), "1", WeekRow(year[0])});
  first.resize(static_cast<size_t>(c.rows));
  EXPECT_TRUE(ScreenIs(s, first));
  EXPECT_EQ(s.Cursor(), (Position{1, 24}));
  const std::string written = YearFile(year, c.week52);
  ASSERT_EQ(s.Dir().Read("lotto52.ki"), written);
  const std::string counted = c.edit ? c.edit(written) : written;
  s.Dir().Write("lotto52.ki", counted);

  const Report report = ReportOf(CountYearFile(counted));
  Position cursor = report.cursor;
  s.Type("\r");
  ASSERT_TRUE(s.WaitForInput());
  View view = Shown(report, cursor, c.rows);
  EXPECT_TRUE(ScreenIs(s, view.screen));
  EXPECT_EQ(s.Cursor(), view.cursor);
  for (const auto& [row, text] : c.literalRows) EXPECT_EQ(s.Row(row), text) << "row " << row;

  // Each Enter echoes CR LF: column 1 of the next row, the screen moving up past the bottom.
  for (int enter = 1; enter <= 2; ++enter) {
    s.Type("\r");
    cursor = {1, cursor.row + 1};
    if (enter == 1) {
      ASSERT_TRUE(s.WaitForInput());
    } else {
      EXPECT_EQ(s.WaitForExit(), 0);
    }
    view = Shown(report, cursor, c.rows);
    EXPECT_TRUE(ScreenIs(s, view.screen)) << "after Enter " << enter;
    EXPECT_EQ(s.Cursor(), view.cursor) << "after Enter " << enter;
  }
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Stderr(), "");
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), counted) << "the year file is only read back";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
