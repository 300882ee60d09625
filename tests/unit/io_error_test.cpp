/*
 * Checks how a runtime error is worded and located. FormatRuntimeError turns a code and a place
 * into the message; the place is either given as numbers or derived from a SourceLocation, whose
 * file name SourceUnitNumber looks up in a list of units. The last test checks which of several
 * I/O errors stays pending.
 */
#include "textio/io_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "unit_support.h"

namespace textio {
namespace {

// A unit's number is its position in this list counted from 1, so reordering the names changes the
// expected numbers below.
constexpr std::string_view kUnits[] = {"main_sequence.cpp", "draw_files.cpp", "draw_statistics.cpp",
                                       "frequency_report.cpp"};
constexpr std::string_view kUnitsWithThisFile[] = {"main_sequence.cpp", "io_error_test.cpp"};

std::string Text(const RuntimeErrorMessage& message) {
  // Built from the stored length, so the comparison covers exactly the characters that the message
  // claims to have.
  return {message.text, message.length};
}

struct MessageCase {
  uint16_t code, unit, line;
  const char* text;
};

class FormatRuntimeErrorTest : public testing::TestWithParam<MessageCase> {};

TEST_P(FormatRuntimeErrorTest, WritesCodeAndLocation) {
  const MessageCase& c = GetParam();
  const RuntimeErrorMessage message = FormatRuntimeError(c.code, c.unit, c.line);
  EXPECT_EQ(Text(message), c.text);
  EXPECT_EQ(message.code, c.code);
}

// The code is decimal, padded to three digits; unit and line are four upper-case hexadecimal
// digits, so 0xABC becomes 0ABC.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRuntimeErrorTest,
    testing::Values(MessageCase{2, 2, 0x14, "Runtime error 002 at 0002:0014.\r\n"},
                    MessageCase{106, 1, 0xABC, "Runtime error 106 at 0001:0ABC.\r\n"},
                    MessageCase{5, 0, 0, "Runtime error 005 at 0000:0000.\r\n"},
                    MessageCase{162, 4, 0xFFFF, "Runtime error 162 at 0004:FFFF.\r\n"},
                    // The longest: a code of more than three digits takes them all.
                    MessageCase{65535, 0xFFFF, 0xFFFF, "Runtime error 65535 at FFFF:FFFF.\r\n"}));

// The same place is formatted against two lists: this file is absent from the first, which gives
// unit 0000, and second in the other, which gives 0002.
TEST(FormatRuntimeErrorTest, TheLocationIsTheStatementsUnitAndLine) {
  const auto where = SourceLocation::current();
  char expected[40];
  std::snprintf(expected, sizeof expected, "Runtime error 101 at 0000:%04X.\r\n", where.line());
  EXPECT_EQ(Text(FormatRuntimeError(101, where, kUnits)), expected);
  std::snprintf(expected, sizeof expected, "Runtime error 101 at 0002:%04X.\r\n", where.line());
  EXPECT_EQ(Text(FormatRuntimeError(101, where, kUnitsWithThisFile)), expected);
}

// Taken as StopOnIoError takes it: as a default argument.
SourceLocation PlaceOfTheCall(SourceLocation where = SourceLocation::current()) {
  return where;
}

TEST(SourceLocationTest, ADefaultArgumentIsThePlaceOfTheCall) {
  // The call must stay on the line directly below this one, or the expected number is wrong.
  const unsigned line = __LINE__ + 1;
  const SourceLocation where = PlaceOfTheCall();
  EXPECT_EQ(where.line(), line);
  EXPECT_STREQ(where.file_name(), __FILE__);
}

// Directories are stripped at either kind of slash, and then the whole name must match: a listed
// name with something before or after it gives 0, as do an empty name and an empty list.
TEST(SourceUnitNumberTest, NumbersTheUnitsWhateverTheDirectory) {
  EXPECT_EQ(SourceUnitNumber("main_sequence.cpp", kUnits), 1);
  EXPECT_EQ(SourceUnitNumber("/home/u/lotto/src/draws/draw_files.cpp", kUnits), 2);
  EXPECT_EQ(SourceUnitNumber("src/draws/draw_statistics.cpp", kUnits), 3);
  EXPECT_EQ(SourceUnitNumber("../src/draws/frequency_report.cpp", kUnits), 4);
  EXPECT_EQ(SourceUnitNumber("C:\\lotto\\src\\draws\\draw_files.cpp", kUnits), 2);
  EXPECT_EQ(SourceUnitNumber("main.cpp", kUnits), 0);
  EXPECT_EQ(SourceUnitNumber("old_draw_files.cpp", kUnits), 0);
  EXPECT_EQ(SourceUnitNumber("draw_files.cpp.bak", kUnits), 0);
  EXPECT_EQ(SourceUnitNumber("", kUnits), 0);
  EXPECT_EQ(SourceUnitNumber("draw_files.cpp", {}), 0);
}

TEST(SetIoErrorTest, KeepsTheFirstCode) {
  EXPECT_EQ(unit::PendingIoErrorAfter([] {}), 0);
  // The later 2 must not replace the 106 that is already pending.
  EXPECT_EQ(unit::PendingIoErrorAfter([] {
              SetIoError(106);
              SetIoError(2);
            }),
            106);
}

}  // namespace
}  // namespace textio
