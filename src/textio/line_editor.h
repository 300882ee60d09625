// Keyboard line input: builds one typed line in the console input's buffer, echoing at the
// screen's cursor. Pure: keys come in one by one, the echo goes to the screen model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/control_bytes.h"
#include "textio/key_decoder.h"
#include "textio/screen.h"
#include "textio/text_stream.h"

namespace textio {

// The line is built in the console input's buffer; room is left for CR LF.
constexpr size_t kLongestTypedLine = kStreamBufferSize - 2;

class LineEditor {
 public:
  // The editor works in `buffer`, which keeps the previous line for Ctrl-D and Ctrl-F to recall.
  explicit LineEditor(uint8_t (&buffer)[kStreamBufferSize]) : buffer_(buffer) {}

  // Starts a new line at the start of the buffer.
  void Begin();
  // Applies one key; true when Enter ended the line, which then fills LineLength() bytes of the
  // buffer, CR LF included.
  bool Key(uint8_t key, Screen& echo);
  size_t LineLength() const { return position_ + 2; }
  // Applies the plain keys (PlainKey) at the start of a terminal's `bytes`, read outside a
  // sequence, as Key would one by one, up to the first other byte; returns how many it took.
  size_t PlainKeys(std::span<const uint8_t> bytes, Screen& echo);

 private:
  size_t PlainKeysWithinRow(std::span<const uint8_t> bytes, Screen& echo);
  void Store(uint8_t byte, Screen& echo);
  void EraseLast(Screen& echo);
  bool RecallOne(Screen& echo);
  size_t RecallLimit() const;

  uint8_t (&buffer_)[kStreamBufferSize];
  size_t position_ = 0;
  size_t furthest_ = 0;        // the furthest point typed in this line
  size_t previousLength_ = 0;  // the end of the previous line, without its CR LF
};

}  // namespace textio
