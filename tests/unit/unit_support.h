// Helpers for the unit tests that touch files and the run's error record: a scratch directory, a
// fresh record for a test, and runs in forked children, for work that changes the process and for
// a console over a scripted terminal, whose run ends the process.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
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
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "draws/draws.h"
#include "textio/console.h"
#include "textio/cp437.h"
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

// A record of the run's failures of the test's own, which the operations write while it lives:
// every test starts with none pending.
class FreshIoErrors {
 public:
  FreshIoErrors() : previous_(&textio::RunIoErrors()) { textio::UseIoErrorRecord(&record_); }
  ~FreshIoErrors() { textio::UseIoErrorRecord(previous_); }
  FreshIoErrors(const FreshIoErrors&) = delete;
  FreshIoErrors& operator=(const FreshIoErrors&) = delete;

  const textio::IoErrorRecord& record() const { return record_; }

 private:
  textio::IoErrorRecord record_;
  textio::IoErrorRecord* previous_;
};

// Runs `work` on a fresh record, in this process, and returns the error code it left pending.
inline int PendingIoErrorAfter(const std::function<void()>& work) {
  const FreshIoErrors errors;
  work();
  return errors.record().Pending();
}

// Closes a stream that an error left open, on a record of its own: the disk files' read-ahead
// block and the new file of a file written are the process's, one at a time, and the next test
// needs them.
inline void CloseLeftOpen(textio::TextStream& stream) {
  if (stream.mode == textio::StreamMode::kClosed) return;
  const FreshIoErrors closing;
  textio::CloseStream(stream);
}

// The same in a forked child, for work that changes the process (its limits, its user): as an
// unprivileged user when `unprivileged` is set and the tests run as root.
inline int PendingIoErrorInAChild(const std::function<void()>& work, bool unprivileged = false) {
  const pid_t child = fork();
  if (child == 0) {
    if (unprivileged && geteuid() == 0 &&
        (setgid(kUnprivilegedUser) != 0 || setuid(kUnprivilegedUser) != 0)) {
      _exit(255);
    }
    _exit(PendingIoErrorAfter(work));
  }
  return WaitForChild(child);
}

// An 80 by 25 terminal for a console in a test: the keys come from a script typed ahead all at
// once, the bytes painted go nowhere (the end-to-end tests read them), and the end of the run
// writes the screen model's rows as UTF-8 text (trailing blanks trimmed, one a line) to `rowsOut`.
class ScriptedTerminal final : public textio::ByteTerminal {
 public:
  // With `keyCodes`, the keys are codes as the Windows console's key events give them.
  ScriptedTerminal(std::string keys, int rowsOut, bool keyCodes = false)
      : keys_(std::move(keys)), rowsOut_(rowsOut), keyCodes_(keyCodes) {}
  bool ReadsKeyCodes() const override { return keyCodes_; }

  void Show(const textio::Console& console) { console_ = &console; }

  void Write(const char*, size_t) override {}
  // Past the end of the script the terminal is gone, as when the user hangs up.
  int ReadByte(int timeoutMs) override {
    if (next_ < keys_.size()) return static_cast<uint8_t>(keys_[next_++]);
    if (timeoutMs >= 0) return kTimedOut;
    textio::SetIoError(textio::kReadFault);
    return kReadFailed;
  }
  bool HoldsTypedBytes() const override { return next_ < keys_.size(); }
  std::span<const uint8_t> HeldBytes() const override {
    if (keyCodes_) return {};
    return {reinterpret_cast<const uint8_t*>(keys_.data()) + next_, keys_.size() - next_};
  }
  void TakeHeldBytes(size_t count) override { next_ += count; }
  bool TypedAheadHolds(uint8_t byte) override {
    return keys_.find(static_cast<char>(byte), next_) != std::string::npos;
  }
  void DiscardTypedAhead() override { next_ = keys_.size(); }
  textio::TerminalSize WindowSize() override { return {80, 25}; }
  void ResumeRawMode() override {}
  bool WatchKeys(bool) override { return false; }
  void Restore() override {
    if (console_ == nullptr) return;
    const std::string rows = RowsOf(console_->Model());
    if (write(rowsOut_, rows.data(), rows.size()) < 0) _exit(127);
  }
  volatile std::sig_atomic_t& ScrollRegionFlag() override { return scrollRegion_; }

 private:
  static std::string RowsOf(const textio::Screen& screen) {
    std::string rows;
    for (int row = 1; row <= screen.Rows(); ++row) {
      std::string text;
      for (int column = 1; column <= screen.Columns(); ++column) {
        char glyph[4];
        text.append(glyph, textio::EncodeUtf8(textio::Cp437Glyph(screen.Cell(column, row)), glyph));
      }
      rows += text.substr(0, text.find_last_not_of(' ') + 1) + '\n';
    }
    return rows;
  }

  std::string keys_;
  size_t next_ = 0;
  int rowsOut_;
  bool keyCodes_;
  const textio::Console* console_ = nullptr;
  volatile std::sig_atomic_t scrollRegion_ = 0;
};

struct ConsoleRun {
  int status;          // 0 when `work` returned or the run ended; else the code it ended with
  std::string output;  // standard output: what `work` returned, or the runtime-error message
  std::vector<std::string> rows;  // the screen model's rows at the end, trailing blanks trimmed
};

// Everything a pipe holds until its writing end closes; false when nothing came for 10 seconds.
inline bool ReadToEnd(int fd, std::string& text) {
  pollfd ready{fd, POLLIN, 0};
  for (;;) {
    if (poll(&ready, 1, 10000) <= 0) return false;
    char bytes[4096];
    const ssize_t got = read(fd, bytes, sizeof bytes);
    if (got <= 0) return true;
    text.append(bytes, static_cast<size_t>(got));
  }
}

// Runs `work` in a forked child on a console over a ScriptedTerminal typing `keys`, with the
// program's source units and `directory` as the working directory, so that statements end as in the
// program: their output is painted and a pending error ends the run. When `work` returns, the run
// ends as a complete one.
inline ConsoleRun RunOnConsole(const std::filesystem::path& directory,
                               const std::function<std::string()>& work, std::string keys = "",
                               bool keyCodes = false) {
  int output[2], rows[2];
  if (pipe(output) != 0 || pipe(rows) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {-1, "", {}};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(output[0]);
    close(rows[0]);
    if (chdir(directory.c_str()) != 0 || dup2(output[1], STDOUT_FILENO) < 0) _exit(127);
    // Never freed: the child ends in _exit.
    auto* terminal = new ScriptedTerminal(std::move(keys), rows[1], keyCodes);
    auto* console = new textio::Console(*terminal, {}, draws::kSourceUnits);
    terminal->Show(*console);
    textio::UseConsole(*console);
    const std::string result = work();
    if (write(STDOUT_FILENO, result.data(), result.size()) < 0) _exit(127);
    console->EndRun();
  }
  close(output[1]);
  close(rows[1]);
  ConsoleRun run{0, "", {}};
  std::string shown;
  if (!ReadToEnd(output[0], run.output) || !ReadToEnd(rows[0], shown)) {
    ADD_FAILURE() << "the child hung";
    kill(child, SIGKILL);
  }
  close(output[0]);
  close(rows[0]);
  run.status = WaitForChild(child);
  std::istringstream lines(shown);
  for (std::string line; std::getline(lines, line);) run.rows.push_back(line);
  return run;
}

}  // namespace unit
