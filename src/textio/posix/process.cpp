#include "textio/process.h"

#include "textio/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace textio {
namespace {

bool WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t done = write(fd, text, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    text += done;
    length -= static_cast<size_t>(done);
  }
  return true;
}

// The errno of the last text refused.
int textFailure = 0;

bool WriteText(int fd, std::string_view text) {
  errno = 0;
  if (WriteAll(fd, text.data(), text.size())) return true;
  textFailure = errno != 0 ? errno : EIO;  // a write that took nothing gives no reason
  return false;
}

}  // namespace

void OpenMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // The lowest free descriptor is the closed one.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}

const char* EnvironmentValue(const char* name) {
  return std::getenv(name);
}

void WriteStandardOutput(const char* text, size_t length) {
  WriteAll(STDOUT_FILENO, text, length);
}

void WriteStandardError(const char* text, size_t length) {
  WriteAll(STDERR_FILENO, text, length);
}

bool WriteStandardOutputText(std::string_view text) {
  return WriteText(STDOUT_FILENO, text);
}

bool WriteStandardErrorText(std::string_view text) {
  return WriteText(STDERR_FILENO, text);
}

const char* StandardTextFailure() {
  return std::strerror(textFailure);
}

void EndProcess(int status) {
  _exit(status);
}

}  // namespace textio
