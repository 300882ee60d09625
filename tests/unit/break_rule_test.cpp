#include "textio/break_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "textio/io_error.h"
#include "textio/program.h"
#include "unit_support.h"

namespace textio {
namespace {

// Facts set by the test; counts the looks at the keys typed ahead, each a system call, and writes
// down what the rule does: W the key watch on, w off, H the ending signals held, h let go, I the
// look after an interruption that comes with every question of a file's operation.
struct FakeSources final : BreakSources {
  bool signalled = false;
  bool held = false;
  bool keysArrived = false;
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
  void WatchKeys(bool on) override { moments += on ? 'W' : 'w'; }
  void AfterInterruption() override { moments += 'I'; }
};

class BreakRuleTest : public testing::Test {
 protected:
  // `count` statements' ends; whether any of them breaks.
  bool StatementEnds(int count) {
    bool broke = false;
    for (int i = 0; i < count; ++i) broke = rule.BreakAtStatementEnd() || broke;
    return broke;
  }

  FakeSources sources;
  BreakRule rule{sources};
};

TEST_F(BreakRuleTest, NothingAskedBreaksNothing) {
  EXPECT_FALSE(rule.BreakNow());
  EXPECT_FALSE(StatementEnds(3000));
  EXPECT_FALSE(rule.GivesUpFileOperation());
  EXPECT_FALSE(rule.BreakTyped());
}

TEST_F(BreakRuleTest, ACtrlCReadAsAKeyBreaksAtOnceAndShowsAsTyped) {
  rule.CtrlCTyped();
  EXPECT_TRUE(rule.BreakNow());
  EXPECT_TRUE(rule.BreakTyped());
  EXPECT_TRUE(rule.GivesUpFileOperation());
}

TEST_F(BreakRuleTest, ASigintBreaksButIsNoCtrlCTyped) {
  sources.signalled = true;
  EXPECT_TRUE(rule.BreakNow());
  EXPECT_TRUE(rule.BreakAtStatementEnd());
  EXPECT_TRUE(rule.GivesUpFileOperation());
  EXPECT_FALSE(rule.BreakTyped());
}

// The first statement's end looks; then only every thousandth, or the first one after a call
// that can wait.
TEST_F(BreakRuleTest, StatementEndsLookAtTheKeysTypedAheadWhenALookIsDue) {
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 1);
  EXPECT_FALSE(StatementEnds(999));
  EXPECT_EQ(sources.looks, 1);
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 2);
  rule.CallThatCanWaitMade();
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 3);
  EXPECT_FALSE(StatementEnds(2));
  EXPECT_EQ(sources.looks, 3);
}

TEST_F(BreakRuleTest, ACtrlCTypedAheadBreaksAtTheNextLookAndShowsAsTyped) {
  EXPECT_FALSE(StatementEnds(1));
  sources.ctrlCTypedAhead = true;
  EXPECT_FALSE(StatementEnds(999));
  EXPECT_TRUE(rule.BreakAtStatementEnd());
  EXPECT_TRUE(rule.BreakTyped());
}

// While the year file is written, nothing breaks, nor is the keyboard looked at; let go, the
// break asked meanwhile is acted on.
TEST_F(BreakRuleTest, HeldEndingSignalsHoldEveryBreakBack) {
  sources.held = true;
  sources.signalled = true;
  sources.ctrlCTypedAhead = true;
  EXPECT_FALSE(rule.BreakNow());
  EXPECT_FALSE(StatementEnds(2000));
  EXPECT_EQ(sources.looks, 0);
  sources.held = false;
  EXPECT_TRUE(rule.BreakNow());
}

// A file operation looks at the keys only when some arrived: once for those that came before the
// open, then when the terminal says more came.
TEST_F(BreakRuleTest, AFileOperationLooksForACtrlCOnlyAmongKeysThatArrived) {
  EXPECT_FALSE(rule.GivesUpFileOperation());
  EXPECT_EQ(sources.looks, 0);
  EXPECT_FALSE(rule.GivesUpOpening());
  EXPECT_FALSE(rule.GivesUpFileOperation());
  EXPECT_EQ(sources.looks, 1);
  sources.keysArrived = true;
  EXPECT_FALSE(rule.GivesUpFileOperation());
  EXPECT_EQ(sources.looks, 2);
  sources.ctrlCTypedAhead = true;
  sources.keysArrived = true;
  EXPECT_TRUE(rule.GivesUpFileOperation());
  EXPECT_TRUE(rule.BreakTyped());
  EXPECT_TRUE(rule.BreakNow());
}

// The rule of a disk file's operation, as the text streams and the disk files ask it: the keys are
// watched from the open to the close, every read is asked about, and a file written holds the
// ending signals until it is closed, asking nothing meanwhile.
class FileOperationTest : public BreakRuleTest {
 protected:
  FileOperationTest() { UseBreakRule(&rule); }
  ~FileOperationTest() override { UseBreakRule(nullptr); }
  unit::ScratchDir dir;
};

TEST_F(FileOperationTest, AReadFileIsWatchedAndAskedAboutEachRead) {
  dir.Write("in", "12 34");
  TextStream stream;
  OpenRead(stream, dir / "in");
  EXPECT_TRUE(rule.FileOpen());
  EXPECT_EQ(sources.moments, "WI");
  EXPECT_EQ(GetNumber(stream), 12);
  EXPECT_EQ(GetNumber(stream), 34);
  EXPECT_EQ(sources.moments, "WIII");  // the file in one read; the second finds the end
  CloseStream(stream);
  EXPECT_EQ(sources.moments, "WIIIw");
  EXPECT_FALSE(rule.FileOpen());
  EXPECT_EQ(PendingIoError(), 0);
}

TEST_F(FileOperationTest, AFileWrittenHoldsTheEndingSignalsAndAsksNoBreak) {
  TextStream stream;
  OpenWrite(stream, dir / "out");
  PutText(stream, "1 2");
  sources.signalled = true;
  CloseStream(stream);
  EXPECT_EQ(sources.moments, "WIHhw");
  EXPECT_EQ(PendingIoError(), 0);
  EXPECT_EQ(dir.Read("out"), "1 2");
}

TEST_F(FileOperationTest, WhileTheSignalsAreHeldNoBreakGivesAnOperationUp) {
  sources.signalled = true;
  rule.HoldEndingSignalsUntilClosed();
  EXPECT_FALSE(rule.GivesUpFileOperation());
  rule.EndFileOperation();
  EXPECT_TRUE(rule.GivesUpFileOperation());
  EXPECT_EQ(sources.moments, "HhwI");
}

// An open that a break gives up ends the key watch with it, and stops the operations for the
// break: no error is pending.
TEST_F(FileOperationTest, AnOpenGivenUpByABreakEndsTheWatchAndStopsForTheBreak) {
  dir.Write("in", "1");
  const int outcome = unit::PendingIoErrorAfter([&] {
    sources.signalled = true;
    TextStream stream;
    OpenRead(stream, dir / "in");
    if (sources.moments != "WIw" || rule.FileOpen()) _exit(1);
    if (!StoppedForBreak() || !OperationsStopped()) _exit(2);
  });
  EXPECT_EQ(outcome, 0);
}

}  // namespace
}  // namespace textio
