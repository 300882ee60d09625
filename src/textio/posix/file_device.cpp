#include "textio/file_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/file_watch.h"
#include "textio/io_error.h"

namespace textio {
namespace {

// A regular file's bytes ahead of what the stream has taken: 64 KiB a system call instead of the
// stream's 128 bytes. One file is open at a time; another one is read directly.
struct ReadAhead {
  static constexpr size_t kSize = 64 * 1024;
  int fd = -1;
  size_t position = 0;
  size_t end = 0;
  uint8_t bytes[kSize];
};
ReadAhead readAhead;

// After a failed call: true when a signal interrupted it and it is to be made again.
bool Retry() {
  return errno == EINTR && !FileBreakAsked();
}

uint16_t Failure(FileOperation operation) {
  if (errno == EINTR) return kBreakDuringFileOperation;
  return IoErrorFromErrno(errno, operation);
}

int Descriptor(FileHandle handle) {
  return static_cast<int>(handle);
}

// A name that is no file yet is created as a regular one.
bool NamesRegularFileOrNothing(const char* name) {
  struct stat status;
  return stat(name, &status) != 0 ? errno == ENOENT : S_ISREG(status.st_mode);
}

ssize_t ReadRetried(int fd, uint8_t* bytes, size_t room) {
  ssize_t done;
  do {
    done = read(fd, bytes, room);
  } while (done < 0 && Retry());
  return done;
}

}  // namespace

uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle) {
  if (OpenGivenUp()) return kBreakDuringFileOperation;
  // A named pipe or a device is not held: its open or writes may wait for ever.
  if (forWriting && NamesRegularFileOrNothing(name)) HoldEndingSignalsUntilClosed();
  const int flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  int fd;
  do {
    fd = open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && Retry());
  if (fd < 0) {
    const uint16_t failure = Failure(FileOperation::kOpen);
    FileLetGo();
    return failure;
  }
  struct stat status;
  const bool known = fstat(fd, &status) == 0;
  // A directory, or a terminal, where a file is expected: a terminal read as a file would take
  // the keys typed, a Ctrl-C among them.
  if (known && (S_ISDIR(status.st_mode) || (S_ISCHR(status.st_mode) && isatty(fd)))) {
    close(fd);
    FileLetGo();
    return kAccessDenied;
  }
  if (!forWriting && known && S_ISREG(status.st_mode) && readAhead.fd < 0) {
    readAhead.fd = fd;
    readAhead.position = readAhead.end = 0;
  }
  handle = fd;
  return 0;
}

uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got) {
  got = 0;
  if (FileBreakAsked()) return kBreakDuringFileOperation;
  const int fd = Descriptor(handle);
  if (fd != readAhead.fd) {
    const ssize_t done = ReadRetried(fd, bytes, room);
    if (done < 0) return Failure(FileOperation::kRead);
    got = static_cast<size_t>(done);
    return 0;
  }
  if (readAhead.position == readAhead.end) {
    const ssize_t done = ReadRetried(fd, readAhead.bytes, ReadAhead::kSize);
    if (done < 0) return Failure(FileOperation::kRead);
    readAhead.position = 0;
    readAhead.end = static_cast<size_t>(done);
  }
  got = readAhead.end - readAhead.position < room ? readAhead.end - readAhead.position : room;
  std::memcpy(bytes, readAhead.bytes + readAhead.position, got);
  readAhead.position += got;
  return 0;
}

uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const ssize_t done = write(Descriptor(handle), bytes + written, length - written);
    if (done < 0 && Retry()) continue;
    if (done < 0) return Failure(FileOperation::kWrite);
    if (done == 0) return kDiskFull;
    written += static_cast<size_t>(done);
  }
  return 0;
}

uint16_t CloseDiskFile(FileHandle handle) {
  const int fd = Descriptor(handle);
  if (fd == readAhead.fd) readAhead.fd = -1;
  const uint16_t failure = close(fd) == 0 ? 0 : IoErrorFromErrno(errno, FileOperation::kClose);
  FileLetGo();
  return failure;
}

}  // namespace textio
