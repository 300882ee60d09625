// What the disk files of every platform do around their system calls (file_device.h): they ask
// the watch whether a Ctrl-Break gives the operation up, and hold the ending signals while a file
// is written, so that it is written whole. The same on every platform.
#pragma once

namespace textio {

// What a file operation looks to between its system calls; the console is one.
class FileOperationWatch {
 public:
  // A file is about to be opened; the last one opened was closed, or failed to open.
  virtual void Opening() = 0;
  virtual void Closed() = 0;
  // Whether a Ctrl-Break gives up the operation. Asked before each read, and after a call that
  // a signal interrupted.
  virtual bool BreakRequested() = 0;

 protected:
  ~FileOperationWatch() = default;
};
// Without a watch, only a SIGINT breaks.
void WatchFileOperations(FileOperationWatch* watch);

// Whether a Ctrl-Break gives up the file operation. Never while the ending signals are held: a
// Ctrl-C typed waits with them.
bool FileBreakAsked();
// Before an open: the watch is told, and true when a break gives the open up.
bool OpenGivenUp();
// The ending signals wait from here until the file is closed.
void HoldEndingSignalsUntilClosed();
// After a close, or an open that failed: the signals held are let go and the watch is told.
void FileLetGo();

}  // namespace textio
