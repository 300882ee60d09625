// Code page 437: the byte encoding of every text the program shows, and its Unicode characters.
#pragma once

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
size_t EncodeUtf8(char32_t ch, char* out);

}  // namespace textio
