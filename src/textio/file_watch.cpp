/*
 * Decides whether a break stops a file operation, asking the watch if one is set and the signals
 * otherwise.
 */
#include "textio/file_watch.h"

#include "textio/signals.h"

namespace textio {
namespace {

FileOperationWatch* watch = nullptr;
bool writeHeld = false;

}  // namespace

void WatchFileOperations(FileOperationWatch* watched) {
  watch = watched;
}

bool FileBreakAsked() {
  if (EndingSignalsHeld()) return false;
  return watch != nullptr ? watch->BreakRequested() : BreakRequested();
}

bool OpenGivenUp() {
  if (watch != nullptr) watch->Opening();
  if (!FileBreakAsked()) return false;
  // Balances the Opening sent above, since an open given up has no later close to do it.
  FileLetGo();
  return true;
}

void HoldEndingSignalsUntilClosed() {
  writeHeld = true;
  HoldEndingSignals(true);
}

void FileLetGo() {
  if (writeHeld) HoldEndingSignals(false);
  writeHeld = false;
  if (watch != nullptr) watch->Closed();
}

}  // namespace textio
