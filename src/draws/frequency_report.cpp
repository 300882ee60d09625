// The second screen, counted from "lotto52.ki" as it is on disk when the screen is shown.
#include "draws/frequency_report.h"

#include "draws/screen_layout.h"
#include "textio/program.h"

namespace draws {

using textio::ConsoleInput;
using textio::ConsoleOutput;
using textio::StopOnIoError;

void CountYearFrequencies(DrawTable scratch, FrequencyTable& frequencies) {
  // The counting below only adds, so counts left from before would be carried into the new ones.
  for (int number = 1; number <= kHighestNumber; ++number) frequencies[number] = 0;
  textio::TextStream input;
  OpenRead(input, "lotto52.ki");
  StopOnIoError();
  for (int week = 1; week <= kWeeksInYear; ++week) {
    for (int position = 1; position <= kNumbersPerWeek; ++position) {
      // The value is reduced modulo 256 before the range check, so a 257 in the file counts as a
      // 1.
      const DrawNumber number = ToDrawNumber(GetNumber(input));
      scratch[week][position] = number;
      StopOnIoError();
      // The table has no counter for a 0 or a value above 90: such entries are not counted.
      if (number >= 1 && number <= kHighestNumber) ++frequencies[number];
    }
  }
  CloseStream(input);
  StopOnIoError();
}

// Each count gets its own cursor move, so its width doesn't shift the next: number 16 goes to
// column 8, row 9, under number 1.
void ShowFrequencyGrid(FrequencyTable frequencies) {
  for (int number = 1; number <= kHighestNumber; ++number) {
    MoveCursorTo(FrequencyCellAt(number));
    PutNumber(ConsoleOutput(), frequencies[number]);
    StopOnIoError();
  }
}

void ShowUndrawnPrimes(FrequencyTable frequencies) {
  for (int number = 1; number <= kHighestNumber; ++number) {
    // A zero counter alone also fits undrawn composites such as 4, hence the test for a prime.
    if (frequencies[number] == 0 && PrimeSet.Contains(number)) {
      PutNumber(ConsoleOutput(), number);
      PutText(ConsoleOutput(), "   ");
      StopOnIoError();
    }
  }
}

// The year file must be saved and closed before this, as the counts are read back from it; both
// displays below depend on those counts.
void ShowFrequencyReport(RunState& state) {
  textio::ClearScreen();
  MoveCursorTo(kReportHeadingAt);
  PutText(ConsoleOutput(), "A kih\xA3zott sz\xA0mok gyakoris\xA0ga.");
  StopOnIoError();
  CountYearFrequencies(state.table, state.frequencies);
  ShowFrequencyGrid(state.frequencies);
  MoveCursorTo(kPrimesCaptionAt);
  PutText(ConsoleOutput(), "A k\x94vetkez\x93 pr\xA1meket nem h\xA3zt\xA0k ki.");
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
  MoveCursorTo(kUndrawnPrimesAt);
  ShowUndrawnPrimes(state.frequencies);
  // Two line ends must be read before this returns, and the caller ends the run right after.
  SkipLine(ConsoleInput());
  StopOnIoError();
  SkipLine(ConsoleInput());
  StopOnIoError();
}

}  // namespace draws
