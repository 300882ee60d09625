// The terminal that the console draws on and reads keys from: the sink the painter draws with, a
// source of typed bytes or keys, its window's size and its modes.
//
// A platform provides the controlling terminal: an implementation of Terminal, and every function
// declared below it; posix/terminal.cpp provides them on POSIX. The unit tests implement Terminal
// over a script of keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include <optional>
#include <span>

#include "textio/byte_sink.h"
#include "textio/drawing_sink.h"
#include "textio/signal_flag.h"
#include "textio/terminal_sink.h"

namespace textio {

struct TerminalSize {
  int columns;
  int rows;
};

class Terminal {
 public:
  static constexpr int kTimedOut = -1;
  static constexpr int kReadFailed = -2;
  static constexpr int kInterrupted = -3;

  // What draws on the terminal, whose characters `glyphs` encode; asked once. A failure to draw is
  // recorded as the pending error.
  virtual DrawingSink& Drawing(const GlyphTable& glyphs) = 0;
  // Whether ReadByte returns the keys' codes themselves (the Windows console's key events), not
  // the bytes that a terminal sends for them, which the console decodes.
  virtual bool ReadsKeyCodes() const { return false; }
  // The next byte typed: waits `timeoutMs` milliseconds at most (-1: for ever). Returns the byte,
  // kTimedOut, kReadFailed (the terminal went away; recorded as the pending error), or kInterrupted
  // when a signal woke the wait (the caller looks at what the signal asked for, then reads again).
  virtual int ReadByte(int timeoutMs) = 0;
  // Whether bytes typed are held that ReadByte returns without waiting and without a system call.
  virtual bool HoldsTypedBytes() const = 0;
  // The bytes typed that are held, for a caller that takes a run of them at once (TakeHeldBytes)
  // rather than a ReadByte each; none where ReadByte gives key codes or takes them one by one.
  virtual std::span<const uint8_t> HeldBytes() const { return {}; }
  virtual void TakeHeldBytes(size_t count) { static_cast<void>(count); }
  // Whether the bytes typed and not yet read, those that have arrived by now included, hold `byte`.
  // Does not wait.
  virtual bool TypedAheadHolds(uint8_t byte) = 0;
  // Throws away what has been typed and not read.
  virtual void DiscardTypedAhead() = 0;
  // The window's size, clamped to 1..255 each way, or 80 by 25 when it cannot be read.
  virtual TerminalSize WindowSize() = 0;
  // Raw mode again after RestoreTerminal (the process was stopped and continued); the settings
  // saved by EnterRawMode stay the ones to restore. Does nothing while raw mode is in place.
  virtual void ResumeRawMode() = 0;
  // While on, keys that arrive raise SIGURG (see signals.h), which wakes a file operation that
  // waits, so that a Ctrl-C typed meanwhile is found. True when they do from now on.
  virtual bool WatchKeys(bool on) = 0;
  // RestoreTerminal, before the process ends.
  virtual void Restore() = 0;

 protected:
  ~Terminal() = default;
};

// A terminal that takes bytes: drawn on through a terminal sink (terminal_sink.h).
class ByteTerminal : public Terminal, public ByteSink {
 public:
  DrawingSink& Drawing(const GlyphTable& glyphs) final {
    return sink_.emplace(glyphs, *this, ScrollRegionFlag());
  }
  // The bytes go to the screen. A failure is recorded as the pending error.
  void Write(const char* bytes, size_t length) override = 0;
  // Where the sink keeps whether the terminal holds a scroll region, which RestoreTerminal resets:
  // a signal handler reads it.
  virtual SignalFlag& ScrollRegionFlag() = 0;

 protected:
  ~ByteTerminal() = default;

 private:
  std::optional<TerminalSink> sink_;
};

// The controlling terminal, opened for keyboard and screen. Null when it cannot be opened, with
// `failure` kTooManyOpenFiles when the process has too many files open, else kDeviceNotReady (the
// process has no controlling terminal).
Terminal* OpenControllingTerminal(uint16_t& failure);
// Saves the controlling terminal's settings and switches it to raw mode: no echo, no line
// editing, no signal keys, no flow control, no translation of CR and NL, no output processing. A
// process in the background is stopped on its way in: `whenContinued` runs each time it goes on,
// before the next try.
bool EnterRawMode(void (*whenContinued)());
// Puts back the settings saved by EnterRawMode, and resets the scroll region if one is set.
// Async-signal-safe: called by the signal handlers.
void RestoreTerminal();
// Makes a read of the terminal return kInterrupted, whether it is waiting already or about to.
// Async-signal-safe: called by the signal handlers.
void WakeTerminalRead();
// A Ctrl-Break came: a write to the terminal that waits for it to take output gives up, and the
// operations stop for the break (io_error.h). Async-signal-safe: called by the SIGINT handler.
void InterruptTerminalWrite();
// Whether keys wait unread at the terminal while WatchKeys is on. Async-signal-safe: called by the
// SIGURG handler.
bool KeysWaitWhileWatched();

}  // namespace textio
