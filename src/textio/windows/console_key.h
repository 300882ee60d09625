// The keys of the Windows console's key events, as the line editor knows them. Pure: the events
// come from the console's input records.
#pragma once

#include <cstdint>

namespace textio {

struct ConsoleKeyEvent {
  bool down;            // the key went down (a key-up event types only after Alt and the keypad)
  uint16_t virtualKey;  // the console's virtual-key code
  char16_t character;   // the UTF-16 unit the key types, 0 for none
};

// The key the event types: a control code, or the code page 437 byte of its character; -1 for an
// event that types nothing the program knows (a key-up, an arrow, a character that code page 437
// lacks).
int KeyOfConsoleEvent(const ConsoleKeyEvent& event);

}  // namespace textio
