#include "textio/process.h"

#include "textio/posix/process_id.h"
#include "textio/program.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace textio {
namespace {

// Of 10 bytes with 4 taken, the next write offers the other 6.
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

// Asked once: a process keeps its ID.
pid_t processId = 0;

// A reader that is gone makes the write fail with EPIPE, told as any other failure, instead of
// ending the process by SIGPIPE: the text is then known not to be shown.
bool WriteText(int fd, std::string_view text) {
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &before);
  errno = 0;
  const bool written = WriteAll(fd, text.data(), text.size());
  // A write that took nothing gives no reason.
  if (!written) textFailure = errno != 0 ? errno : EIO;
  sigaction(SIGPIPE, &before, nullptr);
  return written;
}

}  // namespace

// The three asked in one call: poll marks one that is not open POLLNVAL. Should poll fail, each is
// asked on its own.
void OpenMissingStandardDescriptors() {
  struct pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  const bool polled = poll(standard, 3, 0) >= 0;
  for (const struct pollfd& descriptor : standard) {
    const bool closed = polled ? (descriptor.revents & POLLNVAL) != 0
                               : fcntl(descriptor.fd, F_GETFD) < 0 && errno == EBADF;
    // The lowest free descriptor is the closed one.
    if (closed) openat(AT_FDCWD, "/dev/null", O_RDWR);
  }
}

int ThisProcessId() {
  if (processId == 0) processId = getpid();
  return processId;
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
