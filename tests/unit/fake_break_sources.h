// What a break rule under test looks at, set by the test.
#pragma once

#include <string>
#include <utility>

#include "textio/break_rule.h"

namespace textio {

// Facts set by the test; counts the looks at the keys typed ahead, each a system call, and writes
// down what the rule does: W the key watch on, w off, H the ending signals held, h let go, I the
// look after an interruption that comes with every question of a file's operation.
struct FakeSources final : BreakSources {
  bool signalled = false;
  bool held = false;
  bool keysArrived = false;
  bool arrivalsTold = false;  // by the key watch
  bool ctrlCTypedAhead = false;
  int looks = 0;
  std::string moments;

  bool BreakSignalled() override { return signalled; }
  void HoldEndingSignals(bool hold) override {
    held = hold;
    moments += hold ? 'H' : 'h';
  }
  bool EndingSignalsHeld() override { return held; }
  bool TakeKeysArrived() override { return std::exchange(keysArrived, false); }
  bool CtrlCTypedAhead() override {
    ++looks;
    return ctrlCTypedAhead;
  }
  bool WatchKeys(bool on) override {
    moments += on ? 'W' : 'w';
    return on && arrivalsTold;
  }
  void AfterInterruption() override { moments += 'I'; }
};

}  // namespace textio
