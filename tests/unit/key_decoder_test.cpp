#include "textio/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textio {
namespace {

// A step of input: a byte from the terminal, or the short wait running out.
constexpr int kWaitRanOut = -1;

std::vector<int> Decode(const std::vector<int>& input, const int16_t* upperHalf = nullptr) {
  KeyDecoder decoder(upperHalf);
  std::vector<int> keys;
  for (const int step : input) {
    const DecodedKeys out =
        step == kWaitRanOut ? decoder.TimeOut() : decoder.Feed(static_cast<uint8_t>(step));
    for (int i = 0; i < out.count; ++i) keys.push_back(out.keys[i]);
  }
  return keys;
}

std::vector<int> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()),
          reinterpret_cast<const uint8_t*>(text.data()) + text.size()};
}

std::vector<int> Then(std::vector<int> first, const std::vector<int>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

struct DecodeCase {
  const char* name;
  std::vector<int> input;
  std::vector<int> keys;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) {
  return out << c.name;
}

class KeyDecoderTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTest, GivesTheKeys) {
  EXPECT_EQ(Decode(GetParam().input), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Plain, KeyDecoderTest,
    testing::Values(DecodeCase{"Ascii", Bytes("a5 $-~"), Bytes("a5 $-~")},
                    DecodeCase{"Enter", {13}, {13}}, DecodeCase{"DeleteIsBackspace", {127}, {8}},
                    DecodeCase{"BackspaceStays", {8}, {8}},
                    DecodeCase{"ControlKeys", {1, 3, 4, 6, 19, 26, 0}, {1, 3, 4, 6, 19, 26, 0}}));

INSTANTIATE_TEST_SUITE_P(
    Escape, KeyDecoderTest,
    testing::Values(
        DecodeCase{"LoneEscAtTimeOut", {27, kWaitRanOut}, {27}},
        DecodeCase{"TimeOutWithNothingPendingGivesNothing", {kWaitRanOut, 'a'}, {'a'}},
        DecodeCase{"EscThenALetter", {27, 'x'}, {27, 'x'}},
        DecodeCase{"EscThenEnter", {27, 13}, {27, 13}},
        DecodeCase{"EscThenDelete", {27, 127}, {27, 8}},
        DecodeCase{"EscEsc", {27, 27, kWaitRanOut}, {27, 27}},
        DecodeCase{"EscThenUtf8", Then({27}, Bytes("\xC3\xA9")), {27, 0x82}},
        DecodeCase{"CursorUpDropped", Then(Bytes("\x1b[A"), Bytes("1")), {'1'}},
        DecodeCase{"F5Dropped", Then(Bytes("\x1b[15~"), Bytes("2")), {'2'}},
        DecodeCase{"DeleteKeyDropped", Then(Bytes("\x1b[3~"), {13}), {13}},
        DecodeCase{"ModifiedArrowDropped", Bytes("\x1b[1;5Cz"), {'z'}},
        DecodeCase{"SingleShiftF1Dropped", Bytes("\x1bOPq"), {'q'}},
        DecodeCase{"SingleShiftArrowDropped", Bytes("\x1bOA\x1bOB"), {}},
        DecodeCase{"SingleShiftWithAModifierDropped", Bytes("\x1bO2Pa"), {'a'}},
        DecodeCase{"SingleShiftWithParametersDropped", Bytes("\x1bO1;2Qb"), {'b'}},
        DecodeCase{
            "LinuxConsoleF1ToF5Dropped", Bytes("\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E3"), {'3'}},
        DecodeCase{"CutOffLinuxConsoleKeyDroppedAtTimeOut",
                   Then(Bytes("\x1b[["), {kWaitRanOut, '4'}),
                   {'4'}},
        DecodeCase{"ControlByteBreaksALinuxConsoleKey", Bytes("\x1b[[\r"), {13}},
        DecodeCase{"TwoSequencesInARow", Bytes("\x1b[A\x1b[B7"), {'7'}},
        DecodeCase{
            "CutOffSequenceDroppedAtTimeOut", Then(Bytes("\x1b[1"), {kWaitRanOut, '4'}), {'4'}},
        DecodeCase{"CutOffSingleShiftDroppedAtTimeOut", {27, 'O', kWaitRanOut, '4'}, {'4'}},
        DecodeCase{"ControlByteBreaksASequence", {27, '[', '1', 13}, {13}}));

INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyDecoderTest,
    testing::Values(DecodeCase{"LettersOfTheCodePage",
                               Bytes("éáöôüíóú"),
                               {0x82, 0xA0, 0x94, 0x93, 0x81, 0xA1, 0xA2, 0xA3}},
                    DecodeCase{"ThreeByteCharacterInTheCodePage", Bytes("\u2591"), {0xB0}},
                    DecodeCase{"NotInTheCodePage", Bytes("ő€😀a"), {'a'}},
                    DecodeCase{
                        "OverlongSlash", Then({0xC0, 0xAF, 0xE0, 0x80, 0xAF}, Bytes("b")), {'b'}},
                    DecodeCase{"OverlongThreeByteForm",
                               Bytes("\xE0\x83\xA9"
                                     "c"),
                               {'c'}},
                    DecodeCase{"Surrogate",
                               Bytes("\xED\xA0\x80"
                                     "d"),
                               {'d'}},
                    DecodeCase{"AboveUnicode",
                               Bytes("\xF4\x90\x80\x80"
                                     "e"),
                               {'e'}},
                    DecodeCase{"StrayContinuation",
                               Bytes("\xA9\x80"
                                     "f"),
                               {'f'}},
                    DecodeCase{"InvalidLeadBytes",
                               Bytes("\xF5\xFF\xFE"
                                     "g"),
                               {'g'}},
                    DecodeCase{"CutOffByAnAsciiByte",
                               Bytes("\xC3"
                                     "h\xC3\xA9"),
                               {'h', 0x82}},
                    DecodeCase{"CutOffByEsc", Then(Bytes("\xE2\x96"), {27, kWaitRanOut}), {27}},
                    DecodeCase{"CutOffAtTimeOut", Then(Bytes("\xC3"), {kWaitRanOut, 'i'}), {'i'}}));

TEST(KeyDecoderTest, TellsWhenItWaitsForMore) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.InsideSequence());
  decoder.Feed(27);
  EXPECT_TRUE(decoder.AwaitsFollowUp());
  EXPECT_TRUE(decoder.InsideSequence());
  decoder.Feed('[');
  EXPECT_FALSE(decoder.AwaitsFollowUp());
  EXPECT_TRUE(decoder.InsideSequence());
  decoder.Feed('A');
  EXPECT_FALSE(decoder.InsideSequence());
  decoder.Feed(0xC3);
  EXPECT_TRUE(decoder.InsideSequence());
  decoder.TimeOut();
  EXPECT_FALSE(decoder.InsideSequence());
}

TEST(KeyDecoderTest, ASingleByteCharacterSetMapsThroughItsTable) {
  int16_t upperHalf[128];
  for (int16_t& byte : upperHalf) byte = -1;
  upperHalf[0xE9 - 0x80] = 0x82;  // é in Latin-1
  EXPECT_EQ(Decode({0xE9, 0xF5, 'a'}, upperHalf), (std::vector<int>{0x82, 'a'}));
}

}  // namespace
}  // namespace textio
