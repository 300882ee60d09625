#include "textio/screen_painter.h"

#include <algorithm>
#include <cstring>

#include "textio/eight_bytes.h"

namespace textio {

void ScreenPainter::Invalidate() {
  shadowValid_ = false;
  sink_.Forget();
}

void ScreenPainter::SetWindow(int columns, int rows) {
  windowColumns_ = columns;
  windowRows_ = rows;
  Invalidate();
}

ScreenPainter::Area ScreenPainter::ShownArea(const Screen& screen) const {
  if (windowColumns_ == 0) return {screen.Columns(), screen.Rows()};
  return {std::min(screen.Columns(), windowColumns_), std::min(screen.Rows(), windowRows_)};
}

void ScreenPainter::Paint(Screen& screen) {
  const Area shown = ShownArea(screen);
  sink_.BeginPaint(shown.columns, shown.rows);
  PaintChanges(screen, shown);
  const int cursorRow = std::min(screen.CursorRow(), shown.rows);
  sink_.PlaceCursor(std::min(screen.CursorColumn(), shown.columns), cursorRow,
                    ShadowRow(cursorRow));
  sink_.EndPaint();
}

void ScreenPainter::PaintChanges(Screen& screen, const Area& shown) {
  const ScreenEvents& events = screen.Events();
  for (int i = 0; i < events.bells; ++i) sink_.Bell();
  RowRange rows{1, shown.rows};
  if (!ShadowFits(screen)) {
    Reset(screen);
  } else {
    rows = {shown.rows + 1, 0};
    if (events.cleared) {
      Reset(screen);
    } else if (events.scrolls > 0) {
      rows = Scroll(shown.rows, events.scrolls);
    }
    // The rows drawn on since, and on a window shorter than the screen the rows scrolled into view.
    if (events.firstDrawnRow != 0) {
      rows.first = std::min(rows.first, events.firstDrawnRow);
      rows.last = std::max(rows.last, std::min(events.lastDrawnRow, shown.rows));
    }
  }
  for (int row = rows.first; row <= rows.last; ++row) PaintRow(screen, row, shown);
  screen.ForgetEvents();
}

bool ScreenPainter::ShadowFits(const Screen& screen) const {
  return shadowValid_ && shadowColumns_ == screen.Columns() && shadowRows_ == screen.Rows();
}

// Below the screen's bottom row a taller window has rows that the screen does not scroll.
void ScreenPainter::Reset(const Screen& screen) {
  if (!ShadowFits(screen)) sink_.SetScrollRegion(windowRows_ > screen.Rows() ? screen.Rows() : 0);
  sink_.Clear();
  shadowColumns_ = screen.Columns();
  shadowRows_ = screen.Rows();
  std::memset(shadow_, kBlank,
              static_cast<size_t>(shadowColumns_) * static_cast<size_t>(shadowRows_));
  shadowValid_ = true;
}

// The bottom row shown scrolls the window as the screen scrolled. On a window shorter than the
// screen the rows shown move up alike, and the rows that come into view at the bottom are to be
// drawn after: they are returned; on a window as tall as the screen they are blank and none are.
ScreenPainter::RowRange ScreenPainter::Scroll(int bottomRow, int rows) {
  rows = std::min(rows, bottomRow);
  sink_.ScrollUp(bottomRow, rows);
  const int kept = bottomRow - rows;
  const size_t width = static_cast<size_t>(shadowColumns_);
  std::memmove(ShadowRow(1), ShadowRow(rows + 1), static_cast<size_t>(kept) * width);
  std::memset(ShadowRow(kept + 1), kBlank, static_cast<size_t>(rows) * width);
  if (bottomRow == shadowRows_) return {bottomRow + 1, 0};
  return {kept + 1, bottomRow};
}

// Draws the runs of cells that differ from what the window shows.
void ScreenPainter::PaintRow(const Screen& screen, int row, const Area& shown) {
  uint8_t* drawn = ShadowRow(row);
  const uint8_t* cells = screen.Row(row);
  const int columns = shown.columns;
  if (std::memcmp(drawn, cells, static_cast<size_t>(columns)) == 0) return;
  for (int column = SameCellsEnd(cells, drawn, 1, columns); column <= columns;
       column = SameCellsEnd(cells, drawn, column, columns)) {
    const int first = column;
    while (column <= columns && cells[column - 1] != drawn[column - 1]) ++column;
    std::memcpy(drawn + first - 1, cells + first - 1, static_cast<size_t>(column - first));
    sink_.DrawCells(row, first, column - 1, drawn);
  }
}

// The first column from `column` on whose cell differs from the one shown, or columns + 1. Most of
// a row is the same as shown, long runs of blanks: they are compared eight cells at a time.
int ScreenPainter::SameCellsEnd(const uint8_t* cells, const uint8_t* drawn, int column,
                                int columns) {
  while (column + 7 <= columns &&
         EightBytesAt(cells + column - 1) == EightBytesAt(drawn + column - 1)) {
    column += 8;
  }
  while (column <= columns && cells[column - 1] == drawn[column - 1]) ++column;
  return column;
}

}  // namespace textio
