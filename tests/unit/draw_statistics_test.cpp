/*
 * Checks two statistics over weeks 1 to 51: whether some number from 1 to 90 was never drawn, and
 * how many entries are odd. Small builders make lists of 255 entries, TableOf lays them out as
 * weeks, and each named case pairs such a table with its answer.
 */
#include "draws/draw_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "draw_tables.h"

namespace draws {
namespace {

using unit::EveryNumberInTurn;
using unit::TableOf;

std::vector<int> Replaced(std::vector<int> entries, int from, int to) {
  std::replace(entries.begin(), entries.end(), from, to);
  return entries;
}

// The numbers from `first` to `last` once each, then `pattern` over and over up to 255 entries.
std::vector<int> NumbersThen(int first, int last, const std::vector<int>& pattern) {
  // With first above last only the pattern is used. The pattern must not be empty, as its size is
  // a divisor. 1 to 90 leaves 165 places for it to fill.
  std::vector<int> entries;
  for (int number = first; number <= last; ++number) entries.push_back(number);
  for (size_t i = 0; entries.size() < 255; ++i) entries.push_back(pattern[i % pattern.size()]);
  return entries;
}

// 255 zeros but for one entry.
std::vector<int> OnlyAt(size_t index, int value) {
  // Index 0 is the first entry of week 1 and 254 the last of week 51, so a loop that stops one
  // short or starts one late misses it.
  std::vector<int> entries(255, 0);
  entries[index] = value;
  return entries;
}

struct UndrawnCase {
  const char* name;
  DrawTable table;
  bool undrawn;
};

std::ostream& operator<<(std::ostream& out, const UndrawnCase& c) {
  return out << c.name;
}

class HasUndrawnNumberTest : public testing::TestWithParam<UndrawnCase> {};

TEST_P(HasUndrawnNumberTest, TellsWhetherSomeNumberWasNeverDrawn) {
  // Starts as the wrong answer, so a function that never sets its result fails in every case.
  bool undrawn = !GetParam().undrawn;
  HasUndrawnNumber(GetParam().table, undrawn);
  EXPECT_EQ(undrawn, GetParam().undrawn);
}

// Replacing 37 by 38 removes all three of its occurrences, at indexes 36, 126 and 216, so the
// number is really missing.
INSTANTIATE_TEST_SUITE_P(
    Tables, HasUndrawnNumberTest,
    testing::Values(
        UndrawnCase{"AllZeros", TableOf({}), true},
        UndrawnCase{"EveryNumberDrawn", TableOf(EveryNumberInTurn()), false},
        UndrawnCase{"EveryNumberDrawnOnce", TableOf(NumbersThen(1, 90, {0, 200})), false},
        UndrawnCase{"OneMissing", TableOf(Replaced(EveryNumberInTurn(), 37, 38)), true},
        UndrawnCase{"FirstMissing", TableOf(Replaced(EveryNumberInTurn(), 1, 2)), true},
        UndrawnCase{"LastMissing", TableOf(Replaced(EveryNumberInTurn(), 90, 89)), true},
        UndrawnCase{"MissingButInWeek52",
                    TableOf(Replaced(EveryNumberInTurn(), 37, 38), WeekDraw{37, 37, 37, 37, 37}),
                    true},
        // 91, 181 and 255 are what a careless index could take for 1.
        UndrawnCase{"ZerosAndValuesAbove90NeverCount",
                    TableOf(NumbersThen(2, 90, {0, 91, 181, 255})), true},
        UndrawnCase{"OnlyValuesAbove90", TableOf(std::vector<int>(255, 91)), true}));

struct OddCase {
  const char* name;
  DrawTable table;
  int16_t odd;
};

std::ostream& operator<<(std::ostream& out, const OddCase& c) {
  return out << c.name;
}

class CountOddDrawsTest : public testing::TestWithParam<OddCase> {};

TEST_P(CountOddDrawsTest, CountsTheOddEntriesOfWeeks1To51) {
  EXPECT_EQ(CountOddDraws(GetParam().table), GetParam().odd);
}

// Oddness counts whatever the size: of 91, 92, 93, 0, 255, 128 and 129 four are odd. Numbers in
// turn are odd at every even index from 0 to 254, which makes 128.
INSTANTIATE_TEST_SUITE_P(
    Tables, CountOddDrawsTest,
    testing::Values(OddCase{"AllZeros", TableOf({}), 0},
                    OddCase{"OnlyEven", TableOf(NumbersThen(1, 0, {0, 2, 90, 254})), 0},
                    OddCase{"EveryEntryOdd", TableOf(std::vector<int>(255, 1)), 255},
                    OddCase{"EveryEntry255", TableOf(std::vector<int>(255, 255)), 255},
                    OddCase{"OddAbove90Counted", TableOf({91, 92, 93, 0, 255, 128, 129}), 4},
                    OddCase{"EveryNumberInTurn", TableOf(EveryNumberInTurn()), 128},
                    OddCase{"Week52NotCounted", TableOf({}, WeekDraw{1, 3, 5, 7, 9}), 0},
                    OddCase{"TheFirstEntryCounted", TableOf(OnlyAt(0, 93)), 1},
                    OddCase{"TheLastEntryOfWeek51Counted", TableOf(OnlyAt(254, 93)), 1}));

}  // namespace
}  // namespace draws
