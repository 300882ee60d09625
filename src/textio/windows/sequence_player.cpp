/*
 * Turns a byte stream with terminal control sequences into calls on a CellConsole, keeping its own
 * cursor, scroll region and deferred wrap. Play hands each byte to the handler of the current
 * parser state, which stays across calls, so a sequence or a UTF-8 character may be split between
 * two writes. Glyphs gather into a run on one row, and DrawPending sends it out as one call. The
 * bell, a clear or a scroll draws the run first, so the console sees things in stream order. The
 * console's cursor is placed once, at the end of a write.
 */
#include "textio/windows/sequence_player.h"

#include <algorithm>

namespace textio {
namespace {

constexpr char16_t kUnknownCharacter = u'?';

}  // namespace

SequencePlayer::SequencePlayer(CellConsole& console, int columns, int rows)
    : console_(console), columns_(columns), rows_(rows), scrollBottom_(rows) {}

void SequencePlayer::Write(const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) Play(static_cast<uint8_t>(bytes[i]));
  DrawPending();
  console_.PlaceCursor(column_, row_);
}

void SequencePlayer::Resize(int columns, int rows) {
  DrawPending();
  columns_ = columns;
  rows_ = rows;
  scrollTop_ = 1;
  scrollBottom_ = rows;
  // Moving the cursor to its own position clamps it to the new size: column 120 becomes 80 in a
  // window of 80 columns. The saved position is clamped when it is restored.
  MoveTo(column_, row_);
}

void SequencePlayer::Play(uint8_t byte) {
  switch (state_) {
    case State::kGround:
      if (byte < 0x20) {
        Control(byte);
      } else if (byte < 0x80) {
        Glyph(byte);
      } else {
        Utf8(byte);
      }
      return;
    case State::kAfterEscape:
      Escape(byte);
      return;
    case State::kControlSequence:
      ControlSequence(byte);
      return;
    case State::kUtf8:
      Utf8(byte);
      return;
  }
}

void SequencePlayer::Control(uint8_t byte) {
  switch (byte) {
    case kBell:
      DrawPending();
      console_.Bell();
      return;
    case kBackspace:
      MoveTo(column_ - 1, row_);
      return;
    case kLineFeed:
      LineFeed();
      return;
    case kCarriageReturn:
      MoveTo(1, row_);
      return;
    case kEscape:
      state_ = State::kAfterEscape;
      return;
    default:
      return;
  }
}

void SequencePlayer::Escape(uint8_t byte) {
  if (byte >= 0x20 && byte <= 0x2F) return;  // an intermediate byte: the final one comes next
  state_ = State::kGround;
  if (byte == '[') {
    state_ = State::kControlSequence;
    parameterCount_ = 0;
    parameters_[0] = parameters_[1] = 0;
    privateSequence_ = false;
  } else if (byte == '7') {
    savedColumn_ = column_;
    savedRow_ = row_;
  } else if (byte == '8') {
    MoveTo(savedColumn_, savedRow_);
  }
}

void SequencePlayer::ControlSequence(uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    int& value = parameters_[std::min(parameterCount_, kMaxParameters) - 1];
    // The cap keeps a long row of digits from overflowing the int.
    value = std::min(value * 10 + (byte - '0'), 9999);
  } else if (byte == ';') {
    // An empty first parameter counts too: in ";5H" the count goes from 0 to 2, so the 5 lands in
    // the second slot and the row takes its default.
    parameterCount_ = std::max(parameterCount_, 1) + 1;
  } else if (byte >= 0x3C && byte <= 0x3F) {
    privateSequence_ = true;  // "?25h" and the like: nothing the cells show
  } else if (byte >= 0x40 && byte <= 0x7E) {
    state_ = State::kGround;
    if (!privateSequence_) RunSequence(byte);
  }
}

// A missing or zero parameter takes its default.
int SequencePlayer::Parameter(int index, int fallback) const {
  const int value = index < std::min(parameterCount_, kMaxParameters) ? parameters_[index] : 0;
  return value == 0 ? fallback : value;
}

void SequencePlayer::RunSequence(uint8_t final) {
  switch (final) {
    case 'H':
    case 'f':
      // The row comes first in the sequence: "5;10H" goes to column 10, row 5.
      MoveTo(Parameter(1, 1), Parameter(0, 1));
      return;
    case 'C':
      MoveTo(column_ + Parameter(0, 1), row_);
      return;
    case 'D':
      MoveTo(column_ - Parameter(0, 1), row_);
      return;
    case 'J':
      if (Parameter(0, 0) != 2) return;
      DrawPending();
      console_.ClearWindow();
      return;
    case 'r': {
      const int top = Parameter(0, 1);
      // Without parameters the region is the whole window again; "5;40r" in 25 rows gives rows 5
      // to 25.
      const int bottom = std::min(Parameter(1, rows_), rows_);
      if (top >= bottom) return;
      scrollTop_ = top;
      scrollBottom_ = bottom;
      MoveTo(1, 1);
      return;
    }
    default:
      return;
  }
}

void SequencePlayer::Utf8(uint8_t byte) {
  if (state_ == State::kUtf8) {
    if ((byte & 0xC0) == 0x80) {
      // Each continuation byte adds six bits: E2 94 80 starts as 2, becomes 0x94, then 0x2500.
      codePoint_ = codePoint_ << 6 | (byte & 0x3F);
      if (--continuationBytesLeft_ > 0) return;
      state_ = State::kGround;
      // A cell takes one UTF-16 unit, so a character that needs a surrogate pair shows as the
      // unknown one.
      Glyph(codePoint_ < 0x10000 ? static_cast<char16_t>(codePoint_) : kUnknownCharacter);
      return;
    }
    // The byte breaks the character off and counts on its own.
    state_ = State::kGround;
    Glyph(kUnknownCharacter);
    // The state is back at ground by now, so this goes one call deep, and an Esc that cuts a
    // character short still starts its sequence.
    Play(byte);
    return;
  }
  const int extra = byte >= 0xF8 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  if (extra == 0) {
    Glyph(kUnknownCharacter);
    return;
  }
  state_ = State::kUtf8;
  continuationBytesLeft_ = extra;
  codePoint_ = byte & (0x3F >> extra);
}

// As a terminal: a glyph after the last column wraps first, then the cursor stays on its cell.
void SequencePlayer::Glyph(char16_t unit) {
  if (wrapPending_) {
    MoveTo(1, row_);
    LineFeed();
  }
  // A glyph that does not continue the run starts a new one. A run ends at the last column at the
  // latest, so pending_ needs room for columns_ units.
  if (pendingCount_ == 0 || pendingRow_ != row_ || pendingColumn_ + pendingCount_ != column_) {
    DrawPending();
    pendingColumn_ = column_;
    pendingRow_ = row_;
  }
  pending_[pendingCount_++] = unit;
  if (column_ == columns_) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

// The bottom row of the scroll region scrolls it; below the region the cursor stops at the
// window's bottom row.
void SequencePlayer::LineFeed() {
  wrapPending_ = false;
  if (row_ == scrollBottom_) {
    // Drawn after the scroll, the run would land on the row just blanked instead of moving up with
    // its own.
    DrawPending();
    console_.ScrollUp(scrollTop_, scrollBottom_);
  } else if (row_ < rows_) {
    ++row_;
  }
}

void SequencePlayer::MoveTo(int column, int row) {
  // Every move drops the deferred wrap: a full row followed by CR LF goes down one row, not two.
  wrapPending_ = false;
  // The clamps need a window of at least one column and one row.
  column_ = std::clamp(column, 1, columns_);
  row_ = std::clamp(row, 1, rows_);
}

void SequencePlayer::DrawPending() {
  if (pendingCount_ == 0) return;
  console_.DrawCells(pendingColumn_, pendingRow_, pending_, static_cast<size_t>(pendingCount_));
  pendingCount_ = 0;
}

}  // namespace textio
