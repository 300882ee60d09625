#include "textio/screen_painter.h"

#include <algorithm>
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

// A fixed buffer in front of the sink, so that one paint is normally one write.
class ScreenPainter::Output {
 public:
  explicit Output(ByteSink& sink) : sink_(sink) {}
  ~Output() { Flush(); }

  void Append(const char* bytes, size_t length) {
    if (size_ + length > sizeof buffer_) Flush();
    std::memcpy(buffer_ + size_, bytes, length);
    size_ += length;
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }

 private:
  void Flush() {
    if (size_ > 0) sink_.Write(buffer_, size_);
    size_ = 0;
  }

  ByteSink& sink_;
  size_t size_ = 0;
  char buffer_[16384];
};

void ScreenPainter::Invalidate() {
  shadowValid_ = false;
  cursor_.known = false;
}

void ScreenPainter::SetWindow(int columns, int rows) {
  windowColumns_ = columns;
  windowRows_ = rows;
  Invalidate();
}

ScreenPainter::Area ScreenPainter::ShownArea(const Screen& screen) const {
  if (windowColumns_ == 0) return {screen.Columns(), screen.Rows()};
  return {std::min(screen.Columns(), windowColumns_), std::min(screen.Rows(), windowRows_)};
}

void ScreenPainter::Paint(Screen& screen, ByteSink& sink) {
  Output out(sink);
  const Area shown = ShownArea(screen);
  PaintChanges(screen, shown, out);
  MoveTo(std::min(screen.CursorColumn(), shown.columns), std::min(screen.CursorRow(), shown.rows),
         shown.rows, out);
}

void ScreenPainter::PaintChanges(Screen& screen, const Area& shown, Output& out) {
  const ScreenEvents& events = screen.Events();
  for (int i = 0; i < events.bells; ++i) out.Append("\a", 1);
  RowRange rows{1, shown.rows};
  if (!ShadowFits(screen)) {
    Reset(screen, out);
  } else {
    rows = {shown.rows + 1, 0};
    if (events.cleared) {
      Reset(screen, out);
    } else if (events.scrolls > 0) {
      rows = Scroll(shown.rows, events.scrolls, out);
    }
    // The rows drawn on since, and on a window shorter than the screen the rows scrolled into view.
    if (events.firstDrawnRow != 0) {
      rows.first = std::min(rows.first, events.firstDrawnRow);
      rows.last = std::max(rows.last, std::min(events.lastDrawnRow, shown.rows));
    }
  }
  for (int row = rows.first; row <= rows.last; ++row) PaintRow(screen, row, shown, out);
  screen.ForgetEvents();
}

bool ScreenPainter::ShadowFits(const Screen& screen) const {
  return shadowValid_ && shadowColumns_ == screen.Columns() && shadowRows_ == screen.Rows();
}

// The terminal's cursor stays where it was, known or not: a clear does not move it.
void ScreenPainter::Reset(const Screen& screen, Output& out) {
  if (!ShadowFits(screen)) FitScrollRegion(screen, out);
  out.Append(kClear);
  shadowColumns_ = screen.Columns();
  shadowRows_ = screen.Rows();
  std::memset(shadow_, kBlank,
              static_cast<size_t>(shadowColumns_) * static_cast<size_t>(shadowRows_));
  shadowValid_ = true;
}

// Below the screen's bottom row a taller window has rows that the screen does not scroll.
void ScreenPainter::FitScrollRegion(const Screen& screen, Output& out) {
  if (windowRows_ > screen.Rows()) {
    char region[24];
    ControlSequence(region, 1, screen.Rows(), 'r');
    out.Append(region);
    scrollRegionSet_ = 1;
    cursor_.known = false;  // setting a scroll region homes the cursor
  } else if (scrollRegionSet_) {
    out.Append("\x1b[r");
    scrollRegionSet_ = 0;
    cursor_.known = false;
  }
}

// Line feeds on the bottom row shown scroll the terminal as the screen scrolled. On a window
// shorter than the screen the rows shown move up alike, and the rows that come into view at the
// bottom are to be drawn after: they are returned; on a window as tall as the screen they are
// blank and none are.
ScreenPainter::RowRange ScreenPainter::Scroll(int bottomRow, int rows, Output& out) {
  rows = std::min(rows, bottomRow);
  if (!cursor_.known || cursor_.row != bottomRow) MoveTo(1, bottomRow, bottomRow, out);
  for (int i = 0; i < rows; ++i) out.Append("\n", 1);
  const int kept = bottomRow - rows;
  const size_t width = static_cast<size_t>(shadowColumns_);
  std::memmove(ShadowRow(1), ShadowRow(rows + 1), static_cast<size_t>(kept) * width);
  std::memset(ShadowRow(kept + 1), kBlank, static_cast<size_t>(rows) * width);
  if (bottomRow == shadowRows_) return {bottomRow + 1, 0};
  return {kept + 1, bottomRow};
}

// Draws the runs of cells that differ from what the terminal shows; between two runs the cursor
// moves by the shortest way, which may be writing again the few cells shown in between.
void ScreenPainter::PaintRow(const Screen& screen, int row, const Area& shown, Output& out) {
  uint8_t* drawn = ShadowRow(row);
  const uint8_t* cells = screen.Row(row);
  const int columns = shown.columns;
  if (std::memcmp(drawn, cells, static_cast<size_t>(columns)) == 0) return;
  int column = 1;
  while (column <= columns) {
    if (cells[column - 1] == drawn[column - 1]) {
      ++column;
      continue;
    }
    MoveTo(column, row, shown.rows, out);
    for (; column <= columns && cells[column - 1] != drawn[column - 1]; ++column) {
      const uint8_t byte = cells[column - 1];
      out.Append(glyphs_[byte].bytes, glyphs_[byte].length);
      drawn[column - 1] = byte;
    }
    cursor_.column = column;
    if (cursor_.column > columns) {
      cursor_.column = columns;
      cursor_.wrapPending = true;
    }
  }
}

// The length of the glyphs that the terminal shows from `first` up to `end` on `row`: writing them
// again moves the cursor there and changes nothing.
int ScreenPainter::ShownGlyphsLength(int row, int first, int end) const {
  int length = 0;
  for (int column = first; column < end; ++column)
    length += glyphs_[ShadowRow(row)[column - 1]].length;
  return length;
}

void ScreenPainter::AppendShownGlyphs(int row, int first, int end, Output& out) const {
  for (int column = first; column < end; ++column) {
    const GlyphBytes& glyph = glyphs_[ShadowRow(row)[column - 1]];
    out.Append(glyph.bytes, glyph.length);
  }
}

ScreenPainter::Move ScreenPainter::SequenceMove(int first, int second, char final) {
  const int length =
      3 + (first != 0 ? static_cast<int>(DecimalDigits(static_cast<uint32_t>(first))) : 0) +
      (second != 0 ? 1 + static_cast<int>(DecimalDigits(static_cast<uint32_t>(second))) : 0);
  return {MoveKind::kSequence, length, first, second, final};
}

// The shortest of a few equivalent ways from where the terminal's cursor is to (column, row); of
// equal lengths the first found.
ScreenPainter::Move ScreenPainter::ShortestMove(int column, int row, int bottomRow) const {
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
  if (at.row + 1 == row && at.row < bottomRow) {
    if (column == 1) consider({MoveKind::kNextRow, 2});
    if (column == at.column && !at.wrapPending) consider({MoveKind::kDown, 1});
  }
  if (at.row == row && !at.wrapPending && column != 1) {
    const int distance = column - at.column;
    if (distance < 0 && distance >= -3) consider({MoveKind::kBackspaces, -distance});
    if (distance < 0) consider(SequenceMove(-distance, 0, 'D'));
    if (distance > 0) consider(SequenceMove(distance == 1 ? 0 : distance, 0, 'C'));
    if (distance > 0 && distance <= kLongestRewrittenGap)
      consider({MoveKind::kRewrite, ShownGlyphsLength(row, at.column, column)});
  }
  return best;
}

// Moves the terminal's cursor by the shortest way; only that one is written out.
void ScreenPainter::MoveTo(int column, int row, int bottomRow, Output& out) {
  const TerminalCursor& at = cursor_;
  if (at.known && !at.wrapPending && at.column == column && at.row == row) return;
  const Move move = ShortestMove(column, row, bottomRow);
  switch (move.kind) {
    case MoveKind::kSequence: {
      char sequence[24];
      out.Append(sequence, static_cast<size_t>(
                               ControlSequence(sequence, move.first, move.second, move.final)));
      break;
    }
    case MoveKind::kReturn:
      out.Append("\r", 1);
      break;
    case MoveKind::kNextRow:
      out.Append("\r\n", 2);
      break;
    case MoveKind::kDown:
      out.Append("\n", 1);
      break;
    case MoveKind::kBackspaces:
      out.Append("\b\b\b", static_cast<size_t>(move.length));
      break;
    case MoveKind::kRewrite:
      AppendShownGlyphs(row, at.column, column, out);
      break;
  }
  cursor_ = {column, row, true, false};
}

}  // namespace textio
