// Plays the painter's bytes on a console that has character cells and a cursor but takes no
// control sequences: the Windows console through its cell functions, which every Windows console
// has and which wine's console keeps as cells. It understands what the painter and the terminal's
// restoration write (UTF-8 glyphs, CR, LF, Backspace, bell, cursor addressing and moves, the clear,
// the scroll region, saving and restoring the cursor) and acts as a terminal does, the deferred
// wrap after the last column included. Pure: the cells go to a CellConsole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/screen.h"

namespace textio {

// Positions are 1-based (column, row) in the console's window.
class CellConsole {
 public:
  // Draws the UTF-16 units on `row` from `column`, one cell each; the cursor does not move.
  virtual void DrawCells(int column, int row, const char16_t* units, size_t count) = 0;
  virtual void ClearWindow() = 0;
  // Rows `top` to `bottom` move up one row; `bottom` becomes blank.
  virtual void ScrollUp(int top, int bottom) = 0;
  virtual void PlaceCursor(int column, int row) = 0;
  virtual void Bell() = 0;

 protected:
  ~CellConsole() = default;
};

class SequencePlayer {
 public:
  SequencePlayer(CellConsole& console, int columns, int rows);

  // Plays the bytes, then puts the console's cursor where a terminal's would be.
  void Write(const char* bytes, size_t length);
  // The window has a new size: the cursor and the scroll region are kept within it.
  void Resize(int columns, int rows);

 private:
  enum class State : uint8_t { kGround, kAfterEscape, kControlSequence, kUtf8 };
  static constexpr int kMaxParameters = 2;

  void Play(uint8_t byte);
  void Control(uint8_t byte);
  void Escape(uint8_t byte);
  void ControlSequence(uint8_t byte);
  void RunSequence(uint8_t final);
  void Utf8(uint8_t byte);
  void Glyph(char16_t unit);
  void LineFeed();
  void MoveTo(int column, int row);
  void DrawPending();
  int Parameter(int index, int fallback) const;

  CellConsole& console_;
  int columns_;
  int rows_;
  int column_ = 1;
  int row_ = 1;
  bool wrapPending_ = false;
  int scrollTop_ = 1;
  int scrollBottom_;
  int savedColumn_ = 1;
  int savedRow_ = 1;

  State state_ = State::kGround;
  int parameters_[kMaxParameters] = {};
  int parameterCount_ = 0;
  bool privateSequence_ = false;
  char32_t codePoint_ = 0;
  int continuationBytesLeft_ = 0;

  // Glyphs waiting to be drawn in one piece: a run on one row.
  char16_t pending_[kMaxScreenSide];
  int pendingCount_ = 0;
  int pendingColumn_ = 1;
  int pendingRow_ = 1;
};

}  // namespace textio
