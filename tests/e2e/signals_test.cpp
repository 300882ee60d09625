// Every way out of a run leaves the terminal's settings as they were, with the documented status;
// Ctrl-Break from a key typed at any moment or from SIGINT; suspend and resume.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/lotto_run.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

// Signals that dump core by default must not leave core files behind.
class NoCoreDumps : public ::testing::Environment {
 public:
  void SetUp() override {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
};
[[maybe_unused]] const auto* const kNoCoreDumps =
    ::testing::AddGlobalTestEnvironment(new NoCoreDumps);

const std::vector<std::string> kAWholeRun = {"1 2 3 4 5", "1"};

void FinishNormally(PtySession& s) {
  ASSERT_TRUE(TypeLines(s, kAWholeRun));
  FinishRun(s);
}
void TypeMalformedNumber(PtySession& s) {
  s.Type("12x\r");
}
void TypeCtrlC(PtySession& s) {
  s.Type("\x03");
}
// Keys typed in one go: the Ctrl-C after a whole line is acted on once that line's number is read.
void TypeCtrlCAhead(PtySession& s) {
  s.Type("5\r6\r7\r\x03");
}
void SuspendResumeAndFinish(PtySession& s) {
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitForStop());
  s.Signal(SIGCONT);
  FinishNormally(s);
}

struct WayOut {
  std::string name;
  friend void PrintTo(const WayOut& c, std::ostream* out) { *out << c.name; }
  void (*act)(PtySession&);  // at the first prompt, after `send` is sent; may be null
  int status;                // of an exit
  int signal;                // the signal that ends the process instead, or 0
  bool runtime_error;        // the runtime-error message on standard output; else nothing
  bool screen_kept;          // the screen stays as it was when the act began
  int send = 0;              // the signal sent at the first prompt, or 0
  std::vector<int> ignored_at_start{};
};

// A signal whose default action ends the process does so, with the terminal restored first.
WayOut EndingSignal(std::string name, int signal) {
  return {std::move(name), nullptr, 0, signal, false, true, signal};
}

// The real-time signals' numbers are the C library's, known at run time.
std::vector<WayOut> WaysOut() {
  std::vector<WayOut> ways = {
      {"NormalEnd", FinishNormally, 0, 0, false, false},
      {"RuntimeError", TypeMalformedNumber, 106, 0, true, false},
      {"CtrlCAtAPrompt", TypeCtrlC, 255, 0, false, false},
      {"CtrlCTypedAhead", TypeCtrlCAhead, 255, 0, false, false},
      {"Sigint", nullptr, 255, 0, false, false, SIGINT},
      {"SuspendedResumedThenNormalEnd", SuspendResumeAndFinish, 0, 0, false, false},
      // A signal ignored at the start, as nohup leaves SIGHUP, stays ignored.
      {"SighupIgnoredAtStart", FinishNormally, 0, 0, false, false, SIGHUP, {SIGHUP}},
      {"Sigusr1IgnoredAtStart", FinishNormally, 0, 0, false, false, SIGUSR1, {SIGUSR1}},
      {"SigrtminIgnoredAtStart", FinishNormally, 0, 0, false, false, SIGRTMIN, {SIGRTMIN}},
      // Signals that are ignored by default, or that the program ignores, change nothing.
      {"Sigpipe", FinishNormally, 0, 0, false, false, SIGPIPE},
      {"Sigxfsz", FinishNormally, 0, 0, false, false, SIGXFSZ},
      {"Sigurg", FinishNormally, 0, 0, false, false, SIGURG},
      {"Sigchld", FinishNormally, 0, 0, false, false, SIGCHLD},
  };
  const std::pair<const char*, int> kEnding[] = {
      {"Sigterm", SIGTERM},
      {"Sighup", SIGHUP},
      {"Sigquit", SIGQUIT},
      {"Sigsegv", SIGSEGV},
      {"Sigabrt", SIGABRT},
      {"Sigbus", SIGBUS},
      {"Sigfpe", SIGFPE},
      {"Sigill", SIGILL},
      {"Sigtrap", SIGTRAP},
      {"Sigsys", SIGSYS},
      {"Sigusr1", SIGUSR1},
      {"Sigusr2", SIGUSR2},
      {"Sigalrm", SIGALRM},
      {"Sigvtalrm", SIGVTALRM},
      {"Sigprof", SIGPROF},
      {"Sigxcpu", SIGXCPU},
      {"Sigio", SIGIO},
      {"Sigpwr", SIGPWR},
      {"Sigstkflt", SIGSTKFLT},
      {"Sigrtmin", SIGRTMIN},
      {"SigrtminPlus1", SIGRTMIN + 1},
      {"SigrtmaxMinus1", SIGRTMAX - 1},
      {"Sigrtmax", SIGRTMAX},
  };
  for (const auto& [name, signal] : kEnding) ways.push_back(EndingSignal(name, signal));
  return ways;
}

class WayOutTest : public ::testing::TestWithParam<WayOut> {};

TEST_P(WayOutTest, RestoresTheTerminalSettingsExactlyAndEndsWithItsStatus) {
  const WayOut& c = GetParam();
  WorkDir dir;
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  PtySession s({.directory = dir.path(), .ignored_signals = c.ignored_at_start});
  ASSERT_TRUE(s.WaitForInput());
  const std::vector<std::string> shown = s.Screen();
  if (c.send != 0) s.Signal(c.send);
  if (c.act != nullptr) c.act(s);
  const int status = s.WaitForExit();
  if (c.signal != 0) {
    EXPECT_EQ(s.TerminatingSignal(), c.signal) << "the signal's own default action ends it";
    EXPECT_EQ(status, 128 + c.signal);
  } else {
    EXPECT_EQ(s.TerminatingSignal(), 0);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  if (c.runtime_error) {
    EXPECT_TRUE(IsRuntimeError(s.Stdout(), c.status));
  } else {
    EXPECT_EQ(s.Stdout(), "");
  }
  if (c.screen_kept) {
    EXPECT_TRUE(ScreenIs(s, shown));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WayOutTest, ::testing::ValuesIn(WaysOut()),
                         [](const auto& info) { return info.param.name; });

// ---- Ctrl-Break while the program reads its file, which is a named pipe fed by the test ----

constexpr auto kPipeTimeout = std::chrono::seconds(10);

// The first screen up to the N typed, and the cursor on the row below it.
std::vector<std::string> WeekAskedScreen() {
  return FirstScreenRows(
      {{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "", Reached::kWeekAsked});
}

class FileFromPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkfifo((dir_ / "lottosz.dat").c_str(), 0600), 0);
    ASSERT_TRUE(TypeLines(session_, kAWholeRun));
  }

  // Opens the pipe for writing once the program has opened it for reading.
  int OpenPipeWhenTheProgramDoes() {
    const auto deadline = std::chrono::steady_clock::now() + kPipeTimeout;
    for (;;) {
      const int fd = open((dir_ / "lottosz.dat").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0 || errno != ENXIO || std::chrono::steady_clock::now() > deadline) return fd;
      std::this_thread::sleep_for(milliseconds(2));
    }
  }

  // The program may have ended before it read the data: no SIGPIPE for the test then.
  static void WriteIgnoringAClosedReader(int pipe, const std::string& bytes) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    [[maybe_unused]] const ssize_t written = write(pipe, bytes.data(), bytes.size());
    sigaction(SIGPIPE, &previous, nullptr);
  }

  // True once the program sleeps opening the pipe, which has no writer yet.
  bool WaitsInOpen() {
    const auto deadline = std::chrono::steady_clock::now() + kPipeTimeout;
    const std::string proc = "/proc/" + std::to_string(session_.pid());
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream syscall(proc + "/syscall");
      long number = -1;
      if (syscall >> number && number == SYS_openat) return true;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
  }

  WorkDir dir_;
  PtySession session_{{.directory = dir_.path()}};
};

TEST_F(FileFromPipeTest, CtrlCTypedWhileTheFileIsReadBreaksAtTheNextStatement) {
  const int pipe = OpenPipeWhenTheProgramDoes();
  ASSERT_GE(pipe, 0) << "the program never opened lottosz.dat";
  session_.Type(
      "\x03"
      "7\r");
  // The keys reach the terminal's queue before the file's data reaches the program (unless the
  // check after the open took them already).
  for (int i = 0; i < 1000 && session_.UnreadInput() < 3; ++i) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  WriteIgnoringAClosedReader(pipe, YearText(FixtureYear()));
  close(pipe);

  EXPECT_EQ(session_.WaitForExit(), 255);
  EXPECT_EQ(session_.Stdout(), "");
  std::vector<std::string> screen = WeekAskedScreen();
  screen[15] = "^C";  // at the cursor, below the N; the keys after it are never echoed
  EXPECT_TRUE(ScreenIs(session_, screen));
  EXPECT_EQ(session_.Cursor(), (Position{1, 17}));
  EXPECT_FALSE(dir_.Exists("lotto52.ki"));
  EXPECT_TRUE(
      SameTerminalSettings(session_.InitialTerminalSettings(), session_.FinalTerminalSettings()));
}

TEST_F(FileFromPipeTest, SigintDuringTheFileOperationEndsWith255AndNoMessage) {
  ASSERT_TRUE(WaitsInOpen());
  session_.Signal(SIGINT);
  EXPECT_EQ(session_.WaitForExit(), 255);
  EXPECT_EQ(session_.TerminatingSignal(), 0);
  EXPECT_EQ(session_.Stdout(), "");
  EXPECT_TRUE(ScreenIs(session_, WeekAskedScreen())) << "no ^C: it was a file operation";
  EXPECT_EQ(session_.Cursor(), (Position{1, 16}));
  EXPECT_TRUE(
      SameTerminalSettings(session_.InitialTerminalSettings(), session_.FinalTerminalSettings()));
}

// The terminal's settings are gone with it; the process ends as SIGHUP ends it, saying nothing.
TEST(HangUp, TheTerminalGoingAwayEndsTheRunAsSighup) {
  WorkDir dir;
  PtySession s({.directory = dir.path()});
  ASSERT_TRUE(s.WaitForInput());
  s.HangUp();
  EXPECT_EQ(s.WaitForExit(), 128 + SIGHUP);
  EXPECT_EQ(s.TerminatingSignal(), SIGHUP);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Stderr(), "");
}

// ---- SIGINT at a prompt, suspend and resume ----

TEST(Sigint, AtAPromptActsAsCtrlC) {
  WorkDir dir;
  PtySession s({.directory = dir.path()});
  ASSERT_TRUE(TypeLines(s, {"7"}));
  ASSERT_TRUE(s.WaitForInput());
  s.Type("12");
  ASSERT_TRUE(s.WaitForInput());
  s.Signal(SIGINT);
  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_TRUE(ScreenIs(s, ScreenWith({{1, AtColumn10(kTitle)},
                                      {3, AtColumn10(Prompt(1) + "7")},
                                      {5, AtColumn10(Prompt(2) + "12^C")}})));
  EXPECT_EQ(s.Cursor(), (Position{1, 6}));
}

TEST(Suspend, StopsWithTheTerminalRestoredAndResumesWithTheScreenRedrawn) {
  WorkDir dir;
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  PtySession s({.directory = dir.path()});
  ASSERT_TRUE(TypeLines(s, {"90"}));
  ASSERT_TRUE(s.WaitForInput());
  s.Type("8");
  ASSERT_TRUE(s.WaitForInput());
  const std::vector<std::string> shown = s.Screen();
  const Position cursor = s.Cursor();

  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitForStop());
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.CurrentTerminalSettings()))
      << "while stopped, the terminal is the shell's again";
  s.WriteToScreen("\r\n[1]+  Stopped                 lotto\r\n$ fg\r\n");

  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(s, shown));
  EXPECT_EQ(s.Cursor(), cursor);

  // The line goes on where it was: the 8 typed before the stop is still part of it.
  s.Type("1 3 4 5\r");
  ASSERT_TRUE(TypeLines(s, {"2"}));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s, FirstScreenRows(
             {{"90", "81 3 4 5", "", "", ""}, "3  4  5  81  90", "2", WeekRow(FixtureYear()[1])})));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(dir.Read("lotto52.ki"), YearFile(FixtureYear(), {3, 4, 5, 81, 90}));
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

}  // namespace
}  // namespace e2e
