// The control bytes that the screen, the keyboard and the files give a meaning to.
#pragma once

#include <cstdint>

namespace textio {

constexpr uint8_t kCtrlA = 1;  // erases the whole typed line
constexpr uint8_t kCtrlC = 3;  // Ctrl-Break
constexpr uint8_t kCtrlD = 4;  // recalls one character
constexpr uint8_t kCtrlF = 6;  // recalls the rest of the previous line
constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCtrlS = 19;  // erases the last character
constexpr uint8_t kCtrlZ = 26;  // ends the data
constexpr uint8_t kEscape = 27;

}  // namespace textio
