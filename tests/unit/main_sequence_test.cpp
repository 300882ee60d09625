/*
 * Checks the sort of one week's five numbers by direct calls, and the run of both screens on a
 * console fed with scripted keys. The run tests let RunWithKeys drive RunScreens with a scratch
 * directory, then compare the exit status, the 25 rows left on the screen and, in one test, the
 * file written. The figures expected of the full runs follow from YearText and kTypedAhead, so a
 * change to either means working them out again.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "draws/draws.h"
#include "unit_support.h"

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
  // The parameter is const and shared, so the sort works on a copy.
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

using unit::RunOnConsole;
using unit::ScratchDir;

// Weeks 1 to 51 of "1 2 3 4 5", but week 7 of "10 20 30 40 50".
std::string YearText() {
  std::string text;
  // Week 7 differs so that asking for it proves the right week was looked up. It holds no odd
  // number, which leaves 50 weeks with 3 each.
  for (int week = 1; week <= 51; ++week) text += week == 7 ? "10 20 30 40 50\n" : "1 2 3 4 5\n";
  return text;
}

unit::ConsoleRun RunWithKeys(const ScratchDir& dir, const std::string& keys) {
  return RunOnConsole(
      dir.path(),
      [] {
        // The text below comes back only if RunScreens returns, so a test can tell that from a
        // process that ended inside it.
        RunState state{};
        RunScreens(state);
        return std::string("returned");
      },
      keys);
}

// Rows 1 to 25 from the given ones, the rest empty.
std::vector<std::string> Rows(std::initializer_list<std::pair<int, std::string>> rows) {
  std::vector<std::string> all(25);
  for (const auto& [row, text] : rows) all[row - 1] = text;
  return all;
}

// Numbers are read across spaces and lines: "80 5 47" answers the first three prompts at once, 12
// and 33 the next two. The 7 of "7 9" picks the week shown.
const std::string kTypedAhead = "80 5 47\r12\r33\r7 9\r";

TEST(RunScreensTest, TheFirstScreenAndTheYearFile) {
  ScratchDir dir;
  dir.Write("lottosz.dat", YearText());
  // The script ends at the wait after the file is written: the terminal is gone there.
  const unit::ConsoleRun run = RunWithKeys(dir, kTypedAhead);
  EXPECT_EQ(run.status, textio::kReadFault) << run.output;
  // The 150 odd numbers are those of the file's 51 weeks; with 5, 33 and 47 of week 52 there would
  // be 153.
  EXPECT_EQ(run.rows, Rows({{1, "         Adja meg az 52. hét lottószámait!"},
                            {3, "         1. szám = 80 5 47"},
                            {5, "         2. szám ="},
                            {7, "         3. szám ="},
                            {9, "         4. szám = 12"},
                            {11, "         5. szám = 33"},
                            {13, "         5  12  33  47  80"},
                            {15, "         Adjon meg egy számot 1-51 között! N = 7 9"},
                            {17, "         10  20  30  40  50"},
                            {19, "         Van olyan szám, amit nem húztak ki."},
                            {21, "         150 alkalommal húztak páratlan számot."},
                            {23, "         A fájl kiírása befejezôdött"}}));
  std::string year;
  for (int week = 1; week <= 51; ++week)
    year += week == 7 ? "10 20 30 40 50 \r\n" : "1 2 3 4 5 \r\n";
  EXPECT_EQ(dir.Read("lotto52.ki"), year + "5 12 33 47 80 \r\n");
}

TEST(RunScreensTest, TheWholeRunEndsAfterTheSecondScreen) {
  ScratchDir dir;
  dir.Write("lottosz.dat", YearText());
  // The counts on the second screen run from 1 to 90, 15 to a row, and include week 52: 5 has 50
  // from the file and one typed, so 51. The typed 47 is missing from the undrawn primes.
  const unit::ConsoleRun run = RunWithKeys(dir, kTypedAhead + "\r\r\r");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");  // the process ended in the sequence
  // The heading of row 2 went up with the two scrolls of the closing Enters.
  EXPECT_EQ(
      run.rows,
      Rows(
          {{5, "       50 50 50 50 51 0  0  0  0  1  0  1  0  0  0"},
           {7, "       0  0  0  0  1  0  0  0  0  0  0  0  0  0  1"},
           {9, "       0  0  1  0  0  0  0  0  0  1  0  0  0  0  0"},
           {11, "       0  1  0  0  1  0  0  0  0  0  0  0  0  0  0"},
           {13, "       0  0  0  0  0  0  0  0  0  0  0  0  0  0  0"},
           {15, "       0  0  0  0  1  0  0  0  0  0  0  0  0  0  0"},
           {20, "         A következô prímeket nem húzták ki."},
           {22, "         7   11   13   17   19   23   29   31   37   41   43   53   59   61   67"},
           {23, "   71   73   79   83   89"}}));
}

TEST(RunScreensTest, AMalformedNumberStopsTheRunWhereItWasTyped) {
  ScratchDir dir;
  const unit::ConsoleRun run = RunWithKeys(dir, "5a\r");
  EXPECT_EQ(run.status, textio::kInvalidNumber);
  // Searching backwards from position 0 matches at the start or not at all, so what follows
  // "0001:" is left open.
  EXPECT_EQ(run.output.rfind("Runtime error 106 at 0001:", 0), 0u) << run.output;
  EXPECT_EQ(run.rows, Rows({{1, "         Adja meg az 52. hét lottószámait!"},
                            {3, "         1. szám = 5a"}}));
}

}  // namespace
}  // namespace draws
