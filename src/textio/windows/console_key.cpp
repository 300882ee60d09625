#include "textio/windows/console_key.h"

#include "textio/control_bytes.h"
#include "textio/cp437.h"

namespace textio {
namespace {

constexpr uint16_t kVirtualKeyEscape = 0x1B;
constexpr uint16_t kVirtualKeyAlt = 0x12;

}  // namespace

int KeyOfConsoleEvent(const ConsoleKeyEvent& event) {
  // A character typed as Alt and digits of the numeric keypad comes with Alt going up.
  if (!event.down && event.virtualKey != kVirtualKeyAlt) return -1;
  if (event.character == 0) {
    // Some consoles give the Esc key no character.
    return event.down && event.virtualKey == kVirtualKeyEscape ? kEscape : -1;
  }
  if (event.character < 0x80) return event.character;
  return Cp437UpperByteFor(event.character);
}

}  // namespace textio
