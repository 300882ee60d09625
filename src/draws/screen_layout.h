// Where the two screens put what they show: every position the program writes at, in one table.
#pragma once

#include <cstdint>

#include "textio/program.h"

namespace draws {

// A screen position: (column, row), from (1, 1) at the top left.
struct ScreenPosition {
  uint8_t column;
  uint8_t row;
};

// Every text of both screens stands from this column.
constexpr uint8_t kTextColumn = 10;

// The first screen.
constexpr ScreenPosition kTitleAt{kTextColumn, 1};
// Prompt i (1 to 5) of week 52, on rows 3, 5, ..., 11.
constexpr ScreenPosition NumberPromptAt(int i) {
  return {kTextColumn, static_cast<uint8_t>(2 * i + 1)};
}
constexpr ScreenPosition kSortedWeekAt{kTextColumn, 13};
constexpr ScreenPosition kWeekQuestionAt{kTextColumn, 15};
constexpr ScreenPosition kChosenWeekAt{kTextColumn, 17};
constexpr ScreenPosition kUndrawnLineAt{kTextColumn, 19};
constexpr ScreenPosition kOddCountAt{kTextColumn, 21};
constexpr ScreenPosition kSavedMessageAt{kTextColumn, 23};

// The second screen.
constexpr ScreenPosition kReportHeadingAt{kTextColumn, 2};
constexpr int kCountsPerGridRow = 15;
// The count of `number` (1 to 90) in the grid: numbers 1 to 15 on row 7, 16 to 30 on row 9, and
// so on to row 17, in columns 8, 11, ..., 50.
constexpr ScreenPosition FrequencyCellAt(int number) {
  const int gridRow = (number - 1) / kCountsPerGridRow + 1;
  const int gridColumn = (number - 1) % kCountsPerGridRow + 1;
  return {static_cast<uint8_t>(3 * gridColumn + 5), static_cast<uint8_t>(2 * gridRow + 5)};
}
constexpr ScreenPosition kPrimesCaptionAt{kTextColumn, 22};
constexpr ScreenPosition kUndrawnPrimesAt{kTextColumn, 24};

inline void MoveCursorTo(ScreenPosition at) {
  textio::MoveCursor(at.column, at.row);
}

}  // namespace draws
