#include "textio/file_device.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "textio/break_rule.h"
#include "textio/io_error.h"
#include "textio/new_file_name.h"
#include "textio/posix/errno_error.h"

namespace textio {
namespace {

// After a failed call: true when a signal interrupted it and it is to be made again.
bool Retry() {
  return errno == EINTR && !RunBreakRule().GivesUpFileOperation();
}

uint16_t Failure(FileOperation operation) {
  if (errno == EINTR) return kGivenUpByBreak;
  return IoErrorFromErrno(errno, operation);
}

int Descriptor(FileHandle handle) {
  return static_cast<int>(handle);
}

int OpenRetried(const char* name, int flags) {
  int fd;
  do {
    fd = open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && Retry());
  return fd;
}

ssize_t ReadRetried(int fd, uint8_t* bytes, size_t room) {
  ssize_t done;
  do {
    done = read(fd, bytes, room);
  } while (done < 0 && Retry());
  return done;
}

// A regular file written is replaced: a new file beside it takes the bytes and, flushed to the
// disk, is renamed over it at the close. The names are kept where the handler of a signal that
// ends the process finds the new file to remove it. One file is replaced at a time.
struct Replacement {
  char target[PATH_MAX];  // the file replaced: the name given, its symbolic links followed
  char file[PATH_MAX];    // the new one, in the same directory
  int fd = -1;            // the new file, while it is open
  // `file` names a file that this process made and has not renamed yet.
  volatile sig_atomic_t made = 0;
};
Replacement replacement;

// The most symbolic links followed, as many as the system follows.
constexpr int kMostLinks = 40;

// All signals wait while the new file's name is recorded with the file made, or forgotten with
// the file renamed: a handler never removes a file that is not the process's own, nor misses one.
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

// Follows the symbolic links that `name` is, as an open does (and a shell redirection): the
// replacement's target is then the file they lead to, which may not exist yet. False, with errno
// set, when the links go round or the path grows too long. A readlink that fails tells that there
// is no link to follow: the calls that come next meet what made it fail.
bool FollowLinks(const char* name) {
  char* const target = replacement.target;
  size_t used = 0;
  errno = ENAMETOOLONG;
  if (!AppendToPath(target, PATH_MAX, used, name)) return false;
  // The new file is not named yet: its room holds each link read.
  char* const link = replacement.file;
  for (int links = 0;; ++links) {
    const ssize_t length = readlink(target, link, PATH_MAX);
    if (length < 0) return true;
    if (links == kMostLinks) {
      errno = ELOOP;
      return false;
    }
    // A relative link leads from the link's own directory.
    used = link[0] == '/' ? 0 : DirectoryLength(target, "/");
    errno = ENAMETOOLONG;
    if (!AppendToPath(target, PATH_MAX, used, {link, static_cast<size_t>(length)})) return false;
  }
}

// Calls `use` with the path of the target's directory ("." for a name without one).
template <typename Use>
bool WithDirectory(Use use) {
  char* const target = replacement.target;
  const size_t length = DirectoryLength(target, "/");
  if (length == 0) return use(".");
  const char kept = target[length];
  target[length] = '\0';
  const bool result = use(target);
  target[length] = kept;
  return result;
}

// Whether a new file renamed over `old` takes its place as the same file: not when it has other
// hard links, which would go on naming the old bytes, nor where the directory's sticky bit keeps
// the rename for the owner of the file or of the directory (and root).
bool Replaceable(const struct stat& old) {
  if (old.st_nlink > 1) return false;
  struct stat directory;
  if (!WithDirectory([&](const char* path) { return stat(path, &directory) == 0; })) return true;
  const uid_t user = geteuid();
  return (directory.st_mode & S_ISVTX) == 0 || user == 0 || user == old.st_uid ||
         user == directory.st_uid;
}

// Whether the process may write the file, as it would write it in place: the open tells (a
// read-only file, a file system mounted read-only, root's rights).
bool Writable(const char* name) {
  const int fd = OpenRetried(name, O_WRONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// The new file beside the target (new_file_name.h), created as a new year file is: mode 0666 less
// the umask. -1, with errno set, when it cannot be made.
int MakeNewFile() {
  char* const file = replacement.file;
  if (!NameNewFileBeside(replacement.target, "/", file, PATH_MAX)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t state = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^
                   static_cast<uint64_t>(now.tv_sec);
  for (int tries = 0; tries < 100; ++tries) {
    ChooseNewLetters(file, state);
    const AllSignalsHeld held;
    const int fd = open(file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      replacement.made = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// The new file gets the old one's owner, group and permission bits, where the process may set
// them (only root gives a file away; a user keeps the group where it is one of the user's); the
// owner first, since a change of it clears the set-user-ID and set-group-ID bits.
void TakeOwnerAndMode(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int grouped = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  [[maybe_unused]] const int moded = fchmod(fd, old.st_mode & 07777);
}

// A terminal where a file is expected is refused, as a directory is: read as a file, it would take
// the keys typed, a Ctrl-C among them, and written, it would spoil the screen.
bool IsTerminal(int fd) {
  return isatty(fd) != 0;
}

// Emptied and written where it is, through its links.
uint16_t OpenInPlace(const char* name, int& fd) {
  fd = OpenRetried(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return Failure(FileOperation::kOpen);
  if (!IsTerminal(fd)) return 0;
  close(fd);
  fd = -1;
  return kAccessDenied;
}

// A regular file is replaced, and holds the ending signals until it is closed. Where it cannot be
// replaced as the same file (other hard links, a sticky directory), or no new file may be made
// beside it, it is written in place; so is a named pipe, a device or a socket, which holds no
// signal: its open or writes may wait for ever. A directory is refused.
uint16_t OpenForWriting(const char* name, int& fd) {
  if (replacement.fd >= 0) return OpenInPlace(name, fd);
  if (!FollowLinks(name)) return Failure(FileOperation::kOpen);
  const char* const target = replacement.target;
  struct stat old;
  const bool exists = stat(target, &old) == 0;
  if (!exists && errno != ENOENT) return Failure(FileOperation::kOpen);
  if (exists && S_ISDIR(old.st_mode)) return kAccessDenied;
  // A name without a file's own ("", "dir/") fails to open as it always has.
  const bool named = target[DirectoryLength(target, "/")] != '\0';
  if (!named || (exists && !S_ISREG(old.st_mode))) return OpenInPlace(target, fd);
  RunBreakRule().HoldEndingSignalsUntilClosed();
  if (exists && !Replaceable(old)) return OpenInPlace(target, fd);
  // A file that may not be written is not replaced either.
  if (exists && !Writable(target)) return Failure(FileOperation::kOpen);
  fd = MakeNewFile();
  if (fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == ENAMETOOLONG)) {
    return OpenInPlace(target, fd);
  }
  if (fd < 0) return Failure(FileOperation::kOpen);
  if (exists) TakeOwnerAndMode(fd, old);
  replacement.fd = fd;
  return 0;
}

// The rename, and forgetting the new file's name, in one step for the signal handlers.
bool RenameIntoPlace() {
  const AllSignalsHeld held;
  if (rename(replacement.file, replacement.target) != 0) return false;
  replacement.made = 0;
  return true;
}

// Flushed too, the directory holds the rename on the disk. One that cannot be opened for reading,
// or whose file system flushes no directory, is left to the system; a flush that fails to reach
// the disk is a write fault.
uint16_t FlushDirectory() {
  int fd = -1;
  WithDirectory([&](const char* path) {
    fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0;
  });
  if (fd < 0) return 0;
  const bool lost = fsync(fd) != 0 && errno == EIO;
  close(fd);
  return lost ? kWriteFault : 0;
}

// The new file, flushed to the disk, takes the old one's place in one rename: before it the old
// file is whole, after it the new one. A failure before the rename removes the new file.
uint16_t FinishReplacement(int fd) {
  replacement.fd = -1;
  int failed = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && failed == 0) failed = errno;
  if (failed == 0 && !RenameIntoPlace()) failed = errno;
  if (failed != 0) {
    RemoveUnfinishedFile();
    return IoErrorFromErrno(failed, FileOperation::kClose);
  }
  return FlushDirectory();
}

// A failed write ends the file's operation, and the run at its statement: the new file of a
// replacement is removed, so the old one stays whole, and the signals held are let go.
void GiveUpWriting(int fd) {
  if (fd == replacement.fd) {
    replacement.fd = -1;
    RemoveUnfinishedFile();
  }
  RunBreakRule().EndFileOperation();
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

}  // namespace

uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle) {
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
  struct stat status;
  const bool known = fstat(fd, &status) == 0;
  // A directory or a terminal where a file is expected.
  if ((known && S_ISDIR(status.st_mode)) || IsTerminal(fd)) {
    close(fd);
    RunBreakRule().EndFileOperation();
    return kAccessDenied;
  }
  handle = fd;
  return 0;
}

bool IsRegularFile(FileHandle handle) {
  struct stat status;
  return fstat(Descriptor(handle), &status) == 0 && S_ISREG(status.st_mode);
}

uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got) {
  got = 0;
  if (RunBreakRule().GivesUpFileOperation()) return kGivenUpByBreak;
  const ssize_t done = ReadRetried(Descriptor(handle), bytes, room);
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
  if (replacement.made) unlink(replacement.file);
  replacement.made = 0;
}

}  // namespace textio
