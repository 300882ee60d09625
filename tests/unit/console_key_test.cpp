/*
 * Checks which code page 437 key, if any, one Windows console event types. Each row of a table
 * pairs an event with the key that KeyOfConsoleEvent must return, -1 standing for none.
 */
#include "textio/windows/console_key.h"

#include <gtest/gtest.h>

namespace textio {
namespace {

// Virtual-key codes of the Windows console.
constexpr uint16_t kBack = 0x08;
constexpr uint16_t kReturn = 0x0D;
constexpr uint16_t kMenu = 0x12;  // Alt
constexpr uint16_t kEscapeKey = 0x1B;
constexpr uint16_t kUp = 0x26;
constexpr uint16_t kF1 = 0x70;
// A letter's virtual-key code is its capital's ASCII code, with or without Shift or Ctrl; only the
// character tells 'a' from Ctrl-A.
constexpr uint16_t kLetterA = 0x41;
constexpr uint16_t kNumpad2 = 0x62;

struct KeyCase {
  const char* name;
  friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
  ConsoleKeyEvent event;
  int key;
};

// An event is given as key down or up, virtual-key code and UTF-16 unit. A key going up types
// nothing, except Alt when it carries a character: U+00E1 then gives 0xA0.
const KeyCase kKeyCases[] = {
    {"Letter", {true, kLetterA, u'a'}, 'a'},
    {"Enter", {true, kReturn, u'\r'}, 13},
    {"Backspace", {true, kBack, u'\b'}, 8},
    {"EscWithItsCharacter", {true, kEscapeKey, u'\x1b'}, 27},
    {"EscWithoutOne", {true, kEscapeKey, 0}, 27},  // as wine's console gives it
    {"CtrlA", {true, kLetterA, u'\x01'}, 1},
    {"CtrlC", {true, 0x43, u'\x03'}, 3},
    {"LetterOfCodePage437", {true, 0, u'\u00e9'}, 0x82},  // é
    {"OAcute", {true, 0, u'\u00f3'}, 0xA2},
    {"LetterCodePage437Lacks", {true, 0, u'\u0151'}, -1},  // ő
    {"HalfOfASurrogatePair", {true, 0, u'\xd83d'}, -1},
    {"ArrowTypesNothing", {true, kUp, 0}, -1},
    {"FunctionKeyTypesNothing", {true, kF1, 0}, -1},
    {"KeyUpTypesNothing", {false, kLetterA, u'a'}, -1},
    {"AltAndTheKeypadTypeWhenAltGoesUp", {false, kMenu, u'\u00e1'}, 0xA0},  // á
    {"AltAloneTypesNothing", {false, kMenu, 0}, -1},
    {"KeypadDigitUnderAlt", {true, kNumpad2, 0}, -1},
};

class ConsoleKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeyTest, TypesTheKeyOfTheEvent) {
  EXPECT_EQ(KeyOfConsoleEvent(GetParam().event), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleKeyTest, testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace textio
