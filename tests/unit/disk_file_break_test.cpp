#include <gtest/gtest.h>

#include <string>

#include "fake_break_sources.h"
#include "textio/break_rule.h"
#include "textio/io_error.h"
#include "textio/program.h"
#include "unit_support.h"

namespace textio {
namespace {

// The rule of a disk file's operation, as the text streams and the disk files ask it: the keys are
// watched from the open until the program reads them itself, every read is asked about, and a file
// written holds the ending signals until it is closed, asking nothing meanwhile.
class FileOperationTest : public testing::Test {
 protected:
  FileOperationTest() { UseBreakRule(&rule); }
  ~FileOperationTest() override { UseBreakRule(nullptr); }
  unit::FreshIoErrors errors;
  FakeSources sources;
  BreakRule rule{sources};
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
  EXPECT_EQ(sources.moments, "WIII");
  EXPECT_FALSE(rule.FileOpen());
  EXPECT_EQ(PendingIoError(), 0);
}

// The watch goes on at the first file and stays on through the next, where only the keys that
// arrived meanwhile are looked at; it goes off when the program reads the keys itself.
TEST_F(FileOperationTest, TheWatchLastsFromOneFileToTheNextUntilTheProgramReadsTheKeys) {
  dir.Write("in", "1");
  sources.arrivalsTold = true;
  const auto readFile = [&] {
    TextStream stream;
    OpenRead(stream, dir / "in");
    CloseStream(stream);
  };
  readFile();
  readFile();
  EXPECT_EQ(sources.looks, 1) << "no key came between the files";
  sources.keysArrived = true;
  readFile();
  EXPECT_EQ(sources.looks, 2) << "a key came";
  rule.KeysReadByTheProgram();
  rule.KeysReadByTheProgram();
  readFile();
  EXPECT_EQ(sources.looks, 3) << "the keys typed before the watch began again";
  std::string switches = sources.moments;
  std::erase(switches, 'I');
  EXPECT_EQ(switches, "WwW");
  EXPECT_EQ(PendingIoError(), 0);
}

TEST_F(FileOperationTest, AFileWrittenHoldsTheEndingSignalsAndAsksNoBreak) {
  TextStream stream;
  OpenWrite(stream, dir / "out");
  PutText(stream, "1 2");
  sources.signalled = true;
  CloseStream(stream);
  EXPECT_EQ(sources.moments, "WIHh");
  EXPECT_EQ(PendingIoError(), 0);
  EXPECT_EQ(dir.Read("out"), "1 2");
}

TEST_F(FileOperationTest, WhileTheSignalsAreHeldNoBreakGivesAnOperationUp) {
  sources.signalled = true;
  rule.HoldEndingSignalsUntilClosed();
  EXPECT_FALSE(rule.GivesUpFileOperation());
  rule.EndFileOperation();
  EXPECT_TRUE(rule.GivesUpFileOperation());
  EXPECT_EQ(sources.moments, "HhI");
}

// An open that a break gives up stops the operations for the break: no error is pending.
TEST_F(FileOperationTest, AnOpenGivenUpByABreakStopsForTheBreak) {
  dir.Write("in", "1");
  sources.signalled = true;
  TextStream stream;
  OpenRead(stream, dir / "in");
  EXPECT_EQ(sources.moments, "WI");
  EXPECT_FALSE(rule.FileOpen());
  EXPECT_TRUE(errors.record().StoppedForBreak());
  EXPECT_TRUE(errors.record().OperationsStopped());
  EXPECT_EQ(errors.record().Pending(), 0);
}

}  // namespace
}  // namespace textio
