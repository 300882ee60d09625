// Draws on a terminal with as few bytes as it can: control sequences and the glyphs' bytes, the
// cursor moved by the shortest of a few equivalent sequences, one paint in one write. Pure: the
// bytes go to a byte sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/byte_sink.h"
#include "textio/cp437.h"
#include "textio/drawing_sink.h"
#include "textio/signal_flag.h"

namespace textio {

// ESC [, the parameters that are not 0 separated by ";", and the final byte.
struct ControlSequence {
  int first;
  int second;
  char final;
};

class TerminalSink final : public DrawingSink {
 public:
  // Keeps whether the terminal holds a scroll region in `scrollRegionSet`: the terminal's own flag,
  // which a signal handler reads to reset the region before the process ends.
  TerminalSink(const GlyphTable& glyphs, ByteSink& out, SignalFlag& scrollRegionSet)
      : glyphs_(glyphs), out_(out), scrollRegionSet_(scrollRegionSet) {}

  void BeginPaint(int columns, int rows) override;
  void Forget() override { cursor_.known = false; }
  void SetScrollRegion(int bottom) override;
  void Clear() override;
  void Bell() override { Append("\a", 1); }
  void ScrollUp(int bottom, int count) override;
  void DrawCells(int row, int first, int last, const uint8_t* shown) override;
  void PlaceCursor(int column, int row, const uint8_t* shown) override;
  void EndPaint() override { Flush(); }

 private:
  // Up to this many cells shown are written again rather than skipped with a cursor move, when
  // their bytes are fewer: a move to the right costs at least three.
  static constexpr int kLongestRewrittenGap = 3;
  // The ways of moving the cursor, weighed by their lengths before any is written out.
  enum class MoveKind : uint8_t {
    kAddress,  // CSI row;column H
    kLeft,     // CSI n D
    kRight,    // CSI n C
    kReturn,
    kNextRow,  // CR LF
    kDown,     // LF
    kBackspaces,
    kRewrite,  // the glyphs shown in between, written again
  };
  struct Move {
    MoveKind kind;
    int length;
  };
  // These three are inline in the source: only MoveTowards calls them, once for every run drawn.
  Move ShortestMove(int column, int row, const uint8_t* shown) const;
  Move MoveAlongTheRow(int column, const uint8_t* shown) const;
  int ShownGlyphsLength(const uint8_t* shown, int first, int end) const;
  void MoveTo(int column, int row, const uint8_t* shown);
  int MoveTowards(int column, int row, const uint8_t* shown);
  // Room for `length` more bytes: what waits is written first when they would not fit.
  void Reserve(size_t length) {
    if (size_ + length > sizeof buffer_) Flush();
  }
  void Append(const char* bytes, size_t length);
  void Append(const char* text);
  void AppendSequence(ControlSequence sequence);
  // The glyphs of the cells `first` up to `end` of the row `shown`.
  void AppendGlyphs(const uint8_t* shown, int first, int end);
  void Flush();

  // Where the terminal's cursor is. After a glyph in the last column the terminal defers its wrap;
  // the cursor is then only trusted for moves that start with CR or an absolute address.
  struct TerminalCursor {
    int column = 1;
    int row = 1;
    bool known = false;
    bool wrapPending = false;
  };

  const GlyphTable& glyphs_;
  ByteSink& out_;
  SignalFlag& scrollRegionSet_;
  TerminalCursor cursor_;
  // The part of the window that the paint draws on.
  int columns_ = 0;
  int rows_ = 0;
  // A paint's bytes wait here, so that one paint is normally one write.
  size_t size_ = 0;
  char buffer_[16384];
};

}  // namespace textio
