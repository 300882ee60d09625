#include "textio/break_rule.h"

#include <utility>

#include "textio/control_bytes.h"
#include "textio/signals.h"

namespace textio {
namespace {

ProcessBreakSources signalsAlone(nullptr);
BreakRule signalsAloneRule(signalsAlone);
BreakRule* runRule = &signalsAloneRule;

}  // namespace

bool ProcessBreakSources::BreakSignalled() {
  return BreakRequested();
}

void ProcessBreakSources::HoldEndingSignals(bool hold) {
  textio::HoldEndingSignals(hold);
}

bool ProcessBreakSources::EndingSignalsHeld() {
  return textio::EndingSignalsHeld();
}

bool ProcessBreakSources::TakeKeysArrived() {
  return textio::TakeKeysArrived();
}

bool ProcessBreakSources::CtrlCTypedAhead() {
  return terminal_ != nullptr && terminal_->TypedAheadHolds(kCtrlC);
}

bool ProcessBreakSources::WatchKeys(bool on) {
  return terminal_ != nullptr && terminal_->WatchKeys(on);
}

void ProcessBreakSources::AfterInterruption() {
  if (terminal_ != nullptr) terminal_->ResumeRawMode();  // nothing when raw already
}

bool BreakRule::BreakNow() {
  return Asked() && !sources_.EndingSignalsHeld();
}

// While the ending signals are held nothing is looked at: the first statement after them looks.
bool BreakRule::BreakAfterLook() {
  statementsUntilLook_ = kStatementsBetweenLooks;
  if (sources_.EndingSignalsHeld()) return false;
  if (!typed_ && (!arrivalsTold_ || KeysToLookAt()) && sources_.CtrlCTypedAhead()) typed_ = true;
  return BreakNow();
}

bool BreakRule::KeysToLookAt() {
  return sources_.TakeKeysArrived() || std::exchange(keysToLookAt_, false);
}

// The watch stays on from one file to the next, until the program waits for keys itself: a key
// that came in between was told, and only then is there a look to make.
bool BreakRule::GivesUpOpening() {
  fileOpen_ = true;
  if (!arrivalsTold_) {
    arrivalsTold_ = sources_.WatchKeys(true);
    keysToLookAt_ = true;
  }
  if (!GivesUpFileOperation()) return false;
  EndFileOperation();
  return true;
}

bool BreakRule::GivesUpFileOperation() {
  if (sources_.EndingSignalsHeld()) return false;
  sources_.AfterInterruption();
  if (Asked()) return true;
  if (!KeysToLookAt() || !sources_.CtrlCTypedAhead()) return false;
  CtrlCTyped();
  return true;
}

void BreakRule::HoldEndingSignalsUntilClosed() {
  writeHeld_ = true;
  sources_.HoldEndingSignals(true);
}

void BreakRule::EndFileOperation() {
  if (writeHeld_) {
    sources_.HoldEndingSignals(false);
    statementsUntilLook_ = 1;
  }
  writeHeld_ = false;
  fileOpen_ = false;
}

void BreakRule::KeysReadByTheProgram() {
  if (arrivalsTold_) arrivalsTold_ = sources_.WatchKeys(false);
}

void UseBreakRule(BreakRule* rule) {
  runRule = rule != nullptr ? rule : &signalsAloneRule;
}

BreakRule& RunBreakRule() {
  return *runRule;
}

}  // namespace textio
