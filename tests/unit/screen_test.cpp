/*
 * These tests drive a Screen of character cells through byte output, cursor moves, clears and
 * erases, then read back its cells, cursor and events. Rows and columns count from 1. Helpers feed
 * bytes, read rows as text and label rows so that a scroll shows as labels moving up. The bulk
 * operations, PutBytes and EraseBack, are checked against a twin screen that gets the equivalent
 * bytes singly through PutByte, so the PutByte tests are the base the twin tests rest on. Events
 * pile up until ForgetEvents, so a test that wants only its own events must drop the earlier ones
 * first.
 */
#include "textio/screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace textio {
namespace {

// Screens are large objects: keep them off the stack.
std::unique_ptr<Screen> MakeScreen(int columns, int rows) {
  return std::make_unique<Screen>(columns, rows);
}

// The view carries its length, so a zero byte within it is fed to the screen like the others.
void Put(Screen& screen, std::string_view bytes) {
  for (const char byte : bytes) screen.PutByte(static_cast<uint8_t>(byte));
}

// The row's bytes with trailing blanks trimmed.
std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= screen.Columns(); ++column) text += screen.Cell(column, row);
  // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, which gives the
  // empty string. Only spaces are trimmed: a cell holding byte 0 stays in the text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Puts "r1", "r2", ... on every row.
void LabelRows(Screen& screen) {
  // A label that reaches the last column wraps. On a 2x3 screen "r3" fills the bottom row and
  // scrolls, which leaves "r2", "r3" and a blank row, so narrow screens do not keep each label on
  // its own row.
  for (int row = 1; row <= screen.Rows(); ++row) {
    screen.MoveCursor(1, row);
    Put(screen, "r" + std::to_string(row));
  }
}

// Two screens of one size, each row labelled, no events told, the cursor at (column, row).
std::pair<std::unique_ptr<Screen>, std::unique_ptr<Screen>> LabelledTwins(int columns, int rows,
                                                                          int column, int row) {
  std::pair twins{MakeScreen(columns, rows), MakeScreen(columns, rows)};
  for (Screen* screen : {twins.first.get(), twins.second.get()}) {
    LabelRows(*screen);
    // Labelling marks rows as drawn and may scroll. Left in place, those events would already span
    // the rows, and a difference in what the tested bytes draw could go unseen.
    screen->ForgetEvents();
    screen->MoveCursor(column, row);
  }
  return twins;
}

// Two screens of one size show the same cells and cursor and tell the same events.
void ExpectSameScreens(const Screen& screen, const Screen& expected) {
  EXPECT_EQ(screen.CursorColumn(), expected.CursorColumn());
  EXPECT_EQ(screen.CursorRow(), expected.CursorRow());
  EXPECT_EQ(screen.Events().scrolls, expected.Events().scrolls);
  EXPECT_EQ(screen.Events().bells, expected.Events().bells);
  EXPECT_EQ(screen.Events().firstDrawnRow, expected.Events().firstDrawnRow);
  EXPECT_EQ(screen.Events().lastDrawnRow, expected.Events().lastDrawnRow);
  // Comparing each cell also catches a stray blank at the end of a row, which RowText would trim
  // away.
  for (int row = 1; row <= expected.Rows(); ++row) {
    for (int column = 1; column <= expected.Columns(); ++column) {
      EXPECT_EQ(screen.Cell(column, row), expected.Cell(column, row)) << column << "," << row;
    }
  }
}

// One run of bytes from a start position, with the cursor and scroll count expected after it. The
// start must lie on the screen, since a move outside it is ignored and the bytes would then start
// at the home position.
struct MotionCase {
  const char* name;
  int columns, rows;
  int startColumn, startRow;
  std::string bytes;
  int endColumn, endRow;
  int scrolls;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const MotionCase& c) {
  return out << c.name;
}

class ScreenMotionTest : public testing::TestWithParam<MotionCase> {};

TEST_P(ScreenMotionTest, MovesTheCursor) {
  const MotionCase& c = GetParam();
  auto screen = MakeScreen(c.columns, c.rows);
  screen->MoveCursor(c.startColumn, c.startRow);
  Put(*screen, c.bytes);
  EXPECT_EQ(screen->CursorColumn(), c.endColumn);
  EXPECT_EQ(screen->CursorRow(), c.endRow);
  EXPECT_EQ(screen->Events().scrolls, c.scrolls);
}

// In WrapRunsOn, "a" and "b" fill columns 79 and 80, the cursor wraps to column 1 of row 4 at
// once, and "c" leaves it in column 2. In LargestScreenScrolls the wrap after "x" scrolls once and
// the line feed once more. OneByOne scrolls twice but tells 1, because the count stops at the
// number of rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenMotionTest,
    testing::Values(
        MotionCase{"GlyphAdvances", 80, 25, 10, 3, "ab", 12, 3, 0},
        MotionCase{"TabIsDrawnNotExpanded", 80, 25, 10, 3, "\t", 11, 3, 0},
        MotionCase{"LastColumnWrapsAtOnce", 80, 25, 80, 3, "x", 1, 4, 0},
        MotionCase{"WrapRunsOn", 80, 25, 79, 3, "abc", 2, 4, 0},
        MotionCase{"BottomRightCellScrolls", 80, 25, 80, 25, "x", 1, 25, 1},
        MotionCase{"BellStays", 80, 25, 7, 4, "\a\a", 7, 4, 0},
        MotionCase{"BackspaceStepsLeft", 80, 25, 7, 4, "\b\b", 5, 4, 0},
        MotionCase{"BackspaceInColumnOneStays", 80, 25, 1, 4, "\b", 1, 4, 0},
        MotionCase{"BackspaceNeverGoesUp", 80, 25, 2, 4, "\b\b\b", 1, 4, 0},
        MotionCase{"CarriageReturn", 80, 25, 57, 4, "\r", 1, 4, 0},
        MotionCase{"LineFeedKeepsTheColumn", 80, 25, 57, 4, "\n", 57, 5, 0},
        MotionCase{"LineEnd", 80, 25, 57, 4, "\r\n", 1, 5, 0},
        MotionCase{"LineFeedOnTheBottomRowScrolls", 80, 25, 57, 25, "\n\n\n", 57, 25, 3},
        MotionCase{"FortyColumns", 40, 25, 39, 1, "abc", 2, 2, 0},
        // Scrolling more rows than the screen has is no different from scrolling them all.
        MotionCase{"OneByOne", 1, 1, 1, 1, "ab", 1, 1, 1},
        MotionCase{"OneByOneBackspace", 1, 1, 1, 1, "\b\r\a", 1, 1, 0},
        MotionCase{"LargestScreenWraps", 255, 255, 254, 100, "abc", 2, 101, 0},
        MotionCase{"LargestScreenScrolls", 255, 255, 255, 255, "x\n", 1, 255, 2}));

TEST(ScreenTest, StartsBlankWithTheCursorHome) {
  auto screen = MakeScreen(80, 25);
  EXPECT_EQ(screen->CursorColumn(), 1);
  EXPECT_EQ(screen->CursorRow(), 1);
  // An empty text means spaces: cells left at byte 0 would fail here.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(*screen, row), "") << row;
}

TEST(ScreenTest, WrappedTextContinuesOnTheNextRow) {
  auto screen = MakeScreen(80, 25);
  screen->MoveCursor(78, 2);
  Put(*screen, "abcde");
  EXPECT_EQ(RowText(*screen, 2), std::string(77, ' ') + "abc");
  EXPECT_EQ(RowText(*screen, 3), "de");
}

TEST(ScreenTest, ScrollingLosesTheTopRowAndAddsABlankOne) {
  auto screen = MakeScreen(80, 25);
  LabelRows(*screen);
  screen->MoveCursor(30, 25);
  Put(*screen, "\n");
  EXPECT_EQ(RowText(*screen, 1), "r2");
  EXPECT_EQ(RowText(*screen, 24), "r25");
  EXPECT_EQ(RowText(*screen, 25), "");
}

TEST(ScreenTest, TextPastTheBottomRightCellScrollsTheScreen) {
  auto screen = MakeScreen(80, 25);
  LabelRows(*screen);
  screen->MoveCursor(79, 25);
  Put(*screen, "xyz");
  EXPECT_EQ(RowText(*screen, 1), "r2");
  // The label takes 3 columns and 75 blanks reach column 78, so "x" and "y" stand in columns 79
  // and 80. The wrap after "y" scrolls that row up to 24 before "z" is drawn.
  EXPECT_EQ(RowText(*screen, 24), "r25" + std::string(75, ' ') + "xy");
  EXPECT_EQ(RowText(*screen, 25), "z");
}

TEST(ScreenTest, ControlBytesActWithoutDrawing) {
  auto screen = MakeScreen(80, 25);
  screen->MoveCursor(5, 5);
  Put(*screen, "ab\b\a\r\n");
  EXPECT_EQ(RowText(*screen, 5), "    ab");  // backspace moves, it does not erase
  EXPECT_EQ(RowText(*screen, 6), "");
}

TEST(ScreenTest, OtherControlBytesAndByteZeroAreDrawn) {
  auto screen = MakeScreen(80, 25);
  // The list leaves out 7, 8, 10 and 13, the bytes that act instead of being drawn.
  for (const uint8_t byte : {0, 1, 9, 11, 12, 26, 27, 127, 255}) screen->PutByte(byte);
  const uint8_t expected[] = {0, 1, 9, 11, 12, 26, 27, 127, 255};
  for (int column = 1; column <= 9; ++column) {
    EXPECT_EQ(screen->Cell(column, 1), expected[column - 1]) << column;
  }
  EXPECT_EQ(screen->CursorColumn(), 10);
}

TEST(ScreenTest, MovesOutsideTheScreenAreIgnored) {
  struct Move {
    int column, row;
  };
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{40, 25}, std::pair{1, 1}}) {
    auto screen = MakeScreen(columns, rows);
    // Starting in the far corner makes a move taken in part visible: on the 80x25 screen,
    // accepting just the row of Move{0, 1} would change the cursor's row from 25 to 1.
    screen->MoveCursor(columns, rows);
    for (const Move move : {Move{0, 1}, Move{1, 0}, Move{0, 0}, Move{columns + 1, 1},
                            Move{1, rows + 1}, Move{255, 255}, Move{-1, 3}}) {
      screen->MoveCursor(move.column, move.row);
      EXPECT_EQ(screen->CursorColumn(), columns) << move.column << ',' << move.row;
      EXPECT_EQ(screen->CursorRow(), rows) << move.column << ',' << move.row;
    }
  }
}

// The values tell clamping from wrapping: cut to one byte, 300 would become 44 and 256 would
// become 0, not 255.
TEST(ScreenTest, SidesAreClampedTo1Through255) {
  EXPECT_EQ(MakeScreen(0, 300)->Columns(), 1);
  EXPECT_EQ(MakeScreen(0, 300)->Rows(), 255);
  EXPECT_EQ(MakeScreen(-5, 0)->Rows(), 1);
  EXPECT_EQ(MakeScreen(256, 1)->Columns(), 255);
}

TEST(ScreenTest, ClearBlanksEveryCellAndHomesTheCursor) {
  auto screen = MakeScreen(80, 25);
  LabelRows(*screen);
  screen->MoveCursor(40, 12);
  screen->Clear();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(*screen, row), "") << row;
  EXPECT_EQ(screen->CursorColumn(), 1);
  EXPECT_EQ(screen->CursorRow(), 1);
}

TEST(ScreenTest, EventsTellClearsScrollsAndBellsUntilForgotten) {
  auto screen = MakeScreen(10, 3);
  EXPECT_FALSE(screen->Events().cleared);
  screen->MoveCursor(1, 3);
  Put(*screen, "\n\n\a");
  EXPECT_EQ(screen->Events().scrolls, 2);
  EXPECT_EQ(screen->Events().bells, 1);

  // A clear makes the earlier scrolls moot.
  screen->Clear();
  EXPECT_TRUE(screen->Events().cleared);
  EXPECT_EQ(screen->Events().scrolls, 0);
  // Unlike the scrolls, the bells rung before a clear are still told after it.
  EXPECT_EQ(screen->Events().bells, 1);
  screen->MoveCursor(1, 3);
  Put(*screen, "\n");
  // Scrolls count from zero again after the clear: 1 here, not 3.
  EXPECT_EQ(screen->Events().scrolls, 1);

  screen->ForgetEvents();
  EXPECT_FALSE(screen->Events().cleared);
  EXPECT_EQ(screen->Events().scrolls, 0);
  EXPECT_EQ(screen->Events().bells, 0);
}

// The rows a painter has to compare: those drawn on, moving up with the scrolls.
TEST(ScreenTest, EventsTellTheRowsDrawnOnWhereTheyAreNow) {
  auto screen = MakeScreen(10, 6);
  // Reads the events afresh at each call. Rows count from 1, so the pair (0, 0) can stand for no
  // row drawn on.
  const auto drawnRows = [&] {
    return std::make_pair(screen->Events().firstDrawnRow, screen->Events().lastDrawnRow);
  };
  EXPECT_EQ(drawnRows(), std::make_pair(0, 0));
  screen->MoveCursor(4, 3);
  Put(*screen, "\a\b\r\n");
  EXPECT_EQ(drawnRows(), std::make_pair(0, 0)) << "bell, backspace, CR and LF draw nothing";
  screen->MoveCursor(9, 3);
  Put(*screen, "abc");  // wraps onto row 4
  screen->MoveCursor(1, 2);
  Put(*screen, "x");
  // The rows are kept as one span from first to last: "ab" fell on row 3, "c" on row 4, and "x" on
  // row 2 widened the span upwards.
  EXPECT_EQ(drawnRows(), std::make_pair(2, 4));

  screen->MoveCursor(1, 6);
  Put(*screen, "\n");
  EXPECT_EQ(drawnRows(), std::make_pair(1, 3)) << "the blank row scrolled in is not drawn on";
  // Three more scrolls move the span 1 to 3 wholly off the top, so it becomes empty.
  Put(*screen, "\n\n\n");
  EXPECT_EQ(drawnRows(), std::make_pair(0, 0)) << "scrolled off";
  Put(*screen, "y");
  // The new span starts at row 6 alone; nothing of the one scrolled off widens it.
  EXPECT_EQ(drawnRows(), std::make_pair(6, 6));

  screen->Clear();
  EXPECT_EQ(drawnRows(), std::make_pair(0, 0));
  Put(*screen, "z");
  screen->ForgetEvents();
  EXPECT_EQ(drawnRows(), std::make_pair(0, 0));
}

// The echo of an erase is taken in one operation; it leaves the screen as the three bytes would,
// where the backspaces cannot move (the first column) and where the blank wraps and scrolls (a
// screen of one column) included.
TEST(ScreenTest, EraseBackDoesWhatBackspaceBlankBackspaceDo) {
  struct Place {
    int columns, rows, column, row;
  };
  // At the last column of 80x25 the backspace comes first, so the blank lands in column 79 and
  // nothing wraps. On 1x3 from row 1 the blank wraps to row 2 and the last backspace cannot go
  // back up, so the cursor ends a row lower. From row 3 the same wrap scrolls.
  for (const Place place :
       {Place{80, 25, 11, 5}, Place{80, 25, 80, 25}, Place{80, 25, 1, 25}, Place{80, 25, 2, 1},
        Place{2, 3, 1, 3}, Place{1, 3, 1, 3}, Place{1, 3, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << place.columns << "x" << place.rows << " at " << place.column
                                    << "," << place.row);
    auto [erased, typed] = LabelledTwins(place.columns, place.rows, place.column, place.row);
    erased->EraseBack();
    Put(*typed, "\b \b");
    ExpectSameScreens(*erased, *typed);
  }
}

// Output is taken a run of bytes at a time; it leaves the screen as the bytes one by one would,
// where a run wraps at the last column, scrolls at the bottom row, and has bytes that act amid it.
TEST(ScreenTest, PutBytesDoesWhatPutByteDoesByteByByte) {
  using namespace std::string_view_literals;
  // The bytes are a string_view so that a zero byte does not end them; the literal that holds one
  // needs the sv suffix for its full length. It is also split before "d", which would otherwise be
  // read as another digit of the hex escape.
  struct Output {
    int columns, rows, column, row;
    std::string_view bytes;
  };
  // In the second case 5 of the 26 bytes finish row 2, 20 fill rows 3 and 4, and the wrap after
  // them scrolls before the last byte is drawn. The 1x3 case scrolls four times, past the count's
  // limit of 3, so both ways must stop at the same number.
  for (const Output output : {
           Output{80, 25, 10, 3, "plain text"},
           Output{10, 4, 6, 2, "wraps past the end of rows"},
           Output{10, 4, 6, 2, "ends at10"},
           Output{10, 4, 1, 4, "scrolls up at the bottom row, twice"},
           Output{10, 4, 3, 3,
                  "a\a\bb\r\nc\x01\x00"
                  "d\x1b\t\x0e"sv},
           Output{1, 3, 1, 2, "ab\ncd"},
           Output{80, 25, 80, 25, "\b\b\bxyz\r"},
       }) {
    SCOPED_TRACE(testing::Message() << output.columns << "x" << output.rows << " at "
                                    << output.column << "," << output.row << ": " << output.bytes);
    auto [inRuns, byBytes] = LabelledTwins(output.columns, output.rows, output.column, output.row);
    inRuns->PutBytes(reinterpret_cast<const uint8_t*>(output.bytes.data()), output.bytes.size());
    Put(*byBytes, output.bytes);
    ExpectSameScreens(*inRuns, *byBytes);
  }
}

}  // namespace
}  // namespace textio
