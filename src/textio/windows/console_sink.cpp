#include "textio/windows/console_sink.h"

#include "textio/cp437.h"
#include "textio/screen.h"

namespace textio {

// Code page 437's characters are all in the Basic Multilingual Plane: one UTF-16 unit a cell.
void ConsoleSink::DrawCells(int row, int first, int last, const uint8_t* shown) {
  char16_t units[kMaxScreenSide];
  size_t count = 0;
  for (int column = first; column <= last; ++column) {
    units[count++] = static_cast<char16_t>(Cp437Glyph(shown[column - 1]));
  }
  console_.DrawCells(first, row, units, count);
}

}  // namespace textio
