// The line editor and the screen model under any keys at any screen size: after every key the
// cursor is inside the screen and the line fits its buffer; a line that stayed on its row shows
// exactly what it holds; Enter leaves the line with CR LF at its end and the cursor at the start
// of the next row.
#include <array>
#include <string>

#include "checks.h"
#include "input_bytes.h"
#include "textio/cp437.h"
#include "textio/key_decoder.h"
#include "textio/line_editor.h"
#include "textio/screen.h"

namespace fuzz {
namespace {

using textio::kBlank;
using textio::kMaxScreenSide;

constexpr uint8_t kTimeOutMarker = 0xFF;

// A terminal with a single-byte character set: bytes 160 to 255 are Latin-1.
std::array<int16_t, 128> Latin1UpperHalf() {
  std::array<int16_t, 128> table;
  for (int byte = 128; byte < 256; ++byte) {
    table[byte - 128] = static_cast<int16_t>(byte < 160 ? -1 : textio::Cp437UpperByteFor(byte));
  }
  return table;
}

class LineEditingCheck {
 public:
  LineEditingCheck(int columns, int rows, const int16_t* upperHalf)
      : screen_(columns, rows), editor_(buffer_), decoder_(upperHalf) {
    StartLine();
  }

  std::string Feed(uint8_t byte) {
    const textio::DecodedKeys keys =
        byte == kTimeOutMarker ? decoder_.TimeOut() : decoder_.Feed(byte);
    for (int i = 0; i < keys.count; ++i) {
      std::string failure = Key(keys.keys[i]);
      if (!failure.empty())
        return "line " + std::to_string(lines_) + ", key " + std::to_string(keys.keys[i]) + ": " +
               failure;
    }
    return {};
  }

 private:
  void StartLine() {
    editor_.Begin();
    startColumn_ = screen_.CursorColumn();
    startRow_ = screen_.CursorRow();
    screen_.ForgetEvents();
    leftStartRow_ = false;
  }

  std::string Key(uint8_t key) {
    const int rowBefore = screen_.CursorRow();
    const bool ended = editor_.Key(key, screen_);
    if (screen_.CursorColumn() < 1 || screen_.CursorColumn() > screen_.Columns() ||
        screen_.CursorRow() < 1 || screen_.CursorRow() > screen_.Rows()) {
      return "cursor (" + std::to_string(screen_.CursorColumn()) + ", " +
             std::to_string(screen_.CursorRow()) + ") outside the screen";
    }
    if (editor_.LineLength() > textio::kStreamBufferSize) return "line longer than its buffer";
    if (ended) return LineEnded(rowBefore);
    leftStartRow_ = leftStartRow_ || screen_.CursorRow() != startRow_ || screen_.Events().scrolls;
    return leftStartRow_ ? std::string() : EchoMatchesLine();
  }

  // While the echo stays on the row it started on, the row shows the line and the cursor stands
  // right after it.
  std::string EchoMatchesLine() const {
    const size_t length = editor_.LineLength() - 2;
    if (screen_.CursorColumn() != startColumn_ + static_cast<int>(length)) {
      return "cursor in column " + std::to_string(screen_.CursorColumn()) + " after " +
             std::to_string(length) + " characters typed from column " +
             std::to_string(startColumn_);
    }
    for (size_t i = 0; i < length; ++i) {
      if (screen_.Cell(startColumn_ + static_cast<int>(i), startRow_) != buffer_[i]) {
        return "the echo of character " + std::to_string(i + 1) + " differs from the line";
      }
    }
    return {};
  }

  std::string LineEnded(int rowBefore) {
    ++lines_;
    const size_t length = editor_.LineLength();
    if (length < 2 || buffer_[length - 2] != textio::kCarriageReturn ||
        buffer_[length - 1] != textio::kLineFeed) {
      return "a line of " + std::to_string(length) + " bytes does not end with CR LF";
    }
    for (size_t i = 0; i + 2 < length; ++i) {
      if (buffer_[i] < kBlank) return "control byte " + std::to_string(buffer_[i]) + " in the line";
    }
    const int expectedRow = rowBefore < screen_.Rows() ? rowBefore + 1 : screen_.Rows();
    if (screen_.CursorColumn() != 1 || screen_.CursorRow() != expectedRow) {
      return "Enter left the cursor at (" + std::to_string(screen_.CursorColumn()) + ", " +
             std::to_string(screen_.CursorRow()) + ")";
    }
    StartLine();
    return {};
  }

  textio::Screen screen_;
  uint8_t buffer_[textio::kStreamBufferSize] = {};
  textio::LineEditor editor_;
  textio::KeyDecoder decoder_;
  int startColumn_ = 1;
  int startRow_ = 1;
  bool leftStartRow_ = false;
  int lines_ = 0;
};

}  // namespace

std::string CheckLineEditing(const uint8_t* data, size_t size) {
  static const std::array<int16_t, 128> latin1 = Latin1UpperHalf();
  InputBytes input(data, size);
  const int columns = input.Next() % kMaxScreenSide + 1;
  const int rows = input.Next() % kMaxScreenSide + 1;
  const bool singleByteTerminal = input.Next() & 1;
  LineEditingCheck check(columns, rows, singleByteTerminal ? latin1.data() : nullptr);
  while (!input.Empty()) {
    std::string failure = check.Feed(input.Next());
    if (!failure.empty()) {
      return std::to_string(columns) + "x" + std::to_string(rows) + " screen, " + failure;
    }
  }
  return {};
}

}  // namespace fuzz
