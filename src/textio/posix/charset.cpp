#include "textio/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "textio/cp437.h"

namespace textio {
namespace {

// Characters travel through iconv as UTF-32 in a known byte order (no byte-order mark).
constexpr char kUtf32[] = "UTF-32LE";
constexpr char kMissingGlyph = '?';

// True when the letters and digits of `name`, in lower case, spell "utf8".
// ASCII letters and digits, as the C locale has them: the C library's tables for them would be
// pages of memory read for nothing else.
bool IsAsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char AsciiLowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NamesUtf8(std::string_view name) {
  constexpr std::string_view kLetters = "utf8";
  size_t matched = 0;
  for (const char c : name) {
    if (!IsAsciiLetterOrDigit(c)) continue;
    if (matched == kLetters.size() || AsciiLowerCase(c) != kLetters[matched]) return false;
    ++matched;
  }
  return matched == kLetters.size();
}

// Longer names are cut: no character set has one.
CharsetName NameOf(std::string_view text) {
  CharsetName name;
  std::memcpy(name.text, text.data(), std::min(text.size(), sizeof name.text - 1));
  return name;
}

const char* LocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// "hu_HU.ISO-8859-2@euro" names "ISO-8859-2"; "hu_HU" and "C" name none.
CharsetName CodesetInName(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  std::string_view codeset = locale;
  codeset.remove_prefix(dot + 1);
  const size_t modifier = codeset.find('@');
  if (modifier != std::string_view::npos) codeset.remove_suffix(codeset.size() - modifier);
  return NameOf(codeset);
}

// An iconv conversion, open until Close. A decoder kept for the life of the process is never
// closed: a static object with a destructor would bring in the C++ runtime's registration of it,
// one more C library call bound at every start.
class Conversion {
 public:
  Conversion(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}

  void Close() {
    if (Usable()) iconv_close(descriptor_);
  }

  bool Usable() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  enum class Outcome { kConverted, kIncomplete, kFailed };

  // Converts the whole of `in` and ends in the initial shift state, so that each result stands on
  // its own; `written` is the length written. kIncomplete when `in` ends inside a character.
  Outcome ConvertAll(const char* in, size_t inLength, char* out, size_t room, size_t& written) {
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in);
    char* to = out;
    size_t toLeft = room;
    const size_t failed = static_cast<size_t>(-1);
    if (iconv(descriptor_, &from, &inLength, &to, &toLeft) == failed) {
      return errno == EINVAL ? Outcome::kIncomplete : Outcome::kFailed;
    }
    if (inLength != 0 || iconv(descriptor_, nullptr, nullptr, &to, &toLeft) == failed) {
      return Outcome::kFailed;
    }
    written = room - toLeft;
    return Outcome::kConverted;
  }

  // The length written, or 0 when `in` cannot be converted or does not fit.
  size_t Convert(const char* in, size_t inLength, char* out, size_t room) {
    size_t written = 0;
    return ConvertAll(in, inLength, out, room, written) == Outcome::kConverted ? written : 0;
  }

 private:
  iconv_t descriptor_;
};

// A conversion closed at the end of its scope.
class Converter final : public Conversion {
 public:
  using Conversion::Conversion;
  ~Converter() { Close(); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};

void BuildGlyphs(Conversion& toTerminal, GlyphTable& glyphs) {
  for (size_t byte = 0; byte < 256; ++byte) {
    const char32_t ch = Cp437Glyph(static_cast<uint8_t>(byte));
    const char utf32[4] = {static_cast<char>(ch & 0xFF), static_cast<char>((ch >> 8) & 0xFF),
                           static_cast<char>((ch >> 16) & 0xFF), static_cast<char>(ch >> 24)};
    GlyphBytes& glyph = glyphs[byte];
    glyph.length = static_cast<uint8_t>(
        toTerminal.Convert(utf32, sizeof utf32, glyph.bytes, sizeof glyph.bytes));
    if (glyph.length == 0) {
      glyph.bytes[0] = kMissingGlyph;
      glyph.length = 1;
    }
  }
}

// The code page 437 byte of the one character that `typed` holds in the terminal's set: from 128
// to 255, or MultibyteCharset's kNotInCodePage, kIncomplete or kMalformed.
int TypedCharacter(Conversion& fromTerminal, const uint8_t* typed, size_t length) {
  unsigned char utf32[8];
  size_t written = 0;
  switch (fromTerminal.ConvertAll(reinterpret_cast<const char*>(typed), length,
                                  reinterpret_cast<char*>(utf32), sizeof utf32, written)) {
    case Conversion::Outcome::kIncomplete:
      return MultibyteCharset::kIncomplete;
    case Conversion::Outcome::kFailed:
      return MultibyteCharset::kMalformed;
    case Conversion::Outcome::kConverted:
      break;
  }
  if (written != 4) return MultibyteCharset::kNotInCodePage;  // none, or more than one
  const char32_t ch = char32_t{utf32[0]} | char32_t{utf32[1]} << 8 | char32_t{utf32[2]} << 16 |
                      char32_t{utf32[3]} << 24;
  return Cp437UpperByteFor(ch);
}

void BuildTypedUpperHalf(Conversion& fromTerminal, int16_t (&table)[128]) {
  for (int byte = 128; byte < 256; ++byte) {
    const uint8_t typed = static_cast<uint8_t>(byte);
    table[byte - 128] = static_cast<int16_t>(std::max(TypedCharacter(fromTerminal, &typed, 1), -1));
  }
}

// Whether a byte from 128 to 255 starts a longer character in the set.
bool IsMultibyte(Conversion& fromTerminal) {
  for (int byte = 128; byte < 256; ++byte) {
    const uint8_t typed = static_cast<uint8_t>(byte);
    if (TypedCharacter(fromTerminal, &typed, 1) == MultibyteCharset::kIncomplete) return true;
  }
  return false;
}

// The characters typed in a multibyte set, decoded with iconv.
class IconvMultibyte final : public MultibyteCharset {
 public:
  explicit IconvMultibyte(const CharsetName& name)
      : name_(name), fromTerminal_(kUtf32, name.text) {}

  bool Names(const CharsetName& name) const { return name_.View() == name.View(); }

  int Decode(const uint8_t* bytes, size_t length) override {
    return TypedCharacter(fromTerminal_, bytes, length);
  }

 private:
  CharsetName name_;
  Conversion fromTerminal_;
};

// One decoder per set asked for, kept for the life of the process, which asks for one at its
// start. Kept in place, neither in a static of the function nor on the heap: either would bring
// in the C++ runtime's exception support, and with it an allocation of 70 KiB at every start.
constexpr size_t kDecodersKept = 4;
std::optional<IconvMultibyte> decoders[kDecodersKept];

// Null once the decoders kept are all for other sets.
MultibyteCharset* MultibyteDecoderFor(const CharsetName& name) {
  for (std::optional<IconvMultibyte>& decoder : decoders) {
    if (!decoder) return &decoder.emplace(name);
    if (decoder->Names(name)) return &*decoder;
  }
  return nullptr;
}

// The escape sequences and the texts' letters and digits go out as ASCII: a set in which the
// printable ASCII characters are other bytes (UTF-16, EBCDIC) would garble them.
bool KeepsPrintableAscii(const GlyphTable& glyphs) {
  for (size_t byte = 32; byte <= 126; ++byte) {
    if (glyphs[byte].length != 1 || glyphs[byte].bytes[0] != static_cast<char>(byte)) return false;
  }
  return true;
}

}  // namespace

CharsetName LocaleCharsetName() {
  const char* locale = LocaleFromEnvironment();
  // No locale means UTF-8, and a name that says UTF-8 is taken at its word: loading the locale to
  // ask it again costs a dozen system calls and some 200 KiB of resident memory.
  const CharsetName named = locale == nullptr ? NameOf("UTF-8") : CodesetInName(locale);
  if (NamesUtf8(named.View())) return NameOf("UTF-8");
  if (std::setlocale(LC_CTYPE, "") == nullptr) return named.Empty() ? NameOf("UTF-8") : named;
  const CharsetName name = NameOf(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, "C");  // nothing else in the program depends on the locale
  return name;
}

TerminalCharset CharsetFor(std::string_view name) {
  TerminalCharset charset;
  if (NamesUtf8(name)) return charset;
  const CharsetName set = NameOf(name);
  Converter toTerminal(set.text, kUtf32);
  Converter fromTerminal(kUtf32, set.text);
  if (!toTerminal.Usable() || !fromTerminal.Usable()) return charset;
  TerminalCharset other;
  other.utf8 = false;
  BuildGlyphs(toTerminal, other.glyphs);
  if (!KeepsPrintableAscii(other.glyphs)) return charset;
  if (IsMultibyte(fromTerminal)) {
    other.multibyte = MultibyteDecoderFor(set);
    if (other.multibyte == nullptr) return charset;
  } else {
    BuildTypedUpperHalf(fromTerminal, other.typedUpperHalf);
  }
  return other;
}

}  // namespace textio
