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

// The length of the glyphs that the terminal shows from `first` up to `end` on the row `shown`:
// writing them again moves the cursor there and changes nothing.
int TerminalSink::ShownGlyphsLength(const uint8_t* shown, int first, int end) const {
  int length = 0;
  for (int column = first; column < end; ++column) length += glyphs_[shown[column - 1]].length;
  return length;
}

void TerminalSink::AppendShownGlyphs(const uint8_t* shown, int first, int end) {
  for (int column = first; column < end; ++column) {
    const GlyphBytes& glyph = glyphs_[shown[column - 1]];
    Append(glyph.bytes, glyph.length);
  }
}

TerminalSink::Move TerminalSink::SequenceMove(int first, int second, char final) {
  const int length =
      3 + (first != 0 ? static_cast<int>(DecimalDigits(static_cast<uint32_t>(first))) : 0) +
      (second != 0 ? 1 + static_cast<int>(DecimalDigits(static_cast<uint32_t>(second))) : 0);
  return {MoveKind::kSequence, length, first, second, final};
}

// The shortest of a few equivalent ways from where the terminal's cursor is to (column, row); of
// equal lengths the first found. `shown` is the row the cursor goes to, as the terminal shows it
// (null for a move to column 1).
TerminalSink::Move TerminalSink::ShortestMove(int column, int row, const uint8_t* shown) const {
  const TerminalCursor& at = cursor_;
  Move best =
      column == 1 ? SequenceMove(row == 1 ? 0 : row, 0, 'H') : SequenceMove(row, column, 'H');
  auto consider = [&best](const Move& candidate) {
    if (candidate.length < best.length) best = candidate;
  };
  // On a one-column screen a CR after the last glyph does not move the cursor, and some terminals
  // then keep the wrap pending: only an absolute address is safe.
  const bool relativeMovesSafe = at.known && !(at.wrapPending && at.column == 1);
  if (!relativeMovesSafe) return best;
  if (at.row == row && column == 1) consider({MoveKind::kReturn, 1});
  if (at.row + 1 == row && at.row < rows_) {
    if (column == 1) consider({MoveKind::kNextRow, 2});
    if (column == at.column && !at.wrapPending) consider({MoveKind::kDown, 1});
  }
  if (at.row == row && !at.wrapPending && column != 1) {
    const int distance = column - at.column;
    if (distance < 0 && distance >= -3) consider({MoveKind::kBackspaces, -distance});
    if (distance < 0) consider(SequenceMove(-distance, 0, 'D'));
    if (distance > 0) consider(SequenceMove(distance == 1 ? 0 : distance, 0, 'C'));
    if (distance > 0 && distance <= kLongestRewrittenGap)
      consider({MoveKind::kRewrite, ShownGlyphsLength(shown, at.column, column)});
  }
  return best;
}

// Moves the terminal's cursor by the shortest way; only that one is written out.
void TerminalSink::MoveTo(int column, int row, const uint8_t* shown) {
  const TerminalCursor& at = cursor_;
  if (at.known && !at.wrapPending && at.column == column && at.row == row) return;
  const Move move = ShortestMove(column, row, shown);
  switch (move.kind) {
    case MoveKind::kSequence: {
      char sequence[24];
      Append(sequence,
             static_cast<size_t>(ControlSequence(sequence, move.first, move.second, move.final)));
      break;
    }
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
      AppendShownGlyphs(shown, at.column, column);
      break;
  }
  cursor_ = {column, row, true, false};
}

}  // namespace textio
