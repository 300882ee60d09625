/*
 * Keeps a grid of character cells with a cursor and applies output bytes to it. Printable runs are
 * copied into the cursor's row, while control bytes, wraps and line feeds move the cursor or
 * scroll. Rows live in a ring, so a scroll blanks one row and advances the top slot. Each change
 * is also noted in the events, which a painter reads and then forgets.
 */
#include "textio/screen.h"

#include <algorithm>
#include <cstring>

namespace textio {

Screen::Screen(int columns, int rows) {
  Resize(columns, rows);
}

void Screen::Resize(int columns, int rows) {
  columns_ = std::clamp(columns, 1, kMaxScreenSide);
  rows_ = std::clamp(rows, 1, kMaxScreenSide);
  // Both sides must be set first, since Clear blanks columns_ * rows_ cells.
  Clear();
  events_ = {};
}

void Screen::Clear() {
  std::memset(cells_, kBlank, static_cast<size_t>(columns_) * static_cast<size_t>(rows_));
  topSlot_ = 0;
  cursorColumn_ = 1;
  cursorRow_ = 1;
  // Bells still waiting survive a clear; earlier scrolls and drawn rows no longer matter.
  events_.cleared = true;
  events_.scrolls = 0;
  events_.firstDrawnRow = 0;
  events_.lastDrawnRow = 0;
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
  cursorColumn_ = column;
  cursorRow_ = row;
}

void Screen::Act(uint8_t byte) {
  switch (byte) {
    case kBell:
      ++events_.bells;
      return;
    case kBackspace:
      if (cursorColumn_ > 1) --cursorColumn_;
      return;
    case kCarriageReturn:
      cursorColumn_ = 1;
      return;
    default:
      LineFeed();
  }
}

void Screen::PutBytes(const uint8_t* bytes, size_t count) {
  const uint8_t* const end = bytes + count;
  while (bytes < end) {
    // A run stops at the right edge: from column 78 of 80 it takes at most 3 bytes.
    const uint8_t* const rowEnd =
        bytes + std::min(static_cast<ptrdiff_t>(columns_ - cursorColumn_ + 1), end - bytes);
    const uint8_t* drawn = bytes;
    while (drawn < rowEnd && IsDrawn(*drawn)) ++drawn;
    if (drawn == bytes) {
      Act(*bytes++);
      continue;
    }
    const int length = static_cast<int>(drawn - bytes);
    std::memcpy(cells_ + Index(cursorColumn_, cursorRow_), bytes, static_cast<size_t>(length));
    NoteDrawnRow(cursorRow_);
    cursorColumn_ += length;
    if (cursorColumn_ > columns_) WrapToNextRow();
    bytes = drawn;
  }
}

// In the first column the backspaces do not move the cursor, and the blank is drawn there.
void Screen::EraseBackAtFirstColumn() {
  PutByte(kBackspace);
  PutByte(kBlank);
  PutByte(kBackspace);
}

void Screen::WrapToNextRow() {
  cursorColumn_ = 1;
  LineFeed();
}

void Screen::LineFeed() {
  if (cursorRow_ < rows_) {
    ++cursorRow_;
  } else {
    ScrollUp();
  }
}

void Screen::WidenDrawnRows(int row) {
  if (events_.firstDrawnRow == 0) {
    events_.firstDrawnRow = events_.lastDrawnRow = row;
  } else {
    events_.firstDrawnRow = std::min(events_.firstDrawnRow, row);
    events_.lastDrawnRow = std::max(events_.lastDrawnRow, row);
  }
}

// The top row's slot becomes the bottom row's, blank; the drawn rows move up with the cells, and
// the blank row scrolled in is no drawing.
void Screen::ScrollUp() {
  // Blanked before topSlot_ advances, while Index(1, 1) still finds the old top row.
  std::memset(cells_ + Index(1, 1), kBlank, static_cast<size_t>(columns_));
  if (++topSlot_ == rows_) topSlot_ = 0;
  // Capped at rows_, as by then every earlier row has gone.
  if (events_.scrolls < rows_) ++events_.scrolls;
  if (events_.lastDrawnRow <= 1) {
    events_.firstDrawnRow = events_.lastDrawnRow = 0;
  } else {
    // Drawn rows 1..5 become 1..4.
    events_.firstDrawnRow = std::max(events_.firstDrawnRow - 1, 1);
    --events_.lastDrawnRow;
  }
}

}  // namespace textio
