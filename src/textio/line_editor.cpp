#include "textio/line_editor.h"

#include <algorithm>

namespace textio {

void LineEditor::Begin() {
  position_ = 0;
  furthest_ = 0;
}

bool LineEditor::Key(uint8_t key, Screen& echo) {
  switch (key) {
    case kCarriageReturn:
      buffer_[position_] = kCarriageReturn;
      buffer_[position_ + 1] = kLineFeed;
      previousLength_ = position_;
      echo.PutByte(kCarriageReturn);
      echo.PutByte(kLineFeed);
      return true;
    case kBackspace:
    case kCtrlS:
      EraseLast(echo);
      break;
    case kEscape:
    case kCtrlA:
      while (position_ > 0) EraseLast(echo);
      break;
    case kCtrlD:
      RecallOne(echo);
      break;
    case kCtrlF:
      while (RecallOne(echo)) {
      }
      break;
    default:
      if (key >= kBlank && position_ < kLongestTypedLine) Store(key, echo);
  }
  return false;
}

// A run of keys typed ahead or pasted, echoed on the screen a row at a time; a key whose echo
// wraps or erases at the first column goes as Key takes it.
size_t LineEditor::PlainKeys(std::span<const uint8_t> bytes, Screen& echo) {
  size_t taken = 0;
  while (taken < bytes.size()) {
    taken += PlainKeysWithinRow(bytes.subspan(taken), echo);
    if (taken == bytes.size()) break;
    const int key = PlainKey(bytes[taken]);
    if (key == kNotAPlainKey) break;
    Key(static_cast<uint8_t>(key), echo);
    ++taken;
  }
  return taken;
}

// The plain keys up to the first whose echo would wrap or erase at the first column: one loop
// over the line and the cursor's row, with the screen told once. Returns how many it took.
size_t LineEditor::PlainKeysWithinRow(std::span<const uint8_t> bytes, Screen& echo) {
  uint8_t* const cells = echo.CursorRowCells();
  const int lastColumn = echo.Columns();
  int column = echo.CursorColumn();
  size_t position = position_;
  size_t furthest = furthest_;
  size_t taken = 0;
  for (; taken < bytes.size(); ++taken) {
    const int key = PlainKey(bytes[taken]);
    if (key == kNotAPlainKey) break;
    if (key == kBackspace) {
      if (position == 0) continue;
      if (column == 1) break;
      --position;
      cells[--column - 1] = kBlank;
    } else if (position < kLongestTypedLine) {
      if (column == lastColumn) break;
      buffer_[position++] = static_cast<uint8_t>(key);
      furthest = std::max(furthest, position);
      cells[column++ - 1] = static_cast<uint8_t>(key);
    }
  }
  if (taken == 0) return 0;
  position_ = position;
  furthest_ = furthest;
  echo.EndRowRun(column);
  return taken;
}

void LineEditor::Store(uint8_t byte, Screen& echo) {
  buffer_[position_++] = byte;
  furthest_ = std::max(furthest_, position_);
  echo.PutByte(byte);
}

// The byte stays in the buffer, where Ctrl-D can bring it back.
void LineEditor::EraseLast(Screen& echo) {
  if (position_ == 0) return;
  --position_;
  echo.EraseBack();
}

bool LineEditor::RecallOne(Screen& echo) {
  // Both lengths behind the limit stay within kLongestTypedLine, so Store needs no room check
  // here.
  if (position_ >= RecallLimit() || buffer_[position_] < kBlank) return false;
  Store(buffer_[position_], echo);
  return true;
}

size_t LineEditor::RecallLimit() const {
  // After "HELLO", typing "AB" leaves the limit at 5, and Ctrl-F adds "LLO".
  return std::max(previousLength_, furthest_);
}

}  // namespace textio
