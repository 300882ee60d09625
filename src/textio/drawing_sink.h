// What the screen painter draws with: a few drawing operations on a window of character cells,
// which a terminal takes as bytes (terminal_sink.h) and the Windows console as calls of its cell
// functions (windows/console_sink.h). Positions are (column, row) from (1, 1) in the window; cells
// are code page 437 bytes.
#pragma once

#include <cstdint>

namespace textio {

class DrawingSink {
 public:
  // A paint begins; it draws within the window's first `columns` by `rows` cells.
  virtual void BeginPaint(int columns, int rows) = 0;
  // Nothing is known of what the window shows, its cursor included: something else wrote to it.
  virtual void Forget() = 0;
  // From now on the rows 1 to `bottom` scroll and the rows below them stay; 0: the whole window.
  virtual void SetScrollRegion(int bottom) = 0;
  // Blanks the window; the cursor stays where it is.
  virtual void Clear() = 0;
  virtual void Bell() = 0;
  // Rows 1 to `bottom` move up `count` rows (fewer than `bottom`); the rows that come in are blank.
  virtual void ScrollUp(int bottom, int count) = 0;
  // Columns `first` to `last` of `row` change: `shown` is the whole row as the window is to show
  // it, its other cells as shown already.
  virtual void DrawCells(int row, int first, int last, const uint8_t* shown) = 0;
  // The cursor goes to (column, row); `shown` is that row as the window shows it.
  virtual void PlaceCursor(int column, int row, const uint8_t* shown) = 0;
  // The paint is over: what it drew reaches the window.
  virtual void EndPaint() = 0;

 protected:
  ~DrawingSink() = default;
};

}  // namespace textio
