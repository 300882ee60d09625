// The lower bound of the bytes a terminal must receive for a run, computed from the run itself.
//
// Linked into lotto_traced, which is lotto with the screen model's operations wrapped by the
// linker (--wrap): every Clear, MoveCursor and PutByte (PutBytes a byte at a time) that the
// program's statements and the key echo make on the screen model passes through here first, and so
// does the exit; the controlling terminal comes wrapped, so that every wait for a key passes here
// too. From them an ideal terminal writer is replayed that pays
//   - the UTF-8 bytes of every character drawn (each byte that lands in a cell),
//   - one shortest cursor move for each place where the cursor must jump: before a character
//     drawn away from where the last one left it, and where the program waits for a key or ends;
//     the shortest of an absolute address, CR, LF, CR LF, Backspaces, a relative move, and, to the
//     right on the same row, the glyphs already shown in between written again,
//   - one clear (CSI 2 J) per screen clear, one line feed per scroll and one byte per bell,
// and nothing else: no cell is redrawn, no colour or mode is set. The figures are written as
// "name=value" lines to the file named by LOTTO_BOUND_OUT at the exit.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "textio/cp437.h"
#include "textio/line_editor.h"
#include "textio/screen.h"
#include "textio/terminal.h"

using textio::Screen;

// The wrapped originals, reached under the names the linker gives them.
void RealClear(Screen* screen) asm("__real__ZN6textio6Screen5ClearEv");
void RealMoveCursor(Screen* screen, int column,
                    int row) asm("__real__ZN6textio6Screen10MoveCursorEii");
void RealPutByte(Screen* screen, uint8_t byte) asm("__real__ZN6textio6Screen7PutByteEh");
textio::Terminal* RealOpenControllingTerminal(uint16_t& failure) asm(
    "__real__ZN6textio23OpenControllingTerminalERt");
[[noreturn]] void RealExit(int status) asm("__real__exit");

namespace {

constexpr int kClearBytes = 4;  // CSI 2 J

int Digits(int value) {
  return value >= 100 ? 3 : value >= 10 ? 2 : 1;
}

struct Bound {
  long glyphBytes = 0;
  long charactersDrawn = 0;
  long moves = 0;
  long moveBytes = 0;
  long clears = 0;
  long scrolls = 0;
  long bells = 0;

  long Total() const { return glyphBytes + moveBytes + clears * kClearBytes + scrolls + bells; }
};

// The ideal terminal: where its cursor is, and whether a wrap is pending after the last column.
struct IdealTerminal {
  int column = 1;
  int row = 1;
  bool known = false;
  bool wrapPending = false;
};

Bound bound;
IdealTerminal terminal;

size_t GlyphLength(uint8_t byte) {
  char utf8[4];
  return textio::EncodeUtf8(textio::Cp437Glyph(byte), utf8);
}

// The fewest bytes that take the terminal's cursor to (column, row) of `screen`. The ideal writer
// draws every character at once, so the screen's cells are what the terminal shows.
int ShortestMove(const Screen& screen, int column, int row) {
  const int rows = screen.Rows();
  int best = column == 1 ? (row == 1 ? 3 : 3 + Digits(row)) : 4 + Digits(row) + Digits(column);
  if (!terminal.known) return best;
  const IdealTerminal& at = terminal;
  if (at.row == row && column == 1) best = std::min(best, 1);  // CR
  if (at.row + 1 == row && at.row < rows) {
    if (column == 1) best = std::min(best, 2);                             // CR LF
    if (column == at.column && !at.wrapPending) best = std::min(best, 1);  // LF
  }
  if (at.row == row && !at.wrapPending && column != at.column) {
    const int distance = column - at.column;
    if (distance < 0) best = std::min(best, -distance);  // Backspaces
    best = std::min(best, std::abs(distance) == 1 ? 3 : 3 + Digits(std::abs(distance)));
    int rewritten = 0;
    for (int c = at.column; c < column && rewritten < best; ++c) {
      rewritten += static_cast<int>(GlyphLength(screen.Cell(c, row)));
    }
    if (distance > 0) best = std::min(best, rewritten);
  }
  return best;
}

void MoveTerminalTo(const Screen& screen, int column, int row) {
  const int rows = screen.Rows();
  if (terminal.known && !terminal.wrapPending && terminal.column == column && terminal.row == row) {
    return;
  }
  // A glyph written after the last column wraps by itself to the next row.
  const bool wrapsThere = terminal.known && terminal.wrapPending && column == 1 &&
                          row == terminal.row + 1 && row <= rows;
  if (!wrapsThere) {
    ++bound.moves;
    bound.moveBytes += ShortestMove(screen, column, row);
  }
  terminal = {column, row, true, false};
}

void Draw(const Screen& screen, int column, int row, uint8_t byte) {
  MoveTerminalTo(screen, column, row);
  bound.glyphBytes += static_cast<long>(GlyphLength(byte));
  ++bound.charactersDrawn;
  if (column < screen.Columns()) {
    terminal.column = column + 1;
  } else {
    terminal.wrapPending = true;
  }
}

// A line feed on the bottom row, or a glyph in the bottom-right cell, scrolls the screen up.
void Scroll(const Screen& screen) {
  const int bottom = screen.Rows();
  if (!terminal.known || terminal.row != bottom) {
    MoveTerminalTo(screen, terminal.known ? terminal.column : 1, bottom);
  }
  ++bound.scrolls;
}

// The cursor must stand where the screen model has it whenever the program waits or ends.
const Screen* lastScreen = nullptr;
void ShowCursor() {
  if (lastScreen) {
    MoveTerminalTo(*lastScreen, lastScreen->CursorColumn(), lastScreen->CursorRow());
  }
}

// The controlling terminal, with the cursor shown before every wait for a key.
class TracedTerminal final : public textio::Terminal {
 public:
  explicit TracedTerminal(textio::Terminal& real) : real_(real) {}

  textio::DrawingSink& Drawing(const textio::GlyphTable& glyphs) override {
    return real_.Drawing(glyphs);
  }
  // A read that returns a byte already held does not wait.
  int ReadByte(int timeoutMs) override {
    if (!real_.HoldsTypedBytes()) ShowCursor();
    return real_.ReadByte(timeoutMs);
  }
  bool HoldsTypedBytes() const override { return real_.HoldsTypedBytes(); }
  bool TypedAheadHolds(uint8_t byte) override { return real_.TypedAheadHolds(byte); }
  void DiscardTypedAhead() override { real_.DiscardTypedAhead(); }
  textio::TerminalSize WindowSize() override { return real_.WindowSize(); }
  void ResumeRawMode() override { real_.ResumeRawMode(); }
  bool WatchKeys(bool on) override { return real_.WatchKeys(on); }
  void Restore() override { real_.Restore(); }

 private:
  textio::Terminal& real_;
};

void Report() {
  const char* path = std::getenv("LOTTO_BOUND_OUT");
  if (!path) return;
  const int out = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return;
  char text[512];
  const int length = std::snprintf(
      text, sizeof text,
      "bound_bytes=%ld\nbound_glyph_bytes=%ld\nbound_characters=%ld\nbound_moves=%ld\n"
      "bound_move_bytes=%ld\nbound_clears=%ld\nbound_scrolls=%ld\nbound_bells=%ld\n",
      bound.Total(), bound.glyphBytes, bound.charactersDrawn, bound.moves, bound.moveBytes,
      bound.clears, bound.scrolls, bound.bells);
  if (length > 0 && write(out, text, static_cast<size_t>(length)) < 0) return;
  close(out);
}

}  // namespace

extern "C" {

void __wrap__ZN6textio6Screen5ClearEv(Screen* screen) {
  RealClear(screen);
  lastScreen = screen;
  ++bound.clears;
}

void __wrap__ZN6textio6Screen10MoveCursorEii(Screen* screen, int column, int row) {
  RealMoveCursor(screen, column, row);
  lastScreen = screen;
}

void __wrap__ZN6textio6Screen7PutByteEh(Screen* screen, uint8_t byte) {
  const int column = screen->CursorColumn();
  const int row = screen->CursorRow();
  const bool atBottom = row == screen->Rows();
  lastScreen = screen;
  RealPutByte(screen, byte);
  switch (byte) {
    case textio::kBell:
      ++bound.bells;
      return;
    case textio::kBackspace:
    case textio::kCarriageReturn:
      return;
    case textio::kLineFeed:
      if (atBottom) Scroll(*screen);
      return;
    default:
      Draw(*screen, column, row, byte);
      if (atBottom && column == screen->Columns()) Scroll(*screen);
  }
}

// A run of output bytes, counted as PutByte takes them one by one.
void __wrap__ZN6textio6Screen8PutBytesEPKhm(Screen* screen, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) __wrap__ZN6textio6Screen7PutByteEh(screen, bytes[i]);
}

// A run of keys taken at once is echoed straight into the cells, out of sight of the wrapped
// operations: here the line editor takes none, and each key goes through them one by one, which
// leaves the same screen (the line editor's unit tests hold the two ways equal).
size_t __wrap__ZN6textio10LineEditor9PlainKeysESt4spanIKhLm18446744073709551615EERNS_6ScreenE(
    textio::LineEditor*, std::span<const uint8_t>, Screen&) {
  return 0;
}

textio::Terminal* __wrap__ZN6textio23OpenControllingTerminalERt(uint16_t& failure) {
  textio::Terminal* real = RealOpenControllingTerminal(failure);
  if (real == nullptr) return nullptr;
  static TracedTerminal traced(*real);
  return &traced;
}

[[noreturn]] void __wrap__exit(int status) {
  ShowCursor();
  Report();
  RealExit(status);
}

}  // extern "C"
