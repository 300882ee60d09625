// The controlling terminal: opening it, raw mode and its exact restoration, its size, and reading
// and writing bytes. The thin layer between the console and the system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

struct TerminalSize {
  int columns;
  int rows;
};

// Opens /dev/tty; false when the process has no controlling terminal.
bool OpenTerminal();
// Saves the settings and switches to raw mode: no echo, no line editing, no signal keys, no flow
// control, no translation of CR and NL, no output processing.
bool EnterRawMode();
// Puts back the settings saved by EnterRawMode. Async-signal-safe.
void RestoreTerminal();
// The window's size, or 80 by 25 when it cannot be read.
TerminalSize ReadTerminalSize();

constexpr int kTimedOut = -1;
constexpr int kReadFailed = -2;
// The next byte typed: waits `timeoutMs` milliseconds at most (-1: for ever). Returns the byte,
// kTimedOut, or kReadFailed (the terminal went away) with errno set.
int ReadTerminalByte(int timeoutMs);
// Throws away what has been typed and not read.
void DiscardTerminalInput();
// False with errno set when the terminal refused the bytes.
bool WriteTerminal(const char* bytes, size_t length);

}  // namespace textio
