#include "textio/file_call_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/io_error.h"
#include "textio/text_stream.h"
#include "unit_support.h"

namespace textio {
namespace {

// Writes down each moment it is told: B before a call, O opening, C closed, A a break asked.
class MomentLog final : public DiskFileObserver {
 public:
  explicit MomentLog(bool breakGivesUp = false) : breakGivesUp_(breakGivesUp) {
    ObserveDiskFiles(this);
  }
  ~MomentLog() { ObserveDiskFiles(nullptr); }

  void BeforeCall() override { moments += 'B'; }
  void Opening() override { moments += 'O'; }
  void Closed() override { moments += 'C'; }
  bool BreakAsked() override {
    moments += 'A';
    return breakGivesUp_;
  }

  std::string moments;

 private:
  bool breakGivesUp_;
};

// Every call of a file's read is told before it is made, and a break is asked before each read;
// the close is told last.
TEST(FileCallPolicyTest, AReadFileTellsEachMomentInTurn) {
  unit::ScratchDir dir;
  dir.Write("in", "12 34");
  MomentLog log;
  TextStream stream;
  OpenRead(stream, dir / "in");
  EXPECT_EQ(log.moments, "BOA");
  EXPECT_EQ(GetNumber(stream), 12);
  EXPECT_EQ(GetNumber(stream), 34);
  EXPECT_EQ(log.moments, "BOABABA");  // the second read finds the end
  CloseStream(stream);
  EXPECT_EQ(log.moments, "BOABABABC");
  EXPECT_EQ(PendingIoError(), 0);
}

// A regular file written holds the ending signals: no break is asked until it is closed.
TEST(FileCallPolicyTest, AFileWrittenAsksNoBreak) {
  unit::ScratchDir dir;
  MomentLog log;
  TextStream stream;
  OpenWrite(stream, dir / "out");
  PutText(stream, "1 2");
  CloseStream(stream);
  EXPECT_EQ(log.moments, "BOABBC");
  EXPECT_EQ(PendingIoError(), 0);
  EXPECT_EQ(dir.Read("out"), "1 2");
}

// A signal that interrupts a write while the ending signals are held asks no break: the file is
// written whole. Let go, the break is asked again.
TEST(FileCallPolicyTest, WhileAFileIsWrittenNoBreakGivesItUp) {
  MomentLog log(true);
  HoldEndingSignalsUntilClosed();
  EXPECT_FALSE(BreakGivesUpFileOperation());
  EndFileOperation();
  EXPECT_TRUE(BreakGivesUpFileOperation());
  EXPECT_EQ(log.moments, "CA");
}

// An open that a break gives up is told closed too: the console's key watch ends with it.
TEST(FileCallPolicyTest, AnOpenGivenUpByABreakIsToldClosed) {
  unit::ScratchDir dir;
  dir.Write("in", "1");
  const int code = unit::PendingIoErrorAfter([&] {
    MomentLog log(true);
    TextStream stream;
    OpenRead(stream, dir / "in");
    if (log.moments != "BOAC") _exit(1);
  });
  EXPECT_EQ(code, kBreakDuringFileOperation);
}

}  // namespace
}  // namespace textio
