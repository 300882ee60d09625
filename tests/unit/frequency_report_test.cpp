/*
 * Checks how a year's draws in lotto52.ki are counted and how the counts are shown on the screen.
 * The code under test runs in a child on a console, so a runtime error there leaves a status and a
 * message to check instead of ending the test program. A frequency table travels back as raw bytes
 * and means something only when the status is 0; what is drawn comes back as the rows of the
 * screen model.
 */
#include "draws/frequency_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_tables.h"
#include "unit_support.h"

namespace draws {
namespace {

using unit::RunOnConsole;
using unit::ScratchDir;

FrequencyTable AllCounts(uint8_t count) {
  FrequencyTable counts;
  for (uint8_t& counter : counts.items) counter = count;
  return counts;
}

// Counts "lotto52.ki" holding the given bytes, into counters that were 99, with a scratch table
// of other numbers.
unit::TableRun<FrequencyTable> Count(const std::string& lotto52ki) {
  return unit::RunWithFile<FrequencyTable>("lotto52.ki", lotto52ki, [] {
    // Counters that were not cleared first would show up as 99 or more for numbers the file never
    // holds.
    FrequencyTable counts = AllCounts(99);
    // The table holds 260 ones, so counting it in place of the file would leave 4 in the counter
    // of 1 (260 - 256), which the empty file's case would catch.
    CountYearFrequencies(unit::TableOf(std::vector<int>(255, 1), WeekDraw{1, 1, 1, 1, 1}), counts);
    return counts;
  });
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Counters as given, the rest 0.
FrequencyTable CountsOf(std::initializer_list<std::pair<int, int>> counters) {
  FrequencyTable counts = AllCounts(0);
  for (const auto& [number, count] : counters) counts[number] = static_cast<uint8_t>(count);
  return counts;
}

struct CountCase {
  const char* name;
  std::string lotto52ki;
  FrequencyTable counts;
};

// GoogleTest prints a parameter with this operator, so a failure shows the case's name and not the
// raw bytes of its table.
std::ostream& operator<<(std::ostream& out, const CountCase& c) {
  return out << c.name;
}

class CountYearFrequenciesTest : public testing::TestWithParam<CountCase> {};

TEST_P(CountYearFrequenciesTest, CountsTheFileAsItIsOnDisk) {
  const auto counted = Count(GetParam().lotto52ki);
  // Stops here when the run failed: the table is then all zeros and comparing it would only hide
  // the real error.
  ASSERT_EQ(counted.run.status, 0) << counted.run.output;
  EXPECT_EQ(counted.table, GetParam().counts);
}

// A value is cut to its low 8 bits before the range check: 346 (256 + 90) and -166 (90 - 256) both
// count as 90, while 347 becomes 91 and is left out. Tokens a short file lacks add to no counter.
// In the last case the reading stops after 260 tokens, so the 9 is not counted and "junk" raises
// no error.
INSTANTIATE_TEST_SUITE_P(
    Files, CountYearFrequenciesTest,
    testing::Values(
        CountCase{.name = "SameWeekAllYear",
                  .lotto52ki = Repeated("1 2 3 4 90 \r\n", 52),
                  .counts = CountsOf({{1, 52}, {2, 52}, {3, 52}, {4, 52}, {90, 52}})},
        CountCase{.name = "OneNumberInWeek52Only",
                  .lotto52ki = Repeated("1 2 3 4 5 \r\n", 51) + "1 2 3 4 89 \r\n",
                  .counts = CountsOf({{1, 52}, {2, 52}, {3, 52}, {4, 52}, {5, 51}, {89, 1}})},
        // 260 draws of one number wrap its 8-bit counter to 4.
        CountCase{.name = "CountersWrapIn8Bits",
                  .lotto52ki = Repeated("7 7 7 7 7 \r\n", 52),
                  .counts = CountsOf({{7, 4}})},
        CountCase{.name = "ValuesOutside1To90AreNotCounted",
                  .lotto52ki = "0 91 255 256 -1 347 346 -166 \r\n",
                  .counts = CountsOf({{90, 2}})},
        CountCase{
            .name = "ShortFile", .lotto52ki = "5 6\r\n", .counts = CountsOf({{5, 1}, {6, 1}})},
        CountCase{.name = "Empty", .lotto52ki = "", .counts = CountsOf({})},
        CountCase{.name = "OnlyTheFirst260TokensCount",
                  .lotto52ki = Repeated("8 ", 260) + "9 junk",
                  .counts = CountsOf({{8, 4}})}));

TEST(CountYearFrequenciesErrorTest, AMissingFileEndsTheRunWithCode2) {
  ScratchDir dir;
  const unit::ConsoleRun run = RunOnConsole(dir.path(), [] {
    FrequencyTable counts{};
    CountYearFrequencies(DrawTable{}, counts);
    // Reached only if the missing file does not end the run; the text would then stand in the
    // output in place of the message.
    return std::string("counted");
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.rfind("Runtime error 002 at 0004:", 0), 0u) << run.output;
}

TEST(CountYearFrequenciesErrorTest, AMalformedTokenEndsTheRunWithCode106) {
  // The tenth token ends in the letter O, not a zero, so it is no number.
  const auto counted = Count("1 2 3 4 5 \r\n6 7 8 9 1O \r\n");
  EXPECT_EQ(counted.run.status, 106);
  EXPECT_EQ(counted.run.output.rfind("Runtime error 106 at 0004:", 0), 0u) << counted.run.output;
}

std::string Trimmed(const std::string& text) {
  // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0: the result is
  // empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The rows of the console's screen model after `show`, trailing blanks trimmed.
std::vector<std::string> ScreenAfter(const std::function<void()>& show) {
  ScratchDir dir;
  const unit::ConsoleRun run = RunOnConsole(dir.path(), [&] {
    show();
    return std::string();
  });
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.rows.size(), 25u);
  return run.rows;
}

// Number k belongs at row 7 + 2 * ((k - 1) / 15), column 8 + 3 * ((k - 1) % 15): 17 is at row 9,
// column 11, and 90 at row 17, column 50. The counts of 1 and 90 are set to the extremes of a
// byte, to see that a 0 is written out and that three digits fit in the last column.
TEST(ShowFrequencyGridTest, PutsCountKAtItsCellOfTheGrid) {
  FrequencyTable counts;
  for (int number = 1; number <= 90; ++number) counts[number] = static_cast<uint8_t>(number);
  counts[1] = 0;
  counts[90] = 255;
  const std::vector<std::string> rows = ScreenAfter([&] { ShowFrequencyGrid(counts); });
  std::vector<std::string> expected(25);
  expected[7 - 1] = "       0  2  3  4  5  6  7  8  9  10 11 12 13 14 15";
  expected[9 - 1] = "       16 17 18 19 20 21 22 23 24 25 26 27 28 29 30";
  expected[11 - 1] = "       31 32 33 34 35 36 37 38 39 40 41 42 43 44 45";
  expected[13 - 1] = "       46 47 48 49 50 51 52 53 54 55 56 57 58 59 60";
  expected[15 - 1] = "       61 62 63 64 65 66 67 68 69 70 71 72 73 74 75";
  expected[17 - 1] = "       76 77 78 79 80 81 82 83 84 85 86 87 88 89 255";
  EXPECT_EQ(rows, expected);
}

const std::string kAllPrimes =
    "2   3   5   7   11   13   17   19   23   29   31   37   41   43   47   53   59   61   67   "
    "71   73   79   83   89   ";

struct PrimesCase {
  const char* name;
  FrequencyTable counts;
  std::string row24, row25;
};

std::ostream& operator<<(std::ostream& out, const PrimesCase& c) {
  return out << c.name;
}

class ShowUndrawnPrimesTest : public testing::TestWithParam<PrimesCase> {};

TEST_P(ShowUndrawnPrimesTest, ListsThePrimesWithACountOf0FromColumn10OfRow24) {
  const FrequencyTable counts = GetParam().counts;
  const std::vector<std::string> rows = ScreenAfter([&] {
    // The list is written from wherever the cursor stands, so it has to be placed first.
    textio::MoveCursor(10, 24);
    ShowUndrawnPrimes(counts);
  });
  std::vector<std::string> expected(25);
  expected[24 - 1] = Trimmed(GetParam().row24);
  expected[25 - 1] = Trimmed(GetParam().row25);
  EXPECT_EQ(rows, expected);
}

FrequencyTable AllDrawnBut(std::initializer_list<int> undrawn) {
  FrequencyTable counts = AllCounts(1);
  for (const int number : undrawn) counts[number] = 0;
  return counts;
}

// 1, 4 and 90 are undrawn in the first two cases but are not prime, so they must not be listed.
// With every prime undrawn, the 71 characters that fit on row 24 end with the blanks after 47, and
// row 25 starts with 53.
INSTANTIATE_TEST_SUITE_P(
    Counts, ShowUndrawnPrimesTest,
    testing::Values(PrimesCase{.name = "EveryPrimeDrawn",
                               .counts = AllDrawnBut({1, 4, 90}),
                               .row24 = "",
                               .row25 = ""},
                    PrimesCase{.name = "Some",
                               .counts = AllDrawnBut({1, 2, 4, 53, 89, 90}),
                               .row24 = "         2   53   89",
                               .row25 = ""},
                    // 116 characters: columns 10 to 80 of row 24, then 45 on row 25.
                    PrimesCase{.name = "All",
                               .counts = AllCounts(0),
                               .row24 = "         " + kAllPrimes.substr(0, 71),
                               .row25 = kAllPrimes.substr(71)}));

TEST(PrimeSetTest, HoldsExactlyThePrimesBelow90) {
  std::string members;
  // The range runs past both ends of 1 to 90, so a member outside the draw numbers would lengthen
  // the list.
  for (int number = -1; number <= 256; ++number) {
    if (PrimeSet.Contains(number)) members += std::to_string(number) + "   ";
  }
  EXPECT_EQ(members, kAllPrimes);
}

}  // namespace
}  // namespace draws
