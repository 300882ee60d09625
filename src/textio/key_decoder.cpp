#include "textio/key_decoder.h"

#include "textio/cp437.h"

namespace textio {
namespace {

void Emit(DecodedKeys& out, uint8_t key) {
  out.keys[out.count++] = key;
}

bool IsCsiParameterOrIntermediate(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool IsCsiFinal(uint8_t byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
// The bytes after ESC that start an OSC, a DCS, an APC, a PM and an SOS string.
bool StartsControlString(uint8_t byte) {
  return byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X';
}

constexpr int kMouseReportBytes = 3;  // the button and the column and row, each 32 + its value

}  // namespace

DecodedKeys KeyDecoder::Feed(uint8_t byte) {
  DecodedKeys out;
  const int plain = PlainKey(byte);
  if (state_ == State::kGround && plain != kNotAPlainKey) {
    Emit(out, static_cast<uint8_t>(plain));
    return out;
  }
  switch (state_) {
    case State::kGround:
      Start(byte, out);
      break;
    case State::kAfterEscape:
      AfterEscape(byte, out);
      break;
    case State::kControlSequenceStart:
      ControlSequenceStart(byte, out);
      break;
    case State::kControlSequence:
      ControlSequence(byte, out);
      break;
    case State::kLinuxFunctionKey:
      state_ = State::kGround;
      if (!IsCsiFinal(byte)) Start(byte, out);
      break;
    case State::kMouseReport:
      if (--bytesLeft_ == 0) state_ = State::kGround;
      break;
    case State::kControlString:
      ControlString(byte, out);
      break;
    case State::kControlStringEscape:
      ControlStringEscape(byte, out);
      break;
    case State::kUtf8:
      Utf8Continuation(byte, out);
      break;
    case State::kMultibyte:
      MultibyteByte(byte, out);
      break;
  }
  return out;
}

DecodedKeys KeyDecoder::TimeOut() {
  DecodedKeys out;
  if (state_ == State::kAfterEscape) Emit(out, kEscape);
  state_ = State::kGround;
  return out;
}

void KeyDecoder::AfterEscape(uint8_t byte, DecodedKeys& out) {
  if (byte == '[') {
    state_ = State::kControlSequenceStart;
  } else if (byte == 'O') {
    // SS3 keys may carry parameters as CSI keys do (ESC O 2 P, ESC O 1 ; 2 P).
    state_ = State::kControlSequence;
  } else if (StartsControlString(byte)) {
    state_ = State::kControlString;
    bytesLeft_ = kControlStringLimit;
  } else {
    Emit(out, kEscape);
    state_ = State::kGround;
    Start(byte, out);
  }
}

// Just after ESC [: the Linux console's function keys and the X10 mouse reports start here; any
// other byte belongs to a control sequence.
void KeyDecoder::ControlSequenceStart(uint8_t byte, DecodedKeys& out) {
  if (byte == '[') {
    state_ = State::kLinuxFunctionKey;  // ESC [ [ A to ESC [ [ E: F1 to F5 of the Linux console
  } else if (byte == 'M') {
    state_ = State::kMouseReport;  // X10 encoding; an SGR report is a CSI sequence (ESC [ <)
    bytesLeft_ = kMouseReportBytes;
  } else {
    state_ = State::kControlSequence;
    ControlSequence(byte, out);
  }
}

void KeyDecoder::ControlSequence(uint8_t byte, DecodedKeys& out) {
  if (IsCsiFinal(byte)) {
    state_ = State::kGround;
  } else if (!IsCsiParameterOrIntermediate(byte)) {
    state_ = State::kGround;  // a broken sequence: the byte is a key of its own
    Start(byte, out);
  }
}

void KeyDecoder::ControlStringEscape(uint8_t byte, DecodedKeys& out) {
  if (byte == '\\') {
    state_ = State::kGround;  // ST
  } else {
    AfterEscape(byte, out);  // the string was cut short; the Esc starts what follows
  }
}

// BEL ends an OSC string (and is taken as the end of any other); no reply holds another control
// byte, so one ends the string and is a key of its own: Enter or Ctrl-C typed after a stray
// start still count.
void KeyDecoder::ControlString(uint8_t byte, DecodedKeys& out) {
  if (byte == kEscape) {
    state_ = State::kControlStringEscape;
  } else if (byte == kBell) {
    state_ = State::kGround;
  } else if (byte < 0x20 || bytesLeft_ == 0) {
    state_ = State::kGround;
    Start(byte, out);
  } else {
    --bytesLeft_;
  }
}

void KeyDecoder::Start(uint8_t byte, DecodedKeys& out) {
  if (byte == kEscape) {
    state_ = State::kAfterEscape;
  } else if (byte == kDelete) {
    Emit(out, kBackspace);  // what most terminals send for the Backspace key
  } else if (byte < 0x80) {
    Emit(out, byte);
  } else if (multibyte_ != nullptr) {
    characterLength_ = 0;
    MultibyteByte(byte, out);
  } else if (upperHalf_ != nullptr) {
    if (upperHalf_[byte - 0x80] >= 0) Emit(out, static_cast<uint8_t>(upperHalf_[byte - 0x80]));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    continuationBytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    smallestForLength_ = continuationBytesLeft_ == 3   ? 0x10000
                         : continuationBytesLeft_ == 2 ? 0x800
                                                       : 0x80;
    codePoint_ = byte & (0x3F >> continuationBytesLeft_);
    state_ = State::kUtf8;
  }
  // Other bytes cannot start a UTF-8 character and are dropped.
}

void KeyDecoder::Utf8Continuation(uint8_t byte, DecodedKeys& out) {
  if ((byte & 0xC0) != 0x80) {
    state_ = State::kGround;  // malformed: the partial character is dropped
    Start(byte, out);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--continuationBytesLeft_ > 0) return;
  state_ = State::kGround;
  const bool wellFormed = codePoint_ >= smallestForLength_ && codePoint_ <= 0x10FFFF &&
                          (codePoint_ < 0xD800 || codePoint_ > 0xDFFF);
  if (!wellFormed) return;
  const int byteInCodePage = Cp437UpperByteFor(codePoint_);
  if (byteInCodePage >= 0) Emit(out, static_cast<uint8_t>(byteInCodePage));
}

// A character that the code page lacks is dropped whole. One cut short by a byte that cannot
// follow is dropped, and that byte starts what follows, as in UTF-8.
void KeyDecoder::MultibyteByte(uint8_t byte, DecodedKeys& out) {
  character_[characterLength_++] = byte;
  const int decoded = multibyte_->Decode(character_, characterLength_);
  state_ = State::kGround;
  if (decoded == MultibyteCharset::kIncomplete) {
    if (characterLength_ < sizeof character_) state_ = State::kMultibyte;
  } else if (decoded == MultibyteCharset::kMalformed) {
    if (characterLength_ > 1) Start(byte, out);
  } else if (decoded >= 0) {
    Emit(out, static_cast<uint8_t>(decoded));
  }
}

}  // namespace textio
