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
  if (position_ >= RecallLimit() || buffer_[position_] < kBlank) return false;
  Store(buffer_[position_], echo);
  return true;
}

size_t LineEditor::RecallLimit() const {
  return std::max(previousLength_, furthest_);
}

}  // namespace textio
