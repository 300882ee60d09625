#include "textio/terminal_sink.h"

#include <cstring>

#include "textio/cp437.h"
#include "textio/decimal.h"

namespace textio {
namespace {

// Erases every cell and leaves the cursor where it was.
constexpr char kClear[] = "\x1b[2J";

// ESC [, the parameters that are not 0 separated by ";", and `final`: the control sequences of
// cursor moves, built without the C library's formatted output. Ends with NUL; returns the length.
int ControlSequence(char* out, int first, int second, char final) {
  size_t length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  if (first != 0) length += FormatDecimal(first, out + length);
  if (second != 0) {
    out[length++] = ';';
    length += FormatDecimal(second, out + length);
  }
  out[length++] = final;
  out[length] = '\0';
  return static_cast<int>(length);
}

}  // namespace

GlyphTable Utf8Glyphs() {
  GlyphTable table{};
  for (size_t byte = 0; byte < 256; ++byte) {
    GlyphBytes& glyph = table[byte];
    glyph.length =
        static_cast<uint8_t>(EncodeUtf8(Cp437Glyph(static_cast<uint8_t>(byte)), glyph.bytes));
  }
  return table;
}

void TerminalSink::Append(const char* bytes, size_t length) {
  if (size_ + length > sizeof buffer_) Flush();
  std::memcpy(buffer_ + size_, bytes, length);
  size_ += length;
}

void TerminalSink::Append(const char* text) {
  Append(text, std::strlen(text));
}

void TerminalSink::Flush() {
  if (size_ > 0) out_.Write(buffer_, size_);
  size_ = 0;
}

void TerminalSink::BeginPaint(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
}

void TerminalSink::SetScrollRegion(int bottom) {
  if (bottom != 0) {
    char region[24];
    ControlSequence(region, 1, bottom, 'r');
    Append(region);
    scrollRegionSet_ = 1;
    cursor_.known = false;  // setting a scroll region homes the cursor
  } else if (scrollRegionSet_) {
    Append("\x1b[r");
    scrollRegionSet_ = 0;
    cursor_.known = false;
  }
}

// The terminal's cursor stays where it was, known or not: a clear does not move it.
void TerminalSink::Clear() {
  Append(kClear);
}

// Line feeds on the bottom row scroll the terminal.
void TerminalSink::ScrollUp(int bottom, int count) {
  if (!cursor_.known || cursor_.row != bottom) MoveTo(1, bottom, nullptr);
  for (int i = 0; i < count; ++i) Append("\n", 1);
}

void TerminalSink::DrawCells(int row, int first, int last, const uint8_t* shown) {
  MoveTo(first, row, shown);
  for (int column = first; column <= last; ++column) {
    const GlyphBytes& glyph = glyphs_[shown[column - 1]];
    Append(glyph.bytes, glyph.length);
  }
  cursor_.column = last + 1;
  if (cursor_.column > columns_) {
    cursor_.column = columns_;
    cursor_.wrapPending = true;
  }
}

void TerminalSink::PlaceCursor(int column, int row, const uint8_t* shown) {
  MoveTo(column, row, shown);
}

// The glyphs that the terminal shows from `first` up to `end` on the row `shown`: writing them
// again moves the cursor there and changes nothing.
TerminalSink::Rewrite TerminalSink::ShownGlyphs(const uint8_t* shown, int first, int end) const {
  Rewrite rewrite;
  size_t length = 0;
  for (int column = first; column < end; ++column) {
    const GlyphBytes& glyph = glyphs_[shown[column - 1]];
    std::memcpy(rewrite.text + length, glyph.bytes, glyph.length);
    length += glyph.length;
  }
  rewrite.text[length] = '\0';
  return rewrite;
}

// Moves the terminal's cursor by the shortest of a few equivalent sequences; `shown` is the row
// the cursor goes to, as the terminal shows it (null for a move to column 1).
void TerminalSink::MoveTo(int column, int row, const uint8_t* shown) {
  const TerminalCursor& at = cursor_;
  if (at.known && !at.wrapPending && at.column == column && at.row == row) return;

  char best[24];
  int bestLength = column == 1 ? ControlSequence(best, row == 1 ? 0 : row, 0, 'H')
                               : ControlSequence(best, row, column, 'H');
  auto consider = [&](const char* candidate) {
    const int length = static_cast<int>(std::strlen(candidate));
    if (length < bestLength) {
      std::memcpy(best, candidate, static_cast<size_t>(length));
      bestLength = length;
    }
  };
  // On a one-column screen a CR after the last glyph does not move the cursor, and some terminals
  // then keep the wrap pending: only an absolute address is safe.
  const bool relativeMovesSafe = at.known && !(at.wrapPending && at.column == 1);
  if (relativeMovesSafe) {
    char relative[24];
    if (at.row == row && column == 1) consider("\r");
    if (at.row + 1 == row && at.row < rows_) {
      if (column == 1) consider("\r\n");
      if (column == at.column && !at.wrapPending) consider("\n");
    }
    if (at.row == row && !at.wrapPending && column != 1) {
      const int distance = column - at.column;
      if (distance < 0 && distance >= -3) consider(&"\b\b\b"[3 + distance]);
      if (distance < 0) ControlSequence(relative, -distance, 0, 'D');
      if (distance > 0) ControlSequence(relative, distance == 1 ? 0 : distance, 0, 'C');
      if (distance != 0) consider(relative);
      if (distance > 0 && distance <= kLongestRewrittenGap)
        consider(ShownGlyphs(shown, at.column, column).text);
    }
  }
  Append(best, static_cast<size_t>(bestLength));
  cursor_ = {column, row, true, false};
}

}  // namespace textio
