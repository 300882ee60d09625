// The character-cell screen: the authority on what the console shows. Pure: no system calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/control_bytes.h"

namespace textio {

constexpr int kMaxScreenSide = 255;
constexpr uint8_t kBlank = 32;

// What happened to the screen since a painter last caught up with it, so that it can repeat
// clears, scrolls and bells on a terminal instead of redrawing every cell, and compare only the
// rows that were drawn on.
struct ScreenEvents {
  bool cleared = false;
  int scrolls = 0;  // rows scrolled up since the last clear
  int bells = 0;
  // Rows firstDrawnRow..lastDrawnRow hold every cell drawn since the clear or the painter's last
  // catch-up, in the rows where those cells are now, after the scrolls; 0: none drawn.
  int firstDrawnRow = 0;
  int lastDrawnRow = 0;
};

class Screen {
 public:
  // Sides are clamped to 1..255.
  Screen(int columns = 80, int rows = 25);

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int CursorColumn() const { return cursorColumn_; }
  int CursorRow() const { return cursorRow_; }
  // The byte in cell (column, row), both counted from 1.
  uint8_t Cell(int column, int row) const { return cells_[Index(column, row)]; }
  // The Columns() bytes of a row, from column 1.
  const uint8_t* Row(int row) const { return cells_ + Index(1, row); }

  void Clear();
  // A blank screen of another size, in place. Sides are clamped to 1..255.
  void Resize(int columns, int rows);
  // Ignored when the cell lies outside the screen.
  void MoveCursor(int column, int row);
  // One byte of output: bell, backspace, CR and LF act; every other byte is drawn. Inline: the echo
  // of every key and every byte of output comes through here.
  void PutByte(uint8_t byte) {
    if (IsDrawn(byte)) {
      Draw(byte);
    } else {
      Act(byte);
    }
  }
  // Bytes of output, as PutByte would take them one by one: the bytes drawn between those that act
  // are copied into a row at a time.
  void PutBytes(const uint8_t* bytes, size_t count);
  // The echo of an erased character, backspace, blank and backspace, as one operation: away from
  // the first column it blanks the cell before the cursor and leaves the cursor there.
  void EraseBack() {
    if (cursorColumn_ == 1) {
      EraseBackAtFirstColumn();
      return;
    }
    --cursorColumn_;
    cells_[Index(cursorColumn_, cursorRow_)] = kBlank;
    NoteDrawnRow(cursorRow_);
  }

  // An echo that stays on the cursor's row, drawn straight into its cells: the row's Columns()
  // cells, from column 1; then EndRowRun, with the cursor's column after it.
  uint8_t* CursorRowCells() { return cells_ + Index(1, cursorRow_); }
  void EndRowRun(int column) {
    cursorColumn_ = column;
    NoteDrawnRow(cursorRow_);
  }

  const ScreenEvents& Events() const { return events_; }
  void ForgetEvents() { events_ = {}; }

 private:
  // Rows are stored at the screen's own width, so that a small screen touches little memory, and
  // in a ring that starts at the top row's slot, so that a scroll moves no row.
  int Index(int column, int row) const {
    int slot = topSlot_ + row - 1;
    if (slot >= rows_) slot -= rows_;
    return slot * columns_ + (column - 1);
  }
  // The bytes that act, one bit each: a test of a bit is a few instructions, inline.
  static constexpr uint32_t kActingBytes =
      1u << kBell | 1u << kBackspace | 1u << kCarriageReturn | 1u << kLineFeed;
  static constexpr bool IsDrawn(uint8_t byte) {
    return byte > kCarriageReturn || (kActingBytes >> byte & 1u) == 0;
  }
  void Act(uint8_t byte);
  void EraseBackAtFirstColumn();
  void Draw(uint8_t byte) {
    cells_[Index(cursorColumn_, cursorRow_)] = byte;
    NoteDrawnRow(cursorRow_);
    if (++cursorColumn_ > columns_) WrapToNextRow();
  }
  void WrapToNextRow();
  void LineFeed();
  void ScrollUp();
  // Most draws are on a row already noted: two comparisons, and no call.
  void NoteDrawnRow(int row) {
    if (row < events_.firstDrawnRow || row > events_.lastDrawnRow) WidenDrawnRows(row);
  }
  void WidenDrawnRows(int row);

  int columns_;
  int rows_;
  int cursorColumn_ = 1;
  int cursorRow_ = 1;
  int topSlot_ = 0;
  ScreenEvents events_;
  uint8_t cells_[kMaxScreenSide * kMaxScreenSide];
};

}  // namespace textio
