/*
 * Wraps the POSIX open, read, write and close calls, giving back 0 or a runtime-error code. Open,
 * read and write share one pattern: Retry repeats an interrupted call, and Failure turns the
 * remaining errno into the code.
 */
#include "textio/file_device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textio/io_error.h"
#include "textio/signals.h"

namespace textio {
namespace {

// After a failed call: true when a signal interrupted it and it is to be made again.
bool Retry() {
  return errno == EINTR && !BreakRequested();
}

uint16_t Failure(FileOperation operation) {
  // EINTR gets here only after Retry saw a break and refused another attempt.
  if (errno == EINTR) return kBreakDuringFileOperation;
  return IoErrorFromErrno(errno, operation);
}

int Descriptor(FileHandle handle) {
  return static_cast<int>(handle);
}

}  // namespace

uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle) {
  const int flags = forWriting ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  int fd;
  do {
    fd = open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && Retry());
  if (fd < 0) return Failure(FileOperation::kOpen);
  struct stat status;
  // A read-only open of a directory succeeds on POSIX, so the type is checked afterwards.
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(fd);
    return kAccessDenied;  // a directory where a file is expected
  }
  handle = fd;
  return 0;
}

uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got) {
  ssize_t done;
  do {
    done = read(Descriptor(handle), bytes, room);
  } while (done < 0 && Retry());
  got = done < 0 ? 0 : static_cast<size_t>(done);
  return done < 0 ? Failure(FileOperation::kRead) : 0;
}

uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const ssize_t done = write(Descriptor(handle), bytes + written, length - written);
    if (done < 0 && Retry()) continue;
    if (done < 0) return Failure(FileOperation::kWrite);
    if (done == 0) return kDiskFull;
    // A write may take only part: 300 of 512 bytes leaves 212 for the next pass, from offset 300.
    written += static_cast<size_t>(done);
  }
  return 0;
}

uint16_t CloseDiskFile(FileHandle handle) {
  // Not repeated after EINTR: the descriptor may already be released and its number reused.
  return close(Descriptor(handle)) == 0 ? 0 : IoErrorFromErrno(errno, FileOperation::kClose);
}

}  // namespace textio
