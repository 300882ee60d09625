// File-system faults met by a real run: a full device, files and directories the user may not
// use, the year file changed behind the program's back, and a huge input. Each run checks the
// exit status, the runtime-error message, the screen kept and what is left on disk.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/lotto_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const std::string kReportHeading = "A kihúzott számok gyakorisága.";
const RunFiles kWithAnOldYear = {
    .prepare = [](const WorkDir& dir) { dir.Write("lotto52.ki", kOldYear); }};

std::string NewYear() {
  return YearFile(FixtureYear(), kWeek52);
}

std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

FirstScreen Reaching(Reached reached) {
  FirstScreen screen{{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "", reached};
  if (reached != Reached::kWeekAsked) screen.week = WeekRow(FixtureYear()[0]);
  return screen;
}

// ---- An unprivileged user meets permissions (root would pass every check) ----

class AsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
    program_ = ProgramForAnyUser(programDir_);
    dir_.Write("lottosz.dat", YearText(FixtureYear()));
    fs::permissions(dir_ / "lottosz.dat", fs::perms(0644));
    fs::permissions(dir_.Path(), fs::perms(0777));
  }

  SessionOptions AsNobody() const {
    return {.directory = dir_.Path(), .program = program_.string(), .user = "nobody"};
  }

  // Types the entry and waits for the end, which must be runtime error 5.
  void RunExpectingAccessDenied(Reached reached) {
    PtySession s(AsNobody());
    ASSERT_TRUE(TypeLines(s, kEntry));
    ExpectRuntimeErrorStop(s, 5);
    EXPECT_TRUE(ScreenIs(s, FirstScreenRows(Reaching(reached))));
  }

  // A whole run, which must replace or write the year file.
  void RunToTheEnd() {
    PtySession s(AsNobody());
    ASSERT_TRUE(TypeLines(s, kEntry));
    EXPECT_EQ(FinishRun(s), 0);
    EXPECT_EQ(s.Stdout(), "");
    EXPECT_EQ(dir_.Read("lotto52.ki"), NewYear());
  }

  // An old year file of root's that anyone may write.
  void WriteOldYearForAnyone() {
    dir_.Write("lotto52.ki", kOldYear);
    fs::permissions(dir_ / "lotto52.ki", fs::perms(0666));
  }

  WorkDir programDir_;
  WorkDir dir_;
  fs::path program_;
};

TEST_F(AsAnotherUser, DirectoryWithoutWritePermission) {
  fs::permissions(dir_.Path(), fs::perms(0555));
  RunExpectingAccessDenied(Reached::kWeekShown);
  EXPECT_FALSE(dir_.Exists("lotto52.ki"));
  EXPECT_EQ(NamesIn(dir_.Path()), std::vector<std::string>{"lottosz.dat"});
}

// Found out before anything is written: the old file is not replaced.
TEST_F(AsAnotherUser, ReadOnlyYearFileKeepsItsBytes) {
  const std::string old = "old contents\r\n";
  dir_.Write("lotto52.ki", old);
  fs::permissions(dir_ / "lotto52.ki", fs::perms(0444));
  RunExpectingAccessDenied(Reached::kWeekShown);
  EXPECT_EQ(dir_.Read("lotto52.ki"), old);
  EXPECT_EQ(NamesIn(dir_.Path()), kTheTwoFiles);
}

// No new file can be added beside the year file, which may be written: it is written in place.
TEST_F(AsAnotherUser, WritableYearFileInADirectoryWithoutWritePermissionIsWrittenInPlace) {
  WriteOldYearForAnyone();
  fs::permissions(dir_.Path(), fs::perms(0555));
  RunToTheEnd();
  EXPECT_EQ(NamesIn(dir_.Path()), kTheTwoFiles);
}

// Another user's file in a directory with the sticky bit (as /tmp): no new file could take its
// owner (and the directory would refuse the rename); the user may write it, and it is written in
// place.
TEST_F(AsAnotherUser, AnotherUsersYearFileInAStickyDirectoryIsWrittenInPlace) {
  WriteOldYearForAnyone();
  fs::permissions(dir_.Path(), fs::perms(01777));
  RunToTheEnd();
  struct stat status {};
  ASSERT_EQ(stat((dir_ / "lotto52.ki").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u) << "still root's";
  EXPECT_EQ(NamesIn(dir_.Path()), kTheTwoFiles);
}

TEST_F(AsAnotherUser, UnreadableInputFile) {
  fs::permissions(dir_ / "lottosz.dat", fs::perms(0600));
  RunExpectingAccessDenied(Reached::kWeekAsked);
  EXPECT_FALSE(dir_.Exists("lotto52.ki"));
}

// ---- Faults of the input file ----

TEST(InputFault, DirectoryInPlaceOfTheInputFile) {
  LottoRun s({}, {.lottosz = std::nullopt, .prepare = [](const WorkDir& dir) {
                    fs::create_directory(dir / "lottosz.dat");
                  }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 5);
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(Reaching(Reached::kWeekAsked))));
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
}

// ---- A terminal in the place of a file ----

// The terminal is the program's keyboard and screen, never one of its files: a link from either
// file to it, or to any other terminal, is refused as a directory is, before a byte is read or
// written. Read as a file, it would take the keys typed, a Ctrl-C among them.
struct TerminalAsFileCase {
  const char* name;
  friend void PrintTo(const TerminalAsFileCase& c, std::ostream* out) { *out << c.name; }
  const char* file;
  const char* terminal;
  Reached reached;
};

const TerminalAsFileCase kTerminalAsFileCases[] = {
    {"InputFileIsTheTerminal", "lottosz.dat", "/dev/tty", Reached::kWeekAsked},
    {"InputFileIsANewTerminal", "lottosz.dat", "/dev/ptmx", Reached::kWeekAsked},
    {"YearFileIsTheTerminal", "lotto52.ki", "/dev/tty", Reached::kWeekShown},
};

class TerminalAsFileTest : public ::testing::TestWithParam<TerminalAsFileCase> {};

TEST_P(TerminalAsFileTest, IsRefusedWith5) {
  const TerminalAsFileCase& c = GetParam();
  LottoRun s({}, {.prepare = [&](const WorkDir& dir) {
               fs::remove(dir / c.file);
               fs::create_symlink(c.terminal, dir / c.file);
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 5);
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(Reaching(c.reached))));
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminalAsFileTest, ::testing::ValuesIn(kTerminalAsFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the 255 numbers at its start are read; the gigabyte of zero bytes after them never is.
TEST(InputFault, HugeInputFileWhoseNumbersComeFirst) {
  LottoRun s({}, {.prepare = [](const WorkDir& dir) {
               fs::resize_file(dir / "lottosz.dat", uintmax_t{1} << 30);
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(Reaching(Reached::kFileWritten))));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), kWeek52));
}

// ---- The year file cannot be written whole ----

// A tmpfs of a few pages mounted on a directory of its own, filled to the last byte; unmounted
// (lazily, in case a process still uses it) before the directory goes.
class FullDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    mountPoint_ = dir_ / "full";
    fs::create_directory(mountPoint_);
    if (mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=16k") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
    std::ofstream(mountPoint_ / "lottosz.dat") << YearText(FixtureYear());
    std::ofstream(mountPoint_ / "lotto52.ki") << kOldYear;
    std::ofstream filler(mountPoint_ / "filler", std::ios::binary);
    const std::string block(512, 'x');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  void TearDown() override {
    if (mounted_) umount2(mountPoint_.c_str(), MNT_DETACH);
  }

  WorkDir dir_;
  fs::path mountPoint_;
  bool mounted_ = false;
};

// No page is left for the new file's data: the old file stays whole, and the new one goes.
TEST_F(FullDevice, StopsWith101AndKeepsTheOldFileWhole) {
  PtySession s({.directory = mountPoint_});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 101);
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(Reaching(Reached::kWeekShown))));
  EXPECT_EQ(ReadFile(mountPoint_ / "lotto52.ki"), kOldYear);
  EXPECT_EQ(NamesIn(mountPoint_),
            (std::vector<std::string>{"filler", "lotto52.ki", "lottosz.dat"}));
}

// A write that the system takes only in part (here up to a file size limit).
TEST(PartialWrite, StopsWith101AndKeepsTheOldFileWhole) {
  constexpr long long kLimit = 300;  // inside the third 128-byte block
  LottoRun s({.fileSizeLimit = kLimit}, kWithAnOldYear);
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 101);
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(Reaching(Reached::kWeekShown))));
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), kOldYear);
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

// ---- "lotto52.ki" changed during the wait before the second screen ----

struct ChangedYearFileCase {
  const char* name;
  friend void PrintTo(const ChangedYearFileCase& c, std::ostream* out) { *out << c.name; }
  const char* replacement;  // null: the file is removed
  int code;
};

const ChangedYearFileCase kChangedYearFileCases[] = {
    {"Removed", nullptr, 2},
    {"ReplacedByAMalformedFile", "1 2 3 4 5 \r\n6 7 x 9 10 \r\n", 106},
};

class ChangedYearFileTest : public ::testing::TestWithParam<ChangedYearFileCase> {};

TEST_P(ChangedYearFileTest, StopsUnderTheHeadingOfTheSecondScreen) {
  const ChangedYearFileCase& c = GetParam();
  LottoRun s;
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  ASSERT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), kWeek52));
  if (c.replacement == nullptr) {
    fs::remove(s.Dir() / "lotto52.ki");
  } else {
    s.Dir().Write("lotto52.ki", c.replacement);
  }
  s.Type("\r");
  ExpectRuntimeErrorStop(s, c.code);
  EXPECT_TRUE(ScreenIs(s, ScreenWith({{2, AtColumn10(kReportHeading)}})));
  EXPECT_EQ(s.Cursor(), (Position{10 + 30, 2}));
  if (c.replacement == nullptr) {
    EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
  } else {
    EXPECT_EQ(s.Dir().Read("lotto52.ki"), c.replacement) << "the year file is only read back";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedYearFileTest, ::testing::ValuesIn(kChangedYearFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
