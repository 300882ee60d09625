// The two statistics of the first screen, over weeks 1 to 51: whether some number was never
// drawn, and how many odd numbers were drawn.
#include "draws/draw_statistics.h"

#include "draws/screen_layout.h"
#include "textio/program.h"

namespace draws {

using textio::ConsoleOutput;
using textio::StopOnIoError;

// Marks each number met in `drawn`, indexed by the number itself so that element 0 stays unused,
// then searches the marks for a gap.
void HasUndrawnNumber(DrawTable table, bool& undrawn) {
  bool drawn[kHighestNumber + 1] = {};
  for (int week = 1; week <= kWeeksInFile; ++week) {
    for (int position = 1; position <= kNumbersPerWeek; ++position) {
      const DrawNumber number = table[week][position];
      // A table entry can be any byte, so a 0 or a 91 to 255 must be kept from indexing past the
      // useful marks.
      if (number >= 1 && number <= kHighestNumber) drawn[number] = true;
    }
  }
  undrawn = false;
  // Ends at the first unmarked number: if 1 and 2 are marked and 3 is not, 4 is never looked at.
  for (int number = 1; number <= kHighestNumber && !undrawn; ++number) undrawn = !drawn[number];
}

int16_t CountOddDraws(DrawTable table) {
  int16_t count = 0;
  for (int week = 1; week <= kWeeksInFile; ++week) {
    for (int position = 1; position <= kNumbersPerWeek; ++position) {
      // The entry is unsigned, so an odd one leaves 1, never -1; 51 weeks of 5 give at most 255.
      if (table[week][position] % 2 == 1) ++count;
    }
  }
  return count;
}

// Needs the table loaded.
void ShowDrawStatistics(RunState& state) {
  HasUndrawnNumber(state.table, state.undrawn);
  MoveCursorTo(kUndrawnLineAt);
  PutText(ConsoleOutput(), state.undrawn ? "Van olyan sz\xA0m, amit nem h\xA3ztak ki."
                                         : "Nincs olyan sz\xA0m, amit nem h\xA3ztak ki.");
  StopOnIoError();
  MoveCursorTo(kOddCountAt);
  PutNumber(ConsoleOutput(), CountOddDraws(state.table));
  PutText(ConsoleOutput(), " alkalommal h\xA3ztak p\xA0ratlan sz\xA0mot.");
  StopOnIoError();
}

}  // namespace draws
