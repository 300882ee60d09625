// The save of "lotto52.ki" interrupted, with each write of the program to a regular file slowed
// (support/call_seams.c) so that the save lasts a while: whatever ends the run meanwhile, the
// file is the old one or the whole new one, and no new file is left beside it but after SIGKILL.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "support/lotto_run.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// About seven writes of 128 bytes: a save of some 70 ms.
constexpr int kWriteDelayMicroseconds = 10000;
const std::string kOldYear = "an older year\r\n";
const Week kWeek52 = {1, 2, 3, 4, 5};

std::string NewYear(const Week& week52 = kWeek52) {
  return YearFile(FixtureYear(), week52);
}

const RunFiles kWithAnOldYear = {
    .prepare = [](const WorkDir& dir) { dir.Write("lotto52.ki", kOldYear); }};

SessionOptions Slowed(std::filesystem::path directory = {}) {
  return {.directory = std::move(directory), .environment = SlowWrites(kWriteDelayMicroseconds)};
}

std::string WeekText(const Week& week) {
  std::string text;
  for (int n : week) text += (text.empty() ? "" : " ") + std::to_string(n);
  return text;
}

// Types week 52 and N = 1; returns once the program has begun to write the year.
bool StartSave(PtySession& s, const std::filesystem::path& dir, const Week& week52 = kWeek52) {
  if (!TypeLines(s, {WeekText(week52)}) || !s.WaitForInput()) return false;
  s.Type("1\r");
  return s.PumpUntil([&] { return SavesInto(s.Pid(), dir); });
}

const std::vector<std::string> kTheTwoFiles = {"lotto52.ki", "lottosz.dat"};

// Whether the process sleeps in a write, or in the poll for room to write (the resize's signal
// leaves the terminal's descriptor non-blocking).
bool WaitsToWrite(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t paren = line.rfind(')');
  if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'S')
    return false;
  std::ifstream syscall(proc + "/syscall");
  long number = -1;
  return syscall >> number && (number == SYS_write || number == SYS_poll);
}

// The named new file, which SIGKILL may leave where the file system has no unnamed files: it says
// what it is, and its name starts with a dot.
bool IsAnUnfinishedYearFile(const std::string& name) {
  return name.starts_with(".lotto52.ki.") && name.size() == std::string(".lotto52.ki.").size() + 6;
}

// Whether the file system of `dir` makes unnamed files (O_TMPFILE), which a SIGKILL leaves none
// of.
bool MakesUnnamedFiles(const std::filesystem::path& dir) {
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Whether the open file that the descriptor's link in /proc stands for lies in `dir`. On an
// overlay a file's device is that of the layer below, not the directory's.
bool NamedIn(const std::filesystem::path& descriptor, const std::filesystem::path& dir) {
  std::error_code error;
  const std::string target = std::filesystem::read_symlink(descriptor, error).string();
  return !error && target.starts_with(dir.string() + "/");
}

// The status of the regular file that process `pid` has open in the file system of `dir` other
// than the files named there: the new file of the save.
std::optional<struct stat> NewFileOf(pid_t pid, const std::filesystem::path& dir) {
  struct stat directory {};
  if (stat(dir.c_str(), &directory) != 0) return std::nullopt;
  std::error_code error;
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    struct stat file {};
    if (stat(entry.path().c_str(), &file) != 0 || !S_ISREG(file.st_mode) ||
        !(file.st_dev == directory.st_dev || NamedIn(entry.path(), dir))) {
      continue;
    }
    bool named = false;
    for (const char* name : {"lotto52.ki", "lottosz.dat"}) {
      struct stat known {};
      named = named || (stat((dir / name).c_str(), &known) == 0 && known.st_ino == file.st_ino);
    }
    if (!named) return file;
  }
  return std::nullopt;
}

TEST(InterruptedSave, SigkillAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
  int oldKept = 0;
  int newWhole = 0;
  for (int moment = 0; moment < 12; ++moment) {
    SCOPED_TRACE("killed " + std::to_string(8 * moment) + " ms into the save");
    LottoRun s(Slowed(), kWithAnOldYear);
    ASSERT_TRUE(StartSave(s, s.Dir().Path()));
    std::this_thread::sleep_for(milliseconds(8 * moment));
    s.Signal(SIGKILL);
    EXPECT_EQ(s.WaitForExit(), 128 + SIGKILL);
    const std::optional<std::string> left = s.Dir().Read("lotto52.ki");
    if (left == kOldYear) {
      ++oldKept;
    } else if (left == NewYear()) {
      ++newWhole;
    } else {
      ADD_FAILURE() << "the year file is neither the old one nor the whole new one ("
                    << (left ? left->size() : 0) << " bytes)";
    }
    // An unnamed new file has a name only from its link to its rename, once it is whole: a kill
    // in that moment may leave it, whole; a kill during the writes leaves nothing.
    const bool unnamed = MakesUnnamedFiles(s.Dir().Path());
    std::vector<std::string> names = NamesIn(s.Dir().Path());
    std::erase_if(names, [&](const std::string& name) {
      return IsAnUnfinishedYearFile(name) && (!unnamed || s.Dir().Read(name) == NewYear());
    });
    EXPECT_EQ(names, kTheTwoFiles);
  }
  std::printf("[ measured ] %d kills left the old file, %d the whole new one\n", oldKept, newWhole);
  EXPECT_GT(oldKept, 0) << "no kill came while the year was written";
}

// While the year is written, the new file is the process's own, whatever the old file's mode (here
// 0644): no other user may open it, and where the file system allows it, it has no name at all,
// so that a SIGKILL then leaves nothing, not even on the first save. A named one is left by
// SIGKILL alone.
struct NewFileCase {
  const char* name;
  friend void PrintTo(const NewFileCase& c, std::ostream* out) { *out << c.name; }
  bool unnamed;
  bool oldFile;
};

const NewFileCase kNewFileCases[] = {
    {"Unnamed", true, true}, {"Named", false, true}, {"UnnamedOnTheFirstSave", true, false}};

class NewFileTest : public ::testing::TestWithParam<NewFileCase> {};

TEST_P(NewFileTest, IsPrivateWhileTheYearIsWritten) {
  const NewFileCase& c = GetParam();
  if (c.unnamed && !MakesUnnamedFiles(WorkDir().Path())) {
    GTEST_SKIP() << "the file system of the scratch directories has no unnamed files";
  }
  std::vector<std::string> environment = SlowWrites(kWriteDelayMicroseconds);
  if (!c.unnamed) environment.push_back("NO_UNNAMED_FILES=1");
  LottoRun s({.environment = environment}, {.prepare = [&](const WorkDir& dir) {
               if (!c.oldFile) return;
               dir.Write("lotto52.ki", kOldYear);
               std::filesystem::permissions(dir / "lotto52.ki", std::filesystem::perms(0644));
             }});
  const std::vector<std::string> before = NamesIn(s.Dir().Path());
  ASSERT_TRUE(StartSave(s, s.Dir().Path()));
  std::optional<struct stat> file;
  ASSERT_TRUE(s.PumpUntil([&] { return (file = NewFileOf(s.Pid(), s.Dir().Path())).has_value(); }))
      << "the new file is never open";
  if (c.oldFile) {
    EXPECT_EQ(file->st_mode & 0777, 0600u);
  }
  std::vector<std::string> names = NamesIn(s.Dir().Path());
  EXPECT_EQ(std::erase_if(names, IsAnUnfinishedYearFile), c.unnamed ? 0u : 1u);
  s.Signal(SIGKILL);
  EXPECT_EQ(s.WaitForExit(), 128 + SIGKILL);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), c.oldFile ? std::optional(kOldYear) : std::nullopt);
  names = NamesIn(s.Dir().Path());
  EXPECT_EQ(std::erase_if(names, IsAnUnfinishedYearFile), c.unnamed ? 0u : 1u);
  EXPECT_EQ(names, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, NewFileTest, ::testing::ValuesIn(kNewFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal that comes while the year is written: the ending signals wait for the close and find
// the new file renamed in; the faults of the process itself (sent from outside here) are not held,
// and remove the new file before they end the run.
struct SaveSignalCase {
  const char* name;
  friend void PrintTo(const SaveSignalCase& c, std::ostream* out) { *out << c.name; }
  int signal;
  bool held;
  int status;
};

const SaveSignalCase kSaveSignalCases[] = {
    {"Sigterm", SIGTERM, true, 128 + SIGTERM}, {"Sigint", SIGINT, true, 255},
    {"Sigquit", SIGQUIT, true, 128 + SIGQUIT}, {"Sigabrt", SIGABRT, true, 128 + SIGABRT},
    {"Sigusr1", SIGUSR1, true, 128 + SIGUSR1}, {"Sigsegv", SIGSEGV, false, 128 + SIGSEGV},
    {"Sigbus", SIGBUS, false, 128 + SIGBUS},   {"Sigfpe", SIGFPE, false, 128 + SIGFPE},
    {"Sigill", SIGILL, false, 128 + SIGILL},   {"Sigtrap", SIGTRAP, false, 128 + SIGTRAP},
    {"Sigsys", SIGSYS, false, 128 + SIGSYS},
};

class SaveSignalTest : public ::testing::TestWithParam<SaveSignalCase> {};

TEST_P(SaveSignalTest, LeavesTheOldFileOrTheWholeNewOneAndNoOtherFile) {
  const SaveSignalCase& c = GetParam();
  LottoRun s(Slowed(), kWithAnOldYear);
  ASSERT_TRUE(StartSave(s, s.Dir().Path()));
  std::this_thread::sleep_for(milliseconds(20));  // two writes of the seven
  s.Signal(c.signal);
  EXPECT_EQ(s.WaitForExit(), c.status);
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  const std::optional<std::string> left = s.Dir().Read("lotto52.ki");
  if (c.held) {
    EXPECT_EQ(left, NewYear()) << "held until the close";
  } else {
    EXPECT_TRUE(left == kOldYear || left == NewYear())
        << "neither the old file nor the whole new one (" << (left ? left->size() : 0) << " bytes)";
  }
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveSignalTest, ::testing::ValuesIn(kSaveSignalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The system sends SIGHUP and SIGCONT when the terminal goes: the save needs no terminal, and the
// hangup then ends the run as the signal does.
TEST(InterruptedSave, AHangUpLeavesTheFileWholeAndEndsTheRunAsSighup) {
  LottoRun s(Slowed(), kWithAnOldYear);
  ASSERT_TRUE(StartSave(s, s.Dir().Path()));
  s.HangUp();
  EXPECT_EQ(s.WaitForExit(), 128 + SIGHUP);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), NewYear());
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

// A terminal that takes no output, and a resize that asks for a redraw: the save goes on without
// the terminal; the redraw waits for it after the close, where SIGTERM ends the run at once.
TEST(InterruptedSave, AStalledTerminalAndAResizeDoNotHoldTheSave) {
  LottoRun s(Slowed(), kWithAnOldYear);
  ASSERT_TRUE(StartSave(s, s.Dir().Path()));
  s.StopOutput();
  s.Resize(100, 30);
  ASSERT_TRUE(s.PumpUntil([&] { return s.Dir().Read("lotto52.ki") == NewYear(); }))
      << "the save did not end";
  ASSERT_TRUE(s.PumpUntil([&] { return WaitsToWrite(s.Pid()); }))
      << "the redraw waits for the terminal\n"
      << s.Dump();
  const auto sent = Clock::now();
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitForExit(), 128 + SIGTERM);
  const auto ended = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
  std::printf("[ measured ] %.1f ms from SIGTERM to the end of the process\n", ended);
  EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), NewYear());
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

// Two runs in one directory save at the same time, the one whose last line is longer first.
TEST(InterruptedSave, TwoRunsSavingAtOnceLeaveOneRunsWholeFile) {
  WorkDir dir;
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  const Week first = {6, 7, 8, 9, 10};
  PtySession earlier(Slowed(dir.Path()));
  PtySession later(Slowed(dir.Path()));
  ASSERT_TRUE(TypeLines(later, {WeekText(kWeek52)}));
  ASSERT_TRUE(later.WaitForInput());
  ASSERT_TRUE(StartSave(earlier, dir.Path(), first));
  later.Type("1\r");
  ASSERT_TRUE(earlier.WaitForInput());
  ASSERT_TRUE(later.WaitForInput());
  const std::optional<std::string> left = dir.Read("lotto52.ki");
  EXPECT_TRUE(left == NewYear(first) || left == NewYear())
      << "a mixed file of " << (left ? left->size() : 0) << " bytes";
  EXPECT_EQ(NamesIn(dir.Path()), kTheTwoFiles);
  EXPECT_EQ(FinishRun(earlier), 0);
  EXPECT_EQ(FinishRun(later), 0);
}

}  // namespace
}  // namespace e2e
