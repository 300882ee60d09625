// "lottosz.dat" read in its different shapes, and "lotto52.ki" written from it, end to end; what
// "lotto52.ki" was before the run (a link, a named pipe, its mode and owner) is kept.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/lotto_run.h"

namespace e2e {
namespace {

// Every run here enters the week 1 2 3 4 5 and asks for week 1.
const std::vector<std::string> kEntry = {"1 2 3 4 5", "1"};
const Week kWeek52 = {1, 2, 3, 4, 5};

std::string Joined(const Year& year, const std::string& betweenNumbers,
                   const std::string& betweenWeeks) {
  std::string text;
  for (const Week& week : year) {
    for (int p = 0; p < 5; ++p) text += (p ? betweenNumbers : "") + std::to_string(week[p]);
    text += betweenWeeks;
  }
  return text;
}

Year WithFirstWeek(Week first) {
  Year year = FixtureYear();
  year[0] = first;
  return year;
}

Year ZerosBut(std::initializer_list<int> leading) {
  Year year(51, Week{});
  int i = 0;
  for (int n : leading) year[i / 5][i % 5] = n, ++i;
  return year;
}

struct YearCase {
  const char* name;
  friend void PrintTo(const YearCase& c, std::ostream* out) { *out << c.name; }
  std::string lottosz;  // the input file's bytes
  Year year;            // weeks 1 to 51 as they must be read
};

const YearCase kYearCases[] = {
    {"OneWeekALine", YearText(FixtureYear()), FixtureYear()},
    {"All255OnOneLine", Joined(FixtureYear(), " ", " "), FixtureYear()},
    {"TabsBlanksBlankLinesAndCrLf", "\r\n\t " + Joined(FixtureYear(), "\t  ", "\r\n\r\n \t\r\n"),
     FixtureYear()},
    {"HexNegativeAndLargeValuesModulo256",
     "$1F -1 300 $5a 256\n" +
         YearText(FixtureYear()).substr(YearText(FixtureYear()).find('\n') + 1),
     WithFirstWeek({31, 255, 44, 90, 0})},
    {"JunkAfterThe255thTokenIgnored", YearText(FixtureYear()) + "1 banana 12x $ - \x1a 9\n",
     FixtureYear()},
    {"EmptyFileReadsZeros", "", ZerosBut({})},
    {"ShortFileReadsZerosForTheRest", "7 8 9\n10 11\n12 13", ZerosBut({7, 8, 9, 10, 11, 12, 13})},
    {"CtrlZEndsTheData", "1 2 3\x1a 4 5 6\n", ZerosBut({1, 2, 3})},
};

class YearFileTest : public ::testing::TestWithParam<YearCase> {};

TEST_P(YearFileTest, ReadAndWrittenBack) {
  const YearCase& c = GetParam();
  LottoRun s({}, {.lottosz = c.lottosz});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_TRUE(ScreenIs(
      s,
      FirstScreenRows({{"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", WeekRow(c.year[0])})));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(c.year, kWeek52));
  EXPECT_EQ(s.Dir().Read("lottosz.dat"), c.lottosz) << "the input file is only read";
  EXPECT_EQ(s.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, YearFileTest, ::testing::ValuesIn(kYearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(YearFile, OlderLongerFileReplacedWhole) {
  std::string old;
  for (int i = 0; i < 300; ++i) old += "99 98 97 96 95 \r\n";
  LottoRun s({}, {.prepare = [&](const WorkDir& dir) { dir.Write("lotto52.ki", old); }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(23), AtColumn10(kDone));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), kWeek52));
  EXPECT_EQ(NamesIn(s.Dir().Path()), (std::vector<std::string>{"lotto52.ki", "lottosz.dat"}))
      << "no other file is left beside it";
}

// ---- What "lotto52.ki" was before the run, kept as it was ----

namespace fs = std::filesystem;

const std::string kOldYear = "an older year\r\n";

// Found out before anything is written. Windows refuses to write a read-only file for every user;
// on Linux root may (AsAnotherUser.ReadOnlyYearFileKeepsItsBytes runs it as another user).
TEST(YearFile, ReadOnlyFileKeepsItsBytes) {
  if (!IsWindowsProgram(ProgramUnderTest()) && geteuid() == 0) {
    GTEST_SKIP() << "root may write a read-only file";
  }
  LottoRun s({}, {.prepare = [](const WorkDir& dir) {
               dir.Write("lotto52.ki", kOldYear);
               fs::permissions(dir / "lotto52.ki", fs::perms(0444));
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 5);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), kOldYear);
  EXPECT_EQ(NamesIn(s.Dir().Path()), (std::vector<std::string>{"lotto52.ki", "lottosz.dat"}));
}

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

void WriteOldYear(const WorkDir& dir, mode_t mode) {
  dir.Write("lotto52.ki", kOldYear);
  fs::permissions(dir / "lotto52.ki", static_cast<fs::perms>(mode));
}

struct YearFileKindCase {
  const char* name;
  friend void PrintTo(const YearFileKindCase& c, std::ostream* out) { *out << c.name; }
  void (*prepare)(const WorkDir& dir);
  // After the run, which must have written the new year where "lotto52.ki" leads.
  void (*check)(const WorkDir& dir);
  bool rootOnly = false;  // only root may set it up, or write it
};

const YearFileKindCase kYearFileKindCases[] = {
    {"NewFileTakesTheUmask", [](const WorkDir&) {},
     [](const WorkDir& dir) {
       EXPECT_EQ(StatusOf(dir / "lotto52.ki").st_mode & 07777, 0666 & ~CurrentUmask());
       EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"lotto52.ki", "lottosz.dat"}));
     }},
    {"ModeOwnerAndGroupKept",
     [](const WorkDir& dir) {
       WriteOldYear(dir, 0604);
       ASSERT_EQ(chown((dir / "lotto52.ki").c_str(), 65534, 65534), 0);
     },
     [](const WorkDir& dir) {
       const struct stat status = StatusOf(dir / "lotto52.ki");
       EXPECT_EQ(status.st_mode & 07777, 0604u);
       EXPECT_EQ(status.st_uid, 65534u);
       EXPECT_EQ(status.st_gid, 65534u);
     },
     true},
    {"ReadOnlyFileOverwrittenByRoot", [](const WorkDir& dir) { WriteOldYear(dir, 0444); },
     [](const WorkDir& dir) {
       EXPECT_EQ(StatusOf(dir / "lotto52.ki").st_mode & 07777, 0444u);
       EXPECT_EQ(NamesIn(dir.Path()), (std::vector<std::string>{"lotto52.ki", "lottosz.dat"}));
     },
     true},
    // A new file renamed in would leave the other name on the old bytes.
    {"HardLinksWrittenInPlace",
     [](const WorkDir& dir) {
       WriteOldYear(dir, 0644);
       fs::create_hard_link(dir / "lotto52.ki", dir / "copy.ki");
     },
     [](const WorkDir& dir) {
       EXPECT_EQ(dir.Read("copy.ki"), YearFile(FixtureYear(), kWeek52));
       EXPECT_EQ(StatusOf(dir / "copy.ki").st_ino, StatusOf(dir / "lotto52.ki").st_ino);
     }},
    // As a shell redirection does: the file the links lead to is written, a relative link's
    // target found from the link's own directory; the links stay.
    {"ChainOfSymbolicLinksLeadsToTheFileWritten",
     [](const WorkDir& dir) {
       fs::create_directory(dir / "keep");
       dir.Write("keep/year.ki", kOldYear);
       fs::create_symlink("year.ki", dir / "keep/link.ki");
       fs::create_symlink("keep/link.ki", dir / "lotto52.ki");
     },
     [](const WorkDir& dir) {
       EXPECT_EQ(fs::read_symlink(dir / "lotto52.ki"), "keep/link.ki");
       EXPECT_EQ(fs::read_symlink(dir / "keep/link.ki"), "year.ki");
       EXPECT_EQ(dir.Read("keep/year.ki"), YearFile(FixtureYear(), kWeek52));
       EXPECT_EQ(NamesIn(dir / "keep"), (std::vector<std::string>{"link.ki", "year.ki"}));
       EXPECT_EQ(NamesIn(dir.Path()),
                 (std::vector<std::string>{"keep", "lotto52.ki", "lottosz.dat"}));
     }},
    {"DanglingSymbolicLinkMakesItsTarget",
     [](const WorkDir& dir) { fs::create_symlink(dir / "year.ki", dir / "lotto52.ki"); },
     [](const WorkDir& dir) {
       EXPECT_EQ(fs::read_symlink(dir / "lotto52.ki"), dir / "year.ki");
       EXPECT_EQ(dir.Read("year.ki"), YearFile(FixtureYear(), kWeek52));
       EXPECT_EQ(NamesIn(dir.Path()),
                 (std::vector<std::string>{"lotto52.ki", "lottosz.dat", "year.ki"}));
     }},
};

class YearFileKindTest : public ::testing::TestWithParam<YearFileKindCase> {};

TEST_P(YearFileKindTest, WrittenWhereItLeadsAndKeptAsItWas) {
  const YearFileKindCase& c = GetParam();
  if (c.rootOnly && geteuid() != 0) GTEST_SKIP() << "needs root";
  LottoRun s({}, {.prepare = c.prepare});
  ASSERT_TRUE(TypeLines(s, kEntry));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), kWeek52));
  c.check(s.Dir());
}

INSTANTIATE_TEST_SUITE_P(Cases, YearFileKindTest, ::testing::ValuesIn(kYearFileKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A named pipe is written as it is: what the program writes comes through it, and the second
// screen reads what the test then sends through it.
TEST(YearFileKind, NamedPipeWrittenInPlace) {
  LottoRun s({}, {.prepare = [](const WorkDir& dir) {
               ASSERT_EQ(mkfifo((dir / "lotto52.ki").c_str(), 0644), 0);
             }});
  const std::string path = (s.Dir() / "lotto52.ki").string();
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  std::string came(4096, '\0');
  const ssize_t got = read(reader, came.data(), came.size());
  close(reader);
  came.resize(got > 0 ? static_cast<size_t>(got) : 0);
  EXPECT_EQ(came, YearFile(FixtureYear(), kWeek52));
  s.Type("\r");
  // Opened for writing once the program opens it for reading.
  int writer = -1;
  ASSERT_TRUE(s.PumpUntil([&] {
    writer = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  })) << "the second screen never opened the pipe";
  EXPECT_EQ(write(writer, came.data(), came.size()), static_cast<ssize_t>(came.size()));
  close(writer);
  ASSERT_TRUE(s.WaitForText(kPrimesCaption));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
}

}  // namespace
}  // namespace e2e
