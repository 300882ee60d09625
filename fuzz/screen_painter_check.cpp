// The screen painter under any statements at any screen size: a strict terminal emulator fed its
// bytes must show, after every paint, exactly the model's cells and cursor. The emulator refuses
// what a painter must never send: an address outside the screen, a relative move past its edge
// or made while the terminal's wrap is deferred, and any sequence the painter has no use for.
//
// Statements, after the columns and rows bytes: 0xF0 clears the screen; 0xF1 c r moves the cursor
// (ignored outside the screen); 0xF2 ends a statement (a paint); 0xF3 k lets something else write
// to the terminal (k picks where it leaves the cursor); 0xF4 b puts byte b; any other byte is put
// as it is. A paint also follows the last statement.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checks.h"
#include "input_bytes.h"
#include "textio/cp437.h"
#include "textio/screen.h"
#include "textio/screen_painter.h"

namespace fuzz {
namespace {

using textio::kMaxScreenSide;

constexpr char32_t kUnknownGlyph = U'\uFFFD';  // what the terminal shows before it is cleared

class StrictTerminal final : public textio::ByteSink {
 public:
  StrictTerminal(int columns, int rows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(rows)) {
    Scramble(1);
  }

  // Something else wrote to the terminal: its contents and cursor are anything.
  void Scramble(uint8_t where) {
    Fill(kUnknownGlyph);
    column_ = where % columns_ + 1;
    row_ = where % rows_ + 1;
    wrapPending_ = where & 1;
    lineFedWhileDeferred_ = false;
  }

  void Write(const char* bytes, size_t length) override {
    for (size_t i = 0; i < length && failure_.empty(); ++i) Feed(static_cast<uint8_t>(bytes[i]));
  }

  // After a paint: the first refused byte, or where the terminal differs from the model.
  std::string Compare(const textio::Screen& screen, int bellsExpected) {
    if (!failure_.empty()) return failure_;
    if (state_ != State::kGround) return "a paint ended inside an escape sequence or a character";
    if (bells_ != bellsExpected) {
      return std::to_string(bells_) + " bells for " + std::to_string(bellsExpected) + " rung";
    }
    for (int row = 1; row <= rows_; ++row) {
      for (int column = 1; column <= columns_; ++column) {
        if (Cell(column, row) != textio::Cp437Glyph(screen.Cell(column, row))) {
          return "cell " + Where(column, row) + " shows U+" + Hex(Cell(column, row)) +
                 " for byte " + std::to_string(screen.Cell(column, row));
        }
      }
    }
    if (column_ != screen.CursorColumn() || row_ != screen.CursorRow() || wrapPending_) {
      return "the cursor is at " + Where(column_, row_) + (wrapPending_ ? " (wrap deferred)" : "") +
             ", the model's at " + Where(screen.CursorColumn(), screen.CursorRow());
    }
    bells_ = 0;
    return {};
  }

 private:
  enum class State { kGround, kEscape, kControlSequence, kUtf8 };

  static std::string Where(int column, int row) {
    return "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
  }
  static std::string Hex(char32_t ch) {
    char text[12];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(ch));
    return text;
  }
  char32_t& Cell(int column, int row) {
    return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
  }
  void Fill(char32_t glyph) {
    for (std::u32string& row : cells_) row.assign(static_cast<size_t>(columns_), glyph);
  }
  void Refuse(const std::string& why) {
    if (failure_.empty()) failure_ = "the painter sent " + why;
  }

  void Feed(uint8_t byte) {
    switch (state_) {
      case State::kGround:
        Ground(byte);
        break;
      case State::kEscape:
        if (byte != '[') Refuse("ESC followed by byte " + std::to_string(byte));
        parameters_.clear();
        state_ = State::kControlSequence;
        break;
      case State::kControlSequence:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
          parameters_ += static_cast<char>(byte);
        } else {
          ControlSequence(byte);
          state_ = State::kGround;
        }
        break;
      case State::kUtf8:
        if ((byte & 0xC0) != 0x80) Refuse("a malformed UTF-8 character");
        glyph_ = (glyph_ << 6) | (byte & 0x3F);
        if (--continuationBytesLeft_ == 0) {
          state_ = State::kGround;
          Put(glyph_);
        }
        break;
    }
  }

  void Ground(uint8_t byte) {
    if (byte == 0x1B) {
      state_ = State::kEscape;
    } else if (byte == '\a') {
      ++bells_;
    } else if (byte == '\b') {
      if (wrapPending_) Refuse("a backspace while the wrap was deferred");
      if (column_ == 1) Refuse("a backspace in column 1");
      --column_;
    } else if (byte == '\r') {
      column_ = 1;
      wrapPending_ = false;
    } else if (byte == '\n') {
      // Terminals differ on whether a deferred wrap survives a line feed: the painter must count
      // on neither.
      lineFedWhileDeferred_ = wrapPending_;
      LineFeed();
    } else if (byte < 0x20 || byte == 0x7F) {
      Refuse("control byte " + std::to_string(byte));
    } else if (byte < 0x80) {
      Put(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
      continuationBytesLeft_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
      glyph_ = byte & (0x3F >> continuationBytesLeft_);
      state_ = State::kUtf8;
    } else {
      Refuse("byte " + std::to_string(byte) + ", which starts no UTF-8 character");
    }
  }

  // Only the sequences the painter has a use for: cursor address, right, left, and erase all.
  void ControlSequence(uint8_t final) {
    std::vector<int> numbers{0};
    for (const char c : parameters_) {
      if (c == ';') {
        numbers.push_back(0);
      } else if (numbers.back() < 100000) {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    const int first = numbers[0] == 0 ? 1 : numbers[0];
    if (final == 'H' && numbers.size() <= 2) {
      const int column = numbers.size() == 2 && numbers[1] != 0 ? numbers[1] : 1;
      if (column > columns_ || first > rows_)
        Refuse("an address outside the screen, " + Where(column, first));
      column_ = std::min(column, columns_);
      row_ = std::min(first, rows_);
      wrapPending_ = false;
    } else if ((final == 'C' || final == 'D') && numbers.size() == 1) {
      const int target = final == 'C' ? column_ + first : column_ - first;
      if (wrapPending_) Refuse("a relative move while the wrap was deferred");
      if (target < 1 || target > columns_) Refuse("a move to column " + std::to_string(target));
      column_ = std::clamp(target, 1, columns_);
    } else if (final == 'J' && parameters_ == "2") {
      Fill(U' ');
    } else {
      Refuse("the control sequence ESC [ " + parameters_ + " " + std::string(1, final));
    }
  }

  void LineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    cells_.erase(cells_.begin());
    cells_.emplace_back(static_cast<size_t>(columns_), U' ');
  }

  void Put(char32_t glyph) {
    if (wrapPending_ && lineFedWhileDeferred_) {
      Refuse("a character after a line feed made while the wrap was deferred");
    }
    if (wrapPending_) {
      column_ = 1;
      LineFeed();
      wrapPending_ = false;
    }
    Cell(column_, row_) = glyph;
    if (column_ < columns_) {
      ++column_;
    } else {
      wrapPending_ = true;
      lineFedWhileDeferred_ = false;
    }
  }

  int columns_;
  int rows_;
  std::vector<std::u32string> cells_;  // one string a row
  int column_ = 1;
  int row_ = 1;
  bool wrapPending_ = false;
  bool lineFedWhileDeferred_ = false;  // only meaningful while the wrap is deferred
  int bells_ = 0;
  State state_ = State::kGround;
  std::string parameters_;
  char32_t glyph_ = 0;
  int continuationBytesLeft_ = 0;
  std::string failure_;
};

}  // namespace

std::string CheckScreenPainting(const uint8_t* data, size_t size) {
  static const textio::GlyphTable glyphs = textio::Utf8Glyphs();
  InputBytes input(data, size);
  const int columns = input.Next() % kMaxScreenSide + 1;
  const int rows = input.Next() % kMaxScreenSide + 1;
  auto screen = std::make_unique<textio::Screen>(columns, rows);
  auto painter = std::make_unique<textio::ScreenPainter>(glyphs);
  StrictTerminal terminal(columns, rows);
  int bells = 0;
  int statement = 0;
  auto paint = [&] {
    painter->Paint(*screen, terminal);
    std::string failure = terminal.Compare(*screen, bells);
    bells = 0;
    if (failure.empty()) return failure;
    return std::to_string(columns) + "x" + std::to_string(rows) + " screen, statement " +
           std::to_string(statement) + ": " + failure;
  };
  auto put = [&](uint8_t byte) {
    if (byte == textio::kBell) ++bells;
    screen->PutByte(byte);
  };
  while (!input.Empty()) {
    const uint8_t byte = input.Next();
    if (byte == 0xF0) {
      screen->Clear();
    } else if (byte == 0xF1) {
      const int column = input.Next();
      screen->MoveCursor(column, input.Next());
    } else if (byte == 0xF2) {
      std::string failure = paint();
      if (!failure.empty()) return failure;
      ++statement;
    } else if (byte == 0xF3) {
      painter->Invalidate();
      terminal.Scramble(input.Next());
    } else if (byte == 0xF4) {
      put(input.Next());
    } else {
      put(byte);
    }
  }
  return paint();
}

}  // namespace fuzz
