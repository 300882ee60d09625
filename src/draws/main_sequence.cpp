// The run from start to end, the entry of week 52 and the display of a week.
#include "draws/draw_statistics.h"
#include "draws/draws.h"
#include "draws/frequency_report.h"
#include "textio/console.h"

namespace draws {
namespace {

using textio::ConsoleInput;
using textio::ConsoleOutput;
using textio::StopOnIoError;

constexpr int kTextColumn = 10;

// The data of the run: program-wide, zero at the start.
RunState runState;

}  // namespace

void EnterLastWeek(WeekDraw& week) {
  textio::ClearScreen();
  textio::MoveCursor(kTextColumn, 1);
  PutText(ConsoleOutput(), "Adja meg az 52. h\x82t lott\xA2sz\xA0mait!");
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
  for (int i = 1; i <= kNumbersPerWeek; ++i) {
    textio::MoveCursor(kTextColumn, static_cast<uint8_t>(2 * i + 1));
    PutNumber(ConsoleOutput(), i);
    PutText(ConsoleOutput(), ". sz\xA0m = ");
    StopOnIoError();
    week[i] = ToDrawNumber(GetNumber(ConsoleInput()));
    StopOnIoError();
  }
}

void SortWeek(WeekDraw& week) {
  for (int i = 1; i < kNumbersPerWeek; ++i) {
    for (int j = i + 1; j <= kNumbersPerWeek; ++j) {
      if (week[i] > week[j]) {
        const DrawNumber greater = week[i];
        week[i] = week[j];
        week[j] = greater;
      }
    }
  }
}

void ShowWeek(WeekDraw week) {
  for (int i = 1; i <= kNumbersPerWeek; ++i) {
    PutNumber(ConsoleOutput(), week[i]);
    PutText(ConsoleOutput(), "  ");
    StopOnIoError();
  }
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
}

void RunDrawStatistics() {
  textio::OpenConsole(kSourceUnits);
  RunScreens(runState);
}

void RunScreens(RunState& state) {
  EnterLastWeek(state.enteredWeek);
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
  SortWeek(state.enteredWeek);
  textio::MoveCursor(kTextColumn, 13);
  ShowWeek(state.enteredWeek);

  textio::MoveCursor(kTextColumn, 15);
  PutText(ConsoleOutput(), "Adjon meg egy sz\xA0mot 1-51 k\x94z\x94tt! N = ");
  StopOnIoError();
  state.chosenWeek = ToDrawNumber(GetNumber(ConsoleInput()));
  SkipLine(ConsoleInput());
  StopOnIoError();

  LoadDrawFile(state.table);
  textio::MoveCursor(kTextColumn, 17);
  // The table has no week 0 and none past 52: the row then stays empty.
  if (state.chosenWeek >= DrawTable::kFirst && state.chosenWeek <= DrawTable::kLast) {
    ShowWeek(state.table[state.chosenWeek]);
  }
  ShowDrawStatistics(state);

  state.table[kWeeksInYear] = state.enteredWeek;
  SaveYearFile(state.table);
  textio::MoveCursor(kTextColumn, 23);
  PutText(ConsoleOutput(),
          "A f\xA0jl ki\xA1r\xA0sa befejez\x93"
          "d\x94tt");
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
  SkipLine(ConsoleInput());
  StopOnIoError();

  ShowFrequencyReport(state);
  textio::EndRun();
}

}  // namespace draws
