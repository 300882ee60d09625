#include "textio/break_policy.h"

#include <gtest/gtest.h>

#include <utility>

namespace textio {
namespace {

// Facts set by the test; counts the looks at the keys typed ahead, each a system call.
struct FakeSources final : BreakSources {
  bool signalled = false;
  bool held = false;
  bool keysArrived = false;
  bool ctrlCTypedAhead = false;
  int looks = 0;

  bool BreakSignalled() override { return signalled; }
  bool EndingSignalsHeld() override { return held; }
  bool TakeKeysArrived() override { return std::exchange(keysArrived, false); }
  bool CtrlCTypedAhead() override {
    ++looks;
    return ctrlCTypedAhead;
  }
};

class BreakPolicyTest : public testing::Test {
 protected:
  // `count` statements' ends; whether any of them breaks.
  bool StatementEnds(int count) {
    bool broke = false;
    for (int i = 0; i < count; ++i) broke = policy.BreakAtStatementEnd() || broke;
    return broke;
  }

  FakeSources sources;
  BreakPolicy policy{sources};
};

TEST_F(BreakPolicyTest, NothingAskedBreaksNothing) {
  EXPECT_FALSE(policy.BreakNow());
  EXPECT_FALSE(StatementEnds(3000));
  EXPECT_FALSE(policy.FileOperationGivenUp());
  EXPECT_FALSE(policy.BreakTyped());
}

TEST_F(BreakPolicyTest, ACtrlCReadAsAKeyBreaksAtOnceAndShowsAsTyped) {
  policy.CtrlCTyped();
  EXPECT_TRUE(policy.BreakNow());
  EXPECT_TRUE(policy.BreakTyped());
  EXPECT_TRUE(policy.FileOperationGivenUp());
}

TEST_F(BreakPolicyTest, ASigintBreaksButIsNoCtrlCTyped) {
  sources.signalled = true;
  EXPECT_TRUE(policy.BreakNow());
  EXPECT_TRUE(policy.BreakAtStatementEnd());
  EXPECT_TRUE(policy.FileOperationGivenUp());
  EXPECT_FALSE(policy.BreakTyped());
}

// The first statement's end looks; then only every thousandth, or the first one after a call
// that can wait.
TEST_F(BreakPolicyTest, StatementEndsLookAtTheKeysTypedAheadWhenALookIsDue) {
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 1);
  EXPECT_FALSE(StatementEnds(999));
  EXPECT_EQ(sources.looks, 1);
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 2);
  policy.CallThatCanWaitMade();
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 3);
  EXPECT_FALSE(StatementEnds(2));
  EXPECT_EQ(sources.looks, 3);
}

TEST_F(BreakPolicyTest, ACtrlCTypedAheadBreaksAtTheNextLookAndShowsAsTyped) {
  EXPECT_FALSE(StatementEnds(1));
  sources.ctrlCTypedAhead = true;
  EXPECT_FALSE(StatementEnds(999));
  EXPECT_TRUE(policy.BreakAtStatementEnd());
  EXPECT_TRUE(policy.BreakTyped());
}

// While the year file is written, nothing breaks, nor is the keyboard looked at; let go, the
// break asked meanwhile is acted on.
TEST_F(BreakPolicyTest, HeldEndingSignalsHoldEveryBreakBack) {
  sources.held = true;
  sources.signalled = true;
  sources.ctrlCTypedAhead = true;
  EXPECT_FALSE(policy.BreakNow());
  EXPECT_FALSE(StatementEnds(2000));
  EXPECT_EQ(sources.looks, 0);
  sources.held = false;
  EXPECT_TRUE(policy.BreakNow());
}

// A file operation looks at the keys only when some arrived: once for those that came before the
// open, then when the terminal says more came.
TEST_F(BreakPolicyTest, AFileOperationLooksForACtrlCOnlyAmongKeysThatArrived) {
  EXPECT_FALSE(policy.FileOperationGivenUp());
  EXPECT_EQ(sources.looks, 0);
  policy.FileOpening();
  EXPECT_FALSE(policy.FileOperationGivenUp());
  EXPECT_FALSE(policy.FileOperationGivenUp());
  EXPECT_EQ(sources.looks, 1);
  sources.keysArrived = true;
  EXPECT_FALSE(policy.FileOperationGivenUp());
  EXPECT_EQ(sources.looks, 2);
  sources.ctrlCTypedAhead = true;
  sources.keysArrived = true;
  EXPECT_TRUE(policy.FileOperationGivenUp());
  EXPECT_TRUE(policy.BreakTyped());
  EXPECT_TRUE(policy.BreakNow());
}

}  // namespace
}  // namespace textio
