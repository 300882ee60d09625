// The break-and-hold policy around disk files' system calls, the same on every platform: the text
// streams and the disk files (file_device.h) tell it each moment of a file's operation, it asks
// whether a Ctrl-Break gives the operation up, and holds the ending signals while a file is
// written, so that it is written whole. It tells the moments to one observer, the console.
#pragma once

namespace textio {

// What looks on at the disk files' operations: the one call up from the files to the console.
class DiskFileObserver {
 public:
  // Before each system call on a disk file, which can take long (a pipe, a slow device).
  virtual void BeforeCall() = 0;
  // A file is about to be opened; the last one opened was closed, or failed to open.
  virtual void Opening() = 0;
  virtual void Closed() = 0;
  // Whether a Ctrl-Break gives up the operation. Asked before each read, and after a call that a
  // signal interrupted.
  virtual bool BreakAsked() = 0;

 protected:
  ~DiskFileObserver() = default;
};
// Without an observer, only a SIGINT breaks.
void ObserveDiskFiles(DiskFileObserver* observer);

// Before a system call on a disk file: the observer is told.
void BeforeDiskFileCall();
// Whether a Ctrl-Break gives up the file operation. Never while the ending signals are held: a
// Ctrl-C typed waits with them.
bool BreakGivesUpFileOperation();
// Before an open: the observer is told, and true when a break gives the open up.
bool BreakGivesUpOpening();
// The ending signals wait from here until the file is closed.
void HoldEndingSignalsUntilClosed();
// After a close, or an open that failed: the signals held are let go and the observer is told.
void EndFileOperation();

}  // namespace textio
