#include "textio/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

#include "textio/cp437.h"

namespace textio {
namespace {

// Characters travel through iconv as UTF-32 in a known byte order (no byte-order mark).
constexpr char kUtf32[] = "UTF-32LE";
constexpr char kMissingGlyph = '?';

bool NamesUtf8(std::string_view name) {
  std::string letters;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) letters += static_cast<char>(std::tolower(byte));
  }
  return letters == "utf8";
}

const char* LocaleFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return nullptr;
}

// "hu_HU.ISO-8859-2@euro" names "ISO-8859-2"; "hu_HU" and "C" name none.
std::string CodesetInName(std::string_view locale) {
  const size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view codeset = locale.substr(dot + 1);
  return std::string(codeset.substr(0, codeset.find('@')));
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Usable()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Usable() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole of `in` and ends in the initial shift state, so that each result stands on
  // its own. Returns the length written, or 0 when `in` cannot be converted or does not fit.
  size_t Convert(const char* in, size_t inLength, char* out, size_t room) {
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in);
    char* to = out;
    size_t toLeft = room;
    const size_t failed = static_cast<size_t>(-1);
    if (iconv(descriptor_, &from, &inLength, &to, &toLeft) == failed || inLength != 0) return 0;
    if (iconv(descriptor_, nullptr, nullptr, &to, &toLeft) == failed) return 0;
    return room - toLeft;
  }

 private:
  iconv_t descriptor_;
};

void BuildGlyphs(Converter& toTerminal, GlyphTable& glyphs) {
  for (int byte = 0; byte < 256; ++byte) {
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

void BuildTypedUpperHalf(Converter& fromTerminal, int16_t (&table)[128]) {
  for (int byte = 128; byte < 256; ++byte) {
    const char typed = static_cast<char>(byte);
    unsigned char utf32[4];
    int16_t& entry = table[byte - 128];
    entry = -1;
    if (fromTerminal.Convert(&typed, 1, reinterpret_cast<char*>(utf32), sizeof utf32) != 4)
      continue;
    const char32_t ch = utf32[0] | utf32[1] << 8 | utf32[2] << 16 | char32_t{utf32[3]} << 24;
    entry = static_cast<int16_t>(Cp437UpperByteFor(ch));
  }
}

}  // namespace

std::string LocaleCharsetName() {
  const char* locale = LocaleFromEnvironment();
  // No locale means UTF-8, and a name that says UTF-8 is taken at its word: loading the locale to
  // ask it again costs a dozen system calls and some 200 KiB of resident memory.
  const std::string named = locale == nullptr ? "UTF-8" : CodesetInName(locale);
  if (NamesUtf8(named)) return "UTF-8";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return named.empty() ? "UTF-8" : named;
  std::string name = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, "C");  // nothing else in the program depends on the locale
  return name;
}

TerminalCharset CharsetFor(std::string_view name) {
  TerminalCharset charset;
  charset.glyphs = Utf8Glyphs();
  if (NamesUtf8(name)) return charset;
  const std::string set(name);
  Converter toTerminal(set, kUtf32);
  Converter fromTerminal(kUtf32, set);
  if (!toTerminal.Usable() || !fromTerminal.Usable()) return charset;
  charset.utf8 = false;
  BuildGlyphs(toTerminal, charset.glyphs);
  BuildTypedUpperHalf(fromTerminal, charset.typedUpperHalf);
  return charset;
}

}  // namespace textio
