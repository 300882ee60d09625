/*
 * Relays the stages of a disk file's operation to one optional observer, and keeps the ending
 * signals held from the hold call until EndFileOperation.
 */
#include "textio/file_call_policy.h"

#include "textio/signals.h"

namespace textio {
namespace {

DiskFileObserver* observer = nullptr;
// Lets EndFileOperation release only a hold made here, so ending a read leaves the signals' hold
// state alone.
bool writeHeld = false;

}  // namespace

void ObserveDiskFiles(DiskFileObserver* observing) {
  observer = observing;
}

void BeforeDiskFileCall() {
  if (observer != nullptr) observer->BeforeCall();
}

bool BreakGivesUpFileOperation() {
  if (EndingSignalsHeld()) return false;
  return observer != nullptr ? observer->BreakAsked() : BreakRequested();
}

bool BreakGivesUpOpening() {
  if (observer != nullptr) observer->Opening();
  if (!BreakGivesUpFileOperation()) return false;
  EndFileOperation();
  return true;
}

void HoldEndingSignalsUntilClosed() {
  writeHeld = true;
  HoldEndingSignals(true);
}

void EndFileOperation() {
  if (writeHeld) HoldEndingSignals(false);
  writeHeld = false;
  if (observer != nullptr) observer->Closed();
}

}  // namespace textio
