// Brings a terminal up to date with the screen model, writing as few bytes as it can: it keeps a
// copy of what the terminal shows and sends only the cells that differ, the clears, the scrolls,
// the bells and the final cursor move; it never writes outside the terminal's window. Pure: the
// bytes go to a sink.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>

#include "textio/screen.h"

namespace textio {

// The bytes a terminal needs to show one code page 437 byte.
struct GlyphBytes {
  char bytes[7];
  uint8_t length;
};
using GlyphTable = std::array<GlyphBytes, 256>;

// The table for a UTF-8 terminal.
GlyphTable Utf8Glyphs();

class ByteSink {
 public:
  virtual void Write(const char* bytes, size_t length) = 0;

 protected:
  ~ByteSink() = default;
};

class ScreenPainter {
 public:
  explicit ScreenPainter(const GlyphTable& glyphs) : ScreenPainter(glyphs, ownScrollRegionFlag_) {}
  // Keeps whether the terminal holds a scroll region in `scrollRegionSet`: the terminal's own flag,
  // which a signal handler reads to reset the region before the process ends.
  ScreenPainter(const GlyphTable& glyphs, volatile std::sig_atomic_t& scrollRegionSet)
      : glyphs_(glyphs), scrollRegionSet_(scrollRegionSet) {}

  // Sends what changed in `screen` since the last paint, and forgets the screen's events.
  void Paint(Screen& screen, ByteSink& sink);
  // The terminal's contents are unknown (at start, or after something else wrote to it): the next
  // paint clears it and draws every cell.
  void Invalidate();
  // The terminal's window has this size, which may differ from the screen's: the screen is drawn
  // clipped to the window, and on a taller window a scroll region keeps the scrolling at the
  // screen's bottom row. The next paint draws every cell.
  void SetWindow(int columns, int rows);
  // Whether the terminal holds a scroll region set by the painter, to be reset before the program
  // leaves.
  bool HoldsScrollRegion() const { return scrollRegionSet_ != 0; }

 private:
  class Output;
  // The part of the screen that the window shows, from (1, 1).
  struct Area {
    int columns;
    int rows;
  };
  Area ShownArea(const Screen& screen) const;
  void Reset(const Screen& screen, Output& out);
  void FitScrollRegion(const Screen& screen, Output& out);
  void Scroll(int bottomRow, int rows, Output& out);
  void PaintRow(const Screen& screen, int row, const Area& shown, Output& out);
  void MoveTo(int column, int row, int bottomRow, Output& out);
  // Unchanged cells up to this many are written again rather than skipped with a cursor move,
  // which costs at least three bytes.
  static constexpr int kLongestRewrittenGap = 3;
  struct Rewrite {
    char text[kLongestRewrittenGap * sizeof(GlyphBytes::bytes) + 1];
  };
  Rewrite ShownGlyphs(int row, int first, int end) const;

  // Where the terminal's cursor is. After a glyph in the last column the terminal defers its wrap;
  // the cursor is then only trusted for moves that start with CR or an absolute address.
  struct TerminalCursor {
    int column = 1;
    int row = 1;
    bool known = false;
    bool wrapPending = false;
  };

  const GlyphTable& glyphs_;
  // The window's size; 0 until it is set: the screen's own size.
  int windowColumns_ = 0;
  int windowRows_ = 0;
  volatile std::sig_atomic_t ownScrollRegionFlag_ = 0;  // for a painter on its own
  volatile std::sig_atomic_t& scrollRegionSet_;
  bool shadowValid_ = false;
  TerminalCursor cursor_;
  uint8_t shadow_[kMaxScreenSide][kMaxScreenSide];  // [row - 1][column - 1]
};

}  // namespace textio
