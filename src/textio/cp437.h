// Code page 437: the byte encoding of every text the program shows, and its Unicode characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace textio {

// The character a screen cell holding `byte` shows. Control bytes have the code page's graphic
// glyphs (byte 1 is a smiling face, 127 a house); bytes 0 and 32 are blanks.
char32_t Cp437Glyph(uint8_t byte);

// The byte from 128 to 255 whose character is `ch`, or -1 when the code page's upper half lacks it.
// Plain ASCII is not looked up here: it is its own byte.
int Cp437UpperByteFor(char32_t ch);

// Writes `ch` as UTF-8 into `out` (room for 4 bytes) and returns the byte count.
constexpr size_t EncodeUtf8(char32_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    return 2;
  }
  if (ch < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (ch >> 12));
    out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (ch & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (ch >> 18));
  out[1] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (ch & 0x3F));
  return 4;
}

// The bytes a terminal needs to show one code page 437 byte.
struct GlyphBytes {
  char bytes[7];
  uint8_t length;
};
using GlyphTable = std::array<GlyphBytes, 256>;

// The table for a UTF-8 terminal, made when the program is compiled.
const GlyphTable& Utf8Glyphs();

}  // namespace textio
