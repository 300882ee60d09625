#include <gtest/gtest.h>

#include "draws/draws.h"

namespace draws {
namespace {

struct SortCase {
  const char* name;
  WeekDraw week;
  WeekDraw sorted;
};

std::ostream& operator<<(std::ostream& out, const SortCase& c) {
  return out << c.name;
}

class SortWeekTest : public testing::TestWithParam<SortCase> {};

TEST_P(SortWeekTest, SortsAscendingInPlace) {
  WeekDraw week = GetParam().week;
  SortWeek(week);
  EXPECT_EQ(week, GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Weeks, SortWeekTest,
    testing::Values(SortCase{"AlreadySorted", {4, 17, 33, 58, 90}, {4, 17, 33, 58, 90}},
                    SortCase{"Reversed", {90, 58, 33, 17, 4}, {4, 17, 33, 58, 90}},
                    SortCase{"Shuffled", {80, 5, 47, 12, 33}, {5, 12, 33, 47, 80}},
                    SortCase{"EqualValuesStay", {7, 3, 7, 1, 7}, {1, 3, 7, 7, 7}},
                    SortCase{"AllEqual", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
                    // Stored modulo 256: 300 is 44, -1 is 255; the comparison is unsigned.
                    SortCase{"ValuesAbove127", {200, 44, 255, 0, 128}, {0, 44, 128, 200, 255}},
                    SortCase{"OnlyTheLastOutOfPlace", {2, 3, 4, 5, 1}, {1, 2, 3, 4, 5}}));

}  // namespace
}  // namespace draws
