// When a break ends the run, in one place: a Ctrl-C typed (read as a key, found among the keys
// typed ahead, or among those that arrived during a disk file's operation) or a SIGINT, and never
// while a file is written with the ending signals held, which the rule holds and lets go. The
// console asks it at each key and each statement's end; the text streams and the disk files
// (file_device.h) ask it, downward, around their system calls. It calls nothing above it: what it
// looks at comes through BreakSources.
#pragma once

#include "textio/terminal.h"

namespace textio {

// What the rule looks at and acts on: the process's signals (signals.h) and the terminal's keys.
class BreakSources {
 public:
  // A SIGINT came (on Windows, Ctrl-C or Ctrl-Break as a control event).
  virtual bool BreakSignalled() = 0;
  // While the year file is written, a break waits until it is closed.
  virtual void HoldEndingSignals(bool hold) = 0;
  virtual bool EndingSignalsHeld() = 0;
  // Whether keys arrived at the terminal since the last call.
  virtual bool TakeKeysArrived() = 0;
  // Whether the keys typed and not yet read hold a Ctrl-C. A system call: asked only when due.
  virtual bool CtrlCTypedAhead() = 0;
  // From a disk file's open until the program reads the keys itself, keys that arrive wake a call
  // that waits. True when TakeKeysArrived tells of every key that arrives from now on.
  virtual bool WatchKeys(bool on) = 0;
  // A signal interrupted a call: the process may have been stopped and continued, and is raw
  // again at once (the redraw waits for the next statement).
  virtual void AfterInterruption() = 0;

 protected:
  ~BreakSources() = default;
};

// The process's signals and the keys of `terminal`; with no terminal, the signals alone.
class ProcessBreakSources final : public BreakSources {
 public:
  constexpr explicit ProcessBreakSources(Terminal* terminal) : terminal_(terminal) {}
  bool BreakSignalled() override;
  void HoldEndingSignals(bool hold) override;
  bool EndingSignalsHeld() override;
  bool TakeKeysArrived() override;
  bool CtrlCTypedAhead() override;
  bool WatchKeys(bool on) override;
  void AfterInterruption() override;

 private:
  Terminal* terminal_;
};

class BreakRule {
 public:
  constexpr explicit BreakRule(BreakSources& sources) : sources_(sources) {}

  // A Ctrl-C read as a key asks for the break at once.
  void CtrlCTyped() {
    typed_ = true;
    statementsUntilLook_ = 1;
  }
  // Whether a break asked for ends the run now: not while the ending signals are held.
  bool BreakNow();
  // The program made a call that can wait (a read of the keyboard, a disk file's system call):
  // the next statement's end looks at the keyboard.
  void CallThatCanWaitMade() { statementsUntilLook_ = 1; }
  // A statement ended: when a look is due, looks for a SIGINT and through the keys typed ahead for
  // a Ctrl-C, then BreakNow. No look due, as at most statements' ends, it counts down and tests:
  // inline wherever it is asked, a call would cost more than the countdown.
  [[gnu::always_inline]] bool BreakAtStatementEnd() {
    return --statementsUntilLook_ <= 0 && BreakAfterLook();
  }
  // Whether the break asked for was a Ctrl-C typed, which the end shows as "^C".
  bool BreakTyped() const { return typed_; }
  // Whether a disk file is open (from the open to its close, or the open's failure).
  bool FileOpen() const { return fileOpen_; }

  // A disk file is about to be opened: the keys that came before the watch began are looked
  // through once, and those that arrive from then on wake its calls. True when a break gives the
  // open up.
  bool GivesUpOpening();
  // Whether a break gives up the disk file's operation under way: a SIGINT, or a Ctrl-C among the
  // keys that arrived. Never while the ending signals are held: a Ctrl-C typed waits with them.
  // Asked before each read, and after a call that a signal interrupted.
  bool GivesUpFileOperation();
  // The ending signals wait from here until the file is closed.
  void HoldEndingSignalsUntilClosed();
  // After a close, or an open that failed: the signals held are let go.
  void EndFileOperation();
  // The program is about to wait for keys and read them itself: the watch that the disk files
  // switched on goes off, so that a key typed at a prompt raises no signal.
  void KeysReadByTheProgram();

 private:
  // The most statements' ends that go without a look: a statement that only computes takes a
  // microsecond at the most.
  static constexpr int kStatementsBetweenLooks = 1000;

  bool Asked() { return typed_ || sources_.BreakSignalled(); }
  bool BreakAfterLook();
  // Whether keys came since the last look, or the look at those typed before the open is due.
  bool KeysToLookAt();

  BreakSources& sources_;
  bool typed_ = false;
  // The statements' ends until the next look, the first one's end included. A break asked counts
  // at any moment. A look costs a call, a system call for the keys; it is made when the program
  // made one that can wait since the last look, or typed a Ctrl-C, and at least every thousand
  // statements: in between the program only computed, for a millisecond at most, and a break asked
  // meanwhile is found by the next look as it would have been by one made then.
  int statementsUntilLook_ = 1;
  bool keysToLookAt_ = false;
  // From a file's open to the next wait for keys, the sources may tell each key that arrives: a
  // statement's end then looks at the keys typed ahead only when some came.
  bool arrivalsTold_ = false;
  bool fileOpen_ = false;
  bool writeHeld_ = false;
};

// The rule that the text streams and the disk files ask: the console's, which it gives here. With
// none given, a rule over the process's signals alone.
void UseBreakRule(BreakRule* rule);
BreakRule& RunBreakRule();

}  // namespace textio
