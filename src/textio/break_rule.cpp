#include "textio/break_rule.h"

#include <utility>

#include "textio/control_bytes.h"
#include "textio/signals.h"

namespace textio {
namespace {

// The most statements' ends that go without looking at the keyboard for a Ctrl-C: a statement
// that only computes takes a microsecond at the most.
constexpr int kStatementsBetweenLooks = 1000;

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

void ProcessBreakSources::WatchKeys(bool on) {
  if (terminal_ != nullptr) terminal_->WatchKeys(on);
}

void ProcessBreakSources::AfterInterruption() {
  if (terminal_ != nullptr) terminal_->ResumeRawMode();  // nothing when raw already
}

bool BreakRule::BreakNow() {
  return Asked() && !sources_.EndingSignalsHeld();
}

// A Ctrl-C typed at any moment counts. A look costs a system call; it is made when the program
// made one that can wait since the last look, and at least every thousand statements: in between
// the program only computed, for a millisecond at most, and a Ctrl-C that came meanwhile is found
// by the next look as it would have been by one made then.
bool BreakRule::LookDue() {
  if (!lookDue_ && ++statementsSinceLook_ < kStatementsBetweenLooks) return false;
  lookDue_ = false;
  statementsSinceLook_ = 0;
  return true;
}

bool BreakRule::BreakAtStatementEnd() {
  if (sources_.EndingSignalsHeld()) return false;
  if (LookDue() && sources_.CtrlCTypedAhead()) typed_ = true;
  return BreakNow();
}

bool BreakRule::GivesUpOpening() {
  fileOpen_ = true;
  sources_.WatchKeys(true);
  keysToLookAt_ = true;
  if (!GivesUpFileOperation()) return false;
  EndFileOperation();
  return true;
}

bool BreakRule::GivesUpFileOperation() {
  if (sources_.EndingSignalsHeld()) return false;
  sources_.AfterInterruption();
  if (Asked()) return true;
  const bool keysCame = sources_.TakeKeysArrived() || std::exchange(keysToLookAt_, false);
  if (!keysCame || !sources_.CtrlCTypedAhead()) return false;
  typed_ = true;
  return true;
}

void BreakRule::HoldEndingSignalsUntilClosed() {
  writeHeld_ = true;
  sources_.HoldEndingSignals(true);
}

void BreakRule::EndFileOperation() {
  if (writeHeld_) sources_.HoldEndingSignals(false);
  writeHeld_ = false;
  fileOpen_ = false;
  sources_.WatchKeys(false);
}

void UseBreakRule(BreakRule* rule) {
  runRule = rule != nullptr ? rule : &signalsAloneRule;
}

BreakRule& RunBreakRule() {
  return *runRule;
}

}  // namespace textio
