#include "textio/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit_support.h"

namespace textio {
namespace {

using unit::ConsoleRun;
using unit::ScratchDir;

// `work` on a console typing `keys`; the rows of the screen model at the end, up to the last one
// that shows something.
ConsoleRun RunWork(const std::function<void()>& work, const std::string& keys = "",
                   bool keyCodes = false) {
  ScratchDir dir;
  ConsoleRun run = unit::RunOnConsole(
      dir.path(),
      [&] {
        work();
        return std::string();
      },
      keys, keyCodes);
  while (!run.rows.empty() && run.rows.back().empty()) run.rows.pop_back();
  return run;
}

TEST(ConsoleTest, AStatementsOutputIsOnTheScreenWhenItEnds) {
  const ConsoleRun run = RunWork([] {
    MoveCursor(3, 2);
    PutText(ConsoleOutput(), "ab");
    PutLineEnd(ConsoleOutput());
    PutNumber(ConsoleOutput(), -17);
    StopOnIoError();
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.rows, (std::vector<std::string>{"", "  ab", "-17"}));
}

TEST(ConsoleTest, ALineTypedAnswersTheReadsOfItsTokensThenTheNextLineIsTyped) {
  const ConsoleRun run = RunWork(
      [] {
        for (int i = 0; i < 3; ++i) {
          PutNumber(ConsoleOutput(), GetNumber(ConsoleInput()));
          PutChar(ConsoleOutput(), '|');
          StopOnIoError();
        }
      },
      "1  $1F\r\r-5\r");
  EXPECT_EQ(run.status, 0);
  // The echo of each line, its Enter, then what the statements wrote.
  EXPECT_EQ(run.rows, (std::vector<std::string>{"1  $1F", "1|31|", "-5", "-5|"}));
}

// The Windows console's key events are keys already: an Esc and what follows it are keys of their
// own, and a code above 127 is a character of code page 437. A terminal's bytes are decoded: the
// same bytes are an arrow key and a byte that no UTF-8 character starts with.
TEST(ConsoleTest, KeyCodesAreTakenAsTheyComeAndATerminalsBytesDecoded) {
  const auto typedLine = [](bool keyCodes) {
    return RunWork(
        [] {
          SkipLine(ConsoleInput());
          StopOnIoError();
        },
        "12\x1b[A3\x82\r", keyCodes);
  };
  EXPECT_EQ(typedLine(true).rows, (std::vector<std::string>{"[A3é"}));
  EXPECT_EQ(typedLine(false).rows, (std::vector<std::string>{"123"}));
}

// The scripted terminal has every key arrived at the start: a Ctrl-C among them is found at the end
// of the first statement, before the line is typed.
TEST(CtrlBreakTest, TypedAheadEndsTheRunAtTheEndOfAStatement) {
  const ConsoleRun run = RunWork(
      [] {
        PutText(ConsoleOutput(), "N = ");
        StopOnIoError();
        GetNumber(ConsoleInput());
        StopOnIoError();
      },
      "12\r\x03");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.rows, (std::vector<std::string>{"N = ^C"}));
}

TEST(CtrlBreakTest, TypedInALineEndsTheRunThere) {
  const ConsoleRun run = RunWork(
      [] {
        GetNumber(ConsoleInput());
        StopOnIoError();
      },
      "1\x7f"
      "23\x03\r");
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.rows, (std::vector<std::string>{"23^C"}));
}

TEST(ConsoleErrorTest, APendingErrorEndsTheRunWithTheMessageAfterTheOutputIsDrawn) {
  const unsigned line = __LINE__ + 5;
  const ConsoleRun run = RunWork([] {
    PutText(ConsoleOutput(), "shown");
    SetIoError(kDiskFull);
    PutText(ConsoleOutput(), " never");  // nothing happens while an error is pending
    StopOnIoError();
  });
  char expected[40];
  std::snprintf(expected, sizeof expected, "Runtime error 101 at 0000:%04X.\r\n", line);
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.rows, (std::vector<std::string>{"shown"}));
}

TEST(ConsoleErrorTest, ABreakDuringAFileOperationEndsTheRunWithNeitherMessageNorCaretC) {
  const ConsoleRun run = RunWork([] {
    PutText(ConsoleOutput(), "shown");
    StopForBreak();
    StopOnIoError();
  });
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.rows, (std::vector<std::string>{"shown"}));
}

TEST(ConsoleErrorTest, ATerminalThatGoesAwayWhileALineIsTypedIsAReadFault) {
  const ConsoleRun run = RunWork(
      [] {
        GetNumber(ConsoleInput());
        StopOnIoError();
      },
      "12");
  EXPECT_EQ(run.status, kReadFault);
  EXPECT_EQ(run.output.rfind("Runtime error 161 at 0000:", 0), 0u) << run.output;
  EXPECT_EQ(run.rows, (std::vector<std::string>{"12"}));
}

}  // namespace
}  // namespace textio
