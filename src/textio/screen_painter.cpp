#include "textio/screen_painter.h"

#include <cstdio>
#include <cstring>

#include "textio/cp437.h"

namespace textio {
namespace {

constexpr char kClearHome[] = "\x1b[H\x1b[2J";
// Unchanged cells shorter than this between two changed ones are rewritten rather than skipped
// with a cursor move, which costs at least three bytes.
constexpr int kLongestRewrittenGap = 3;

}  // namespace

GlyphTable Utf8Glyphs() {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) {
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

void ScreenPainter::Paint(Screen& screen, ByteSink& sink) {
  Output out(sink);
  const ScreenEvents& events = screen.Events();
  for (int i = 0; i < events.bells; ++i) out.Append("\a", 1);
  if (!shadowValid_ || events.cleared) Reset(out);
  if (events.scrolls > 0) Scroll(screen, events.scrolls, out);
  for (int row = 1; row <= screen.Rows(); ++row) PaintRow(screen, row, out);
  MoveTo(screen.CursorColumn(), screen.CursorRow(), screen.Rows(), out);
  screen.ForgetEvents();
}

void ScreenPainter::Reset(Output& out) {
  out.Append(kClearHome);
  std::memset(shadow_, kBlank, sizeof shadow_);
  shadowValid_ = true;
  cursor_ = {1, 1, true, false};
}

// Line feeds on the bottom row scroll the terminal as they scrolled the model.
void ScreenPainter::Scroll(const Screen& screen, int rows, Output& out) {
  const int bottom = screen.Rows();
  if (!cursor_.known || cursor_.row != bottom) MoveTo(1, bottom, bottom, out);
  for (int i = 0; i < rows; ++i) out.Append("\n", 1);
  const int kept = bottom - rows;
  std::memmove(shadow_[0], shadow_[rows], static_cast<size_t>(kept) * kMaxScreenSide);
  std::memset(shadow_[kept], kBlank, static_cast<size_t>(rows) * kMaxScreenSide);
}

void ScreenPainter::PaintRow(const Screen& screen, int row, Output& out) {
  uint8_t* shown = shadow_[row - 1];
  const int columns = screen.Columns();
  int column = 1;
  while (column <= columns) {
    if (screen.Cell(column, row) == shown[column - 1]) {
      ++column;
      continue;
    }
    // A run of changed cells, bridging short gaps of unchanged ones.
    int last = column;
    for (int next = column + 1; next <= columns && next - last <= kLongestRewrittenGap + 1;
         ++next) {
      if (screen.Cell(next, row) != shown[next - 1]) last = next;
    }
    MoveTo(column, row, screen.Rows(), out);
    for (int c = column; c <= last; ++c) {
      const uint8_t byte = screen.Cell(c, row);
      out.Append(glyphs_[byte].bytes, glyphs_[byte].length);
      shown[c - 1] = byte;
    }
    cursor_.column = last + 1;
    if (cursor_.column > columns) {
      cursor_.column = columns;
      cursor_.wrapPending = true;
    }
    column = last + 1;
  }
}

// Moves the terminal's cursor by the shortest of a few equivalent sequences.
void ScreenPainter::MoveTo(int column, int row, int bottomRow, Output& out) {
  const TerminalCursor& at = cursor_;
  if (at.known && !at.wrapPending && at.column == column && at.row == row) return;

  char best[24];
  int bestLength = std::snprintf(best, sizeof best, "\x1b[%d;%dH", row, column);
  if (column == 1)
    bestLength = std::snprintf(best, sizeof best, row == 1 ? "\x1b[H" : "\x1b[%dH", row);
  auto consider = [&](const char* candidate) {
    const int length = static_cast<int>(std::strlen(candidate));
    if (length < bestLength) {
      std::memcpy(best, candidate, static_cast<size_t>(length));
      bestLength = length;
    }
  };
  if (at.known) {
    char relative[24];
    if (at.row == row && column == 1) consider("\r");
    if (at.row + 1 == row && at.row < bottomRow) {
      if (column == 1) consider("\r\n");
      if (column == at.column && !at.wrapPending) consider("\n");
    }
    if (at.row == row && !at.wrapPending && column != 1) {
      const int distance = column - at.column;
      if (distance < 0 && distance >= -3) consider(&"\b\b\b"[3 + distance]);
      if (distance < 0) std::snprintf(relative, sizeof relative, "\x1b[%dD", -distance);
      if (distance > 0)
        std::snprintf(relative, sizeof relative, distance == 1 ? "\x1b[C" : "\x1b[%dC", distance);
      if (distance != 0) consider(relative);
    }
  }
  out.Append(best, static_cast<size_t>(bestLength));
  cursor_ = {column, row, true, false};
}

}  // namespace textio
