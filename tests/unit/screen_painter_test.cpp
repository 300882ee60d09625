/*
 * Checks the bytes that bring a terminal from what it shows to what the screen model holds. A test
 * changes the Screen, calls Paint, and looks at what went through the TerminalSink into a string
 * that is emptied before each paint. The painter remembers the shown cells and the cursor between
 * paints, so most tests paint once to set a known state and judge the bytes of a later paint. Some
 * tests look at the printed text or at single sequences; the table cases fix the exact bytes and
 * so the choice of the cheapest cursor move. The last group gives the terminal window a size other
 * than the screen's.
 */
#include "textio/screen_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/terminal_sink.h"

namespace textio {
namespace {

// Finding this sequence in a paint is how the tests tell a redraw from scratch from an update.
constexpr std::string_view kClear = "\x1b[2J";

class StringSink final : public ByteSink {
 public:
  void Write(const char* bytes, size_t length) override { written.append(bytes, length); }
  std::string written;
};

// What a terminal would print of the bytes: everything but control bytes and CSI sequences.
std::string Printed(std::string_view bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    // The two introducer bytes are stepped over first, because '[' itself lies in the range of
    // final bytes, 0x40 to 0x7e, and would end the scan at once. The scan stops on the final byte
    // and the loop's own step passes it.
    if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i += 2;
      while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e)) ++i;
    } else if (byte >= 0x20 && byte != 0x7f) {
      text += bytes[i];
    }
  }
  return text;
}

class ScreenPainterTest : public testing::Test {
 protected:
  // Paints and returns what the painter wrote.
  std::string Paint() {
    written_.written.clear();
    // The string is read right after this call, so a paint has to hand on its bytes before it
    // returns.
    painter_.Paint(*screen_);
    return written_.written;
  }
  void Put(std::string_view bytes) {
    for (const char byte : bytes) screen_->PutByte(static_cast<uint8_t>(byte));
  }
  void LabelRows() {
    // The cursor ends behind the label of the bottom row, and the tests that paint next start from
    // there.
    for (int row = 1; row <= screen_->Rows(); ++row) {
      screen_->MoveCursor(1, row);
      Put("row " + std::to_string(row));
    }
  }

  const GlyphTable glyphs_ = Utf8Glyphs();
  StringSink written_;
  SignalFlag scrollRegionSet_ = 0;
  // The sink is built from the three members above and the painter from the sink, so the order of
  // declaration matters: members are initialized in that order.
  TerminalSink sink_{glyphs_, written_, scrollRegionSet_};
  ScreenPainter painter_{sink_};
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>(80, 25);
};

TEST_F(ScreenPainterTest, TheFirstPaintClearsAndDrawsTheScreen) {
  screen_->MoveCursor(5, 3);
  Put("hi \x82");
  const std::string bytes = Paint();
  EXPECT_NE(bytes.find(kClear), std::string::npos);
  EXPECT_EQ(Printed(bytes), "hi \u00e9");
}

TEST_F(ScreenPainterTest, AnUnchangedScreenWritesNothing) {
  LabelRows();
  Paint();
  EXPECT_EQ(Paint(), "");
  // Moving the cursor to where it already stands and putting no bytes must not count as a change.
  screen_->MoveCursor(screen_->CursorColumn(), screen_->CursorRow());
  Put("");
  EXPECT_EQ(Paint(), "");
}

TEST_F(ScreenPainterTest, ACellRewrittenWithTheSameByteWritesOnlyTheCursorMove) {
  LabelRows();
  Paint();
  screen_->MoveCursor(1, 7);
  Put("row");
  const std::string bytes = Paint();
  EXPECT_EQ(Printed(bytes), "");
  EXPECT_EQ(bytes.find(kClear), std::string::npos);
}

TEST_F(ScreenPainterTest, OneChangedCellWritesItsGlyphAndACursorMove) {
  LabelRows();
  Paint();
  screen_->MoveCursor(40, 10);
  Put("\x94");
  const std::string bytes = Paint();
  EXPECT_EQ(Printed(bytes), "\u00f6");
  EXPECT_EQ(bytes.find(kClear), std::string::npos);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 0);
  EXPECT_LE(bytes.size(), std::string_view("\x1b[10;40H").size() + 2);
}

TEST_F(ScreenPainterTest, ACursorMoveAloneWritesNoGlyph) {
  Paint();
  screen_->MoveCursor(30, 20);
  const std::string bytes = Paint();
  EXPECT_NE(bytes, "");
  EXPECT_EQ(Printed(bytes), "");
}

TEST_F(ScreenPainterTest, AClearWritesTheClearSequenceAndOnlyWhatFollowsIt) {
  LabelRows();
  Paint();
  screen_->Clear();
  screen_->MoveCursor(10, 2);
  Put("new");
  const std::string bytes = Paint();
  EXPECT_NE(bytes.find(kClear), std::string::npos);
  EXPECT_EQ(Printed(bytes), "new");
}

TEST_F(ScreenPainterTest, AClearLeavesTheCursorWhereItIsWithoutAHomeFirst) {
  // "old" leaves the terminal's cursor in column 13 of row 5. CSI 2 J blanks the cells without
  // moving it, so "new" can follow there with no move.
  screen_->MoveCursor(10, 5);
  Put("old");
  Paint();
  screen_->Clear();
  screen_->MoveCursor(13, 5);
  Put("new");
  EXPECT_EQ(Paint(), "\x1b[2Jnew");
}

// Cells shown between two changed ones are written again only where that takes fewer bytes
// than a move to the right, which takes three or more.
TEST_F(ScreenPainterTest, AGapIsBridgedOrSkippedByWhicheverTakesFewerBytes) {
  // The literal is split before the "b" because a hex escape takes in every hex digit that follows
  // it.
  Put("a\x82\x82\x82"
      "b  c");
  Paint();
  screen_->MoveCursor(1, 1);
  Put("A\x82\x82\x82"
      "B  C");
  // The carriage return leads back from column 9. After "B" the two blanks cost two bytes and a
  // move four, so the blanks are written again.
  EXPECT_EQ(Paint(), "\rA\x1b[3CB  C") << "three \u00e9 take six bytes, the move four";
}

TEST_F(ScreenPainterTest, AScrollWritesLineFeedsAtTheBottomRowInsteadOfARedraw) {
  LabelRows();
  Paint();
  screen_->MoveCursor(9, 25);
  Put("\n\n");
  const std::string bytes = Paint();
  // Each line feed on the bottom row makes the terminal move its own rows up by one, so the labels
  // need not be sent again.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
  // A few blanks already shown may be written again to move the cursor; nothing else is drawn.
  EXPECT_EQ(Printed(bytes).find_first_not_of(' '), std::string::npos);
  EXPECT_LE(Printed(bytes).size(), 3u);
  EXPECT_EQ(bytes.find(kClear), std::string::npos);
}

TEST_F(ScreenPainterTest, TextPastTheBottomRightCellScrollsWithALineFeed) {
  LabelRows();
  Paint();
  screen_->MoveCursor(80, 25);
  // The "x" fills the last cell and the "y" goes to column 1 of a new bottom row, which moves the
  // other rows up.
  Put("xy");
  const std::string bytes = Paint();
  EXPECT_EQ(Printed(bytes), "xy");
  EXPECT_EQ(bytes.find(kClear), std::string::npos);
}

TEST_F(ScreenPainterTest, EachBellRingsOnce) {
  Paint();
  Put("\a\a");
  // Bells are counted, not merged: two put on the screen give two bytes, and the next paint has
  // none left to ring.
  EXPECT_EQ(Paint(), "\a\a");
  EXPECT_EQ(Paint(), "");
}

TEST_F(ScreenPainterTest, AfterInvalidateEverythingIsDrawnAgain) {
  screen_->MoveCursor(3, 4);
  Put("abc");
  Paint();
  // The screen has not changed here; the painter just may no longer rely on what it believes the
  // terminal shows.
  painter_.Invalidate();
  const std::string bytes = Paint();
  EXPECT_NE(bytes.find(kClear), std::string::npos);
  EXPECT_EQ(Printed(bytes), "abc");
}

TEST_F(ScreenPainterTest, ABellAmidTextRingsAndMovesNothing) {
  Paint();
  screen_->MoveCursor(5, 5);
  Put("a\ab");
  const std::string bytes = Paint();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\a'), 1);
  EXPECT_EQ(Printed(bytes), "ab");
  // With no backspace, carriage return or line feed among the bytes, "b" must follow "a" directly,
  // as the bell takes up no cell.
  EXPECT_EQ(bytes.find_first_of("\b\r\n"), std::string::npos);
}

// ---- The exact bytes of cursor moves and changed cells ----

struct Cell {
  // Both count from 1. The column comes first here, while a cursor address on the terminal has the
  // row first.
  int column, row;
};

struct Change {
  Cell at;
  std::string_view text;  // code page 437 bytes put on the screen model there
};

struct BytesCase {
  const char* name;
  std::string_view shown;  // what row 5 shows from column 1 before
  Cell from;               // where the terminal's cursor stands before
  std::vector<Change> changes;
  Cell to;  // where the screen model's cursor is at the paint
  std::string_view bytes;
};

std::ostream& operator<<(std::ostream& out, const BytesCase& c) {
  return out << c.name;
}

class PaintedBytesTest : public ScreenPainterTest, public testing::WithParamInterface<BytesCase> {};

TEST_P(PaintedBytesTest, AreExactly) {
  const BytesCase& c = GetParam();
  screen_->MoveCursor(1, 5);
  Put(c.shown);
  screen_->MoveCursor(c.from.column, c.from.row);
  // This paint puts the terminal in the starting state, with its cursor at `from`; its bytes are
  // dropped by the next call.
  Paint();
  for (const Change& change : c.changes) {
    screen_->MoveCursor(change.at.column, change.at.row);
    Put(change.text);
  }
  screen_->MoveCursor(c.to.column, c.to.row);
  EXPECT_EQ(Paint(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, PaintedBytesTest,
    testing::Values(
        BytesCase{"BackOneByBackspace", "", {20, 5}, {}, {19, 5}, "\b"},
        BytesCase{"BackThreeByBackspaces", "", {20, 5}, {}, {17, 5}, "\b\b\b"},
        BytesCase{"BackFourByCsiD", "", {20, 5}, {}, {16, 5}, "\x1b[4D"},
        BytesCase{"FarBackByCsiD", "", {60, 5}, {}, {20, 5}, "\x1b[40D"},
        BytesCase{"FarForwardByCsiC", "", {10, 5}, {}, {50, 5}, "\x1b[40C"},
        BytesCase{"LineStartByCr", "", {30, 5}, {}, {1, 5}, "\r"},
        BytesCase{"NextLineStartByCrLf", "", {30, 5}, {}, {1, 6}, "\r\n"},
        BytesCase{"DownByLf", "", {30, 5}, {}, {30, 6}, "\n"},
        BytesCase{"UpByAnAddress", "", {30, 6}, {}, {30, 5}, "\x1b[5;30H"},
        BytesCase{"HomeByAShortAddress", "", {30, 5}, {}, {1, 1}, "\x1b[H"},
        BytesCase{"AnotherRowStartByAShortAddress", "", {30, 5}, {}, {1, 20}, "\x1b[20H"},
        BytesCase{"ForwardOneByTheShownGlyph", "abc", {1, 5}, {}, {2, 5}, "a"},
        BytesCase{"ForwardByTheShownGlyphsWhereShorter", "abcdefgh", {2, 5}, {}, {5, 5}, "bcd"},
        BytesCase{"ForwardByCsiCWhereTheGlyphsAreLonger",
                  "\x82\x82\x82\x82",
                  {1, 5},
                  {},
                  {4, 5},
                  "\x1b[3C"},
        BytesCase{"ForwardByCsiCWhereTheGlyphsAreAsLong",
                  "\x82\x82\x82\x82",
                  {1, 5},
                  {},
                  {3, 5},
                  "\x1b[2C"},
        BytesCase{
            "ForwardOneByCsiCWhereTheGlyphIsAsLong", "\xc4\xc4", {1, 5}, {}, {2, 5}, "\x1b[C"}));

// A glyph in the last column leaves a terminal waiting to wrap, so the next move must not count
// from the cursor's column. From there to column 70 the full address of 7 bytes is sent although
// CSI 10 D would take 5, and even the same cell is addressed anew. A carriage return is fine, as
// it leads to column 1 in any case.
INSTANTIATE_TEST_SUITE_P(
    Cells, PaintedBytesTest,
    testing::Values(
        BytesCase{
            "ARunWrittenWhereTheCursorStands", "", {10, 5}, {{{10, 5}, "xyz"}}, {13, 5}, "xyz"},
        BytesCase{"AShortGapOfShownGlyphsIsWrittenAgain",
                  "abcdefgh",
                  {1, 5},
                  {{{2, 5}, "X"}, {{5, 5}, "Y"}},
                  {6, 5},
                  "aXcdY"},
        BytesCase{"AGlyphInTheLastColumnThenAnAddress",
                  "",
                  {1, 5},
                  {{{80, 5}, "Z"}},
                  {70, 5},
                  "\x1b[79CZ\x1b[5;70H"},
        BytesCase{"AGlyphInTheLastColumnThenTheNextLineByCrLf",
                  "",
                  {79, 5},
                  {{{80, 5}, "Z"}},
                  {1, 6},
                  " Z\r\n"},
        BytesCase{"AGlyphInTheLastColumnThenTheSameCellByAnAddress",
                  "",
                  {79, 5},
                  {{{80, 5}, "Z"}},
                  {80, 5},
                  " Z\x1b[5;80H"},
        // Before the last column no wrap is pending: the cursor stands in the last column.
        BytesCase{"AGlyphBeforeTheLastColumnLeavesTheCursorAfterIt",
                  "",
                  {78, 5},
                  {{{79, 5}, "Z"}},
                  {80, 5},
                  " Z"}));

// Far to the left on a wide screen CSI D may take as many bytes as an address, which then goes.
TEST_F(ScreenPainterTest, AFarMoveLeftTakesTheAddressWhereNoLonger) {
  // The wider screen takes the place of the fixture's before the first paint, so the painter has
  // seen no other size.
  screen_ = std::make_unique<Screen>(200, 25);
  screen_->MoveCursor(150, 5);
  Paint();
  screen_->MoveCursor(10, 5);
  // CSI 140 D takes 6 bytes and the address of row 5, column 10 takes 7. For column 5 the address
  // shrinks to 6, and on that tie it is the address that goes.
  EXPECT_EQ(Paint(), "\x1b[140D");
  screen_->MoveCursor(150, 5);
  Paint();
  screen_->MoveCursor(5, 5);
  EXPECT_EQ(Paint(), "\x1b[5;5H") << "CSI 145 D is as long";
}

// ---- A window of another size than the screen's ----

// The rows and columns of the cursor addresses (CSI row;column H) in the bytes.
std::vector<std::pair<int, int>> Addresses(const std::string& bytes) {
  static const std::regex kAddress("\x1b\\[([0-9]*);?([0-9]*)H");
  std::vector<std::pair<int, int>> found;
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), kAddress), end; it != end; ++it) {
    // A number left out of an address stands for 1: CSI H is row 1, column 1, and CSI 20 H is row
    // 20, column 1.
    const auto number = [](const std::string& digits) {
      return digits.empty() ? 1 : std::stoi(digits);
    };
    found.emplace_back(number((*it)[1]), number((*it)[2]));
  }
  return found;
}

class WindowTest : public ScreenPainterTest {
 protected:
  // This covers absolute addresses; relative moves and printed glyphs are not checked here.
  static void ExpectAddressesWithin(const std::string& bytes, int columns, int rows) {
    for (const auto& [row, column] : Addresses(bytes)) {
      EXPECT_LE(row, rows);
      EXPECT_LE(column, columns);
    }
  }
  // Every row full: its label, then letters up to the last column.
  void FillRows() {
    for (int row = 1; row <= screen_->Rows(); ++row) {
      screen_->MoveCursor(1, row);
      std::string text = "row " + std::to_string(row) + " ";
      while (text.size() < 80) text += static_cast<char>('a' + text.size() % 26);
      // Of the 80 characters 79 are put, so no row reaches the last column and none wraps.
      Put(text.substr(0, 79));
    }
  }
};

TEST_F(WindowTest, ASmallerWindowGetsOnlyTheCellsItShows) {
  FillRows();
  painter_.SetWindow(20, 5);
  const std::string bytes = Paint();
  // The gaps inside the labels are single blanks, cheaper to write than to skip, so each of the
  // 100 cells shown is printed.
  EXPECT_EQ(Printed(bytes).size(), 20u * 5u);
  EXPECT_EQ(Printed(bytes).substr(0, 20), "row 1 ghijklmnopqrst");
  ExpectAddressesWithin(bytes, 20, 5);
  EXPECT_FALSE(scrollRegionSet_);
}

TEST_F(WindowTest, OnAShorterWindowAScrollMovesTheRowsShownAndDrawsTheNewBottomRow) {
  FillRows();
  painter_.SetWindow(80, 10);
  Paint();
  screen_->MoveCursor(1, 25);
  // The line feed scrolls the model on its row 25, though the window ends at row 10. The
  // terminal's scroll leaves its row 10 blank, while the model has text for it, so that row has to
  // be drawn.
  Put("\n");
  const std::string bytes = Paint();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
  EXPECT_EQ(Printed(bytes).substr(0, 7), "row 11 ");
  EXPECT_EQ(Printed(bytes).size(), 79u) << "only row 10, which shows the screen's row 11 now";
  ExpectAddressesWithin(bytes, 80, 10);
}

TEST_F(WindowTest, ATallerWindowScrollsInARegionOfTheScreensRows) {
  FillRows();
  painter_.SetWindow(90, 30);
  const std::string first = Paint();
  // Without the region a line feed on row 25 of a 30-row window would move the cursor down to row
  // 26 and scroll nothing.
  EXPECT_NE(first.find("\x1b[1;25r"), std::string::npos);
  EXPECT_TRUE(scrollRegionSet_);
  // Leaving the cursor on row 1 forces the next paint to address row 25 before its line feeds,
  // which the check below looks for.
  screen_->MoveCursor(1, 1);
  Paint();
  screen_->MoveCursor(3, 25);
  Put("\n\n");
  const std::string bytes = Paint();
  EXPECT_EQ(bytes.find("\x1b[1;25r"), std::string::npos) << "set once";
  EXPECT_EQ(bytes.substr(0, bytes.find('\n')).find("\x1b[25"), 0u) << "line feeds on row 25";
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
}

TEST_F(WindowTest, AWindowNoLongerTallerHasItsRegionReset) {
  painter_.SetWindow(80, 30);
  Paint();
  // At 25 rows the window's bottom is the screen's bottom again, so line feeds scroll without a
  // region.
  painter_.SetWindow(80, 25);
  const std::string bytes = Paint();
  // The reset has to come first, because setting or resetting a scroll region also moves a
  // terminal's cursor home.
  EXPECT_EQ(bytes.find("\x1b[r"), 0u);
  EXPECT_FALSE(scrollRegionSet_);
}

TEST_F(WindowTest, TheCursorOutsideTheWindowStaysAtItsEdge) {
  painter_.SetWindow(20, 5);
  Paint();
  screen_->MoveCursor(60, 12);
  const std::vector<std::pair<int, int>> moves = Addresses(Paint());
  ASSERT_EQ(moves.size(), 1u);
  // Column 60 and row 12 are cut to 20 and 5, and the pair holds the row first.
  EXPECT_EQ(moves[0], std::make_pair(5, 20));
}

TEST(Utf8GlyphsTest, EveryByteHasItsCodePageCharacter) {
  const GlyphTable glyphs = Utf8Glyphs();
  // The string is built from the stored length, so it does not depend on a closing zero.
  const auto glyph = [&](int byte) { return std::string(glyphs[byte].bytes, glyphs[byte].length); };
  EXPECT_EQ(glyph(0), " ");
  EXPECT_EQ(glyph('A'), "A");
  EXPECT_EQ(glyph(1), "\u263a");
  EXPECT_EQ(glyph(7), "\u2022");  // drawn bytes never reach the terminal as control codes
  EXPECT_EQ(glyph(27), "\u2190");
  EXPECT_EQ(glyph(127), "\u2302");
  EXPECT_EQ(glyph(0x82), "\u00e9");
  EXPECT_EQ(glyph(0x93), "\u00f4");
  EXPECT_EQ(glyph(0xFF), "\u00a0");
  for (int byte = 0; byte < 256; ++byte) {
    // One-byte glyphs are allowed for byte 0, drawn as a blank, and for 32 to 126. Any other glyph
    // has to start with 0xC2 or more, the lowest first byte of a longer UTF-8 character, so no
    // control byte can stand there.
    EXPECT_TRUE(glyph(byte).size() == 1 ? byte == 0 || (byte >= 32 && byte < 127)
                                        : static_cast<uint8_t>(glyph(byte)[0]) >= 0xC2)
        << byte;
  }
}

}  // namespace
}  // namespace textio
