// Helpers for the unit tests that touch files and the process-wide error state: a scratch
// directory, and runs in forked children, so that an error recorded (which is never cleared) or
// the end of a run stays in the child.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "textio/console.h"
#include "textio/io_error.h"

namespace unit {

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds on destruction.
class ScratchDir {
 public:
  ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lotto-unit-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

// How a forked child ended: its exit status (128 + the signal when a signal ended it).
inline int WaitForChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The user the permission tests run as when the tests run as root, who passes every check.
constexpr uid_t kUnprivilegedUser = 65534;  // nobody

// Runs `work` in a forked child, as an unprivileged user when `unprivileged` is set and the tests
// run as root, and returns the error code it left pending.
inline int PendingIoErrorAfter(const std::function<void()>& work, bool unprivileged = false) {
  const pid_t child = fork();
  if (child == 0) {
    if (unprivileged && geteuid() == 0 &&
        (setgid(kUnprivilegedUser) != 0 || setuid(kUnprivilegedUser) != 0)) {
      _exit(255);
    }
    work();
    _exit(textio::PendingIoError());
  }
  return WaitForChild(child);
}

struct ConsoleRun {
  int status;          // 0 when `work` returned; the runtime-error code when a statement failed
  std::string output;  // standard output: what `work` returned, or the runtime-error message
};

// Runs `work` in a forked child whose controlling terminal is a new 80 by 25 pseudo-terminal, with
// the console open on it and `directory` as the working directory, so that statements end as in
// the program: their output is painted and a pending error ends the run.
inline ConsoleRun RunOnConsole(const std::filesystem::path& directory,
                               const std::function<std::string()>& work) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  int output[2];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || pipe(output) != 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return {-1, ""};
  }
  const winsize size{25, 80, 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  const std::string slaveName = ptsname(master);
  // Held open here too, so that the terminal's side never sees a hang-up while the child runs.
  const int heldSlave = open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    if (slave < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(output[1], STDOUT_FILENO);
    textio::OpenConsole();
    const std::string result = work();
    if (write(STDOUT_FILENO, result.data(), result.size()) < 0) _exit(127);
    _exit(0);
  }
  close(output[1]);
  ConsoleRun run{0, ""};
  // The terminal's side is drained so that painting never blocks; a hang ends the child.
  pollfd ends[2] = {{master, POLLIN, 0}, {output[0], POLLIN, 0}};
  for (;;) {
    if (poll(ends, 2, 10000) <= 0) {
      ADD_FAILURE() << "the child hung";
      kill(child, SIGKILL);
      break;
    }
    char bytes[4096];
    if (ends[0].revents != 0 && read(master, bytes, sizeof bytes) <= 0) ends[0].fd = -1;
    if (ends[1].revents != 0) {
      const ssize_t got = read(output[0], bytes, sizeof bytes);
      if (got <= 0) break;
      run.output.append(bytes, static_cast<size_t>(got));
    }
  }
  close(output[0]);
  close(heldSlave);
  close(master);
  run.status = WaitForChild(child);
  return run;
}

}  // namespace unit
