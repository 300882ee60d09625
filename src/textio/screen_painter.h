// Brings a terminal up to date with the screen model, writing as few bytes as it can: it keeps a
// copy of what the terminal shows and sends only the cells that differ, the clears, the scrolls,
// the bells and the final cursor move; it never writes outside the terminal's window. It compares
// only the rows drawn on since the last paint, so that a paint costs what changed, not the
// screen's size. Pure: the bytes go to a sink.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "textio/byte_sink.h"
#include "textio/screen.h"
#include "textio/signal_flag.h"

namespace textio {

// The bytes a terminal needs to show one code page 437 byte.
struct GlyphBytes {
  char bytes[7];
  uint8_t length;
};
using GlyphTable = std::array<GlyphBytes, 256>;

// The table for a UTF-8 terminal.
GlyphTable Utf8Glyphs();

class ScreenPainter {
 public:
  explicit ScreenPainter(const GlyphTable& glyphs) : ScreenPainter(glyphs, ownScrollRegionFlag_) {}
  // Keeps whether the terminal holds a scroll region in `scrollRegionSet`: the terminal's own flag,
  // which a signal handler reads to reset the region before the process ends.
  ScreenPainter(const GlyphTable& glyphs, SignalFlag& scrollRegionSet)
      : glyphs_(glyphs), scrollRegionSet_(scrollRegionSet) {}

  // Sends what changed in `screen` since the last paint, and forgets the screen's events; the
  // terminal's cursor is then where the screen's is.
  void Paint(Screen& screen, ByteSink& sink);
  // The terminal's contents are unknown (at start, or after something else wrote to it): the next
  // paint clears it and draws every cell. So does a paint of a screen of another size.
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
  // Rows first..last (from 1) to compare; none when first > last.
  struct RowRange {
    int first;
    int last;
  };
  Area ShownArea(const Screen& screen) const;
  bool ShadowFits(const Screen& screen) const;
  void PaintChanges(Screen& screen, const Area& shown, Output& out);
  void Reset(const Screen& screen, Output& out);
  void FitScrollRegion(const Screen& screen, Output& out);
  RowRange Scroll(int bottomRow, int rows, Output& out);
  void PaintRow(const Screen& screen, int row, const Area& shown, Output& out);
  void MoveTo(int column, int row, int bottomRow, Output& out);
  uint8_t* ShadowRow(int row) { return shadow_ + (row - 1) * shadowColumns_; }
  const uint8_t* ShadowRow(int row) const { return shadow_ + (row - 1) * shadowColumns_; }
  // Up to this many cells shown are written again rather than skipped with a cursor move, when
  // their bytes are fewer: a move to the right costs at least three.
  static constexpr int kLongestRewrittenGap = 3;
  // The ways of moving the cursor, weighed by their lengths before any is written out.
  enum class MoveKind : uint8_t {
    kSequence,  // a control sequence: an address, or a move left or right
    kReturn,
    kNextRow,  // CR LF
    kDown,     // LF
    kBackspaces,
    kRewrite,  // the glyphs shown in between, written again
  };
  struct Move {
    MoveKind kind;
    int length;
    int first = 0;  // a control sequence's parameters and final byte
    int second = 0;
    char final = 0;
  };
  static Move SequenceMove(int first, int second, char final);
  Move ShortestMove(int column, int row, int bottomRow) const;
  int ShownGlyphsLength(int row, int first, int end) const;
  void AppendShownGlyphs(int row, int first, int end, Output& out) const;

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
  SignalFlag ownScrollRegionFlag_ = 0;  // for a painter on its own
  SignalFlag& scrollRegionSet_;
  bool shadowValid_ = false;
  TerminalCursor cursor_;
  // What the terminal shows, stored as the screen stores its cells: rows of the screen's width.
  int shadowColumns_ = 0;
  int shadowRows_ = 0;
  uint8_t shadow_[kMaxScreenSide * kMaxScreenSide];
};

}  // namespace textio
