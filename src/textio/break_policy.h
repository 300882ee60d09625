// When a Ctrl-Break ends the run: a Ctrl-C typed (read as a key, found among the keys typed ahead,
// or among those that arrived during a disk file's operation) or a SIGINT. Pure: what it decides
// on comes through BreakSources; the console acts on what it decides.
#pragma once

namespace textio {

// What the policy looks at: the process's signals (signals.h) and the keys typed ahead.
class BreakSources {
 public:
  // A SIGINT came (on Windows, Ctrl-C or Ctrl-Break as a control event).
  virtual bool BreakSignalled() = 0;
  // While the year file is written, a break waits until it is closed.
  virtual bool EndingSignalsHeld() = 0;
  // Whether keys arrived at the terminal since the last call.
  virtual bool TakeKeysArrived() = 0;
  // Whether the keys typed and not yet read hold a Ctrl-C. A system call: asked only when due.
  virtual bool CtrlCTypedAhead() = 0;

 protected:
  ~BreakSources() = default;
};

class BreakPolicy {
 public:
  explicit BreakPolicy(BreakSources& sources) : sources_(sources) {}

  // A Ctrl-C read as a key asks for the break at once.
  void CtrlCTyped() { typed_ = true; }
  // Whether a break asked for ends the run now: not while the ending signals are held.
  bool BreakNow();
  // The program made a call that can wait (a read of the keyboard, a disk file's system call):
  // the next statement's end looks at the keyboard.
  void CallThatCanWaitMade() { lookDue_ = true; }
  // A statement ended: looks through the keys typed ahead for a Ctrl-C when a look is due, then
  // BreakNow.
  bool BreakAtStatementEnd();
  // A disk file is about to be opened: the keys that came before are looked through once.
  void FileOpening() { keysToLookAt_ = true; }
  // Whether a break gives up the disk file's operation under way: a SIGINT, or a Ctrl-C among
  // the keys that arrived.
  bool FileOperationGivenUp();
  // Whether the break asked for was a Ctrl-C typed, which the end shows as "^C".
  bool BreakTyped() const { return typed_; }

 private:
  bool Asked() { return typed_ || sources_.BreakSignalled(); }
  bool LookDue();

  BreakSources& sources_;
  bool typed_ = false;
  bool lookDue_ = true;
  int statementsSinceLook_ = 0;
  bool keysToLookAt_ = false;
};

}  // namespace textio
