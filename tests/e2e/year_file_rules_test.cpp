// The save of "lotto52.ki" does what the system lets a shell redirection do, and no more: the
// system opens the name given (protected links, /dev/stdout, mounts), a replacement keeps every
// property of the old file or is not made, and where the system refuses it the file is written in
// place. What the system refuses is made in a scratch directory or a mount namespace of the test's
// own, never on a real device or system file.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/lotto_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Users that no account names, by their IDs alone.
constexpr uid_t kUserA = 1001;
constexpr uid_t kUserB = 1002;

std::string NewYear() {
  return YearFile(FixtureYear(), kWeek52);
}

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// A whole run that must end with status 0, nothing on standard output.
void RunToTheEnd(PtySession& s) {
  ASSERT_TRUE(TypeLines(s, kEntry));
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Stdout(), "");
}

// ---- Links: the system follows them, with its own protections ----

// Another user plants "lotto52.ki" in a sticky directory that anyone may write, as a link to a
// file that only root may read or make: with protected links (fs.protected_symlinks=1) the system
// refuses root to follow it, as it refuses `echo x > lotto52.ki`.
struct PlantedLinkCase {
  const char* name;
  friend void PrintTo(const PlantedLinkCase& c, std::ostream* out) { *out << c.name; }
  bool targetExists;
};

const PlantedLinkCase kPlantedLinkCases[] = {{"ToARootOnlyFile", true},
                                             {"DanglingIntoARootOnlyDirectory", false}};

class PlantedLinkTest : public ::testing::TestWithParam<PlantedLinkCase> {};

TEST_P(PlantedLinkTest, IsRefusedWith5AndTheTargetUntouched) {
  if (geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
  const PlantedLinkCase& c = GetParam();
  WorkDir base;
  const fs::path secret = base / "secret";
  const fs::path sticky = base / "sticky";
  fs::create_directory(secret);
  fs::permissions(secret, fs::perms(0700));
  fs::create_directory(sticky);
  fs::permissions(sticky, fs::perms(01777));
  fs::permissions(base.Path(), fs::perms(0755));
  const fs::path target = secret / "year.ki";
  if (c.targetExists) {
    base.Write("secret/year.ki", "root's own\n");
    fs::permissions(target, fs::perms(0600));
  }
  const fs::path link = sticky / "lotto52.ki";
  fs::create_symlink(target, link);
  ASSERT_EQ(lchown(link.c_str(), kUserA, kUserA), 0);
  const int probe = open(link.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (probe >= 0) {
    close(probe);
    if (!c.targetExists) fs::remove(target);
    GTEST_SKIP() << "the system lets root follow the link: fs.protected_symlinks is off";
  }
  base.Write("sticky/lottosz.dat", YearText(FixtureYear()));
  PtySession s({.directory = sticky});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 5);
  if (c.targetExists) {
    EXPECT_EQ(base.Read("secret/year.ki"), "root's own\n");
  } else {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(NamesIn(sticky), kTheTwoFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinkTest, ::testing::ValuesIn(kPlantedLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "lotto52.ki" a link to /dev/stdout: the year goes into descriptor 1, as a redirection writes
// it, and the second screen reads it back from there.
TEST(LinkToStandardOutput, ARegularFileTakesTheYearAndGivesItBack) {
  std::vector<std::string> expected;
  {
    LottoRun s;
    ASSERT_TRUE(TypeLines(s, kEntry));
    ASSERT_TRUE(s.WaitForInput());
    s.Type("\r");
    ASSERT_TRUE(s.WaitForText(kPrimesCaption));
    expected = s.Screen();
  }
  WorkDir logs;
  LottoRun s({.stdoutFile = logs / "out.log"}, {.prepare = [](const WorkDir& dir) {
               fs::create_symlink("/dev/stdout", dir / "lotto52.ki");
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(logs.Read("out.log"), NewYear());
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText(kPrimesCaption));
  EXPECT_EQ(s.Screen(), expected) << "the second screen counts the year written";
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(logs.Read("out.log"), NewYear());
  EXPECT_EQ(fs::read_symlink(s.Dir() / "lotto52.ki"), "/dev/stdout");
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

TEST(LinkToStandardOutput, APipeTakesTheYear) {
  LottoRun s({}, {.prepare = [](const WorkDir& dir) {
               fs::create_symlink("/dev/stdout", dir / "lotto52.ki");
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(23), AtColumn10(kDone));
  EXPECT_EQ(s.Stdout(), NewYear());
  // The second screen would read the pipe that the test reads.
  s.Signal(SIGTERM);
  EXPECT_EQ(s.WaitForExit(), 128 + SIGTERM);
  EXPECT_EQ(fs::read_symlink(s.Dir() / "lotto52.ki"), "/dev/stdout");
}

// One link more than the system follows (40) is its ELOOP: path not found, 3. A relative link
// leading to an absolute one is followed as the system follows it.
struct LinkChainCase {
  const char* name;
  friend void PrintTo(const LinkChainCase& c, std::ostream* out) { *out << c.name; }
  int links;
  int status;
};

const LinkChainCase kLinkChainCases[] = {{"FortyLinks", 40, 0}, {"FortyOneLinks", 41, 3}};

class LinkChainTest : public ::testing::TestWithParam<LinkChainCase> {};

TEST_P(LinkChainTest, EndsAsTheSystemFollowsIt) {
  const LinkChainCase& c = GetParam();
  LottoRun s({}, {.prepare = [&](const WorkDir& dir) {
               fs::create_directory(dir / "chain");
               dir.Write("chain/year.ki", kOldYear);
               std::string to = dir.Path() / "chain/year.ki";  // absolute, at the chain's end
               for (int i = 1; i < c.links; ++i) {
                 const std::string name = "chain/l" + std::to_string(i);
                 fs::create_symlink(to, dir / name);
                 to = "l" + std::to_string(i);
               }
               fs::create_symlink("chain/" + to, dir / "lotto52.ki");
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  if (c.status == 0) {
    EXPECT_EQ(FinishRun(s), 0);
    EXPECT_EQ(s.Dir().Read("chain/year.ki"), NewYear());
  } else {
    ExpectRuntimeErrorStop(s, c.status);
    EXPECT_EQ(s.Dir().Read("chain/year.ki"), kOldYear);
  }
  EXPECT_EQ(NamesIn(s.Dir() / "chain").size(), static_cast<size_t>(c.links));
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkChainTest, ::testing::ValuesIn(kLinkChainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A device node made in the scratch directory with /dev/full's numbers: written where it is, so
// it fails with a full disk, and stays the device node.
TEST(YearFileIsADevice, IsWrittenInPlaceNeverReplaced) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  LottoRun s({}, {.prepare = [](const WorkDir& dir) {
               ASSERT_EQ(mknod((dir / "lotto52.ki").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
             }});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 101);
  EXPECT_TRUE(S_ISCHR(StatusOf(s.Dir() / "lotto52.ki").st_mode));
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

// ---- Properties kept: a replacement carries them all, or the file is written in place ----

// The POSIX ACL of a file that its owner and user B may read and write, as the system keeps it in
// system.posix_acl_access: a version, then (tag, permissions, ID) entries, little-endian.
std::string AclForOwnerAndB() {
  std::string acl;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  auto entry = [&](uint16_t tag, uint16_t permissions, uint32_t id) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  };
  put(2, 4);
  entry(0x01, 6, ~0u);     // the owner: rw-
  entry(0x02, 6, kUserB);  // user B: rw-
  entry(0x04, 0, ~0u);     // the group: ---
  entry(0x10, 6, ~0u);     // the mask: rw-
  entry(0x20, 0, ~0u);     // others: ---
  return acl;
}

std::optional<std::string> Attribute(const fs::path& path, const char* name) {
  char value[256];
  const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<size_t>(size));
}

// User A's year file, which her ACL lets B write too, with a note of her own (user.*), in a
// directory where anyone may make a file; saved by A, by B, or by root.
struct PropertiesCase {
  const char* name;
  friend void PrintTo(const PropertiesCase& c, std::ostream* out) { *out << c.name; }
  std::string user;  // empty: root
  bool replaced;     // else written in place
};

const PropertiesCase kPropertiesCases[] = {
    {"SavedByItsOwner", std::to_string(kUserA), true},
    {"SavedByTheUserTheAclLetsWrite", std::to_string(kUserB), false},
    {"SavedByRoot", "", true},
};

class PropertiesTest : public ::testing::TestWithParam<PropertiesCase> {};

TEST_P(PropertiesTest, OwnerModeAclAndAttributesAreKept) {
  if (geteuid() != 0) GTEST_SKIP() << "files of other users need root";
  const PropertiesCase& c = GetParam();
  WorkDir programDir;
  const fs::path program = ProgramForAnyUser(programDir);
  WorkDir dir;
  fs::permissions(dir.Path(), fs::perms(0777));
  dir.Write("lottosz.dat", YearText(FixtureYear()));
  fs::permissions(dir / "lottosz.dat", fs::perms(0644));
  const fs::path year = dir / "lotto52.ki";
  dir.Write("lotto52.ki", kOldYear);
  ASSERT_EQ(chown(year.c_str(), kUserA, kUserA), 0);
  const std::string acl = AclForOwnerAndB();
  if (setxattr(year.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
      setxattr(year.c_str(), "user.note", "hers", 4, 0) != 0) {
    GTEST_SKIP() << "the file system keeps no ACL or user attribute: " << std::strerror(errno);
  }
  const struct stat before = StatusOf(year);
  const std::optional<std::string> aclBefore = Attribute(year, "system.posix_acl_access");
  PtySession s({.directory = dir.Path(), .program = program.string(), .user = c.user});
  RunToTheEnd(s);
  EXPECT_EQ(dir.Read("lotto52.ki"), NewYear());
  const struct stat after = StatusOf(year);
  EXPECT_EQ(after.st_uid, kUserA);
  EXPECT_EQ(after.st_gid, kUserA);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Attribute(year, "system.posix_acl_access"), aclBefore);
  EXPECT_EQ(Attribute(year, "user.note"), "hers");
  EXPECT_EQ(after.st_ino != before.st_ino, c.replaced);
  EXPECT_EQ(NamesIn(dir.Path()), kTheTwoFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, PropertiesTest, ::testing::ValuesIn(kPropertiesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Renames the system refuses: written in place, with no new file left ----

// "lotto52.ki" with another file bind-mounted on it, in a mount namespace of the run's own (as in
// a container): no rename replaces a mount, and the year goes through it into the mounted file.
TEST(RefusedRename, ABindMountedYearFileIsWrittenThroughTheMount) {
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace needs root";
  if (IsWindowsProgram(ProgramUnderTest())) GTEST_SKIP() << "a Linux mount";
  if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  LottoRun s(
      {.program = "/usr/bin/unshare",
       .arguments = {"--mount", "--propagation", "private", "/bin/sh", "-c",
                     "mount --bind mounted.ki lotto52.ki && exec \"$0\"", ProgramUnderTest()}},
      {.prepare = [](const WorkDir& dir) {
        dir.Write("lotto52.ki", kOldYear);
        dir.Write("mounted.ki", kOldYear);
      }});
  RunToTheEnd(s);
  EXPECT_EQ(s.Dir().Read("mounted.ki"), NewYear());
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), kOldYear) << "the file under the mount";
  EXPECT_EQ(NamesIn(s.Dir().Path()),
            (std::vector<std::string>{"lotto52.ki", "lottosz.dat", "mounted.ki"}));
}

// A directory that takes new names and never lets them go (chattr +a), made in the scratch
// directory; the flag goes before the directory does.
class AppendOnlyDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "an append-only directory needs root";
    fs::create_directory(path_);
    dir_.Write("years/lottosz.dat", YearText(FixtureYear()));
    dir_.Write("years/lotto52.ki", kOldYear);
    if (!SetAppendOnly(true)) {
      GTEST_SKIP() << "the file system has no append-only directories: " << std::strerror(errno);
    }
    flagged_ = true;
  }
  void TearDown() override {
    if (flagged_) SetAppendOnly(false);
  }

  bool SetAppendOnly(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    const bool set = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL,
                      ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (fd >= 0) close(fd);
    return set;
  }

  WorkDir dir_;
  fs::path path_ = dir_ / "years";
  bool flagged_ = false;
};

TEST_F(AppendOnlyDirectory, TheYearFileIsWrittenInPlaceAndNoNewFileLeft) {
  const ino_t before = StatusOf(path_ / "lotto52.ki").st_ino;
  PtySession s({.directory = path_});
  RunToTheEnd(s);
  EXPECT_EQ(dir_.Read("years/lotto52.ki"), NewYear());
  EXPECT_EQ(StatusOf(path_ / "lotto52.ki").st_ino, before);
  EXPECT_EQ(NamesIn(path_), kTheTwoFiles);
}

// A rename refused where the program did not foresee it (an older system's bind mount, a
// security module): the new file's name goes, and the old file, whole until then, is written in
// place.
struct RefusalCase {
  const char* name;
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::string> seams;
};

const RefusalCase kRefusalCases[] = {
    {"UnnamedNewFileBusy", {"REFUSED_RENAME=" + std::to_string(EBUSY)}},
    {"NamedNewFileNotPermitted", {"REFUSED_RENAME=" + std::to_string(EPERM), "NO_UNNAMED_FILES=1"}},
};

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, TheOldFileIsWrittenInPlace) {
  LottoRun s({.environment = CallSeams(GetParam().seams)},
             {.prepare = [](const WorkDir& dir) { dir.Write("lotto52.ki", kOldYear); }});
  const ino_t before = StatusOf(s.Dir() / "lotto52.ki").st_ino;
  RunToTheEnd(s);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), NewYear());
  EXPECT_EQ(StatusOf(s.Dir() / "lotto52.ki").st_ino, before);
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Calls that a signal interrupts with no break asked: made again ----

struct InterruptedCallCase {
  const char* name;
  friend void PrintTo(const InterruptedCallCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::string> seams;
};

const InterruptedCallCase kInterruptedCallCases[] = {
    {"OpensThatMakeFiles", {"INTERRUPTED_CREATES=1"}},
    {"OpensThatMakeNamedFiles", {"INTERRUPTED_CREATES=1", "NO_UNNAMED_FILES=1"}},
    {"WritesToARegularFile", {"INTERRUPTED_WRITES=1"}},
};

class InterruptedCallTest : public ::testing::TestWithParam<InterruptedCallCase> {};

TEST_P(InterruptedCallTest, AreMadeAgainAndTheYearSaved) {
  LottoRun s({.environment = CallSeams(GetParam().seams)},
             {.prepare = [](const WorkDir& dir) { dir.Write("lotto52.ki", kOldYear); }});
  RunToTheEnd(s);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), NewYear());
  EXPECT_EQ(NamesIn(s.Dir().Path()), kTheTwoFiles);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedCallTest, ::testing::ValuesIn(kInterruptedCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
