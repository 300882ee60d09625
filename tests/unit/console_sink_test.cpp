#include "textio/windows/console_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/screen.h"
#include "textio/screen_painter.h"

namespace textio {
namespace {

// A console of cells that keeps what it was told, and how many pieces of text it took.
class CellGrid final : public CellConsole {
 public:
  CellGrid(int columns, int rows)
      : columns_(columns), cells_(static_cast<size_t>(rows), std::u16string(columns, u' ')) {}

  void DrawCells(int column, int row, const char16_t* units, size_t count) override {
    ASSERT_GE(column, 1);
    ASSERT_LE(column - 1 + static_cast<int>(count), columns_) << "drawn past the last column";
    cells_.at(static_cast<size_t>(row - 1))
        .replace(static_cast<size_t>(column - 1), count, units, count);
    ++pieces;
  }
  void ClearWindow() override {
    for (auto& row : cells_) row.assign(static_cast<size_t>(columns_), u' ');
  }
  void ScrollUp(int bottom, int count) override {
    ASSERT_LE(bottom, static_cast<int>(cells_.size()));
    for (int row = 1; row <= bottom; ++row) {
      cells_[row - 1] =
          row + count <= bottom ? cells_[row + count - 1] : std::u16string(columns_, u' ');
    }
  }
  void PlaceCursor(int column, int row) override { cursor = {column, row}; }
  void Bell() override { ++bells; }

  // Every row with trailing blanks trimmed.
  std::vector<std::u16string> Rows() const {
    std::vector<std::u16string> rows;
    for (std::u16string text : cells_) rows.push_back(text.erase(text.find_last_not_of(u' ') + 1));
    return rows;
  }

  std::pair<int, int> cursor{0, 0};
  int pieces = 0;
  int bells = 0;

 private:
  int columns_;
  std::vector<std::u16string> cells_;
};

// A screen painted on a console of cells through the console sink.
class ConsoleSinkTest : public testing::Test {
 protected:
  ConsoleSinkTest(int columns = 20, int rows = 4) : screen_(columns, rows), grid_(columns, rows) {}

  void PaintAfter(std::string_view bytes) {
    for (const char byte : bytes) screen_.PutByte(static_cast<uint8_t>(byte));
    painter_.Paint(screen_);
  }

  Screen screen_;
  CellGrid grid_;
  ConsoleSink sink_{grid_};
  ScreenPainter painter_{sink_};
};

// Every byte of the screen is a character of code page 437, control bytes drawn too.
TEST_F(ConsoleSinkTest, ShowsTheScreenItsCharactersAndItsCursor) {
  PaintAfter("first\r\n\x01\x7f\x82t\r\n\ttab");
  EXPECT_EQ(grid_.Rows(),
            (std::vector<std::u16string>{u"first", u"\u263a\u2302\u00e9t", u"\u25cbtab", u""}));
  EXPECT_EQ(grid_.cursor, std::make_pair(5, 3));
}

// The blanks of a cleared window are not drawn again: a run ends at them.
TEST_F(ConsoleSinkTest, AChangedRunIsDrawnInOnePieceAndBellsRing) {
  PaintAfter("\aLott\xA2sz\xA0mok\a");
  EXPECT_EQ(grid_.pieces, 1);
  EXPECT_EQ(grid_.bells, 2);
  screen_.MoveCursor(3, 1);
  PaintAfter("T");
  EXPECT_EQ(grid_.pieces, 2) << "only the cell that changed";
  EXPECT_EQ(grid_.Rows()[0], u"LoTt\u00f3sz\u00e1mok");
  PaintAfter(" two");
  EXPECT_EQ(grid_.pieces, 3);
}

TEST_F(ConsoleSinkTest, TheScreensScrollsAndClearsAreTheConsoles) {
  PaintAfter("one\r\ntwo\r\nthree\r\nfour");
  PaintAfter("\r\nlong line to the last column");
  EXPECT_EQ(grid_.Rows(),
            (std::vector<std::u16string>{u"three", u"four", u"long line to the las", u"t column"}));
  EXPECT_EQ(grid_.cursor, std::make_pair(9, 4));
  screen_.Clear();
  screen_.MoveCursor(3, 2);
  PaintAfter("x");
  EXPECT_EQ(grid_.Rows(), (std::vector<std::u16string>{u"", u"  x", u"", u""}));
  EXPECT_EQ(grid_.cursor, std::make_pair(4, 2));
}

// A window shorter than the screen shows its top rows; a scroll brings the next row into view.
TEST_F(ConsoleSinkTest, AShorterWindowShowsTheTopRowsAndTheCursorAtItsEdge) {
  painter_.SetWindow(10, 2);
  PaintAfter("row 1\r\nrow 2\r\nrow 3 and more");
  EXPECT_EQ(grid_.Rows(), (std::vector<std::u16string>{u"row 1", u"row 2", u"", u""}));
  EXPECT_EQ(grid_.cursor, std::make_pair(10, 2));
  PaintAfter("\r\n\r\n");
  EXPECT_EQ(grid_.Rows(), (std::vector<std::u16string>{u"row 2", u"row 3 and", u"", u""}));
}

}  // namespace
}  // namespace textio
