// The two files of draws: "lottosz.dat", weeks 1 to 51 as integer tokens, and "lotto52.ki", the
// whole year as 52 lines of five numbers, each followed by a blank, ended by CR LF.
#include "draws/draws.h"
#include "textio/program.h"

namespace draws {

using textio::StopOnIoError;
using textio::TextStream;

void LoadDrawFile(DrawTable& table) {
  TextStream input;
  OpenRead(input, "lottosz.dat");
  StopOnIoError();
  for (int week = 1; week <= kWeeksInFile; ++week) {
    for (int position = 1; position <= kNumbersPerWeek; ++position) {
      table[week][position] = ToDrawNumber(GetNumber(input));
      StopOnIoError();
    }
  }
  CloseStream(input);
  StopOnIoError();
}

void SaveYearFile(DrawTable table) {
  TextStream output;
  OpenWrite(output, "lotto52.ki");
  StopOnIoError();
  for (int week = 1; week <= kWeeksInYear; ++week) {
    for (int position = 1; position <= kNumbersPerWeek; ++position) {
      PutNumber(output, table[week][position]);
      StopOnIoError();
      PutChar(output, ' ');
      StopOnIoError();
    }
    PutLineEnd(output);
    StopOnIoError();
  }
  CloseStream(output);
  StopOnIoError();
}

}  // namespace draws
