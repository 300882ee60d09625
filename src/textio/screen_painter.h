// Brings a window of character cells up to date with the screen model, drawing as little as it
// can: it keeps a copy of what the window shows and draws only the runs of cells that differ, the
// clears, the scrolls, the bells and the final cursor place; it never draws outside the window. It
// compares only the rows drawn on since the last paint, so that a paint costs what changed, not
// the screen's size. Pure: the drawing goes to a sink (drawing_sink.h).
#pragma once

#include <cstdint>

#include "textio/drawing_sink.h"
#include "textio/screen.h"

namespace textio {

class ScreenPainter {
 public:
  explicit ScreenPainter(DrawingSink& sink) : sink_(sink) {}

  // Draws what changed in `screen` since the last paint, and forgets the screen's events; the
  // window's cursor is then where the screen's is.
  void Paint(Screen& screen);
  // The window's contents are unknown (at start, or after something else wrote to it): the next
  // paint clears it and draws every cell. So does a paint of a screen of another size.
  void Invalidate();
  // The window has this size, which may differ from the screen's: the screen is drawn clipped to
  // the window, and on a taller window a scroll region keeps the scrolling at the screen's bottom
  // row. The next paint draws every cell.
  void SetWindow(int columns, int rows);

 private:
  // The part of the screen that the window shows, from (1, 1).
  struct Area {
    int columns;
    int rows;
  };
  // Rows first..last (from 1) to compare; none when first > last.
  struct RowRange {
    int first;
    int last;
  };
  Area ShownArea(const Screen& screen) const;
  bool ShadowFits(const Screen& screen) const;
  void PaintChanges(Screen& screen, const Area& shown);
  void Reset(const Screen& screen);
  RowRange Scroll(int bottomRow, int rows);
  void PaintRow(const Screen& screen, int row, const Area& shown);
  static int SameCellsEnd(const uint8_t* cells, const uint8_t* drawn, int column, int columns);
  uint8_t* ShadowRow(int row) { return shadow_ + (row - 1) * shadowColumns_; }

  DrawingSink& sink_;
  // The window's size; 0 until it is set: the screen's own size.
  int windowColumns_ = 0;
  int windowRows_ = 0;
  bool shadowValid_ = false;
  // What the window shows, stored as the screen stores its cells: rows of the screen's width.
  int shadowColumns_ = 0;
  int shadowRows_ = 0;
  uint8_t shadow_[kMaxScreenSide * kMaxScreenSide];
};

}  // namespace textio
