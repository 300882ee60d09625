/*
 * Checks the reading of numbers from text at several levels. ParseNumberToken converts one
 * complete token, while ReadNumberToken and SkipThroughLineEnd pull bytes from a source through
 * Peek and Advance. ChunkedSource plays that source and delivers its data in pieces of a chosen
 * size, so the same case can be run with a refill falling at different places. The word and range
 * scans for separators are compared with IsSeparator, which serves as their reference.
 */
#include "textio/number_token.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textio {
namespace {

struct ParseCase {
  std::string_view token;
  bool valid;
  int32_t value;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << '"' << c.token << '"';
}

class ParseNumberTokenTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTokenTest, ConvertsOrRejectsTheWholeToken) {
  const ParseCase& c = GetParam();
  // No case expects 12345, so a valid token passes only if the parser really stores its value.
  // After a rejection the value is not looked at.
  int32_t value = 12345;
  const bool valid =
      ParseNumberToken(reinterpret_cast<const uint8_t*>(c.token.data()), c.token.size(), value);
  EXPECT_EQ(valid, c.valid);
  if (c.valid) {
    EXPECT_EQ(value, c.value);
  }
}

// The limit depends on the sign: 2147483648 is accepted only with a minus. 4294967296 is 2 to the
// 32nd and would wrap to 0 in 32 bits, and the 32 nines exceed even 64 bits, so overflow has to be
// noticed while digits are still being added.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseNumberTokenTest,
    testing::Values(ParseCase{"0", true, 0}, ParseCase{"7", true, 7}, ParseCase{"+7", true, 7},
                    ParseCase{"-7", true, -7}, ParseCase{"-0", true, 0}, ParseCase{"007", true, 7},
                    ParseCase{"300", true, 300}, ParseCase{"2147483647", true, INT32_MAX},
                    ParseCase{"-2147483648", true, INT32_MIN}, ParseCase{"2147483648", false, 0},
                    ParseCase{"+2147483648", false, 0}, ParseCase{"-2147483649", false, 0},
                    ParseCase{"0000000000000000000000000000042", true, 42},
                    ParseCase{"4294967296", false, 0},
                    ParseCase{"99999999999999999999999999999999", false, 0}));

// Up to eight significant digits are taken as a 32-bit pattern, and a minus before the $ negates
// the result with wrapping. So $FFFFFFFF is -1 and -$FFFFFFFF is 1, while $80000000 is INT32_MIN
// with or without the minus.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, ParseNumberTokenTest,
    testing::Values(ParseCase{"$5A", true, 90}, ParseCase{"$5a", true, 90},
                    ParseCase{"$1F", true, 31}, ParseCase{"$0", true, 0},
                    ParseCase{"+$10", true, 16}, ParseCase{"-$1", true, -1},
                    ParseCase{"$FFFFFFFF", true, -1}, ParseCase{"-$FFFFFFFF", true, 1},
                    ParseCase{"$7FFFFFFF", true, INT32_MAX},
                    ParseCase{"$80000000", true, INT32_MIN},
                    ParseCase{"-$80000000", true, INT32_MIN},
                    // Leading zeros are not significant digits.
                    ParseCase{"$000000001", true, 1}, ParseCase{"$00000000FFFFFFFF", true, -1},
                    ParseCase{"$100000000", false, 0}, ParseCase{"$123456789", false, 0}));

// At least one digit must follow the sign and the $, at most one sign may stand there, and it goes
// before the $. One foreign character anywhere rejects the whole token, so 5a does not become 5.
INSTANTIATE_TEST_SUITE_P(Malformed, ParseNumberTokenTest,
                         testing::Values(ParseCase{"+", false, 0}, ParseCase{"-", false, 0},
                                         ParseCase{"$", false, 0}, ParseCase{"-$", false, 0},
                                         ParseCase{"5a", false, 0}, ParseCase{"a", false, 0},
                                         ParseCase{"x5", false, 0}, ParseCase{"1$", false, 0},
                                         ParseCase{"$G", false, 0}, ParseCase{"$5G", false, 0},
                                         ParseCase{"--1", false, 0}, ParseCase{"+-1", false, 0},
                                         ParseCase{"$-1", false, 0}, ParseCase{"$$1", false, 0},
                                         ParseCase{"1.5", false, 0}, ParseCase{"1,5", false, 0},
                                         ParseCase{"0x1F", false, 0}, ParseCase{"\x82", false, 0},
                                         ParseCase{"", false, 0}));

// A source that hands out its data in chunks of a few bytes, as a buffer refilled from a file.
class ChunkedSource {
 public:
  // The source keeps only a view, so the data must outlive it. The chunk has to be at least 1, or
  // chunkEnd_ would never move on.
  ChunkedSource(std::string_view data, size_t chunk) : data_(data), chunk_(chunk) {}

  // Repeated calls show the same byte until Advance is called. A refill happens only when the
  // position has caught up with chunkEnd_: five bytes in chunks of 3 move it to 3 and then to 5.
  // At the end of the data -1 comes back every time, and no refill is counted.
  int Peek() {
    if (position_ == chunkEnd_) {
      if (chunkEnd_ == data_.size()) return -1;
      chunkEnd_ = std::min(data_.size(), chunkEnd_ + chunk_);
      ++refills_;
    }
    // Going through uint8_t keeps byte 0xFF at 255, apart from the -1 that means the end.
    return static_cast<uint8_t>(data_[position_]);
  }
  // Call this only after Peek has returned a byte. Stepping past chunkEnd_ would make the equality
  // test in Peek miss the refill and index beyond the chunk.
  void Advance() { ++position_; }

  int refills() const { return refills_; }

 private:
  std::string_view data_;
  size_t chunk_;
  size_t position_ = 0;
  size_t chunkEnd_ = 0;
  int refills_ = 0;
};

struct Token {
  TokenResult result;
  int32_t value;
  // The value is compared too, so a result that is no number must also carry the expected value.
  bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Token& t) {
  // The names are indexed by the enumerator's value, so their order must stay that of TokenResult,
  // counted from 0.
  const char* names[] = {"number", "end of data", "malformed"};
  return out << names[static_cast<int>(t.result)] << ' ' << t.value;
}

constexpr Token End{TokenResult::kEndOfData, 0};
constexpr Token Malformed{TokenResult::kMalformed, 0};
constexpr Token Number(int32_t value) {
  return {TokenResult::kNumber, value};
}

Token ReadToken(ChunkedSource& source) {
  // ReadNumberToken must replace 12345 even when it finds no number, because End and Malformed
  // expect 0.
  Token token{TokenResult::kNumber, 12345};
  token.result = ReadNumberToken(source, token.value);
  return token;
}

struct ReadCase {
  const char* name;
  std::string data;
  std::vector<Token> tokens;  // read in turn, whatever the chunk size
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c) {
  return out << c.name;
}

// Bytes 0 to 32 without Ctrl-Z make 32 separators. The string holds a zero byte, so its size must
// be used and not a C string length.
std::string AllSeparators() {
  std::string bytes;
  for (int byte = 0; byte <= 32; ++byte) {
    if (byte != kCtrlZ) bytes += static_cast<char>(byte);
  }
  return bytes;
}

class ReadNumberTokenTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTokenTest, ReadsTheTokensInTurnWhateverTheChunks) {
  const ReadCase& c = GetParam();
  // Chunks of 1 put a refill before each byte, and 128 holds even the longest case, of 100 bytes,
  // in one piece.
  for (const size_t chunk : {size_t{1}, size_t{3}, size_t{128}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    ChunkedSource source(c.data, chunk);
    for (const Token& expected : c.tokens) EXPECT_EQ(ReadToken(source), expected);
  }
}

// Ctrl-Z is never consumed, so reading again gives End again and the 5 or 7 behind it is not
// reached. Of the forty nines the first 32 overflow and are malformed, and the remaining eight
// read as 99999999.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTokenTest,
    testing::Values(
        ReadCase{"TwoNumbersOnALine", "12 -7\r\n", {Number(12), Number(-7), End, End}},
        ReadCase{"EveryByteUpTo32Separates",
                 AllSeparators() + "5" + AllSeparators() + "$1F" + AllSeparators(),
                 {Number(5), Number(31), End}},
        ReadCase{"EmptyDataEndsEveryTime", "", {End, End, End}},
        ReadCase{"OnlySeparatorsEnd", " \t\r\n\r\n  ", {End, End}},
        ReadCase{"CtrlZEndsTheDataAndStaysUnread", " 5\x1a 7", {Number(5), End, End, End}},
        ReadCase{"CtrlZBeforeAnyToken",
                 "\x1a"
                 "5",
                 {End, End}},
        ReadCase{"BytesAbove127BelongToTheToken", "12\xe9 3", {Malformed, Number(3)}},
        ReadCase{"AMalformedTokenIsConsumedWhole", "5a 6", {Malformed, Number(6), End}},
        // The 33rd and later characters are the next token.
        ReadCase{"FortyNines", std::string(40, '9'), {Malformed, Number(99999999), End}},
        ReadCase{"ThirtyTwoCharactersAreOneToken",
                 std::string(29, '0') + "123 4",
                 {Number(123), Number(4), End}},
        ReadCase{"ThirtyThreeCharactersSplit",
                 std::string(32, '0') + "7",
                 {Number(0), Number(7), End}}));

// The twelve bytes arrive as "  12", "3456" and "789 ", so the digits gathered so far must survive
// two refills.
TEST(ReadNumberTokenTest, ATokenStraddlesRefills) {
  ChunkedSource source("  123456789 ", 4);
  EXPECT_EQ(ReadToken(source), Number(123456789));
  EXPECT_GE(source.refills(), 3);
  EXPECT_EQ(source.Peek(), ' ');  // the byte that ended the token stays unread
}

TEST(ReadNumberTokenTest, CtrlZIsLeftUnread) {
  // The literal is split because a hex escape takes in every hex digit after it: "\x1a5" would be
  // one escape.
  ChunkedSource source(
      "\t\x1a"
      "5",
      2);
  EXPECT_EQ(ReadToken(source), End);
  EXPECT_EQ(source.Peek(), kCtrlZ);
}

// The word test's verdict for every byte at every place in a word of separators, each separator
// in turn around it: the byte is marked exactly when it is no separator, and nothing below it is.
TEST(NonSeparatorMarksTest, AgreesWithIsSeparatorForEveryByteAtEveryPlace) {
  for (const char filler : AllSeparators()) {
    // The multiplication copies the byte to all eight places: 0x20 becomes 0x2020202020202020.
    const uint64_t fill = 0x0101010101010101 * static_cast<uint8_t>(filler);
    for (int byte = 0; byte <= 255; ++byte) {
      for (int place = 0; place < 8; ++place) {
        const int shift = 8 * place;
        // Clears the one place and sets the byte there, leaving the filler in the other seven.
        const uint64_t word = (fill & ~(uint64_t{0xFF} << shift)) | (uint64_t(byte) << shift);
        const uint64_t marks = NonSeparatorMarks(word);
        const bool separator = IsSeparator(static_cast<uint8_t>(byte));
        ASSERT_EQ(marks == 0, separator)
            << "byte " << byte << " at place " << place << " among bytes " << int(filler);
        // Covers the bits from the bottom of the word through the tested byte: 0xFF for place 0,
        // the whole word for place 7.
        const uint64_t throughTheByte = ~uint64_t{0} >> (56 - shift);
        if (!separator) {
          // The mark is the top bit of the byte's own place. Marks above it are not checked, so
          // only the lowest mark in a word can be relied on.
          ASSERT_EQ(marks & throughTheByte, uint64_t{0x80} << shift) << "marks below the byte";
        }
      }
    }
  }
}

// Every byte at every place of a run of separators longer than the scan's steps, and at its end:
// the scan stops at it exactly when it is no separator.
TEST(SkipSeparatorBytesTest, StopsAtTheFirstByteThatIsNoSeparator) {
  const std::string separators = AllSeparators();
  std::vector<uint8_t> run(150);
  // 7 and 32 have no common factor, so stepping by 7 brings in each of the 32 separators before
  // one repeats.
  for (size_t i = 0; i < run.size(); ++i)
    run[i] = static_cast<uint8_t>(separators[(i * 7) % separators.size()]);
  // A run without any other byte, and an empty range, both give back the end pointer.
  EXPECT_EQ(SkipSeparatorBytes(run.data(), run.data() + run.size()), run.data() + run.size());
  EXPECT_EQ(SkipSeparatorBytes(run.data(), run.data()), run.data());
  for (int byte = 0; byte <= 255; ++byte) {
    const bool separator = IsSeparator(static_cast<uint8_t>(byte));
    for (size_t place = 0; place < run.size(); ++place) {
      std::vector<uint8_t> bytes = run;
      bytes[place] = static_cast<uint8_t>(byte);
      // The byte is tried as the last one of the range and with the rest of the run behind it, so
      // both the scan's larger steps and its tail meet it.
      for (const size_t length : {place + 1, bytes.size()}) {
        const uint8_t* const end = bytes.data() + length;
        ASSERT_EQ(SkipSeparatorBytes(bytes.data(), end), separator ? end : bytes.data() + place)
            << "byte " << byte << " at place " << place << " of " << length;
      }
    }
  }
}

struct SkipCase {
  const char* name;
  std::string data;
  int next;  // the byte Peek shows after one skip, -1 at the end of the data
};

std::ostream& operator<<(std::ostream& out, const SkipCase& c) {
  return out << c.name;
}

class SkipThroughLineEndTest : public testing::TestWithParam<SkipCase> {};

TEST_P(SkipThroughLineEndTest, StopsAfterTheLineEnd) {
  const SkipCase& c = GetParam();
  // Chunks of 4 part the pair in "abc\r\ndef": the carriage return ends the first chunk, and the
  // line feed is seen only after a refill.
  for (const size_t chunk : {size_t{1}, size_t{4}, size_t{128}}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    ChunkedSource source(c.data, chunk);
    SkipThroughLineEnd(source);
    EXPECT_EQ(source.Peek(), c.next);
  }
}

// A carriage return ends the line and takes at most one line feed with it. A line feed by itself
// is skipped like other text, and Ctrl-Z stops the skip without being consumed.
INSTANTIATE_TEST_SUITE_P(Cases, SkipThroughLineEndTest,
                         testing::Values(SkipCase{"CarriageReturn", "abc\rdef", 'd'},
                                         SkipCase{"CarriageReturnLineFeed", "abc\r\ndef", 'd'},
                                         SkipCase{"OnlyOneLineFeedAfterCr", "abc\r\n\ndef", '\n'},
                                         SkipCase{"ALoneLineFeedIsNoLineEnd", "a\nb\rc", 'c'},
                                         SkipCase{"TwoCarriageReturns", "\r\rX", '\r'},
                                         SkipCase{"AnEmptyLine", "\r\n7", '7'},
                                         SkipCase{"CtrlZStopsAndStays", "ab\x1a\rX", kCtrlZ},
                                         SkipCase{"EndOfDataStops", "abc", -1},
                                         SkipCase{"EmptyData", "", -1}));

}  // namespace
}  // namespace textio
