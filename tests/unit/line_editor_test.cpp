#include "textio/line_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "textio/key_decoder.h"

namespace textio {
namespace {

constexpr char kBs = '\b';
constexpr char kEnter = '\r';

// An editor on its own console-input buffer, echoing on an 80 by 25 screen.
class LineEditorTest : public testing::Test {
 protected:
  // Types one line: Begin, then the keys; returns the line as the buffer holds it once the keys
  // end with Enter, CR LF included.
  std::string TypeLine(std::string_view keys) {
    editor_.Begin();
    bool ended = false;
    for (const char key : keys) {
      EXPECT_FALSE(ended) << "keys after Enter";
      ended = editor_.Key(static_cast<uint8_t>(key), *screen_);
    }
    EXPECT_TRUE(ended) << "the line did not end";
    return ended ? std::string(reinterpret_cast<const char*>(buffer_), editor_.LineLength()) : "";
  }

  std::string RowText(int row) const {
    std::string text;
    for (int column = 1; column <= screen_->Columns(); ++column) text += screen_->Cell(column, row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  uint8_t buffer_[kStreamBufferSize] = {};
  LineEditor editor_{buffer_};
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>(80, 25);
};

struct LineCase {
  const char* name;
  std::string previous;  // keys of an earlier line, or nothing for the first line of the run
  std::string keys;      // keys of this line, ending with Enter
  std::string line;      // the line that becomes pending input, CR LF included
  std::string echo;      // row 2 after the line: its echo
};

std::ostream& operator<<(std::ostream& out, const LineCase& c) {
  return out << c.name;
}

class LineEditorKeysTest : public LineEditorTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LineEditorKeysTest, BuildsTheLineAndItsEcho) {
  const LineCase& c = GetParam();
  if (!c.previous.empty()) TypeLine(c.previous);
  screen_->MoveCursor(1, 2);
  EXPECT_EQ(TypeLine(c.keys), c.line);
  EXPECT_EQ(RowText(2), c.echo);
  EXPECT_EQ(screen_->CursorColumn(), 1);
  EXPECT_EQ(screen_->CursorRow(), 3);
}

INSTANTIATE_TEST_SUITE_P(Typing, LineEditorKeysTest,
                         testing::Values(LineCase{"Plain", "", "12 34\r", "12 34\r\n", "12 34"},
                                         LineCase{"Empty", "", "\r", "\r\n", ""},
                                         LineCase{"CodePageBytes", "", "\x82\xA0\xFF\r",
                                                  "\x82\xA0\xFF\r\n", "\x82\xA0\xFF"},
                                         LineCase{"OtherControlCodesIgnored", "",
                                                  std::string("1\x00\x02\x03\t\n\x1a\x1f"
                                                              "2\r",
                                                              10),
                                                  "12\r\n", "12"}));

INSTANTIATE_TEST_SUITE_P(Erasing, LineEditorKeysTest,
                         testing::Values(LineCase{"Backspace", "", "123\b4\r", "124\r\n", "124"},
                                         LineCase{"CtrlS", "",
                                                  "123\x13\x13"
                                                  "5\r",
                                                  "15\r\n", "15"},
                                         LineCase{"BackspaceOnAnEmptyLine", "", "\b\b7\r", "7\r\n",
                                                  "7"},
                                         LineCase{"Esc", "",
                                                  "123\x1b"
                                                  "9\r",
                                                  "9\r\n", "9"},
                                         LineCase{"CtrlA", "", "123\x01\r", "\r\n", ""}));

INSTANTIATE_TEST_SUITE_P(
    Recall, LineEditorKeysTest,
    testing::Values(
        LineCase{"NothingOnTheFirstLine", "",
                 "\x04\x06"
                 "1\r",
                 "1\r\n", "1"},
        LineCase{"CtrlDBringsBackTheNextByteOfThePreviousLine", "hello\r", "\x04\x04\r", "he\r\n",
                 "he"},
        LineCase{"CtrlFBringsBackThePreviousLine", "hello\r", "\x06\r", "hello\r\n", "hello"},
        LineCase{"CtrlFAfterTypedCharacters", "hello\r", "HE\x06\r", "HEllo\r\n", "HEllo"},
        LineCase{"CtrlFStopsAtTheEndOfThePreviousLine", "hello\r", "\x06\x04\x06\r", "hello\r\n",
                 "hello"},
        LineCase{"ErasedCharactersOfThisLine", "", "abcdef\b\b\b\x06\r", "abcdef\r\n", "abcdef"},
        LineCase{"ErasedByEscThenRecalledOneByOne", "", "abc\x1b\x04\x04\r", "ab\r\n", "ab"},
        // The limit is the further of the previous line's end and the furthest point typed.
        LineCase{"PreviousLineLongerThanThisOne", "abcdef\r", "XY\b\b\x06\r", "XYcdef\r\n",
                 "XYcdef"},
        LineCase{"ThisLineLongerThanThePreviousOne", "ab\r", "wxyz\x1b\x06\r", "wxyz\r\n",
                 "wxyz"}));

TEST_F(LineEditorTest, CtrlDDoesNothingPastTheFurthestPointTyped) {
  TypeLine("abcdefgh\r");
  TypeLine("xyz\r");
  // The buffer now holds "12345fgh": the "fgh" left from the first line lies past both the end of
  // the previous line and the furthest point typed, so Ctrl-D must not bring it back.
  screen_->MoveCursor(1, 2);
  EXPECT_EQ(TypeLine("12345\x1b\x06\x04\x04\r"), "12345\r\n");
  EXPECT_EQ(RowText(2), "12345");
}

TEST_F(LineEditorTest, KeepsAt126CharactersAndStoresCrLfAfterThem) {
  const std::string full(kLongestTypedLine, 'x');
  const std::string line = TypeLine(full + "yz\r");
  EXPECT_EQ(line, full + "\r\n");
  EXPECT_EQ(editor_.LineLength(), kStreamBufferSize);
  // The echo of 126 characters from column 1 fills row 1 and 46 columns of row 2.
  EXPECT_EQ(RowText(1), std::string(80, 'x'));
  EXPECT_EQ(RowText(2), std::string(46, 'x'));
  EXPECT_EQ(screen_->CursorRow(), 3);
}

TEST_F(LineEditorTest, AnErasedCharacterMakesRoomAtTheLimit) {
  const std::string full(kLongestTypedLine, '1');
  EXPECT_EQ(TypeLine(full + "\b2" + "3\r"), full.substr(1) + "2\r\n");
}

TEST_F(LineEditorTest, CtrlDAndCtrlFStopAtTheLimit) {
  TypeLine(std::string(kLongestTypedLine, 'p') + "\r");
  EXPECT_EQ(TypeLine("\x06\x04\x04\r"), std::string(kLongestTypedLine, 'p') + "\r\n");
}

TEST_F(LineEditorTest, EraseWritesBackBlankBack) {
  screen_->MoveCursor(10, 5);
  editor_.Begin();
  for (const char key : {'4', '2', kBs}) editor_.Key(static_cast<uint8_t>(key), *screen_);
  EXPECT_EQ(RowText(5), std::string(9, ' ') + "4");
  EXPECT_EQ(screen_->CursorColumn(), 11);
  EXPECT_EQ(screen_->CursorRow(), 5);
}

TEST_F(LineEditorTest, TheEchoOfAnErasedWrappedCharacterStaysOnTheRowAbove) {
  screen_->MoveCursor(78, 5);
  EXPECT_EQ(TypeLine(std::string("abcd") + kBs + kBs + kBs + kEnter), "a\r\n");
  // "d" went to row 6 and its erase cleared it; the erases of "c" and "b" cannot go up a row, so
  // their echo stays though they are gone from the line.
  EXPECT_EQ(RowText(5), std::string(77, ' ') + "abc");
  EXPECT_EQ(RowText(6), "");
  EXPECT_EQ(screen_->CursorRow(), 7);
}

TEST_F(LineEditorTest, EnterOnTheBottomRowScrolls) {
  screen_->MoveCursor(1, 25);
  TypeLine("7\r");
  EXPECT_EQ(RowText(24), "7");
  EXPECT_EQ(screen_->CursorRow(), 25);
  EXPECT_EQ(screen_->Events().scrolls, 1);
}

// A run of plain keys taken at once (PlainKeys) must leave the line, the bytes kept for recall,
// the screen and the cursor as the same keys decoded and taken one by one.
struct PasteCase {
  const char* name;
  int columns;
  int column;  // where the echo starts, on row `row`
  int row;
  std::string previous;  // an earlier line, typed key by key
  std::string bytes;     // as a terminal sends them: Delete for Backspace; ends with Enter
};

std::ostream& operator<<(std::ostream& out, const PasteCase& c) {
  return out << c.name;
}

// One editor with its buffer and screen, the screen's cells written on in order.
struct EditedLine {
  explicit EditedLine(const PasteCase& c) : screen(std::make_unique<Screen>(c.columns, 25)) {
    for (int i = 1; i <= c.columns * 25; ++i) screen->PutByte(static_cast<uint8_t>('A' + i % 26));
    for (const char key : c.previous) editor.Key(static_cast<uint8_t>(key), *screen);
    editor.Begin();
    screen->MoveCursor(c.column, c.row);
  }
  std::string Cells() const {
    std::string cells;
    for (int row = 1; row <= screen->Rows(); ++row) {
      for (int column = 1; column <= screen->Columns(); ++column)
        cells += screen->Cell(column, row);
    }
    return cells;
  }

  uint8_t buffer[kStreamBufferSize] = {};
  LineEditor editor{buffer};
  std::unique_ptr<Screen> screen;
};

class PlainKeysTest : public testing::TestWithParam<PasteCase> {};

TEST_P(PlainKeysTest, LeaveAllAsTheSameKeysOneByOne) {
  const PasteCase& c = GetParam();
  EditedLine oneByOne(c);
  for (const char byte : c.bytes) {
    const int plain = PlainKey(static_cast<uint8_t>(byte));
    oneByOne.editor.Key(static_cast<uint8_t>(plain == kNotAPlainKey ? byte : plain),
                        *oneByOne.screen);
  }
  EditedLine runs(c);
  const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
  for (size_t taken = 0; taken < c.bytes.size(); ++taken) {
    taken += runs.editor.PlainKeys({bytes + taken, c.bytes.size() - taken}, *runs.screen);
    if (taken < c.bytes.size()) runs.editor.Key(bytes[taken], *runs.screen);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(runs.buffer), kStreamBufferSize),
            std::string(reinterpret_cast<const char*>(oneByOne.buffer), kStreamBufferSize));
  EXPECT_EQ(runs.editor.LineLength(), oneByOne.editor.LineLength());
  EXPECT_EQ(runs.Cells(), oneByOne.Cells());
  EXPECT_EQ(runs.screen->CursorColumn(), oneByOne.screen->CursorColumn());
  EXPECT_EQ(runs.screen->CursorRow(), oneByOne.screen->CursorRow());
}

std::string Repeated(std::string_view keys, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += keys;
  return repeated;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PlainKeysTest,
    testing::Values(PasteCase{"DigitAndDeletePairs", 80, 12, 3, "", Repeated("5\x7f", 1000) + "\r"},
                    PasteCase{"BackspaceByteAndDeleteOnAnEmptyLine", 80, 1, 1, "", "\x7f\b7\b8\r"},
                    PasteCase{"WrapsAndErasesAtTheFirstColumn", 80, 76, 4, "",
                              "abcdefgh" + Repeated("\x7f", 6) + "xy\r"},
                    PasteCase{"ScrollsAtTheBottomRow", 80, 78, 25, "",
                              "123456\x7f\x7f\x7f\x7f"
                              "9\r"},
                    PasteCase{"StopsAtTheLimit", 80, 5, 2, "",
                              std::string(200, 'x') + "\x7f\x7fyz\r"},
                    PasteCase{"RecallAfterARun", 80, 1, 2, "hello\r",
                              "HE\x7f\x7f\x7f"
                              "abcdef\b\b\b\x06\r"},
                    PasteCase{"EndsAtOtherBytes", 80, 3, 2, "",
                              "12\x1b"
                              "34\x01"
                              "56\x03"
                              "78\r"},
                    PasteCase{"OneColumn", 1, 1, 24, "",
                              "ab\x7f"
                              "c\x7f\x7f"
                              "d\r"}));

}  // namespace
}  // namespace textio
