// Draws the painter's operations on a console that has character cells and a cursor and takes no
// control sequences: the Windows console through its cell functions, which every Windows console
// has and which wine's console keeps as cells. Pure: the cells go to a CellConsole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/drawing_sink.h"

namespace textio {

// Positions are 1-based (column, row) in the console's window.
class CellConsole {
 public:
  // Draws the UTF-16 units on `row` from `column`, one cell each; the cursor does not move.
  virtual void DrawCells(int column, int row, const char16_t* units, size_t count) = 0;
  virtual void ClearWindow() = 0;
  // Rows 1 to `bottom` move up `count` rows (at most `bottom`); the rows that come in are blank.
  virtual void ScrollUp(int bottom, int count) = 0;
  virtual void PlaceCursor(int column, int row) = 0;
  virtual void Bell() = 0;

 protected:
  ~CellConsole() = default;
};

class ConsoleSink final : public DrawingSink {
 public:
  explicit ConsoleSink(CellConsole& console) : console_(console) {}

  void BeginPaint(int, int) override {}
  // The console's cells and cursor are asked of it each time: nothing is kept to forget.
  void Forget() override {}
  // The console scrolls the rows it is told: it holds no region.
  void SetScrollRegion(int) override {}
  // The whole window, below the screen's rows too, as a terminal clears it.
  void Clear() override { console_.ClearWindow(); }
  void Bell() override { console_.Bell(); }
  void ScrollUp(int bottom, int count) override { console_.ScrollUp(bottom, count); }
  void DrawCells(int row, int first, int last, const uint8_t* shown) override;
  void PlaceCursor(int column, int row, const uint8_t*) override {
    console_.PlaceCursor(column, row);
  }
  void EndPaint() override {}

 private:
  CellConsole& console_;
};

}  // namespace textio
