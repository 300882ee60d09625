/*
 * Feeds bytes to a KeyDecoder one at a time and compares the keys it gives with the ones expected,
 * as codes of code page 437. The decoder keeps state between bytes, since an Esc or a lead byte
 * means nothing until more arrives, so the order of the steps and the moments when the wait runs
 * out are part of each input. Most tests are rows of a table run through one comparison; the rest
 * look at that state or swap in another character set.
 */
#include "textio/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textio {
namespace {

// A step of input: a byte from the terminal, or the short wait running out.
constexpr int kWaitRanOut = -1;

// One decoder takes the whole input, so what one step leaves pending carries over to the next.
// With neither an upper half nor a multibyte set given, the bytes are read as UTF-8.
std::vector<int> Decode(const std::vector<int>& input, const int16_t* upperHalf = nullptr,
                        MultibyteCharset* multibyte = nullptr) {
  KeyDecoder decoder(upperHalf, multibyte);
  std::vector<int> keys;
  for (const int step : input) {
    const DecodedKeys out =
        step == kWaitRanOut ? decoder.TimeOut() : decoder.Feed(static_cast<uint8_t>(step));
    // A step can give no key or several: Esc is held back at first, and an x after it brings out
    // both 27 and x.
    for (int i = 0; i < out.count; ++i) keys.push_back(out.keys[i]);
  }
  return keys;
}

// Going through uint8_t keeps each value within 0 to 255. Where char is signed, 0xFF would
// otherwise become -1, which is kWaitRanOut. A literal passed here ends at its first zero byte, so
// a case that needs a 0 lists its numbers instead.
std::vector<int> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()),
          reinterpret_cast<const uint8_t*>(text.data()) + text.size()};
}

// Joins text with steps that a string cannot hold, such as kWaitRanOut.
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

// Of the control codes here only 127 changes, to 8; the rest, 0 included, come out as they went
// in.
INSTANTIATE_TEST_SUITE_P(
    Plain, KeyDecoderTest,
    testing::Values(DecodeCase{"Ascii", Bytes("a5 $-~"), Bytes("a5 $-~")},
                    DecodeCase{"Enter", {13}, {13}}, DecodeCase{"DeleteIsBackspace", {127}, {8}},
                    DecodeCase{"BackspaceStays", {8}, {8}},
                    DecodeCase{"ControlKeys", {1, 3, 4, 6, 19, 26, 0}, {1, 3, 4, 6, 19, 26, 0}}));

// An Esc is a key of its own when the wait runs out or the next byte starts no sequence; that byte
// then counts too. Once a sequence has begun, it is dropped whole, Esc included, even if cut off.
// The Linux console's F1 to F5 need a rule of their own: in ESC [ [ A the second [ would normally
// end the sequence, and the A would come out as typed.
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

// What a terminal sends through the input on its own: replies to queries (of this program or of
// one that ran before it) and mouse reports. They are swallowed whole, up to a bound.
const std::string kLongestString(KeyDecoder::kControlStringLimit, 'x');

// ESC [ M takes exactly three more bytes whatever they are, so in "#1\r0" the 1 and the Enter
// belong to the mouse report and 0 is the first key. With parameters before the M, as in ESC [
// <0;12;5M, it is an ordinary sequence that ends at the M. A string may hold exactly
// kControlStringLimit bytes before its end; the k in the last case is one too many, and is itself
// the first key.
INSTANTIATE_TEST_SUITE_P(
    TerminalReports, KeyDecoderTest,
    testing::Values(
        DecodeCase{"OscEndedByBell", Bytes("1\x1b]11;rgb:ffff/ffff/ffff\a2"), {'1', '2'}},
        DecodeCase{"OscEndedBySt", Bytes("1\x1b]10;rgb:0000/0000/0000\x1b\\2"), {'1', '2'}},
        DecodeCase{"DcsEndedBySt", Bytes("3\x1bP1$r0;1m\x1b\\4"), {'3', '4'}},
        DecodeCase{"ApcEndedBySt", Bytes("\x1b_Gi=1;OK\x1b\\5"), {'5'}},
        DecodeCase{"PmEndedBySt", Bytes("\x1b^private\x1b\\6"), {'6'}},
        DecodeCase{"SosEndedBySt", Bytes("\x1bXstring\x1b\\7"), {'7'}},
        DecodeCase{"StringHoldingUtf8AndDelete", Bytes("\x1b]2;é\x7f\a8"), {'8'}},
        DecodeCase{"X10MouseReportOfThreeBytes", Bytes("\x1b[M !!9"), {'9'}},
        DecodeCase{"X10MouseReportBytesLookingLikeKeys", Bytes("\x1b[M#1\r0"), {'0'}},
        DecodeCase{
            "X10MouseReportWithHighBytes", Then(Bytes("\x1b[M"), {0x20, 0xFF, 0xDF, 'a'}), {'a'}},
        DecodeCase{"SgrMouseReports", Bytes("\x1b[<0;12;5M\x1b[<0;12;5mb"), {'b'}},
        DecodeCase{"CursorPositionReport", Bytes("\x1b[24;80Rc"), {'c'}},
        DecodeCase{"DeviceAttributesReport", Bytes("\x1b[?64;1;2;6;22cd"), {'d'}},
        // A control byte never belongs to a report: it ends the string and is a key, so that
        // Enter and Ctrl-C typed after a stray start still count.
        DecodeCase{"ControlByteEndsAString",
                   Bytes("\x1b]11;rgb\r\x1bPx\x03"
                         "e"),
                   {13, 3, 'e'}},
        // An Esc inside a string that is not ST ends the string and starts what follows.
        DecodeCase{"EscapeSequenceEndsAString", Bytes("\x1b]11;\x1b[Af"), {'f'}},
        DecodeCase{"EscKeyEndsAString", Bytes("\x1b]11;\x1bg"), {27, 'g'}},
        DecodeCase{
            "CutOffStringDroppedAtTimeOut", Then(Bytes("\x1b]11;rg"), {kWaitRanOut, 'h'}), {'h'}},
        DecodeCase{
            "CutOffStringEscapeDroppedAtTimeOut", Then(Bytes("\x1bPq\x1b"), {kWaitRanOut}), {}},
        DecodeCase{
            "CutOffMouseReportDroppedAtTimeOut", Then(Bytes("\x1b[M "), {kWaitRanOut, 'i'}), {'i'}},
        DecodeCase{"LongestStringSwallowed",
                   Then(Bytes("\x1b]" + kLongestString + "\a"), Bytes("j")),
                   {'j'}},
        // Past the bound the string is given up: what follows is read as keys.
        DecodeCase{
            "StringPastTheBoundGivenUp", Bytes("\x1b]" + kLongestString + "kl"), {'k', 'l'}}));

// A bad or cut-off character gives no key, but the byte that cut it off still counts: C3 then h
// gives h. E0 83 A9 would work out to E9, which is é, but it is longer than the shortest form and
// so is dropped. ED A0 80 is the surrogate D800, and F4 90 80 80 is 110000, one past the last code
// point. Literals are split before letters such as c because a hex escape takes in every hex digit
// after it.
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

// InsideSequence is true while bytes are held whose meaning depends on what follows, which is when
// running out of time matters. One decoder goes through a sequence, a string and half a UTF-8
// character, so each must leave nothing behind for the next.
TEST(KeyDecoderTest, TellsWhenItWaitsForMore) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.InsideSequence());
  decoder.Feed(27);
  EXPECT_TRUE(decoder.InsideSequence());
  decoder.Feed('[');
  EXPECT_TRUE(decoder.InsideSequence());
  decoder.Feed('A');
  EXPECT_FALSE(decoder.InsideSequence());
  decoder.Feed(27);
  decoder.Feed(']');
  EXPECT_TRUE(decoder.InsideSequence()) << "inside a string";
  decoder.Feed(7);
  EXPECT_FALSE(decoder.InsideSequence());
  decoder.Feed(0xC3);
  EXPECT_TRUE(decoder.InsideSequence());
  decoder.TimeOut();
  EXPECT_FALSE(decoder.InsideSequence());
}

// The table is indexed by the byte less 0x80, and -1 marks a byte without a key. F5 is therefore
// dropped, while a, below 0x80, does not go through the table. Read as UTF-8, E9 would instead be
// the lead byte of a three-byte character.
TEST(KeyDecoderTest, ASingleByteCharacterSetMapsThroughItsTable) {
  int16_t upperHalf[128];
  for (int16_t& byte : upperHalf) byte = -1;
  upperHalf[0xE9 - 0x80] = 0x82;  // é in Latin-1
  EXPECT_EQ(Decode({0xE9, 0xF5, 'a'}, upperHalf), (std::vector<int>{0x82, 'a'}));
}

// A set of two-byte characters, as Big5's: a lead byte from 0x81, then a byte from 0x40, which may
// be an ASCII one. Only A3 5C (Big5's α) is in code page 437.
class TwoByteSet final : public MultibyteCharset {
 public:
  // The length is checked before bytes[1] is read, because the first call for a character may pass
  // its lead byte alone. kIncomplete asks for another byte; kNotInCodePage means a whole character
  // that has no key.
  int Decode(const uint8_t* bytes, size_t length) override {
    if (bytes[0] < 0x81) return kMalformed;
    if (length == 1) return kIncomplete;
    if (bytes[1] < 0x40) return kMalformed;
    return bytes[0] == 0xA3 && bytes[1] == 0x5C ? 0xE0 : kNotInCodePage;
  }
};

// 5C is also the ASCII backslash: after B3 it has to vanish with its character and not be typed. A
// blank or an Enter cannot be a second byte, so the lead byte alone is dropped and the blank or
// Enter stays a key. The A3 5C after the blank shows that decoding starts afresh there.
TEST(KeyDecoderTest, AMultibyteCharacterIsTakenWholeOrDroppedWhole) {
  TwoByteSet set;
  const DecodeCase cases[] = {
      {"InTheCodePage", {0xA3, 0x5C, '1'}, {0xE0, '1'}},
      {"NotInTheCodePageItsAsciiByteIsNoKey", {'1', 0xB3, 0x5C, '2'}, {'1', '2'}},
      {"CutShortByEnter", {0xA3, 13}, {13}},
      {"CutShortByABlank", {0xB3, ' ', 0xA3, 0x5C}, {' ', 0xE0}},
      {"CutOffAtTimeOut", {0xA3, kWaitRanOut, '3'}, {'3'}},
      {"NoCharacterStartsSo", {0x80, '4'}, {'4'}},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(Decode(c.input, nullptr, &set), c.keys) << c.name;
}

}  // namespace
}  // namespace textio
