/*
 * Checks a player of terminal byte sequences by the cells it leaves on a console that exists only
 * in memory. Bytes go into the player, which calls back into the grid to draw, scroll, clear,
 * place the cursor and ring; the tests then compare the grid's rows and cursor with what a
 * terminal would show. A table holds the cases that are played in one write, while separate tests
 * cover input cut between writes, the number of draw calls, and the real painter's output. Rows
 * and columns count from 1 throughout, and the grid subtracts 1 to index its storage.
 */
#include "textio/windows/sequence_player.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "textio/cp437.h"
#include "textio/screen.h"
#include "textio/screen_painter.h"

namespace textio {
namespace {

// A console of cells that keeps what it was told, and how many pieces of text it took.
class CellGrid final : public CellConsole {
 public:
  CellGrid(int columns, int rows)
      : columns_(columns), cells_(static_cast<size_t>(rows), std::u16string(columns, u' ')) {}

  // Overwrites as many cells as it is given, so a row keeps its length. On 4 columns, one unit at
  // column 4 gives 4 - 1 + 1 = 4 and passes; two units there would fail.
  void DrawCells(int column, int row, const char16_t* units, size_t count) override {
    // A failed ASSERT returns from this function at once, so a bad range is reported without
    // touching the cells or the count.
    ASSERT_GE(column, 1);
    ASSERT_LE(column - 1 + static_cast<int>(count), columns_) << "drawn past the last column";
    cells_.at(static_cast<size_t>(row - 1))
        .replace(static_cast<size_t>(column - 1), count, units, count);
    ++pieces;
  }
  void ClearWindow() override {
    for (auto& row : cells_) row.assign(static_cast<size_t>(columns_), u' ');
  }
  // Both bounds are inclusive. Going from the top down copies each row up before it is
  // overwritten: with top 1 and bottom 2, row 2 moves to row 1, row 2 turns blank and row 3 is
  // untouched.
  void ScrollUp(int top, int bottom) override {
    for (int row = top; row < bottom; ++row) cells_[row - 1] = cells_[row];
    cells_[bottom - 1].assign(static_cast<size_t>(columns_), u' ');
  }
  void PlaceCursor(int column, int row) override { cursor = {column, row}; }
  void Bell() override { ++bells; }

  // The row with trailing blanks trimmed.
  std::u16string Row(int row) const {
    std::u16string text = cells_.at(static_cast<size_t>(row - 1));
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(u' ') + 1);
    return text;
  }

  // Column, then row. The start value lies outside the window, so a player that never places the
  // cursor fails the comparison.
  std::pair<int, int> cursor{0, 0};
  int pieces = 0;
  int bells = 0;

 private:
  int columns_;
  std::vector<std::u16string> cells_;
};

void Play(SequencePlayer& player, std::string_view bytes) {
  player.Write(bytes.data(), bytes.size());
}

// The painter's bytes handed to the player, as the Windows console's terminal does.
class PlayerSink final : public ByteSink {
 public:
  explicit PlayerSink(SequencePlayer& player) : player_(player) {}
  void Write(const char* bytes, size_t length) override { player_.Write(bytes, length); }

 private:
  SequencePlayer& player_;
};

struct PlayCase {
  const char* name;
  // Found by googletest through the argument's type, so a failure prints the case's name.
  friend void PrintTo(const PlayCase& c, std::ostream* out) { *out << c.name; }
  int columns;
  int rows;
  std::string bytes;
  std::vector<std::u16string> shown;  // rows from the top; the rest are blank
  std::pair<int, int> cursor;
};

// Some literals are split because a hex escape takes in every hex digit after it: "\x1b" "7" must
// not become one escape. RelativeMoves, traced: six letters leave the cursor at 7, three back is 4
// for x, one on from 5 is 6 for y, two on from 7 is 9 for z, ending at 10.
const PlayCase kPlayCases[] = {
    {"TextAtTheCursor", 10, 3, "ab", {u"ab"}, {3, 1}},
    {"AbsoluteAddress", 10, 3, "\x1b[2;4Hx\x1b[3Hy\x1b[Hz", {u"z", u"   x", u"y"}, {2, 1}},
    {"RelativeMoves", 10, 3, "abcdef\x1b[3Dx\x1b[Cy\x1b[2Cz", {u"abcxey  z"}, {10, 1}},
    {"BackspaceStopsAtColumnOne", 10, 3, "a\b\b\bb", {u"b"}, {2, 1}},
    {"CarriageReturnAndLineFeed", 10, 3, "abc\r\nd\ne", {u"abc", u"d", u" e"}, {3, 3}},
    {"Utf8GlyphsOneCellEach",
     10,
     3,
     "h\xc3\xa9t \xe2\x98\xba\xe2\x8c\x82",
     {u"h\u00e9t \u263a\u2302"},
     {7, 1}},
    {"BrokenUtf8ShowsAQuestionMark",
     10,
     3,
     "a\xc3"
     "b\x80"
     "c",
     {u"a?b?c"},
     {6, 1}},
    // After the last column the cursor stays there until the next glyph wraps it.
    {"DeferredWrap", 4, 3, "abcd", {u"abcd"}, {4, 1}},
    {"GlyphAfterTheLastColumnWraps", 4, 3, "abcde", {u"abcd", u"e"}, {2, 2}},
    {"CarriageReturnCancelsTheWrap", 4, 3, "abcd\rx", {u"xbcd"}, {2, 1}},
    {"BottomRightCellDoesNotScroll", 4, 2, "\x1b[2;4Hz", {u"", u"   z"}, {4, 2}},
    {"LineFeedOnTheBottomRowScrolls", 4, 2, "a\r\nb\r\nc", {u"b", u"c"}, {2, 2}},
    {"WrapOnTheBottomRowScrolls", 4, 2, "\x1b[2;4Hzy", {u"   z", u"y"}, {2, 2}},
    {"ClearKeepsTheCursor", 10, 3, "abc\x1b[H\x1b[2Jd", {u"d"}, {2, 1}},
    {"ScrollRegionScrollsItsRowsOnly",
     4,
     3,
     "\x1b[1;2r"
     "a\r\nb\x1b[3;1Hk\x1b[2;1H\nc",
     {u"b", u"c", u"k"},
     {2, 2}},
    {"ResetScrollRegionLeavesTheCursor",
     4,
     3,
     "\x1b[1;2r\x1b[2;3H\x1b"
     "7\x1b[r\x1b"
     "8x",
     {u"", u"  x"},
     {4, 2}},
    // A region whose top is not above its bottom (the painter's for a one-row screen in a taller
    // window, or one upside down) is ignored, as a terminal ignores it: the whole window still
    // scrolls, and the cursor stays where it was.
    {"OneRowScrollRegionIsIgnored",
     10,
     3,
     "ab\x1b[1;1rc\r\nd\r\ne\r\nf",
     {u"d", u"e", u"f"},
     {2, 3}},
    {"UpsideDownScrollRegionIsIgnored",
     10,
     3,
     "ab\x1b[3;2rc\r\nd\r\ne\r\nf",
     {u"d", u"e", u"f"},
     {2, 3}},
    {"OtherSequencesChangeNothing", 10, 3, "a\x1b[?25l\x1b[1mb\x1b(Bc", {u"abc"}, {4, 1}},
    {"AddressClampedToTheWindow", 10, 3, "\x1b[99;99Hx", {u"", u"", u"         x"}, {10, 3}},
};

class SequencePlayerTest : public testing::TestWithParam<PlayCase> {};

TEST_P(SequencePlayerTest, ShowsWhatATerminalShows) {
  const PlayCase& c = GetParam();
  CellGrid grid(c.columns, c.rows);
  SequencePlayer player(grid, c.columns, c.rows);
  Play(player, c.bytes);
  for (int row = 1; row <= c.rows; ++row) {
    const std::u16string expected =
        row <= static_cast<int>(c.shown.size()) ? c.shown[row - 1] : u"";
    EXPECT_EQ(grid.Row(row), expected) << "row " << row;
  }
  EXPECT_EQ(grid.cursor, c.cursor);
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SequencePlayerTest, testing::ValuesIn(kPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SequencePlayer, SequencesAndCharactersCutBetweenWritesGoOn) {
  CellGrid grid(10, 3);
  SequencePlayer player(grid, 10, 3);
  // The cuts fall after the bracket, between two parameters, and between the two bytes of one
  // UTF-8 character.
  for (const std::string piece : {"\x1b[", "2;", "3Hh\xc3", "\xa9", "t"}) {
    Play(player, piece);
  }
  EXPECT_EQ(grid.Row(2), u"  h\u00e9t");
}

TEST(SequencePlayer, GlyphsInARowAreDrawnInOnePieceAndBellsRing) {
  CellGrid grid(80, 25);
  SequencePlayer player(grid, 80, 25);
  const std::string bytes = "\aAdja meg az 52. h\xc3\xa9t lott\xc3\xb3sz\xc3\xa1mait!\r\n\a";
  Play(player, bytes);
  // The accented letters take two bytes each, yet they must not split the run; the line end and
  // the bells draw nothing.
  EXPECT_EQ(grid.pieces, 1);
  EXPECT_EQ(grid.bells, 2);
}

// What the painter makes of a screen, played here, shows that screen.
TEST(SequencePlayer, ShowsThePaintersScreens) {
  Screen screen(20, 4);
  const GlyphTable glyphs = Utf8Glyphs();
  ScreenPainter painter(glyphs);
  CellGrid grid(20, 4);
  SequencePlayer player(grid, 20, 4);
  PlayerSink sink(player);
  // The second step's 28 characters exceed the 20 columns, and the five line feeds in all run past
  // the four rows.
  const std::string steps[] = {"first\r\n\x01\x7f\x82", "\r\nlong line to the last column",
                               "\r\nscrolled\r\n\r\nand again", "\b\b\bx"};
  for (const std::string& step : steps) {
    // Where char is signed, a byte such as 0x82 is negative, hence the cast.
    for (const char byte : step) screen.PutByte(static_cast<uint8_t>(byte));
    painter.Paint(screen, sink);
    for (int row = 1; row <= 4; ++row) {
      std::u16string expected;
      for (int column = 1; column <= 20; ++column) {
        expected += static_cast<char16_t>(Cp437Glyph(screen.Cell(column, row)));
      }
      expected.erase(expected.find_last_not_of(u' ') + 1);
      EXPECT_EQ(grid.Row(row), expected) << "row " << row << " after \"" << step << "\"";
    }
    EXPECT_EQ(grid.cursor, std::make_pair(screen.CursorColumn(), screen.CursorRow()));
  }
}

}  // namespace
}  // namespace textio
