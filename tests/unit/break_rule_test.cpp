#include "textio/break_rule.h"

#include <gtest/gtest.h>

#include "fake_break_sources.h"

namespace textio {
namespace {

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

// While the key watch tells each key that arrives, a statement's end looks at the keys typed ahead
// only when some came, during a file's operation and after it; the watch off (the program reads
// the keys itself), at every look due again.
TEST_F(BreakRuleTest, WhileArrivalsAreToldAStatementEndLooksOnlyAfterKeysCame) {
  sources.arrivalsTold = true;
  EXPECT_FALSE(rule.GivesUpOpening());
  EXPECT_EQ(sources.looks, 1);
  rule.CallThatCanWaitMade();
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 1);
  sources.keysArrived = true;
  rule.CallThatCanWaitMade();
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 2);
  rule.EndFileOperation();
  rule.CallThatCanWaitMade();
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 2) << "the watch lasts past the close";
  EXPECT_FALSE(rule.GivesUpOpening());
  EXPECT_EQ(sources.looks, 2) << "and through the next open, when no key came";
  rule.EndFileOperation();
  rule.KeysReadByTheProgram();
  rule.CallThatCanWaitMade();
  EXPECT_FALSE(StatementEnds(1));
  EXPECT_EQ(sources.looks, 3);
  EXPECT_FALSE(rule.GivesUpOpening());
  EXPECT_EQ(sources.looks, 4);
  sources.ctrlCTypedAhead = true;
  sources.keysArrived = true;
  rule.CallThatCanWaitMade();
  EXPECT_TRUE(StatementEnds(1));
  EXPECT_TRUE(rule.BreakTyped());
}

}  // namespace
}  // namespace textio
