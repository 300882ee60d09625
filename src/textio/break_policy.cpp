#include "textio/break_policy.h"

#include <utility>

namespace textio {
namespace {

// The most statements' ends that go without looking at the keyboard for a Ctrl-C: a statement
// that only computes takes a microsecond at the most.
constexpr int kStatementsBetweenLooks = 1000;

}  // namespace

bool BreakPolicy::BreakNow() {
  return Asked() && !sources_.EndingSignalsHeld();
}

// A Ctrl-C typed at any moment counts. A look costs a system call; it is made when the program
// made one that can wait since the last look, and at least every thousand statements: in between
// the program only computed, for a millisecond at most, and a Ctrl-C that came meanwhile is found
// by the next look as it would have been by one made then.
bool BreakPolicy::LookDue() {
  if (!lookDue_ && ++statementsSinceLook_ < kStatementsBetweenLooks) return false;
  lookDue_ = false;
  statementsSinceLook_ = 0;
  return true;
}

bool BreakPolicy::BreakAtStatementEnd() {
  if (sources_.EndingSignalsHeld()) return false;
  if (LookDue() && sources_.CtrlCTypedAhead()) typed_ = true;
  return BreakNow();
}

bool BreakPolicy::FileOperationGivenUp() {
  if (Asked()) return true;
  const bool keysCame = sources_.TakeKeysArrived() || std::exchange(keysToLookAt_, false);
  if (!keysCame || !sources_.CtrlCTypedAhead()) return false;
  typed_ = true;
  return true;
}

}  // namespace textio
