// Turns the bytes a terminal sends for keys into the key codes the line editor knows: code page
// 437 bytes for characters, control codes for control keys. Escape sequences of cursor, function
// and editing keys are consumed whole and dropped, and so is what the terminal sends of its own
// accord: replies to queries (CSI replies, and the OSC, DCS, APC, PM and SOS strings) and mouse
// reports. Pure: the caller reads the bytes and tells it when the short wait after an Esc byte ran
// out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/control_bytes.h"

namespace textio {

// How long the caller waits for the next byte inside an escape sequence or a UTF-8 character
// (InsideSequence) before it tells the decoder TimeOut: a lone Esc byte is then the Esc key.
constexpr int kEscapeWaitMs = 25;

constexpr uint8_t kDelete = 127;
constexpr int kNotAPlainKey = -1;

// The key of each byte that stands for one by itself outside a sequence: a character from blank
// to '~', or Backspace, which most terminals send as Delete; else kNotAPlainKey. Most keys typed
// are these, and a run of them goes to the line editor without the decoder's states: a table, so
// that the test is one load even where the build optimises for size.
struct PlainKeyTable {
  int8_t keys[256];
};
inline constexpr PlainKeyTable kPlainKeys = [] {
  PlainKeyTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    table.keys[byte] = byte >= 0x20 && byte < kDelete          ? static_cast<int8_t>(byte)
                       : byte == kDelete || byte == kBackspace ? static_cast<int8_t>(kBackspace)
                                                               : int8_t{kNotAPlainKey};
  }
  return table;
}();
constexpr int PlainKey(uint8_t byte) {
  return kPlainKeys.keys[byte];
}

// Up to two keys come out of one byte: a lone Esc and the key that proved it lone.
struct DecodedKeys {
  uint8_t keys[2];
  int count = 0;
};

// A terminal's multibyte character set other than UTF-8 (GB18030, BIG5, EUC-JP, ...): where a
// character typed ends, and which code page 437 byte it is.
class MultibyteCharset {
 public:
  static constexpr int kNotInCodePage = -1;
  static constexpr int kIncomplete = -2;  // more bytes belong to the character
  static constexpr int kMalformed = -3;   // no character starts with these bytes
  // The longest character the decoder collects.
  static constexpr size_t kLongestCharacter = 8;

  // For the bytes typed so far of one character, the first from 128 to 255: its code page 437
  // byte from 128 to 255, kNotInCodePage, kIncomplete or kMalformed.
  virtual int Decode(const uint8_t* bytes, size_t length) = 0;

 protected:
  ~MultibyteCharset() = default;
};

class KeyDecoder {
 public:
  // `upperHalf` maps the terminal's bytes 128 to 255 to code page 437 bytes (-1: no such character)
  // for a terminal with a single-byte character set; `multibyte` decodes them for one with a
  // multibyte set; with neither the terminal speaks UTF-8.
  explicit KeyDecoder(const int16_t* upperHalf = nullptr, MultibyteCharset* multibyte = nullptr)
      : upperHalf_(upperHalf), multibyte_(multibyte) {}

  // The most bytes a string (OSC, DCS, APC, PM, SOS) holds between its start and its end; past
  // them it is given up, and what follows is read as keys.
  static constexpr int kControlStringLimit = 4096;

  DecodedKeys Feed(uint8_t byte);
  // True inside an escape sequence or a multibyte character, which a short read timeout cuts off.
  bool InsideSequence() const { return state_ != State::kGround; }
  // No byte followed within the wait: a pending Esc is a key; a cut-off sequence is dropped.
  DecodedKeys TimeOut();

 private:
  enum class State {
    kGround,
    kAfterEscape,
    kControlSequenceStart,  // just after ESC [
    kControlSequence,       // ESC [ or ESC O, then parameters up to a final byte
    kLinuxFunctionKey,      // ESC [ [, then one letter
    kMouseReport,           // ESC [ M, then three bytes of any value
    kControlString,         // ESC ], ESC P, ESC _, ESC ^ or ESC X, up to BEL or ST (ESC \)
    kControlStringEscape,   // an Esc inside a string: ST when a backslash follows
    kUtf8,
    kMultibyte  // a character of the multibyte set, bytes still to come
  };

  void AfterEscape(uint8_t byte, DecodedKeys& out);
  void ControlSequenceStart(uint8_t byte, DecodedKeys& out);
  void ControlSequence(uint8_t byte, DecodedKeys& out);
  void ControlString(uint8_t byte, DecodedKeys& out);
  void ControlStringEscape(uint8_t byte, DecodedKeys& out);
  void Start(uint8_t byte, DecodedKeys& out);
  void Utf8Continuation(uint8_t byte, DecodedKeys& out);
  void MultibyteByte(uint8_t byte, DecodedKeys& out);

  const int16_t* upperHalf_;
  MultibyteCharset* multibyte_;
  State state_ = State::kGround;
  // The bytes that a mouse report has still to come, or that a string may still hold.
  int bytesLeft_ = 0;
  char32_t codePoint_ = 0;
  int continuationBytesLeft_ = 0;
  char32_t smallestForLength_ = 0;
  uint8_t character_[MultibyteCharset::kLongestCharacter] = {};
  size_t characterLength_ = 0;
};

}  // namespace textio
