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
  Clear();
  events_ = {};
}

void Screen::Clear() {
  std::memset(cells_, kBlank, sizeof cells_);
  cursorColumn_ = 1;
  cursorRow_ = 1;
  events_.cleared = true;
  events_.scrolls = 0;
}

void Screen::MoveCursor(int column, int row) {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return;
  cursorColumn_ = column;
  cursorRow_ = row;
}

void Screen::PutByte(uint8_t byte) {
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
    case kLineFeed:
      LineFeed();
      return;
    default:
      cells_[Index(cursorColumn_, cursorRow_)] = byte;
      if (++cursorColumn_ > columns_) {
        cursorColumn_ = 1;
        LineFeed();
      }
  }
}

void Screen::LineFeed() {
  if (cursorRow_ < rows_) {
    ++cursorRow_;
  } else {
    ScrollUp();
  }
}

void Screen::ScrollUp() {
  uint8_t* top = cells_;
  std::memmove(top, top + kMaxScreenSide, static_cast<size_t>(rows_ - 1) * kMaxScreenSide);
  std::memset(cells_ + Index(1, rows_), kBlank, kMaxScreenSide);
  if (events_.scrolls < rows_) ++events_.scrolls;
}

}  // namespace textio
