// The screen painter under any statements at any screen size: a strict terminal emulator fed its
// bytes must show, after every paint, exactly the model's cells and cursor. The emulator refuses
// what a painter must never send: an address outside the screen, a relative move past its edge
// or made while the terminal's wrap is deferred, and any sequence the painter has no use for.
//
// Statements, after the columns and rows bytes: 0xF0 clears the screen; 0xF1 c r moves the cursor
// (ignored outside the screen); 0xF2 ends a statement (a paint); 0xF3 k lets something else write
// to the terminal (k picks where it leaves the cursor); 0xF4 b puts byte b; any other byte is put
// as it is. A paint also follows the last statement.
//
// The comparison after a paint is incremental, so that an input costs what it changes, not its
// number of paints times the screen's size: each side, the terminal and the model, keeps for every
// row the comparison it descends from and the columns written since, moved along when the rows
// scroll. Where both sides descend from the same comparison, which found them equal, only the
// columns written on either side are compared; any other row is compared whole. The model's
// history follows from the statements the check makes itself, not from anything the model or the
// painter reports, and the last comparison of an input takes every row all the same. An input stops
// being read when its work passes a bound: a screen redrawn whole thousands of times adds nothing
// but time.
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "input_bytes.h"
#include "textio/cp437.h"
#include "textio/screen.h"
#include "textio/screen_painter.h"
#include "textio/terminal_sink.h"

namespace fuzz {
namespace {

using textio::kMaxScreenSide;

constexpr char32_t kUnknownGlyph = U'\uFFFD';  // what the terminal shows before it is cleared
// Cells written, erased or compared in one input before the rest of it is left unread: some
// sixty whole redraws of the largest screen.
constexpr long kCellWorkPerInput = 4'000'000;

// The character a byte of the model shows as, looked up in a table built once.
char32_t Glyph(uint8_t byte) {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> glyphs{};
    for (int b = 0; b < 256; ++b) glyphs[b] = textio::Cp437Glyph(static_cast<uint8_t>(b));
    return glyphs;
  }();
  return table[byte];
}

// Where the rows of one side (the model or the terminal) come from: each row descends from a
// version that a comparison found equal on both sides, or from a new version nothing was compared
// with, and has had the cells of columns from..to written since. The rows that changed in any of
// these ways since the last comparison lie between PendingFrom() and PendingTo().
class RowHistory {
 public:
  struct Row {
    uint64_t version;
    int from;
    int to;  // from > to: nothing written
  };

  RowHistory(int rows, uint64_t& lastVersion)
      : rows_(static_cast<size_t>(rows)), last_(lastVersion) {
    RenewAll();
  }
  // The version of every blank row: rows known to be blank on both sides are equal.
  static constexpr uint64_t kBlankRow = 0;

  Row& operator[](int row) { return rows_[static_cast<size_t>(row - 1)]; }
  void Written(int column, int row) {
    Row& written = (*this)[row];
    written.from = std::min(written.from, column);
    written.to = std::max(written.to, column);
    Pending(row, row);
  }
  void Renew(int row) {
    (*this)[row] = {++last_, 1, 0};
    Pending(row, row);
  }
  void RenewAll() {
    for (int row = 1; row <= Rows(); ++row) Renew(row);
  }
  void Blank() {
    std::fill(rows_.begin(), rows_.end(), Row{kBlankRow, 1, 0});
    Pending(1, Rows());
  }
  // The rows move up by one; a blank row comes in at the bottom.
  void ScrollUp() {
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
    rows_.back() = {kBlankRow, 1, 0};
    Pending(1, Rows());
  }
  uint64_t NewVersion() { return ++last_; }
  int PendingFrom() const { return pendingFrom_; }
  int PendingTo() const { return pendingTo_; }
  void Compared() { pendingFrom_ = Rows() + 1, pendingTo_ = 0; }

 private:
  int Rows() const { return static_cast<int>(rows_.size()); }
  void Pending(int from, int to) {
    pendingFrom_ = std::min(pendingFrom_, from);
    pendingTo_ = std::max(pendingTo_, to);
  }

  std::vector<Row> rows_;
  uint64_t& last_;
  int pendingFrom_ = 1;
  int pendingTo_ = 0;
};

class StrictTerminal final : public textio::ByteSink {
 public:
  StrictTerminal(int columns, int rows, uint64_t& lastVersion, long& work)
      : columns_(columns),
        rows_(rows),
        cells_(static_cast<size_t>(rows)),
        history_(rows, lastVersion),
        work_(work) {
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

  // After a paint: the first refused byte, or where the terminal differs from the model, whose
  // rows have `modelHistory`: the cells that either side may have changed since they were last
  // found equal, or the whole row when the two do not come from the same comparison.
  std::string Compare(const textio::Screen& screen, RowHistory& modelHistory, int bellsExpected) {
    if (!failure_.empty()) return failure_;
    if (state_ != State::kGround) return "a paint ended inside an escape sequence or a character";
    if (bells_ != bellsExpected) {
      return std::to_string(bells_) + " bells for " + std::to_string(bellsExpected) + " rung";
    }
    const int lastRow = std::max(history_.PendingTo(), modelHistory.PendingTo());
    for (int row = std::min(history_.PendingFrom(), modelHistory.PendingFrom()); row <= lastRow;
         ++row) {
      RowHistory::Row& mine = history_[row];
      RowHistory::Row& model = modelHistory[row];
      int from = 1;
      int to = columns_;
      if (mine.version == model.version) {
        from = std::min(mine.from, model.from);
        to = std::max(mine.to, model.to);
      }
      const uint8_t* bytes = screen.Row(row);
      const char32_t* shown = cells_[static_cast<size_t>(row - 1)].data();
      work_ += to - from + 1;
      for (int column = from; column <= to; ++column) {
        if (shown[column - 1] != Glyph(bytes[column - 1])) {
          return "cell " + Where(column, row) + " shows U+" + Hex(shown[column - 1]) +
                 " for byte " + std::to_string(bytes[column - 1]);
        }
      }
      mine = model = {history_.NewVersion(), 1, 0};
    }
    history_.Compared();
    modelHistory.Compared();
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
    if (glyph == U' ') {
      history_.Blank();
    } else {
      history_.RenewAll();
    }
    work_ += static_cast<long>(columns_) * rows_;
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
        parameterLength_ = 0;
        state_ = State::kControlSequence;
        break;
      case State::kControlSequence:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
          if (parameterLength_ == sizeof parameters_) Refuse("an overlong control sequence");
          parameters_[parameterLength_ % sizeof parameters_] = static_cast<char>(byte);
          ++parameterLength_;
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
    int numbers[3] = {0, 0, 0};
    size_t count = 1;
    const std::string_view parameters = Parameters();
    for (const char c : parameters) {
      if (c == ';') {
        count = std::min(count + 1, std::size(numbers));
      } else if (numbers[count - 1] < 100000) {
        numbers[count - 1] = numbers[count - 1] * 10 + (c - '0');
      }
    }
    const int first = numbers[0] == 0 ? 1 : numbers[0];
    if (final == 'H' && count <= 2) {
      const int column = count == 2 && numbers[1] != 0 ? numbers[1] : 1;
      if (column > columns_ || first > rows_)
        Refuse("an address outside the screen, " + Where(column, first));
      column_ = std::min(column, columns_);
      row_ = std::min(first, rows_);
      wrapPending_ = false;
    } else if ((final == 'C' || final == 'D') && count == 1) {
      const int target = final == 'C' ? column_ + first : column_ - first;
      if (wrapPending_) Refuse("a relative move while the wrap was deferred");
      if (target < 1 || target > columns_) Refuse("a move to column " + std::to_string(target));
      column_ = std::clamp(target, 1, columns_);
    } else if (final == 'J' && parameters == "2") {
      Fill(U' ');
    } else {
      Refuse("the control sequence ESC [ " + std::string(parameters) + " " +
             std::string(1, static_cast<char>(final)));
    }
  }
  std::string_view Parameters() const {
    return {parameters_, std::min(parameterLength_, sizeof parameters_)};
  }

  void LineFeed() {
    if (row_ < rows_) {
      ++row_;
      return;
    }
    std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
    cells_.back().assign(static_cast<size_t>(columns_), U' ');
    history_.ScrollUp();
    work_ += columns_;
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
    history_.Written(column_, row_);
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
  char parameters_[16];
  size_t parameterLength_ = 0;
  char32_t glyph_ = 0;
  int continuationBytesLeft_ = 0;
  std::string failure_;
  RowHistory history_;
  long& work_;
};

}  // namespace

std::string CheckScreenPainting(const uint8_t* data, size_t size) {
  static const textio::GlyphTable glyphs = textio::Utf8Glyphs();
  InputBytes input(data, size);
  const int columns = input.Next() % kMaxScreenSide + 1;
  const int rows = input.Next() % kMaxScreenSide + 1;
  auto screen = std::make_unique<textio::Screen>(columns, rows);
  uint64_t lastVersion = 0;
  long work = 0;
  RowHistory modelHistory(rows, lastVersion);
  StrictTerminal terminal(columns, rows, lastVersion, work);
  textio::SignalFlag scrollRegionSet = 0;
  textio::TerminalSink sink(glyphs, terminal, scrollRegionSet);
  auto painter = std::make_unique<textio::ScreenPainter>(sink);
  int bells = 0;
  int statement = 0;
  auto paint = [&] {
    painter->Paint(*screen);
    std::string failure = terminal.Compare(*screen, modelHistory, bells);
    bells = 0;
    if (failure.empty()) return failure;
    return std::to_string(columns) + "x" + std::to_string(rows) + " screen, statement " +
           std::to_string(statement) + ": " + failure;
  };
  // The model's row history follows the rules of the screen: a byte drawn writes the cursor's
  // row, and a line feed on the bottom row, or a byte drawn in the bottom-right cell, scrolls.
  auto put = [&](uint8_t byte) {
    const bool onBottomRow = screen->CursorRow() == rows;
    const bool drawn = byte != textio::kBell && byte != textio::kBackspace &&
                       byte != textio::kCarriageReturn && byte != textio::kLineFeed;
    const bool scrolls =
        onBottomRow && (byte == textio::kLineFeed || (drawn && screen->CursorColumn() == columns));
    if (byte == textio::kBell) ++bells;
    if (drawn) modelHistory.Written(screen->CursorColumn(), screen->CursorRow());
    screen->PutByte(byte);
    if (scrolls) {
      modelHistory.ScrollUp();
      work += columns;
    }
  };
  while (!input.Empty() && work < kCellWorkPerInput) {
    const uint8_t byte = input.Next();
    if (byte == 0xF0) {
      screen->Clear();
      modelHistory.Blank();
      work += static_cast<long>(columns) * rows;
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
  // The last comparison takes every row, whatever the histories say.
  modelHistory.RenewAll();
  return paint();
}

}  // namespace fuzz
