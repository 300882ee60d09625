#include "textio/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace textio {
namespace {

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t done = write(fd, text, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text += done;
    length -= static_cast<size_t>(done);
  }
}

}  // namespace

void OpenMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // The lowest free descriptor is the closed one.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}

void WriteStandardOutput(const char* text, size_t length) {
  WriteAll(STDOUT_FILENO, text, length);
}

void WriteStandardError(const char* text, size_t length) {
  WriteAll(STDERR_FILENO, text, length);
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace textio
