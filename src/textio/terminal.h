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

// Opens /dev/null on each of the descriptors 0 to 2 that is closed, so that no file the program
// opens later takes the place of standard input, output or error.
void OpenMissingStandardDescriptors();
// Opens /dev/tty; false with errno set when it cannot (ENXIO: the process has no controlling
// terminal).
bool OpenTerminal();
// Saves the settings and switches to raw mode: no echo, no line editing, no signal keys, no flow
// control, no translation of CR and NL, no output processing.
bool EnterRawMode();
// Raw mode again after RestoreTerminal (the process was stopped and continued); the settings saved
// by EnterRawMode stay the ones to restore.
void ResumeRawMode();
// Puts back the settings saved by EnterRawMode, and the full-screen scroll region if one was set.
// Async-signal-safe.
void RestoreTerminal();
// Whether the terminal holds a scroll region that RestoreTerminal must reset.
void NoteScrollRegion(bool set);
// The window's size, clamped to 1..255 each way, or 80 by 25 when it cannot be read.
TerminalSize ReadTerminalSize();

constexpr int kTimedOut = -1;
constexpr int kReadFailed = -2;
constexpr int kInterrupted = -3;
// The next byte typed: waits `timeoutMs` milliseconds at most (-1: for ever). Returns the byte,
// kTimedOut, kReadFailed (the terminal went away) with errno set, or kInterrupted when a signal
// woke the wait (the caller looks at what the signal asked for, then reads again).
int ReadTerminalByte(int timeoutMs);
// Makes a read of the terminal return kInterrupted, whether it is waiting already or about to.
// Async-signal-safe: called by the signal handlers.
void WakeTerminalRead();
// Takes the bytes that have arrived into the queue of typed bytes, without waiting.
void TakeWaitingInput();
// Whether the bytes typed and not yet read hold `byte`.
bool WaitingInputHolds(uint8_t byte);
// Throws away what has been typed and not read.
void DiscardTerminalInput();
// False with errno set when the terminal refused the bytes. Async-signal-safe.
bool WriteTerminal(const char* bytes, size_t length);

}  // namespace textio
