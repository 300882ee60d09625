// The screen painter's output replayed in libvterm, a terminal emulator written apart from this
// program: after every paint the emulator must show exactly the model's cells and cursor, for
// random statements on screens of random small sizes.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "textio/cp437.h"
#include "textio/screen.h"
#include "textio/screen_painter.h"
#include "textio/terminal_sink.h"

namespace {

using textio::Screen;

// Stands in for the terminal: the painter writes through the ByteSink interface, libvterm
// interprets the bytes, and Difference reads the resulting cells back. One emulator lives through
// a whole run, so a wrong cell left by an earlier paint stays visible to later checks.
class Emulator final : public textio::ByteSink {
 public:
  // libvterm takes rows before columns. UTF-8 decoding is switched on before any byte arrives,
  // since the painter is given the UTF-8 glyph table.
  Emulator(int columns, int rows) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  // Frees the screen layer too, which belongs to the VTerm; a copy would free both twice, hence
  // the deleted copy operations.
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Write(const char* bytes, size_t length) override { vterm_input_write(vt_, bytes, length); }

  // Where the emulator differs from the model, or nothing.
  std::string Difference(const Screen& model) const {
    for (int row = 1; row <= model.Rows(); ++row) {
      for (int column = 1; column <= model.Columns(); ++column) {
        VTermScreenCell cell;
        // The model counts rows and columns from 1, libvterm from 0.
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        const char32_t expected = textio::Cp437Glyph(model.Cell(column, row));
        // libvterm reports 0 for a cell that holds no character, which looks the same as a space.
        const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        // A second character in the cell would be a combining mark, and a width other than 1 a
        // glyph that upsets the column count; both fail even when the first character matches.
        if (shown != expected || (cell.chars[0] != 0 && cell.chars[1] != 0) || cell.width != 1) {
          char glyph[16];
          std::snprintf(glyph, sizeof glyph, "U+%04X", static_cast<unsigned>(shown));
          return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ") shows " +
                 glyph + " width " + std::to_string(cell.width) + " for byte " +
                 std::to_string(model.Cell(column, row)) + "\n" + Rows(model);
        }
      }
    }
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
    if (cursor.col + 1 != model.CursorColumn() || cursor.row + 1 != model.CursorRow()) {
      return "cursor at (" + std::to_string(cursor.col + 1) + ", " +
             std::to_string(cursor.row + 1) + "), the model's at (" +
             std::to_string(model.CursorColumn()) + ", " + std::to_string(model.CursorRow()) +
             ")\n" + Rows(model);
    }
    return {};
  }

 private:
  // The model's rows, for a failure message (bytes below 33 and above 126 as '.').
  static std::string Rows(const Screen& model) {
    std::string text;
    for (int row = 1; row <= model.Rows(); ++row) {
      text += '|';
      for (int column = 1; column <= model.Columns(); ++column) {
        const uint8_t byte = model.Cell(column, row);
        text += byte == ' ' ? ' ' : byte > ' ' && byte < 127 ? static_cast<char>(byte) : '.';
      }
      text += "|\n";
    }
    return text;
  }

  VTerm* vt_;
  VTermScreen* screen_;
};

// One random run: statements of bytes, cursor moves and clears, each ended by a paint.
std::string ReplayedRun(unsigned seed) {
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const int columns = seed % 10 == 0 ? 80 : 1 + below(12);
  const int rows = seed % 10 == 0 ? 25 : 1 + below(8);
  const auto screen = std::make_unique<Screen>(columns, rows);
  const textio::GlyphTable glyphs = textio::Utf8Glyphs();
  Emulator emulator(columns, rows);
  textio::SignalFlag scrollRegionSet = 0;
  textio::TerminalSink sink(glyphs, emulator, scrollRegionSet);
  textio::ScreenPainter painter(sink);

  const uint8_t actions[] = {textio::kBell, textio::kBackspace, textio::kLineFeed,
                             textio::kCarriageReturn};
  for (int statement = 0; statement < 120; ++statement) {
    const int choice = below(100);
    if (choice < 3) {
      screen->Clear();
    } else if (choice < 5) {
      // Something else wrote to the terminal.
      emulator.Write("\x1b[HXY\r\n\xc3\xa9", 9);
      painter.Invalidate();
    }
    for (int step = below(columns * 2 + 3); step > 0; --step) {
      const int kind = below(10);
      if (kind == 0) {
        screen->MoveCursor(below(columns + 2), below(rows + 2));
      } else if (kind < 3) {
        screen->PutByte(actions[below(4)]);
      } else if (kind < 5) {
        screen->PutByte(static_cast<uint8_t>(below(256)));
      } else {
        screen->PutByte(static_cast<uint8_t>('a' + statement % 26));
      }
    }
    painter.Paint(*screen);
    const std::string difference = emulator.Difference(*screen);
    if (!difference.empty()) {
      return "seed " + std::to_string(seed) + ", " + std::to_string(columns) + " by " +
             std::to_string(rows) + ", after statement " + std::to_string(statement) + ": " +
             difference;
    }
  }
  return {};
}

TEST(ScreenPainterReplayTest, TheEmulatorShowsTheModelAfterEveryPaint) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    const std::string failure = ReplayedRun(seed);
    // Stops at the first failing seed, whose description is printed as the unequal value.
    ASSERT_EQ(failure, "");
  }
}

}  // namespace
