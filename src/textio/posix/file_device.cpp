#include "textio/file_device.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>  // renameat
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "textio/break_rule.h"
#include "textio/decimal.h"
#include "textio/io_error.h"
#include "textio/new_file_name.h"
#include "textio/posix/errno_error.h"
#include "textio/posix/process_id.h"

namespace textio {
namespace {

// After a failed call: true when a signal interrupted it and it is to be made again.
bool Retry() {
  return errno == EINTR && !RunBreakRule().GivesUpFileOperation();
}

// Makes the call until it succeeds, fails otherwise than by a signal, or a break gives it up.
template <typename Call>
auto Retried(Call call) {
  auto result = call();
  while (result < 0 && Retry()) result = call();
  return result;
}

uint16_t Failure(FileOperation operation) {
  if (errno == EINTR) return kGivenUpByBreak;
  return IoErrorFromErrno(errno, operation);
}

int Descriptor(FileHandle handle) {
  return static_cast<int>(handle);
}

int OpenRetried(const char* name, int flags) {
  return Retried([&] { return openat(AT_FDCWD, name, flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

// What the system tells of a file: statx alone, for a name and for a file open, so that the
// loader binds one call of the C library for all of them. A name is looked at as stat() looks at
// it, without mounting an automount point.
bool StatusOfName(const char* name, int flags, struct statx& status) {
  return statx(AT_FDCWD, name, flags | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &status) == 0;
}

bool StatusOfFile(int fd, struct statx& status) {
  return statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &status) == 0;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A regular file written is replaced: a new file in its directory takes the bytes and, flushed to
// the disk, is renamed over it at the close. The new file has no name until then where the file
// system allows it (O_TMPFILE); elsewhere its name is kept where the handler of a signal that ends
// the process finds it to remove it. One file is replaced at a time.
struct Replacement {
  int fd = -1;                   // the new file, while it is open
  int target = -1;               // the file replaced, as the system opened it
  int directory = -1;            // the directory whose entry `name` is the file replaced
  char name[NAME_MAX + 1] = {};  // the last part of the name given
  struct statx old {};           // the file replaced, when it was opened
  char file[NAME_MAX + 1] = {};  // the new file's name in the directory, once it has one
  bool unnamed = false;
  // `file` names a file that this process made and has not renamed yet.
  volatile sig_atomic_t made = 0;
};
Replacement replacement;

// All signals wait while the new file is named, renamed or removed, and its name recorded or
// forgotten: a handler never removes a file that is not the process's own, nor misses one.
class AllSignalsHeld {
 public:
  AllSignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~AllSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  AllSignalsHeld(const AllSignalsHeld&) = delete;
  AllSignalsHeld& operator=(const AllSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A terminal where a file is expected is refused, as a directory is: read as a file, it would take
// the keys typed, a Ctrl-C among them, and written, it would spoil the screen. Asked as isatty()
// asks it.
bool IsTerminal(int fd) {
  struct termios settings;
  return tcgetattr(fd, &settings) == 0;
}

// Opens, as `replacement.directory`, the directory that the name given names before its last
// part, as the user wrote it ("." for a name without one), and keeps that last part as
// `replacement.name`.
bool OpenDirectoryOf(const char* name) {
  const size_t length = DirectoryLength(name, "/");
  if (name[length] == '\0') return false;  // "", "dir/": no file's own name
  size_t used = 0;
  if (!AppendToPath(replacement.name, sizeof replacement.name, used, name + length)) return false;
  char path[PATH_MAX] = ".";
  used = 0;
  if (length > 0 && !AppendToPath(path, sizeof path, used, {name, length})) return false;
  replacement.directory =
      Retried([&] { return openat(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  return replacement.directory >= 0;
}

// Whether the directory's entry is the very file opened, and no mount's root: a rename over it
// then puts the new file in its place. Not when the name is a symbolic link (the system followed
// it to the file), nor when a file is mounted on it (a bind mount), which no rename replaces.
bool EntryIsTheFileOpened(const struct statx& opened) {
  struct statx entry;
  if (statx(replacement.directory, replacement.name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
            STATX_TYPE | STATX_INO, &entry) != 0) {
    return false;
  }
  const bool mountRoot = (entry.stx_attributes_mask & entry.stx_attributes &
                          static_cast<uint64_t>(STATX_ATTR_MOUNT_ROOT)) != 0;
  return !mountRoot && entry.stx_ino == opened.stx_ino &&
         entry.stx_dev_major == opened.stx_dev_major && entry.stx_dev_minor == opened.stx_dev_minor;
}

// An append-only or immutable directory takes a new name and never lets it go: a new file named
// there and then refused its rename would stay for good.
bool DirectoryKeepsItsNames() {
  int flags = 0;
  return ioctl(replacement.directory, FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
}

bool NoUnnamedFileThere() {
  return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL;
}

// Whether the system refuses to make or rename a file there (permissions, a sticky directory, a
// mount, no /proc to name an unnamed file by): the file is then written in place. A full disk, a
// fault of the device and the like are failures of the save instead.
bool Refused() {
  return errno == EACCES || errno == EPERM || errno == EBUSY || errno == EXDEV || errno == ENOENT ||
         errno == EMLINK || errno == ENAMETOOLONG || errno == EOPNOTSUPP;
}

// The new file's name in the directory, ".NAME.XXXXXX" (new_file_name.h): the letters differ
// from run to run, and from try to try.
uint64_t NameNewFile() {
  NameNewFileBeside(replacement.name, "/", replacement.file, sizeof replacement.file);
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(ThisProcessId()) << 32) ^
         static_cast<uint64_t>(now.tv_sec);
}

// The named new file, for a file system without unnamed files.
int MakeNamedFile() {
  char* const file = replacement.file;
  uint64_t state = NameNewFile();
  ChooseNewLetters(file, state);
  for (int tries = 0; tries < 100;) {
    const AllSignalsHeld held;
    const int fd =
        openat(replacement.directory, file, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
      replacement.made = 1;
      return fd;
    }
    if (Retry()) continue;
    if (errno != EEXIST) return -1;
    ChooseNewLetters(file, state);
    ++tries;
  }
  return -1;
}

// The new file, private to the process from the moment it exists: unnamed where the file system
// allows it. One that replaces no file is unnamed or not made (-1, EOPNOTSUPP): with no name it
// takes what a file made by the open would (0666 less the umask, or the directory's default ACL).
// -1, with errno set, when none can be made.
int MakeNewFile(bool replacesAFile) {
  replacement.unnamed = true;
  const mode_t mode = replacesAFile ? 0600 : 0666;
  const int fd = Retried(
      [&] { return openat(replacement.directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode); });
  if (fd >= 0 || !NoUnnamedFileThere()) return fd;
  replacement.unnamed = false;
  if (replacesAFile) return MakeNamedFile();
  errno = EOPNOTSUPP;
  return -1;
}

void ForgetReplacement() {
  CloseIfOpen(replacement.target);
  CloseIfOpen(replacement.directory);
}

// Whether the file opened (`fd`, `opened`), or the one that the name is to have (none: -1, null),
// is replaced: a regular file with one link that its directory names itself, in a directory that
// lets names go. When it is, the new file is made; a system that refuses it leaves the file to be
// written in place, or made by the open. A failure to make it (a full disk, too many files open)
// fails the open.
uint16_t StartReplacement(const char* name, int fd, const struct statx* opened, bool& replacing) {
  replacing = false;
  if (replacement.fd >= 0 || (opened != nullptr && opened->stx_nlink != 1)) return 0;
  uint16_t failure = 0;
  if (OpenDirectoryOf(name) && (opened == nullptr || EntryIsTheFileOpened(*opened)) &&
      !DirectoryKeepsItsNames()) {
    replacement.fd = MakeNewFile(opened != nullptr);
    replacing = replacement.fd >= 0;
    if (!replacing && !Refused()) failure = Failure(FileOperation::kOpen);
  }
  if (!replacing) {
    CloseIfOpen(replacement.directory);
    return failure;
  }
  replacement.target = fd;
  if (opened != nullptr) replacement.old = *opened;
  return 0;
}

// Emptied where it is, as a shell redirection empties it.
uint16_t Empty(int fd, FileOperation operation) {
  if (Retried([&] { return ftruncate(fd, 0); }) == 0) return 0;
  return Failure(operation);
}

// What the name given leads to before it is opened.
enum class Found { kRegularFile, kNoFile, kDanglingLink, kOther };

// The name itself first: only a symbolic link needs a second look, at what it leads to.
Found WhatIsThere(const char* name) {
  struct statx status;
  if (!StatusOfName(name, AT_SYMLINK_NOFOLLOW, status)) {
    return errno == ENOENT ? Found::kNoFile : Found::kOther;
  }
  if (S_ISLNK(status.stx_mode) && !StatusOfName(name, 0, status)) {
    return errno == ENOENT ? Found::kDanglingLink : Found::kOther;
  }
  return S_ISREG(status.stx_mode) ? Found::kRegularFile : Found::kOther;
}

// The name given, opened by the system as a shell redirection opens it (every check of the system
// applies: permissions, protected links, magic links such as /dev/stdout, mounts), but not emptied
// yet. A regular file holds the ending signals until it is closed, and is replaced where it can be
// (StartReplacement), else emptied and written in place. A named pipe, a device or a socket is
// written in place and holds no signal: its open or writes may wait for ever. A terminal is
// refused; so is a directory, by the system. Where the name is nothing yet, the new file takes it
// at the close, and whatever ends the run before leaves no file; where it cannot be made so, the
// open makes the file, with the ending signals held from before it, so that a run they end leaves
// no file made empty.
uint16_t OpenForWriting(const char* name, int& fd) {
  const Found found = WhatIsThere(name);
  const bool held = found != Found::kOther;
  if (held) RunBreakRule().HoldEndingSignalsUntilClosed();
  if (found == Found::kNoFile) {
    bool replacing = false;
    const uint16_t failure = StartReplacement(name, -1, nullptr, replacing);
    if (replacing) fd = replacement.fd;
    if (replacing || failure != 0) return failure;
  }
  fd = OpenRetried(name, O_WRONLY | O_CREAT);
  if (fd < 0) return Failure(FileOperation::kOpen);
  struct statx opened {};
  const bool regular = StatusOfFile(fd, opened) && S_ISREG(opened.stx_mode);
  uint16_t failure = 0;
  if (!regular) {
    if (IsTerminal(fd)) failure = kAccessDenied;
  } else {
    if (!held) RunBreakRule().HoldEndingSignalsUntilClosed();
    bool replacing = false;
    failure = StartReplacement(name, fd, &opened, replacing);
    if (replacing) {
      fd = replacement.fd;
      return 0;
    }
    if (failure == 0) failure = Empty(fd, FileOperation::kOpen);
  }
  if (failure != 0) CloseIfOpen(fd);
  return failure;
}

uint16_t WriteAll(int fd, const uint8_t* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const ssize_t done = write(fd, bytes + written, length - written);
    if (done < 0 && Retry()) continue;
    if (done < 0) return Failure(FileOperation::kWrite);
    if (done == 0) return kDiskFull;
    written += static_cast<size_t>(done);
  }
  return 0;
}

// The names of a file's extended attributes, each ended by a zero; false when the file has more
// than the room holds. A file system without them has none.
bool AttributeNames(int fd, char (&names)[4096], ssize_t& length) {
  length = flistxattr(fd, names, sizeof names);
  if (length < 0 && errno == EOPNOTSUPP) length = 0;
  return length >= 0;
}

bool Listed(std::string_view name, const char* names, ssize_t length) {
  for (const char* listed = names; listed < names + length; listed += std::strlen(listed) + 1) {
    if (listed == name) return true;
  }
  return false;
}

// The new file gets the old one's extended attributes (its ACL, security labels, user.*), and
// loses those that it got of its own (a directory's default ACL); false when one cannot be.
bool TakeAttributes(int from, int to) {
  char names[4096];
  ssize_t length = 0;
  if (!AttributeNames(from, names, length)) return false;
  char value[4096];
  for (const char* name = names; name < names + length; name += std::strlen(name) + 1) {
    const ssize_t size = fgetxattr(from, name, value, sizeof value);
    if (size < 0 || fsetxattr(to, name, value, static_cast<size_t>(size), 0) != 0) return false;
  }
  char own[4096];
  ssize_t ownLength = 0;
  if (!AttributeNames(to, own, ownLength)) return false;
  for (const char* name = own; name < own + ownLength; name += std::strlen(name) + 1) {
    if (!Listed(name, names, length) && fremovexattr(to, name) != 0) return false;
  }
  return true;
}

// The new file gets every property of the old one, or the old one is written in place: its owner
// and group (only root gives a file away; a user keeps a group that is one of the user's), its
// extended attributes, and last its permission bits, since a change of owner clears the
// set-user-ID and set-group-ID bits.
bool TakeProperties(int fd) {
  const struct statx& old = replacement.old;
  return fchown(fd, old.stx_uid, old.stx_gid) == 0 && TakeAttributes(replacement.target, fd) &&
         fchmod(fd, old.stx_mode & 07777) == 0;
}

// The unnamed new file gets a name: through /proc, or without it where the process may.
bool LinkUnnamedFile(int fd) {
  constexpr std::string_view kDescriptors = "/proc/self/fd/";
  char path[kDescriptors.size() + kLongestDecimal + 1];
  std::memcpy(path, kDescriptors.data(), kDescriptors.size());
  path[kDescriptors.size() + FormatDecimal(fd, path + kDescriptors.size())] = '\0';
  if (linkat(AT_FDCWD, path, replacement.directory, replacement.file, AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  return errno == ENOENT &&
         linkat(fd, "", replacement.directory, replacement.file, AT_EMPTY_PATH) == 0;
}

bool NameUnnamedFile(int fd) {
  uint64_t state = NameNewFile();
  for (int tries = 0; tries < 100; ++tries) {
    ChooseNewLetters(replacement.file, state);
    if (Retried([&] { return LinkUnnamedFile(fd) ? 0 : -1; }) == 0) {
      replacement.made = 1;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The new file named, where it is not yet, and renamed over the old one, in one step for the
// signal handlers. Refused, the name it got is removed.
bool RenameIntoPlace(int fd) {
  const AllSignalsHeld held;
  if (replacement.unnamed && !NameUnnamedFile(fd)) return false;
  const int renamed = Retried([] {
    return renameat(replacement.directory, replacement.file, replacement.directory,
                    replacement.name);
  });
  const int refusal = errno;
  if (renamed != 0) RemoveUnfinishedFile();
  replacement.made = 0;
  errno = refusal;
  return renamed == 0;
}

// Flushed too, the directory holds the rename on the disk. A directory whose file system flushes
// none is left to the system; a flush that fails to reach the disk is a write fault.
uint16_t FlushDirectory() {
  const bool lost = fsync(replacement.directory) != 0 && errno == EIO;
  return lost ? kWriteFault : 0;
}

// The name of a named new file goes, with the signals held: a handler never removes it again.
void RemoveNewFileName() {
  if (!replacement.made) return;
  const AllSignalsHeld held;
  RemoveUnfinishedFile();
}

// The replacement refused: the old file, whole until now, is emptied and takes the new file's
// bytes where it is, as a shell redirection writes it; where there was none, the file is made as
// the open makes it.
uint16_t WriteInPlace(int from) {
  if (replacement.target < 0) {
    replacement.target = Retried([] {
      return openat(replacement.directory, replacement.name,
                    O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (replacement.target < 0) return Failure(FileOperation::kOpen);
  }
  const int to = replacement.target;
  const uint16_t emptied = Empty(to, FileOperation::kWrite);
  if (emptied != 0) return emptied;
  uint8_t bytes[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = Retried([&] { return pread(from, bytes, sizeof bytes, offset); });
    if (got < 0) return Failure(FileOperation::kWrite);
    if (got == 0) return 0;
    const uint16_t failure = WriteAll(to, bytes, static_cast<size_t>(got));
    if (failure != 0) return failure;
    offset += got;
  }
}

// The new file, flushed to the disk, takes the old one's place in one rename: before it the old
// file is whole, after it the new one. Where the new file cannot take every property of the old,
// or the system refuses the rename (a bind mount, a sticky directory), the old file is written in
// place instead. A failure before that removes the new file.
uint16_t FinishReplacement(int fd) {
  replacement.fd = -1;
  uint16_t failure = 0;
  if (replacement.target >= 0 && !TakeProperties(fd)) {
    RemoveNewFileName();
    failure = WriteInPlace(fd);
  } else if (Retried([&] { return fsync(fd); }) != 0) {
    failure = IoErrorFromErrno(errno, FileOperation::kClose);
  } else if (RenameIntoPlace(fd)) {
    failure = FlushDirectory();
  } else {
    failure = Refused() ? WriteInPlace(fd) : IoErrorFromErrno(errno, FileOperation::kClose);
  }
  RemoveNewFileName();
  close(fd);
  const int target = replacement.target;
  replacement.target = -1;
  if (target >= 0 && close(target) != 0 && failure == 0) {
    failure = IoErrorFromErrno(errno, FileOperation::kClose);
  }
  CloseIfOpen(replacement.directory);
  return failure;
}

// A failed write ends the file's operation, and the run at its statement: the new file of a
// replacement goes, so the old one stays whole, and the signals held are let go.
void GiveUpWriting(int fd) {
  if (fd == replacement.fd) {
    replacement.fd = -1;
    RemoveNewFileName();
    ForgetReplacement();
  }
  RunBreakRule().EndFileOperation();
}

}  // namespace

bool NamesASmallRegularFile(const char* name, uint64_t bytes) {
  struct statx status;
  return StatusOfName(name, 0, status) && S_ISREG(status.stx_mode) && status.stx_size <= bytes;
}

uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle, bool& regular) {
  regular = false;
  if (RunBreakRule().GivesUpOpening()) return kGivenUpByBreak;
  if (forWriting) {
    int fd = -1;
    const uint16_t failure = OpenForWriting(name, fd);
    if (failure != 0) {
      RunBreakRule().EndFileOperation();
      return failure;
    }
    handle = fd;
    return 0;
  }
  const int fd = OpenRetried(name, O_RDONLY);
  if (fd < 0) {
    const uint16_t failure = Failure(FileOperation::kOpen);
    RunBreakRule().EndFileOperation();
    return failure;
  }
  struct statx status;
  const bool known = StatusOfFile(fd, status);
  // A directory or a terminal where a file is expected; a regular file is neither.
  const bool isRegular = known && S_ISREG(status.stx_mode);
  if ((known && S_ISDIR(status.stx_mode)) || (!isRegular && IsTerminal(fd))) {
    close(fd);
    RunBreakRule().EndFileOperation();
    return kAccessDenied;
  }
  handle = fd;
  regular = isRegular;
  return 0;
}

uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got) {
  got = 0;
  if (RunBreakRule().GivesUpFileOperation()) return kGivenUpByBreak;
  const ssize_t done = Retried([&] { return read(Descriptor(handle), bytes, room); });
  if (done < 0) return Failure(FileOperation::kRead);
  got = static_cast<size_t>(done);
  return 0;
}

uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length) {
  const uint16_t failure = WriteAll(Descriptor(handle), bytes, length);
  if (failure != 0) GiveUpWriting(Descriptor(handle));
  return failure;
}

uint16_t CloseDiskFile(FileHandle handle) {
  const int fd = Descriptor(handle);
  uint16_t failure = 0;
  if (fd == replacement.fd) {
    failure = FinishReplacement(fd);
  } else if (close(fd) != 0) {
    failure = IoErrorFromErrno(errno, FileOperation::kClose);
  }
  RunBreakRule().EndFileOperation();
  return failure;
}

void RemoveUnfinishedFile() {
  if (replacement.made) unlinkat(replacement.directory, replacement.file, 0);
  replacement.made = 0;
}

}  // namespace textio
