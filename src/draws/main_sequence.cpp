// The run from start to end, the entry of week 52 and the display of a week.
#include "draws/draw_statistics.h"
#include "draws/draws.h"
#include "draws/frequency_report.h"
#include "draws/screen_layout.h"
#include "textio/program.h"

namespace draws {
namespace {

using textio::ConsoleInput;
using textio::ConsoleOutput;
using textio::StopOnIoError;

}  // namespace

void EnterLastWeek(WeekDraw& week) {
  textio::ClearScreen();
  MoveCursorTo(kTitleAt);
  PutText(ConsoleOutput(), "Adja meg az 52. h\x82t lott\xA2sz\xA0mait!");
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
  for (int i = 1; i <= kNumbersPerWeek; ++i) {
    MoveCursorTo(NumberPromptAt(i));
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
  // The data of the run, zero at the start: the run ends the process, so it lives as long.
  RunState state{};
  RunScreens(state);
}

void RunScreens(RunState& state) {
  EnterLastWeek(state.enteredWeek);
  PutLineEnd(ConsoleOutput());
  StopOnIoError();
  SortWeek(state.enteredWeek);
  MoveCursorTo(kSortedWeekAt);
  ShowWeek(state.enteredWeek);

  MoveCursorTo(kWeekQuestionAt);
  PutText(ConsoleOutput(), "Adjon meg egy sz\xA0mot 1-51 k\x94z\x94tt! N = ");
  StopOnIoError();
  state.chosenWeek = ToDrawNumber(GetNumber(ConsoleInput()));
  SkipLine(ConsoleInput());
  StopOnIoError();

  LoadDrawFile(state.table);
  MoveCursorTo(kChosenWeekAt);
  // The table has no week 0 and none past 52: the row then stays empty.
  if (state.chosenWeek >= DrawTable::kFirst && state.chosenWeek <= DrawTable::kLast) {
    ShowWeek(state.table[state.chosenWeek]);
  }
  ShowDrawStatistics(state);

  state.table[kWeeksInYear] = state.enteredWeek;
  SaveYearFile(state.table);
  MoveCursorTo(kSavedMessageAt);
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
