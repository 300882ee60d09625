// The terminal's character set, named by the locale, and the tables that carry code page 437 to it
// and back: the system side of the screen's glyphs.
//
// A platform provides LocaleCharsetName and CharsetFor; posix/charset.cpp provides them on POSIX,
// with setlocale, nl_langinfo and iconv.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/key_decoder.h"
#include "textio/terminal_sink.h"

namespace textio {

// The name of a character set: room for every name that iconv and the locales use.
struct CharsetName {
  char text[64] = {};
  std::string_view View() const { return text; }
  bool Empty() const { return text[0] == '\0'; }
};

// UTF-8 unless CharsetFor finds another set.
struct TerminalCharset {
  bool utf8 = true;
  GlyphTable glyphs = Utf8Glyphs();
  // For a single-byte set: the code page 437 byte of each byte 128 to 255 typed (-1: none).
  int16_t typedUpperHalf[128]{};
  // For a multibyte set other than UTF-8: the decoder of the characters typed, which lives as long
  // as the process.
  MultibyteCharset* multibyte = nullptr;
};

// The character set that LC_ALL, else LC_CTYPE, else LANG names (as the locale's codeset; for a
// locale that is not installed, the part of its name after the "."). "UTF-8" when none is set or
// the name tells nothing.
CharsetName LocaleCharsetName();

// The tables for the named set, and for a multibyte one its decoder. Characters that the set lacks
// are shown as "?". A UTF-8 set, one
// that iconv does not know, or one whose bytes 32 to 126 are not the ASCII characters (UTF-16,
// EBCDIC) gives the UTF-8 tables; so does a multibyte set after four others in one process.
TerminalCharset CharsetFor(std::string_view name);

}  // namespace textio
