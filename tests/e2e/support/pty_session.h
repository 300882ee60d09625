// Runs a program on a pseudo-terminal of its own, as a user at a terminal would, and reads the
// screen back through libvterm, an independent terminal emulator.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "support/wine.h"

struct VTerm;

namespace e2e {

// A fresh scratch directory under $TMPDIR (or /tmp), removed with all it holds on destruction.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes the bytes to the named file, replacing it.
  void Write(const std::string& name, std::string_view bytes) const;
  // The bytes of the named file, or nothing when it cannot be read (missing, a directory, ...).
  std::optional<std::string> Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The program under test: $LOTTO_BINARY when set (the binary of an unpacked package, or a Windows
// build's lotto.exe, which runs under wine), else the one built with the tests.
inline std::string ProgramUnderTest() {
  const char* chosen = std::getenv("LOTTO_BINARY");
  return chosen != nullptr && *chosen != '\0' ? chosen : LOTTO_BINARY;
}

struct SessionOptions {
  std::filesystem::path directory{};         // working directory of the program (required)
  std::string program = ProgramUnderTest();  // the executable
  int columns = 80;
  int rows = 25;
  // The terminal reports a window of 0 by 0, as one that does not know its size does; libvterm's
  // screen is still `columns` by `rows`.
  bool windowSizeUnknown = false;
  // Extra "NAME=value" entries, overriding inherited ones; "NAME" alone removes the variable.
  std::vector<std::string> environment{};
  bool stdinFromNull = false;  // standard input is /dev/null instead of the terminal
  bool noTerminal = false;     // a new session with no controlling terminal at all
  // The terminal's character set, as iconv names it (e.g. "ISO-8859-2"); empty: UTF-8. What the
  // program writes is converted from it for libvterm, and typed text is converted to it.
  std::string charset{};
  // Run the program as this user instead (needs root): a name ("nobody"), or a number, which is
  // taken as the user and group ID of a user that no account names.
  std::string user{};
  long long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it; -1: none
  long long openFilesLimit = -1;         // RLIMIT_NOFILE, as `ulimit -n` sets it; -1: unchanged
  std::vector<int> closedDescriptors{};  // of 0, 1 and 2: closed when the program starts
  bool stdoutReaderGone = false;         // standard output a pipe whose reader has closed it
  // Standard output this file instead of a pipe, emptied first as a shell's ">" does it.
  std::filesystem::path stdoutFile{};
  bool streamsOnTerminal = false;     // standard output and error the terminal, as a shell's
  std::vector<int> ignoredSignals{};  // ignored when the program starts, as nohup does
  std::vector<int> blockedSignals{};  // blocked when the program starts, by a parent's mask
  // The program's process group is not orphaned, as under a job-control shell: the system stops
  // it for a stop signal with the default action. Another process of the group sleeps there with
  // SIGURG blocked (see SignalReachedTheGroup).
  bool jobControl = false;
  std::vector<std::string> arguments{};  // after the program's name
  // Typed before the program starts, when the terminal is still in its cooked mode (which turns
  // Enter, "\r", into a line feed and echoes the keys).
  std::string typedBeforeStart{};
};

// A 1-based screen position.
struct Position {
  int column = 0;
  int row = 0;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Position& position);

// Compares two terminal settings field by field; on a difference, tells which fields differ.
::testing::AssertionResult SameTerminalSettings(const termios& expected, const termios& actual);

// One run of the program. The child gets a new session whose controlling terminal is the slave
// side of a new pseudo-terminal (unless `noTerminal`); its standard output and standard error are
// separate pipes, read apart from the screen. Everything the program writes to the terminal is
// kept as raw bytes and fed to a libvterm screen of the same size.
class PtySession {
 public:
  explicit PtySession(SessionOptions options);
  ~PtySession();  // kills and reaps a child still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Returns true once the program is waiting for keys: all typed bytes consumed, no output for a
  // few checks in a row, and the process asleep in a read on the terminal. Adds a test failure with
  // the screen and returns false when the process ends instead or after a safety timeout.
  bool WaitForInput();
  // Like WaitForInput, but the end of the process is an expected outcome: returns false then,
  // without a failure.
  bool WaitForInputOrExit();
  // Types the bytes on the keyboard: Enter is "\r", Backspace "\x7f", Ctrl-C "\x03", ... While
  // the terminal's input queue is full, reads the program's output and waits for it to read; a
  // failure after the safety timeout. Stops when the program ends.
  void Type(std::string_view bytes);
  // Reads output until the process ends; returns its exit status, or 128 + the signal number when a
  // signal ended it. After a safety timeout the process is killed and a failure added.
  int WaitForExit();
  bool Exited() const { return reaped_; }
  // Takes the program's end when it has ended, without waiting: true then.
  bool ReapIfEnded() { return Reap(WNOHANG); }
  // Whether the program is a Windows build, run under wine (support/wine.h).
  bool UnderWine() const { return underWine_; }

  // The screen as text: row `row` (1-based) as UTF-8, trailing blanks trimmed; all rows; the
  // cursor.
  std::string Row(int row) const;
  std::vector<std::string> Screen() const;
  Position Cursor() const;
  int Rows() const { return options_.rows; }
  int Columns() const { return options_.columns; }
  // The screen, cursor and captured streams, for failure messages.
  std::string Dump() const;

  const std::string& Output() const { return output_; }  // raw bytes written to the terminal
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }

  // The terminal settings just before the program started, and just after it ended.
  const termios& InitialTerminalSettings() const { return initialSettings_; }
  const termios& FinalTerminalSettings() const { return finalSettings_; }
  // Typed bytes still waiting in the terminal's input queue when the program ended.
  int UnreadInputAtExit() const { return unreadAtExit_; }

  // Control from outside, for signals and the window (support/pty_control.cpp).
  pid_t Pid() const { return pid_; }
  void Signal(int signal);
  // Reads output until a signal has stopped the program; false, with a failure, when it ends
  // instead or after the safety timeout.
  bool WaitForStop();
  // A new window size: libvterm's screen first, then the pseudo-terminal's (the system then sends
  // SIGWINCH to the program).
  void Resize(int columns, int rows);
  // The signal that ended the program, or 0 when it exited.
  int TerminatingSignal() const;
  // The terminal settings now, and the count of typed bytes that the program has not read yet.
  termios CurrentTerminalSettings() const;
  int UnreadInput() const;
  // With `jobControl`: whether `signal` is pending at the other process of the program's group,
  // which blocks SIGURG.
  bool SignalReachedTheGroup(int signal) const;
  // Writes to the terminal as another program on it would (a shell telling of a stopped job).
  void WriteToScreen(std::string_view bytes);
  // The terminal goes away, as when its window is closed: the master side is closed.
  void HangUp();
  // The terminal stops taking output, as a stalled connection or a terminal sent Ctrl-S does (a
  // write to it then blocks), and takes it again.
  void StopOutput();
  void StartOutput();
  // Reads output until the process sleeps in the system call `number` (SYS_openat, SYS_read,
  // SYS_write, ...); false, with a failure, when it ends instead or after the safety timeout.
  bool WaitForSystemCall(long number);
  // The bytes the program's reads have taken so far, from any descriptor.
  std::optional<long long> BytesReadByChild() const;
  // Reads output until the screen shows `text` on some row; false, with a failure, after the
  // safety timeout.
  bool WaitForText(std::string_view text);
  // Reads output until `done` holds; false after the safety timeout (no failure is added).
  bool PumpUntil(const std::function<bool()>& done);

 private:
  enum class WaitResult { kInput, kExited, kTimedOut };
  WaitResult Wait();
  void Start();
  bool OpenTerminal();
  void Pump(std::chrono::milliseconds timeout);
  bool ReadAvailable(int& fd, std::string& sink, bool toScreen);
  bool Reap(int flags);
  bool AsleepInTerminalRead() const;
  void DrainAfterExit();
  bool WaitsUnderWine();
  std::chrono::seconds SafetyTimeout() const;
  int QuietChecksNeeded() const;
  // Between the program's bytes and libvterm, and between typed text and the terminal: the
  // conversions for `charset`.
  void FeedScreen(std::string_view bytes);
  std::string InTerminalCharset(std::string_view text) const;

  SessionOptions options_;
  bool underWine_ = false;  // a Windows build, run under wine (support/wine.h)
  std::string winePrefix_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  int master_ = -1;
  int slave_ = -1;
  int stdoutFd_ = -1;
  int stderrFd_ = -1;
  std::string slaveName_;
  VTerm* vt_ = nullptr;
  std::string output_, stdout_, stderr_;
  std::string screenCut_;  // the start of a character in `charset` that the output was cut inside
  termios initialSettings_{};
  termios finalSettings_{};
  int unreadAtExit_ = 0;
  // Bytes typed that the child had not been seen to read, and its read count before they were
  // typed.
  long long unreadTyped_ = 0;
  long long readBase_ = 0;
};

}  // namespace e2e
