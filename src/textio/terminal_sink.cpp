#include "textio/terminal_sink.h"

#include <cstring>

#include "textio/decimal.h"

namespace textio {
namespace {

// Erases every cell and leaves the cursor where it was.
constexpr char kClear[] = "\x1b[2J";

// The parameters are cell counts, at most kMaxScreenSide: up to three digits.
constexpr int ParameterLength(int parameter) {
  return parameter == 0 ? 0 : parameter < 10 ? 1 : parameter < 100 ? 2 : 3;
}

constexpr int Length(ControlSequence sequence) {
  return 3 + ParameterLength(sequence.first) +
         (sequence.second != 0 ? 1 + ParameterLength(sequence.second) : 0);
}

// The sequences of cursor moves, each as short as its terminal takes it: a parameter 1 may be left
// out of an address and of a move to the right.
constexpr ControlSequence Address(int column, int row) {
  return column == 1 ? ControlSequence{row == 1 ? 0 : row, 0, 'H'}
                     : ControlSequence{row, column, 'H'};
}
constexpr ControlSequence Left(int distance) {
  return {distance, 0, 'D'};
}
constexpr ControlSequence Right(int distance) {
  return {distance == 1 ? 0 : distance, 0, 'C'};
}

}  // namespace

void TerminalSink::Append(const char* bytes, size_t length) {
  Reserve(length);
  std::memcpy(buffer_ + size_, bytes, length);
  size_ += length;
}

// Room for the longest glyphs is made once for the run; each glyph's entry is copied whole, one
// word, and its length counted, so that the bytes past a shorter glyph are overwritten by the next.
void TerminalSink::AppendGlyphs(const uint8_t* shown, int first, int end) {
  Reserve(static_cast<size_t>(end - first) * sizeof(GlyphBytes));
  const GlyphTable& glyphs = glyphs_;
  char* out = buffer_ + size_;
  for (int column = first; column < end; ++column) {
    const GlyphBytes& glyph = glyphs[shown[column - 1]];
    std::memcpy(out, &glyph, sizeof glyph);
    out += glyph.length;
  }
  size_ = static_cast<size_t>(out - buffer_);
}

void TerminalSink::Append(const char* text) {
  Append(text, std::strlen(text));
}

// Built without the C library's formatted output.
void TerminalSink::AppendSequence(ControlSequence sequence) {
  Reserve(4 + 2 * kLongestDecimal);
  char* out = buffer_ + size_;
  *out++ = '\x1b';
  *out++ = '[';
  if (sequence.first != 0) out += FormatDecimal(sequence.first, out);
  if (sequence.second != 0) {
    *out++ = ';';
    out += FormatDecimal(sequence.second, out);
  }
  *out++ = sequence.final;
  size_ = static_cast<size_t>(out - buffer_);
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
    AppendSequence({1, bottom, 'r'});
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
  AppendGlyphs(shown, MoveTowards(first, row, shown), last + 1);
  cursor_.column = last + 1;
  if (cursor_.column > columns_) {
    cursor_.column = columns_;
    cursor_.wrapPending = true;
  }
}

void TerminalSink::PlaceCursor(int column, int row, const uint8_t* shown) {
  MoveTo(column, row, shown);
}

// The length of the glyphs that the terminal shows from `first` up to `end` on the row `shown`:
// writing them again moves the cursor there and changes nothing.
inline int TerminalSink::ShownGlyphsLength(const uint8_t* shown, int first, int end) const {
  int length = 0;
  for (int column = first; column < end; ++column) length += glyphs_[shown[column - 1]].length;
  return length;
}

// The shortest of a few equivalent ways from where the terminal's cursor is to (column, row); of
// equal lengths the address, and a control sequence rather than the glyphs written again. `shown`
// is the row the cursor goes to, as the terminal shows it (null for a move to column 1). A move
// down to the next row, by LF or CR LF, is shorter than an address.
inline TerminalSink::Move TerminalSink::ShortestMove(int column, int row,
                                                     const uint8_t* shown) const {
  const TerminalCursor& at = cursor_;
  // On a one-column screen a CR after the last glyph does not move the cursor, and some terminals
  // then keep the wrap pending: only an absolute address is safe.
  const bool relativeMovesSafe = at.known && !(at.wrapPending && at.column == 1);
  if (relativeMovesSafe && at.row == row) return MoveAlongTheRow(column, shown);
  if (relativeMovesSafe && at.row + 1 == row && at.row < rows_) {
    if (column == at.column && !at.wrapPending) return {MoveKind::kDown, 1};
    if (column == 1) return {MoveKind::kNextRow, 2};
  }
  return {MoveKind::kAddress, Length(Address(column, row))};
}

// On the cursor's row. CR, backspaces, and a move to the right are shorter than an address (the
// move's distance has no more digits than the column); a far move to the left may not be. The
// shown glyphs are written again only where that is shorter than a move to the right.
inline TerminalSink::Move TerminalSink::MoveAlongTheRow(int column, const uint8_t* shown) const {
  const TerminalCursor& at = cursor_;
  if (column == 1) return {MoveKind::kReturn, 1};
  const int distance = column - at.column;
  if (at.wrapPending || distance == 0) return {MoveKind::kAddress, Length(Address(column, at.row))};
  if (distance >= -3 && distance < 0) return {MoveKind::kBackspaces, -distance};
  if (distance < 0) {
    const int addressLength = Length(Address(column, at.row));
    const int leftLength = Length(Left(-distance));
    return leftLength < addressLength ? Move{MoveKind::kLeft, leftLength}
                                      : Move{MoveKind::kAddress, addressLength};
  }
  const int rightLength = Length(Right(distance));
  if (distance <= kLongestRewrittenGap) {
    const int rewriteLength = ShownGlyphsLength(shown, at.column, column);
    if (rewriteLength < rightLength) return {MoveKind::kRewrite, rewriteLength};
  }
  return {MoveKind::kRight, rightLength};
}

void TerminalSink::MoveTo(int column, int row, const uint8_t* shown) {
  AppendGlyphs(shown, MoveTowards(column, row, shown), column);
}

// Moves the terminal's cursor by the shortest way, and writes only that one out; but where that
// is to write the shown glyphs again, they are left to the caller, from the column returned (the
// cursor's; else `column`), to be written with the cells that follow them.
int TerminalSink::MoveTowards(int column, int row, const uint8_t* shown) {
  TerminalCursor& at = cursor_;
  if (at.known && !at.wrapPending && at.column == column && at.row == row) return column;
  const Move move = ShortestMove(column, row, shown);
  int glyphsFrom = column;
  switch (move.kind) {
    case MoveKind::kAddress:
      AppendSequence(Address(column, row));
      break;
    case MoveKind::kLeft:
      AppendSequence(Left(at.column - column));
      break;
    case MoveKind::kRight:
      AppendSequence(Right(column - at.column));
      break;
    case MoveKind::kReturn:
      Append("\r", 1);
      break;
    case MoveKind::kNextRow:
      Append("\r\n", 2);
      break;
    case MoveKind::kDown:
      Append("\n", 1);
      break;
    case MoveKind::kBackspaces:
      Append("\b\b\b", static_cast<size_t>(move.length));
      break;
    case MoveKind::kRewrite:
      glyphsFrom = at.column;
      break;
  }
  at = {column, row, true, false};
  return glyphsFrom;
}

}  // namespace textio
