#include "textio/screen_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace textio {
namespace {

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
    StringSink sink;
    painter_.Paint(*screen_, sink);
    return sink.written;
  }
  void Put(std::string_view bytes) {
    for (const char byte : bytes) screen_->PutByte(static_cast<uint8_t>(byte));
  }
  void LabelRows() {
    for (int row = 1; row <= screen_->Rows(); ++row) {
      screen_->MoveCursor(1, row);
      Put("row " + std::to_string(row));
    }
  }

  const GlyphTable glyphs_ = Utf8Glyphs();
  ScreenPainter painter_{glyphs_};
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

TEST_F(ScreenPainterTest, AScrollWritesLineFeedsAtTheBottomRowInsteadOfARedraw) {
  LabelRows();
  Paint();
  screen_->MoveCursor(9, 25);
  Put("\n\n");
  const std::string bytes = Paint();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
  EXPECT_EQ(Printed(bytes), "");
  EXPECT_EQ(bytes.find(kClear), std::string::npos);
}

TEST_F(ScreenPainterTest, TextPastTheBottomRightCellScrollsWithALineFeed) {
  LabelRows();
  Paint();
  screen_->MoveCursor(80, 25);
  Put("xy");
  const std::string bytes = Paint();
  EXPECT_EQ(Printed(bytes), "xy");
  EXPECT_EQ(bytes.find(kClear), std::string::npos);
}

TEST_F(ScreenPainterTest, EachBellRingsOnce) {
  Paint();
  Put("\a\a");
  EXPECT_EQ(Paint(), "\a\a");
  EXPECT_EQ(Paint(), "");
}

TEST_F(ScreenPainterTest, AfterInvalidateEverythingIsDrawnAgain) {
  screen_->MoveCursor(3, 4);
  Put("abc");
  Paint();
  painter_.Invalidate();
  const std::string bytes = Paint();
  EXPECT_NE(bytes.find(kClear), std::string::npos);
  EXPECT_EQ(Printed(bytes), "abc");
}

TEST(Utf8GlyphsTest, EveryByteHasItsCodePageCharacter) {
  const GlyphTable glyphs = Utf8Glyphs();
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
    EXPECT_TRUE(glyph(byte).size() == 1 ? byte == 0 || (byte >= 32 && byte < 127)
                                        : static_cast<uint8_t>(glyph(byte)[0]) >= 0xC2)
        << byte;
  }
}

}  // namespace
}  // namespace textio
