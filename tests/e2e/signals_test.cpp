// Every way out of a run leaves the terminal's settings as they were, with the documented status;
// Ctrl-Break from a key typed at any moment or from SIGINT; suspend and resume.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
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
  void (*act)(PtySession&) = nullptr;  // at the first prompt, after `send` is sent
  int status = 0;                      // of an exit
  int signal = 0;                      // the signal that ends the process instead, or 0
  bool runtimeError = false;           // the runtime-error message on standard output; else nothing
  bool screenKept = false;             // the screen stays as it was when the act began
  int send = 0;                        // the signal sent at the first prompt, or 0
  std::vector<int> ignoredAtStart{};
};

// A signal whose default action ends the process does so, with the terminal restored first.
WayOut EndingSignal(std::string name, int signal) {
  return {.name = std::move(name), .signal = signal, .screenKept = true, .send = signal};
}

// The real-time signals' numbers are the C library's, known at run time.
std::vector<WayOut> WaysOut() {
  std::vector<WayOut> ways = {
      {.name = "NormalEnd", .act = FinishNormally},
      {.name = "RuntimeError", .act = TypeMalformedNumber, .status = 106, .runtimeError = true},
      {.name = "CtrlCAtAPrompt", .act = TypeCtrlC, .status = 255},
      {.name = "CtrlCTypedAhead", .act = TypeCtrlCAhead, .status = 255},
      {.name = "Sigint", .status = 255, .send = SIGINT},
      {.name = "SuspendedResumedThenNormalEnd", .act = SuspendResumeAndFinish},
      // A signal ignored at the start, as nohup leaves SIGHUP, stays ignored.
      {.name = "SighupIgnoredAtStart",
       .act = FinishNormally,
       .send = SIGHUP,
       .ignoredAtStart = {SIGHUP}},
      {.name = "Sigusr1IgnoredAtStart",
       .act = FinishNormally,
       .send = SIGUSR1,
       .ignoredAtStart = {SIGUSR1}},
      {.name = "SigrtminIgnoredAtStart",
       .act = FinishNormally,
       .send = SIGRTMIN,
       .ignoredAtStart = {SIGRTMIN}},
      // Signals that are ignored by default, or that the program ignores, change nothing.
      {.name = "Sigpipe", .act = FinishNormally, .send = SIGPIPE},
      {.name = "Sigxfsz", .act = FinishNormally, .send = SIGXFSZ},
      {.name = "Sigurg", .act = FinishNormally, .send = SIGURG},
      {.name = "Sigchld", .act = FinishNormally, .send = SIGCHLD},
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
  LottoRun s({.ignoredSignals = c.ignoredAtStart, .jobControl = true});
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
  if (c.runtimeError) {
    EXPECT_TRUE(IsRuntimeError(s.Stdout(), c.status));
  } else {
    EXPECT_EQ(s.Stdout(), "");
  }
  if (c.screenKept) {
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

// "lottosz.dat" as a named pipe, which the test feeds.
void MakePipe(const WorkDir& dir) {
  EXPECT_EQ(mkfifo((dir / "lottosz.dat").c_str(), 0600), 0);
}

// The program waits at the open of the pipe: the test's year goes through it.
void FeedThePipe(const LottoRun& s) {
  const int pipe = open((s.Dir() / "lottosz.dat").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(pipe, 0);
  const std::string year = YearText(FixtureYear());
  ASSERT_EQ(write(pipe, year.data(), year.size()), static_cast<ssize_t>(year.size()));
  close(pipe);
}

// The first screen with week 1 of the test's year shown, and the completion message.
std::vector<std::string> WeekOneShownScreen() {
  return FirstScreenRows(
      {{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", WeekRow(FixtureYear()[0])});
}

class FileFromPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(TypeLines(session_, kAWholeRun)); }

  // Opens the pipe for writing once the program has opened it for reading.
  int OpenPipeWhenTheProgramDoes() {
    const auto deadline = std::chrono::steady_clock::now() + kPipeTimeout;
    for (;;) {
      const int fd =
          open((session_.Dir() / "lottosz.dat").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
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
    const std::string proc = "/proc/" + std::to_string(session_.Pid());
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream syscall(proc + "/syscall");
      long number = -1;
      if (syscall >> number && number == SYS_openat) return true;
      std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
  }

  LottoRun session_{{}, {.lottosz = std::nullopt, .prepare = MakePipe}};
};

// The read waits for the pipe's data: the Ctrl-C typed ends it there, and the data that comes
// after it is never read.
TEST_F(FileFromPipeTest, CtrlCTypedWhileTheFileIsReadShowsCtrlCAndEndsTheRun) {
  const int pipe = OpenPipeWhenTheProgramDoes();
  ASSERT_GE(pipe, 0) << "the program never opened lottosz.dat";
  session_.Type(
      "\x03"
      "7\r");
  ASSERT_TRUE(session_.PumpUntil([&] { return session_.ReapIfEnded(); }));
  WriteIgnoringAClosedReader(pipe, YearText(FixtureYear()));
  close(pipe);

  EXPECT_EQ(session_.WaitForExit(), 255);
  EXPECT_EQ(session_.Stdout(), "");
  std::vector<std::string> screen = WeekAskedScreen();
  screen[15] = "^C";  // at the cursor, below the N; the keys after it are never echoed
  EXPECT_TRUE(ScreenIs(session_, screen));
  EXPECT_EQ(session_.Cursor(), (Position{1, 17}));
  EXPECT_FALSE(session_.Dir().Exists("lotto52.ki"));
  EXPECT_TRUE(
      SameTerminalSettings(session_.InitialTerminalSettings(), session_.FinalTerminalSettings()));
}

// While the open of the pipe waits for a writer, the screen already shows the N typed ahead and
// its echo.
TEST_F(FileFromPipeTest, TheScreenIsDrawnBeforeTheOpenWaits) {
  ASSERT_TRUE(WaitsInOpen());
  EXPECT_TRUE(session_.PumpUntil([&] { return bool(ScreenIs(session_, WeekAskedScreen())); }))
      << session_.Dump();
  EXPECT_EQ(session_.Cursor(), (Position{1, 16}));
  session_.Signal(SIGINT);
  EXPECT_EQ(session_.WaitForExit(), 255);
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

// ---- Keys typed ahead while a file operation waits for ever: the open of a named pipe that has
// no writer ----

using Clock = std::chrono::steady_clock;

// However many keys come before it, a Ctrl-C typed ends the run at once: more than the terminal's
// input queue and the program's together, and more than the program keeps.
class CtrlCBehindKeysTest : public ::testing::TestWithParam<size_t> {};

TEST_P(CtrlCBehindKeysTest, EndsTheRunAtOnce) {
  LottoRun s({}, {.lottosz = std::nullopt, .prepare = MakePipe});
  ASSERT_TRUE(TypeLines(s, kAWholeRun));
  ASSERT_TRUE(s.WaitForSystemCall(SYS_openat));
  s.Type(std::string(GetParam(), '7'));
  const auto sent = Clock::now();
  s.Type("\x03");
  s.PumpUntil([&] { return s.ReapIfEnded(); });
  const auto acted = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  std::printf("[ measured ] Ctrl-C behind %zu keys: %.1f ms from its typing to the end\n",
              GetParam(), acted);

  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_EQ(s.Stdout(), "");
  std::vector<std::string> screen = WeekAskedScreen();
  screen[15] = "^C";
  EXPECT_TRUE(ScreenIs(s, screen));
  EXPECT_EQ(s.UnreadInputAtExit(), 0) << "the keys typed ahead are thrown away";
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

INSTANTIATE_TEST_SUITE_P(Keys, CtrlCBehindKeysTest, ::testing::Values(5000, 100000),
                         [](const auto& info) { return std::to_string(info.param) + "Keys"; });

// Without a Ctrl-C, the keys typed meanwhile are all read after the operation, in order: ten
// thousand times two letters and two Backspaces leave nothing, and the three letters after them
// stand at the wait for Enter.
// The keys' SIGURG goes to the program alone, not to the other processes of its group.
TEST(TypedAhead, KeysTypedWhileAFileOperationWaitsAreReadInOrderAfterIt) {
  LottoRun s({.jobControl = true}, {.lottosz = std::nullopt, .prepare = MakePipe});
  ASSERT_TRUE(TypeLines(s, kAWholeRun));
  ASSERT_TRUE(s.WaitForSystemCall(SYS_openat));
  std::string keys;
  for (int i = 0; i < 10000; ++i) keys += "ab\x7f\x7f";
  s.Type(keys + "xyz");
  EXPECT_FALSE(s.SignalReachedTheGroup(SIGURG));
  ASSERT_NO_FATAL_FAILURE(FeedThePipe(s));
  ASSERT_TRUE(s.WaitForInput());
  std::vector<std::string> expected = WeekOneShownScreen();
  expected[23] = "xyz";
  EXPECT_TRUE(ScreenIs(s, expected));
  s.Type("\x7f\x7f\x7f");
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
}

// The terminal's settings are gone with it; the process ends as SIGHUP ends it, saying nothing.
TEST(HangUp, TheTerminalGoingAwayEndsTheRunAsSighup) {
  LottoRun s({}, {.lottosz = std::nullopt});
  ASSERT_TRUE(s.WaitForInput());
  s.HangUp();
  EXPECT_EQ(s.WaitForExit(), 128 + SIGHUP);
  EXPECT_EQ(s.TerminatingSignal(), SIGHUP);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Stderr(), "");
}

// ---- A signal at the moment raw mode is switched on ----

// `signal` is raised inside the `rawSwitch`th call that switches the terminal to raw mode (1: at
// the start; 2: when it goes on after a stop), just after the terminal took the settings.
SessionOptions WithSignalInRawSwitch(int rawSwitch, int signal) {
  return {.environment = CallSeams({"LOTTO_RAW_SWITCH=" + std::to_string(rawSwitch),
                                    "LOTTO_RAISED_SIGNAL=" + std::to_string(signal)}),
          .jobControl = true};
}

struct RawSwitchCase {
  const char* name;
  friend void PrintTo(const RawSwitchCase& c, std::ostream* out) { *out << c.name; }
  int rawSwitch;
  int signal;
};

const RawSwitchCase kRawSwitchCases[] = {
    {"SigtermAtTheStart", 1, SIGTERM},
    {"SighupAtTheStart", 1, SIGHUP},
    // Their handlers go in after the first prompt is drawn: held until then, they act then.
    {"Sigusr1AtTheStart", 1, SIGUSR1},
    {"SigrtminPlus1AtTheStart", 1, SIGRTMIN + 1},
    {"SigtermWhenContinuedAfterAStop", 2, SIGTERM},
};

class RawSwitchTest : public ::testing::TestWithParam<RawSwitchCase> {};

TEST_P(RawSwitchTest, AnEndingSignalLeavesTheTerminalAsItWasFound) {
  const RawSwitchCase& c = GetParam();
  LottoRun s(WithSignalInRawSwitch(c.rawSwitch, c.signal), {.lottosz = std::nullopt});
  if (c.rawSwitch == 2) {
    ASSERT_TRUE(s.WaitForInput());
    s.Signal(SIGTSTP);
    ASSERT_TRUE(s.WaitForStop());
    s.Signal(SIGCONT);
  }
  EXPECT_EQ(s.WaitForExit(), 128 + c.signal);
  EXPECT_EQ(s.TerminatingSignal(), c.signal);
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RawSwitchTest, ::testing::ValuesIn(kRawSwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop asked for inside the switch at the start: stopped, the terminal is the shell's; continued,
// the run goes on in raw mode.
TEST(RawSwitch, AStopAskedForInsideTheSwitchStopsWithTheTerminalAsItWasFound) {
  LottoRun s(WithSignalInRawSwitch(1, SIGTSTP));
  ASSERT_TRUE(s.WaitForStop());
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.CurrentTerminalSettings()));
  s.Signal(SIGCONT);
  FinishNormally(s);
  EXPECT_EQ(s.WaitForExit(), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

// A key that arrives between the program's look at the keys and the call that waits wakes no call:
// the look is made again a millisecond later. Here every open of lottosz.dat first sleeps, and
// the Ctrl-C comes during that sleep, after the look at the key before it.
TEST(TypedAhead, ACtrlCTypedJustBeforeTheCallThatWaitsEndsTheRun) {
  LottoRun s({.environment = CallSeams({"LOTTO_OPEN_DELAY_MS=300"})},
             {.lottosz = std::nullopt, .prepare = MakePipe});
  ASSERT_TRUE(TypeLines(s, kAWholeRun));
  ASSERT_TRUE(s.WaitForSystemCall(SYS_openat));
  s.Type("x");  // woken, the open looks at the keys, and is made again after the sleep
  ASSERT_TRUE(s.WaitForSystemCall(SYS_clock_nanosleep));
  const auto sent = Clock::now();
  s.Type("\x03");
  s.PumpUntil([&] { return s.ReapIfEnded(); });
  std::printf(
      "[ measured ] %.1f ms from the Ctrl-C to the end, 300 of them asleep before the call\n",
      std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_NE(s.Output().find("^C"), std::string::npos);
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

// A read of a terminal that has gone away is a read fault when no SIGHUP ends the run first: it is
// ignored under nohup, and sent only to the session's leader when the program is not it. Under
// wine, whose console then fails the read, the same.
TEST(HangUp, AReadOfTheTerminalGoneIsAReadFault) {
  LottoRun s({.ignoredSignals = {SIGHUP}}, {.lottosz = std::nullopt});
  ASSERT_TRUE(s.WaitForInput());
  const auto hungUp = Clock::now();
  s.HangUp();
  s.PumpUntil([&] { return s.ReapIfEnded(); });
  std::printf("[ measured ] %.1f ms from the hang-up to the end\n",
              std::chrono::duration<double, std::milli>(Clock::now() - hungUp).count());
  EXPECT_EQ(s.WaitForExit(), 161);
  EXPECT_TRUE(IsRuntimeError(s.Stdout(), 161));
}

// A read that began after the hang-up finds the end of the terminal's input instead of a failure:
// the same read fault.
TEST(HangUp, AReadOfNothingFromTheTerminalIsAReadFault) {
  LottoRun s({.environment = CallSeams({"LOTTO_TERMINAL_HUNG_UP=1"}), .ignoredSignals = {SIGHUP}},
             {.lottosz = std::nullopt});
  EXPECT_EQ(s.WaitForExit(), 161);
  EXPECT_TRUE(IsRuntimeError(s.Stdout(), 161));
}

// ---- SIGINT at a prompt, suspend and resume ----

TEST(Sigint, AtAPromptActsAsCtrlC) {
  LottoRun s({}, {.lottosz = std::nullopt});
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

// Also when the program was started with SIGCONT ignored: the stop itself, not a handler of
// SIGCONT, brings raw mode and the screen back.
class SuspendTest : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(SuspendTest, StopsWithTheTerminalRestoredAndResumesWithTheScreenRedrawn) {
  LottoRun s({.ignoredSignals = GetParam(), .jobControl = true});
  ASSERT_TRUE(TypeLines(s, {"90"}));
  ASSERT_TRUE(s.WaitForInput());
  s.Type("8");
  ASSERT_TRUE(s.WaitForInput());
  const std::vector<std::string> shown = s.Screen();
  const Position cursor = s.Cursor();
  const termios raw = s.CurrentTerminalSettings();

  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitForStop());
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.CurrentTerminalSettings()))
      << "while stopped, the terminal is the shell's again";
  s.WriteToScreen("\r\n[1]+  Stopped                 lotto\r\n$ fg\r\n");

  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(SameTerminalSettings(raw, s.CurrentTerminalSettings())) << "raw mode again";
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
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {3, 4, 5, 81, 90}));
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SuspendTest,
                         ::testing::Values(std::vector<int>{}, std::vector<int>{SIGCONT}),
                         [](const auto& info) {
                           return std::string(info.param.empty() ? "SigcontHandled"
                                                                 : "SigcontIgnoredAtStart");
                         });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// ---- Signals while the terminal takes no output ----

struct BlockedOutputCase {
  const char* name;
  friend void PrintTo(const BlockedOutputCase& c, std::ostream* out) { *out << c.name; }
  int signal;
  int status;                 // the exit status, or 128 + the signal that ends the process
  bool tallerWindow = false;  // the program holds a scroll region
};

const BlockedOutputCase kBlockedOutputCases[] = {
    {"Sigterm", SIGTERM, 128 + SIGTERM},
    {"Sighup", SIGHUP, 128 + SIGHUP},
    {"Sigquit", SIGQUIT, 128 + SIGQUIT},
    {"Sigusr1", SIGUSR1, 128 + SIGUSR1},
    {.name = "SigtermWithAScrollRegion",
     .signal = SIGTERM,
     .status = 128 + SIGTERM,
     .tallerWindow = true},
    // A break: the terminal cannot show "^C"; the run ends all the same.
    {"Sigint", SIGINT, 255},
    {.name = "SigintWithAScrollRegion", .signal = SIGINT, .status = 255, .tallerWindow = true},
};

class BlockedOutputTest : public ::testing::TestWithParam<BlockedOutputCase> {};

TEST_P(BlockedOutputTest, TheSignalEndsTheRunWithTheSettingsRestored) {
  const BlockedOutputCase& c = GetParam();
  LottoRun s({}, {.lottosz = std::nullopt});
  ASSERT_TRUE(s.WaitForInput());
  if (c.tallerWindow) {
    s.Resize(80, 30);
    ASSERT_TRUE(s.WaitForInput());
  }
  s.StopOutput();
  s.Type("7");  // its echo blocks
  ASSERT_TRUE(s.WaitForSystemCall(SYS_write));
  s.Signal(c.signal);
  EXPECT_EQ(s.WaitForExit(), c.status);
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  EXPECT_EQ(s.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockedOutputTest, ::testing::ValuesIn(kBlockedOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On a window taller than the screen, the scroll region the program set is reset before an ending
// signal's default action, as after a normal end.
TEST(ScrollRegion, AnEndingSignalResetsItAfterRestoringTheSettings) {
  for (const int signal : {SIGTERM, SIGUSR1, SIGRTMIN}) {
    SCOPED_TRACE(strsignal(signal));
    LottoRun s({}, {.lottosz = std::nullopt});
    ASSERT_TRUE(s.WaitForInput());
    s.Resize(80, 30);
    ASSERT_TRUE(s.WaitForInput());
    s.Signal(signal);
    EXPECT_EQ(s.WaitForExit(), 128 + signal);
    EXPECT_TRUE(s.Output().ends_with("\0337\033[r\0338")) << "ESC 7, CSI r, ESC 8";
    EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  }
}

// ---- A break while a file is read that never ends, never answers, or is huge ----

using Clock = std::chrono::steady_clock;

enum class FileRead { kDrawFile, kYearFile };
enum class Source {
  kDevZero,       // endless NUL bytes
  kDevFull,       // the same, from a device that refuses writes
  kPipeNoWriter,  // the open waits for a writer
  kPipeIdle,      // a writer that sends nothing: the read waits
  kHugeGap,       // a gigabyte of NUL bytes (a hole), then the data
};
enum class Break { kSigint, kCtrlC };

struct EndlessReadCase {
  const char* name;
  friend void PrintTo(const EndlessReadCase& c, std::ostream* out) { *out << c.name; }
  FileRead file;
  Source source;
  Break way;
  // How the program's own wake-up signal was left by the parent: it is set up all the same.
  std::vector<int> ignoredAtStart{};
  std::vector<int> blockedAtStart{};
};

const EndlessReadCase kEndlessReadCases[] = {
    {"DrawFileFromDevZeroSigint", FileRead::kDrawFile, Source::kDevZero, Break::kSigint},
    {"DrawFileFromDevZeroCtrlC", FileRead::kDrawFile, Source::kDevZero, Break::kCtrlC},
    {"DrawFilePipeWithoutWriterSigint", FileRead::kDrawFile, Source::kPipeNoWriter, Break::kSigint},
    {"DrawFilePipeWithoutWriterCtrlC", FileRead::kDrawFile, Source::kPipeNoWriter, Break::kCtrlC},
    {"DrawFileIdlePipeSigint", FileRead::kDrawFile, Source::kPipeIdle, Break::kSigint},
    {"DrawFileIdlePipeCtrlC", FileRead::kDrawFile, Source::kPipeIdle, Break::kCtrlC},
    {"DrawFileAfterAGigabyteOfNulsCtrlC", FileRead::kDrawFile, Source::kHugeGap, Break::kCtrlC},
    {"YearFileFromDevZeroSigint", FileRead::kYearFile, Source::kDevZero, Break::kSigint},
    {"YearFileFromDevZeroCtrlC", FileRead::kYearFile, Source::kDevZero, Break::kCtrlC},
    {"YearFileFromDevFullCtrlC", FileRead::kYearFile, Source::kDevFull, Break::kCtrlC},
    {"YearFilePipeWithoutWriterSigint", FileRead::kYearFile, Source::kPipeNoWriter, Break::kSigint},
    {"YearFilePipeWithoutWriterCtrlC", FileRead::kYearFile, Source::kPipeNoWriter, Break::kCtrlC},
    {"YearFileIdlePipeSigint", FileRead::kYearFile, Source::kPipeIdle, Break::kSigint},
    {"YearFileIdlePipeCtrlC", FileRead::kYearFile, Source::kPipeIdle, Break::kCtrlC},
    {"YearFileAfterAGigabyteOfNulsSigint", FileRead::kYearFile, Source::kHugeGap, Break::kSigint},
    {"YearFileAfterAGigabyteOfNulsCtrlC", FileRead::kYearFile, Source::kHugeGap, Break::kCtrlC},
    {"DrawFilePipeWithoutWriterCtrlCSigurgIgnoredAtStart",
     FileRead::kDrawFile,
     Source::kPipeNoWriter,
     Break::kCtrlC,
     {SIGURG}},
    {"DrawFileFromDevZeroCtrlCSigurgBlockedAtStart",
     FileRead::kDrawFile,
     Source::kDevZero,
     Break::kCtrlC,
     {},
     {SIGURG}},
};

// Whether process `pid` has a descriptor open on the file `path`.
bool HasOpen(pid_t pid, const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    if (std::filesystem::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

class EndlessReadTest : public ::testing::TestWithParam<EndlessReadCase> {
 protected:
  ~EndlessReadTest() override {
    if (pipe_ >= 0) close(pipe_);
  }

  // Puts the source in the place of the file; returns what the program opens.
  std::filesystem::path PlaceSource(const WorkDir& dir, const std::string& name, Source source) {
    const std::filesystem::path path = dir / name;
    std::filesystem::remove(path);
    switch (source) {
      case Source::kDevZero:
        std::filesystem::create_symlink("/dev/zero", path);
        return "/dev/zero";
      case Source::kDevFull:
        std::filesystem::create_symlink("/dev/full", path);
        return "/dev/full";
      case Source::kPipeNoWriter:
      case Source::kPipeIdle:
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Open for reading and writing, this end is a writer that never writes.
        if (source == Source::kPipeIdle) pipe_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        return path;
      case Source::kHugeGap: {
        const std::string data = name == "lottosz.dat" ? YearText(FixtureYear())
                                                       : YearFile(FixtureYear(), {1, 2, 3, 4, 5});
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(pwrite(fd, data.data(), data.size(), off_t{1} << 30),
                  static_cast<ssize_t>(data.size()));
        close(fd);
        return path;
      }
    }
    return path;
  }

  // Until the program is inside the file operation on `opened`.
  bool WaitInside(PtySession& s, Source source, const std::filesystem::path& opened) {
    if (source == Source::kPipeNoWriter) return s.WaitForSystemCall(SYS_openat);
    if (!s.PumpUntil([&] { return HasOpen(s.Pid(), opened); })) return false;
    if (source == Source::kPipeIdle) return s.WaitForSystemCall(SYS_read);
    // A source that never runs dry: past the statement that opened it only once bytes were read
    // (a break found at that statement's end is one at a statement's end, which shows "^C").
    const long long readAtOpen = s.BytesReadByChild().value_or(0);
    return s.PumpUntil([&] { return s.BytesReadByChild().value_or(0) > readAtOpen; });
  }

  int pipe_ = -1;
};

TEST_P(EndlessReadTest, ABreakEndsTheRunAtOnce) {
  const EndlessReadCase& c = GetParam();
  const bool drawFile = c.file == FileRead::kDrawFile;
  std::filesystem::path opened;
  LottoRun s({.ignoredSignals = c.ignoredAtStart, .blockedSignals = c.blockedAtStart},
             {.prepare = [&](const WorkDir& dir) {
               if (drawFile) opened = PlaceSource(dir, "lottosz.dat", c.source);
             }});
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  std::string yearFileLeft;
  if (!drawFile) {
    ASSERT_TRUE(s.WaitForInput());
    opened = PlaceSource(s.Dir(), "lotto52.ki", c.source);
    if (c.source == Source::kHugeGap) yearFileLeft = *s.Dir().Read("lotto52.ki");
    s.Type("\r");
  }
  ASSERT_TRUE(WaitInside(s, c.source, opened)) << s.Dump();

  const auto sent = Clock::now();
  if (c.way == Break::kSigint) {
    s.Signal(SIGINT);
  } else {
    s.Type("\x03");
  }
  s.PumpUntil([&] { return s.ReapIfEnded(); });
  const auto acted = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  RecordProperty("break_to_exit_ms", std::to_string(acted));
  std::printf("[ measured ] %s: %.1f ms from the break to the end of the process\n", c.name, acted);

  EXPECT_EQ(s.WaitForExit(), 255);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  EXPECT_EQ(s.Output().find("^C") != std::string::npos, c.way == Break::kCtrlC)
      << "a typed Ctrl-C is shown, a SIGINT during a file operation is not";
  // Acted on inside the read: what follows the read is never shown.
  if (drawFile) {
    EXPECT_EQ(s.Row(17), "") << "the week is not shown";
    EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
  } else {
    EXPECT_EQ(s.Row(7), "") << "the grid is not shown";
  }
  if (c.source == Source::kHugeGap && !drawFile) {
    EXPECT_EQ(s.Dir().Read("lotto52.ki"), yearFileLeft) << "the year file is only read";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EndlessReadTest, ::testing::ValuesIn(kEndlessReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A break or a termination signal while the year file is written ----

// What a run interrupted at some moment around the save leaves.
enum class SaveOutcome { kBefore, kDuring, kAfter };

struct SaveBreakCase {
  const char* name;
  friend void PrintTo(const SaveBreakCase& c, std::ostream* out) { *out << c.name; }
  int signal;  // 0: Ctrl-C typed
  int status;
};

const SaveBreakCase kSaveBreakCases[] = {
    {"CtrlC", 0, 255},
    {"Sigint", SIGINT, 255},
    {"Sigterm", SIGTERM, 128 + SIGTERM},
    {"Sighup", SIGHUP, 128 + SIGHUP},
    {"Sigquit", SIGQUIT, 128 + SIGQUIT},
};

class SaveBreakTest : public ::testing::TestWithParam<SaveBreakCase> {
 protected:
  // One run: N is typed, then the break comes `delay` later, or, with `watch`, as soon as the
  // program is seen to hold the year file open. Half of the runs find an old year file.
  SaveOutcome RunOnce(std::chrono::microseconds delay, bool watch, bool oldFile) {
    const SaveBreakCase& c = GetParam();
    const std::string old = "an older year\r\n";
    LottoRun s({}, {.prepare = [&](const WorkDir& dir) {
                 if (oldFile) dir.Write("lotto52.ki", old);
               }});
    EXPECT_TRUE(TypeLines(s, {"1 2 3 4 5"}));
    EXPECT_TRUE(s.WaitForInput());
    s.Type("1\r");
    // The delays are what is tried, not waits for the program.
    if (watch) {
      const auto deadline = Clock::now() + std::chrono::seconds(2);
      while (!HasOpen(s.Pid(), s.Dir() / "lotto52.ki") && Clock::now() < deadline) {
      }
    } else {
      const auto until = Clock::now() + delay;
      while (Clock::now() < until) {
      }
    }
    if (c.signal == 0) {
      s.Type("\x03");
    } else {
      s.Signal(c.signal);
    }
    const int status = s.WaitForExit();
    if (status == 0) return SaveOutcome::kAfter;  // the run was over (the test's Enters)
    EXPECT_EQ(status, c.status);
    EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
    const std::optional<std::string> left = s.Dir().Read("lotto52.ki");
    const std::string whole = YearFile(FixtureYear(), {1, 2, 3, 4, 5});
    if (left == whole) {
      const bool completionShown = s.Row(23).find(kDone) != std::string::npos;
      return completionShown ? SaveOutcome::kAfter : SaveOutcome::kDuring;
    }
    EXPECT_EQ(left, oldFile ? std::optional<std::string>(old) : std::nullopt)
        << "the year file is neither untouched nor whole (" << (left ? left->size() : 0)
        << " bytes)";
    return SaveOutcome::kBefore;
  }
};

TEST_P(SaveBreakTest, TheYearFileIsNeverLeftPartial) {
  int outcomes[3] = {};
  for (int i = 0; i < 24; ++i) {
    const auto delay = std::chrono::microseconds(50 * i);
    ++outcomes[static_cast<int>(RunOnce(delay, false, i % 2 == 0))];
    if (HasFailure()) return;
  }
  for (int i = 0; i < 8; ++i) {
    ++outcomes[static_cast<int>(RunOnce({}, true, i % 2 == 0))];
    if (HasFailure()) return;
  }
  std::printf("[ measured ] %s: %d runs ended before the save, %d during it, %d after it\n",
              GetParam().name, outcomes[0], outcomes[1], outcomes[2]);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveBreakTest, ::testing::ValuesIn(kSaveBreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A key typed while the year file is written ----

long VoluntarySwitches(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string field = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  return -1;
}

// Nothing can break the save, so a key waiting unread then wakes the program no more than once:
// each of its wake-ups would end the sleep of the slowed write.
TEST(KeyDuringTheSave, WakesTheProgramNoMoreWhileNothingCanBreak) {
  LottoRun s({.environment = SlowWrites(100000)});  // seven writes: a save of 0.7 s
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5"}));
  ASSERT_TRUE(s.WaitForInput());
  s.Type("1\r");
  ASSERT_TRUE(s.PumpUntil([&] { return SavesInto(s.Pid(), s.Dir().Path()); }));
  s.Type("x");
  std::this_thread::sleep_for(milliseconds(20));
  const long before = VoluntarySwitches(s.Pid());
  std::this_thread::sleep_for(milliseconds(300));
  const long during = VoluntarySwitches(s.Pid()) - before;
  ASSERT_TRUE(SavesInto(s.Pid(), s.Dir().Path())) << "the save lasted the 300 ms";
  EXPECT_LT(during, 20) << "times the program was woken in 300 ms";
  s.Type("\x7f");
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
}

// ---- Stopped and continued while a file operation waits ----

TEST(StopDuringAFileOperation, RawModeComesBackAtOnceAndTheRunGoesOn) {
  LottoRun s({.jobControl = true}, {.lottosz = std::nullopt, .prepare = MakePipe});
  ASSERT_TRUE(s.WaitForInput());
  const termios raw = s.CurrentTerminalSettings();
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  ASSERT_TRUE(s.WaitForSystemCall(SYS_openat));  // the pipe has no writer yet

  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitForStop());
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.CurrentTerminalSettings()));
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.PumpUntil([&] { return SameTerminalSettings(raw, s.CurrentTerminalSettings()); }))
      << SameTerminalSettings(raw, s.CurrentTerminalSettings());
  ASSERT_TRUE(s.WaitForSystemCall(SYS_openat)) << "still waiting for a writer";
  s.Type("abc");  // no echo by the terminal: the keys wait for the program
  ASSERT_NO_FATAL_FAILURE(FeedThePipe(s));
  ASSERT_TRUE(s.WaitForInput());
  std::vector<std::string> expected = WeekOneShownScreen();
  expected[23] = "abc";  // echoed once, by the program at its wait for Enter
  EXPECT_TRUE(ScreenIs(s, expected));
  s.Type("\x7f\x7f\x7f");
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
}

// ---- Job control under an interactive shell ----

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() ? line[paren + 2] : '\0';
}

// An interactive bash on the terminal, as a user's shell.
const SessionOptions kInteractiveShell = {.program = "/bin/bash",
                                          .environment = {"PS1=$ ", "HISTFILE=/dev/null", "TMOUT"},
                                          .streamsOnTerminal = true,
                                          .arguments = {"--norc", "--noprofile", "-i"}};

// Starts the program as a background job of the shell, the terminal's settings saved in "before";
// its process id, or 0 when the shell did not start it.
pid_t StartInTheBackground(LottoRun& s) {
  if (!s.WaitForText("$")) return 0;
  s.Type("stty -g > before; '" + ProgramUnderTest() + "' & echo \"jo\"\"b=$!\"\r");
  if (!s.WaitForText("job=")) return 0;
  const std::string shown = s.Output();
  return std::stoi(shown.substr(shown.find("job=") + 4));
}

// Until the shell has taken the job's stop: the system shows it before the shell hears of it, and
// bg or fg given to a job the shell still thinks running sends no SIGCONT, or waits for a stop that
// is over. Each mark is quoted so that the echo of the command line does not show it.
bool UntilTheShellSawTheStop(LottoRun& s, const std::string& mark) {
  s.Type("until [[ $(jobs) == *Stopped* ]]; do sleep 0.01; done; echo " + mark + "-\"seen\"\r");
  return s.WaitForText(mark + "-seen");
}

// Started in the background, the program stops for the terminal, stops again when continued in
// the background (by bg, or by a SIGCONT from outside), and runs normally once in the foreground.
TEST(JobControl, StartedInTheBackgroundItRunsWhenBroughtToTheForeground) {
  LottoRun s(kInteractiveShell);
  const pid_t job = StartInTheBackground(s);
  ASSERT_NE(job, 0) << s.Dump();
  const auto stopped = [&] { return ProcessState(job) == 'T'; };
  ASSERT_TRUE(s.PumpUntil(stopped)) << "stopped for terminal output\n" << s.Dump();
  ASSERT_TRUE(UntilTheShellSawTheStop(s, "first")) << s.Dump();

  // Each command is over when its mark shows: bash has sent SIGCONT by then.
  s.Type("bg; echo bg-\"done\"\r");
  ASSERT_TRUE(s.WaitForText("bg-done"));
  ASSERT_TRUE(s.PumpUntil(stopped)) << "stopped again after bg\n" << s.Dump();
  s.Type("kill -CONT " + std::to_string(job) + "; echo cont-\"done\"\r");
  ASSERT_TRUE(s.WaitForText("cont-done"));
  ASSERT_TRUE(s.PumpUntil(stopped)) << "stopped again after SIGCONT\n" << s.Dump();
  ASSERT_TRUE(UntilTheShellSawTheStop(s, "again")) << s.Dump();

  s.Type("fg\r");
  ASSERT_TRUE(s.WaitForText("1. szám ="));
  s.Type("1 2 3 4 5\r");
  ASSERT_TRUE(s.WaitForText("N ="));
  s.Type("1\r");
  ASSERT_TRUE(s.WaitForText(kDone));
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText(kPrimesCaption));
  s.Type("\r\r");
  ASSERT_TRUE(s.PumpUntil([&] { return ProcessState(job) == '\0'; })) << s.Dump();
  s.Type("echo \"sta\"\"tus=$?\"; stty -g > after; exit\r");
  EXPECT_EQ(s.WaitForExit(), 0);
  EXPECT_NE(s.Output().find("status=0"), std::string::npos) << s.Dump();
  EXPECT_EQ(s.Output().find("terminal"), std::string::npos) << "no complaint about the terminal";
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
  EXPECT_EQ(s.Dir().Read("after"), s.Dir().Read("before")) << "the terminal settings as they were";
}

// A job stopped in the background at its switch to raw mode never changed the terminal: the
// shell's SIGTERM ends it with nothing put back (the settings it saved may be the line editor's of
// the shell, taken while the shell read the next command).
TEST(JobControl, ASigtermToTheJobStoppedInTheBackgroundLeavesTheShellsTerminal) {
  LottoRun s(kInteractiveShell);
  const pid_t job = StartInTheBackground(s);
  ASSERT_NE(job, 0) << s.Dump();
  ASSERT_TRUE(s.PumpUntil([&] { return ProcessState(job) == 'T'; })) << s.Dump();
  s.Type("kill %1\r");
  // Ended, whether the shell has taken its end yet or not.
  ASSERT_TRUE(s.PumpUntil([&] { return ProcessState(job) == '\0' || ProcessState(job) == 'Z'; }))
      << s.Dump();
  s.Type("stty -g > after; exit\r");
  EXPECT_EQ(s.WaitForExit(), 0);
  EXPECT_EQ(s.Dir().Read("after"), s.Dir().Read("before")) << "the terminal settings as they were";
}

// The process whose parent is `parent`, or 0.
pid_t ChildOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(line.substr(paren + 2));
    char state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    if (ppid == parent) return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
  }
  return 0;
}

// Whether process `pid` sleeps in the system call `number`.
bool WaitsInSystemCall(pid_t pid, long number) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long now = -1;
  return ProcessState(pid) == 'S' && syscall >> now && now == number;
}

// Stopped without its terminal restored (SIGSTOP) and continued in the background in raw mode,
// where the run ends (a signal, or a runtime error of the draw file that a pipe brings) and the
// program stops for the terminal; brought back, the terminal calls of its end are made again, and
// the shell's settings are back exactly. The job is a subshell that reads the settings as soon as
// the program has ended; the shell is dash, which puts no settings of its own back when a job
// stops, as bash does.
TEST(JobControl, ARunEndedWhileItsJobIsInTheBackgroundLeavesTheShellsSettings) {
  const SessionOptions dash = {.program = "/bin/dash",
                               .environment = {"PS1=$ ", "ENV"},
                               .streamsOnTerminal = true,
                               .arguments = {"-i"}};
  for (const int signal : {SIGINT, SIGTERM, 0}) {
    LottoRun s(dash, {.lottosz = std::nullopt, .prepare = MakePipe});
    ASSERT_TRUE(s.WaitForText("$"));
    s.Type("stty -g > before; ('" + ProgramUnderTest() + "'; stty -g > after)\r");
    ASSERT_TRUE(s.WaitForText("1. sz"));
    s.Type("1 2 3 4 5\r");
    ASSERT_TRUE(s.WaitForText("N ="));
    s.Type("1\r");
    const pid_t subshell = ChildOf(s.Pid());
    const pid_t program = ChildOf(subshell);
    ASSERT_NE(program, 0);
    ASSERT_TRUE(s.PumpUntil([&] { return WaitsInSystemCall(program, SYS_openat); }));
    kill(-getpgid(program), SIGSTOP);
    ASSERT_TRUE(s.WaitForText("Stopped")) << "the shell has the terminal";
    kill(program, SIGCONT);  // running in the background
    if (signal != 0) {
      kill(program, signal);
    } else {
      const int pipe = open((s.Dir() / "lottosz.dat").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_EQ(write(pipe, "x\n", 2), 2);
      close(pipe);
    }
    if (signal != SIGTERM) {
      ASSERT_TRUE(s.PumpUntil([&] { return ProcessState(program) == 'T'; }))
          << "stopped for the terminal";
    }
    s.Type("fg\n");  // the terminal is still in the program's raw mode
    ASSERT_TRUE(s.PumpUntil([&] { return s.Dir().Read("after").value_or("").ends_with("\n"); }))
        << s.Dump();
    EXPECT_EQ(s.Dir().Read("after"), s.Dir().Read("before")) << "ended by signal " << signal;
    s.Type("exit\r");
    EXPECT_EQ(s.WaitForExit(), 0);
  }
}

// ---- What a resize or a continue redraws ----

// The whole screen once, and then only what changes: a key typed later sends its echo alone.
TEST(Redraw, AfterAResizeOrAContinueLaterPaintsAreTheChangesOnly) {
  for (const bool resize : {true, false}) {
    LottoRun s;
    ASSERT_TRUE(s.WaitForInput());
    size_t before = s.Output().size();
    if (resize) {
      s.Resize(80, 24);
    } else {
      s.Signal(SIGCONT);
    }
    ASSERT_TRUE(s.WaitForInput());
    EXPECT_GT(s.Output().size() - before, 50u) << "the screen drawn again";
    for (const char* key : {"7", "8"}) {
      before = s.Output().size();
      s.Type(key);
      ASSERT_TRUE(s.WaitForInput());
      EXPECT_LT(s.Output().size() - before, 20u)
          << (resize ? "resized" : "continued") << ", " << key << ": " << s.Output().substr(before);
    }
  }
}

// ---- A stop and a continue that come close together ----

// A SIGCONT that comes while the terminal is restored for the stop discards the stop: the program
// is not left stopped. Each restore lasts 200 ms here.
TEST(StopAndContinue, AContinueWhileTheStopIsMadeLeavesTheProgramRunning) {
  LottoRun s({.environment = CallSeams({"LOTTO_RESTORE_DELAY_MS=200"}), .jobControl = true});
  ASSERT_TRUE(s.WaitForInput());
  const std::vector<std::string> shown = s.Screen();
  const termios raw = s.CurrentTerminalSettings();
  s.Signal(SIGTSTP);
  std::this_thread::sleep_for(milliseconds(50));
  s.Signal(SIGCONT);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_NE(ProcessState(s.Pid()), 'T');
  if (ProcessState(s.Pid()) == 'T') s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(SameTerminalSettings(raw, s.CurrentTerminalSettings())) << "raw mode again";
  EXPECT_TRUE(ScreenIs(s, shown));
  FinishNormally(s);
  EXPECT_EQ(s.WaitForExit(), 0);
}

// With no job-control shell to continue it (its process group orphaned), the system does not stop
// the program: it goes on in raw mode, the line as it was.
TEST(StopAndContinue, InAnOrphanedProcessGroupTheStopIsIgnored) {
  LottoRun s;
  ASSERT_TRUE(TypeLines(s, {"90"}));
  ASSERT_TRUE(s.WaitForInput());
  s.Type("8");
  ASSERT_TRUE(s.WaitForInput());
  const std::vector<std::string> shown = s.Screen();
  const termios raw = s.CurrentTerminalSettings();
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_NE(ProcessState(s.Pid()), 'T');
  EXPECT_TRUE(SameTerminalSettings(raw, s.CurrentTerminalSettings())) << "raw mode again";
  EXPECT_TRUE(ScreenIs(s, shown));
  s.Type("1 3 4 5\r");
  ASSERT_TRUE(TypeLines(s, {"2"}));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {3, 4, 5, 81, 90}));
}

}  // namespace
}  // namespace e2e
