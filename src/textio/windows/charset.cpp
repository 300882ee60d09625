// The Windows console's characters, whatever its code pages: the painter's glyphs go out as UTF-8
// and are drawn as UTF-16 (windows/terminal.cpp), and keys arrive as code page 437 bytes already
// (textio/windows/console_key.h), which the key decoder then takes as they are.
#include "textio/charset.h"

namespace textio {

CharsetName LocaleCharsetName() {
  return {"UTF-16"};
}

TerminalCharset CharsetFor(std::string_view) {
  TerminalCharset charset;
  charset.utf8 = false;
  for (int byte = 128; byte < 256; ++byte) {
    charset.typedUpperHalf[byte - 128] = static_cast<int16_t>(byte);
  }
  return charset;
}

}  // namespace textio
