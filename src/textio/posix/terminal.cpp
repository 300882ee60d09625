// The controlling terminal on POSIX: /dev/tty, termios, poll and the window-size ioctl.
#include "textio/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "textio/io_error.h"
#include "textio/posix/errno_error.h"
#include "textio/posix/process_id.h"
#include "textio/typed_queue.h"

namespace textio {
namespace {

// Saves the cursor, resets the scroll region (which homes the cursor) and puts the cursor back.
constexpr char kResetScrollRegion[] = "\0337\033[r\0338";  // ESC 7, CSI r, ESC 8

// What the signal handlers read besides the terminal's descriptors: the settings to put back, and
// whether raw mode and a scroll region are in place.
struct termios savedSettings;
volatile sig_atomic_t rawModeActive = 0;
volatile sig_atomic_t scrollRegionSet = 0;
// Counts the Ctrl-Breaks signalled: a write that sees it change gives up.
volatile sig_atomic_t writeInterruptions = 0;
// Whether keys arriving raise SIGURG (WatchKeys).
volatile sig_atomic_t keysWatched = 0;

// A terminal call that a signal interrupts is made again: in the background, the system stops the
// process (SIGTTOU) and the call fails with EINTR once it is continued, in the foreground or not.
template <typename Call>
int Retried(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result;
}

int SetSettings(int fd, const termios& settings) {
  return Retried([&] { return tcsetattr(fd, TCSANOW, &settings); });
}

// Switches the terminal to raw mode and sets the handlers' flag as one step: every signal waits
// for the end of the call, but SIGTTOU, by which the system stops a process in the background
// inside it, and SIGCONT, whose handler then makes the call return. An ending signal that came
// meanwhile (the shell's SIGTERM to a stopped job) then acts before the next try, once
// `whenContinued` (if any) has installed its handler, with nothing to put back: the settings saved
// are the shell's of long ago.
bool SwitchToRawMode(int fd, const termios& raw, void (*whenContinued)() = nullptr) {
  sigset_t held, before;
  sigfillset(&held);
  sigdelset(&held, SIGTTOU);
  sigdelset(&held, SIGCONT);
  int result;
  do {
    sigprocmask(SIG_BLOCK, &held, &before);
    result = tcsetattr(fd, TCSANOW, &raw);
    const int error = errno;
    if (result == 0) rawModeActive = 1;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (result != 0 && error == EINTR && whenContinued != nullptr) whenContinued();
    errno = error;
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// False with errno set when the terminal refused the bytes, or with EINTR when a Ctrl-Break came
// while it waited for the terminal to take them. Async-signal-safe. The descriptor may have been
// made non-blocking to wake a read (see WakeRead): a full terminal is then waited for.
bool WriteAll(int fd, const char* bytes, size_t length) {
  const sig_atomic_t interruptions = writeInterruptions;
  while (length > 0) {
    if (writeInterruptions != interruptions) {
      errno = EINTR;
      return false;
    }
    const ssize_t done = write(fd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd room = {fd, POLLOUT, 0};
      if (poll(&room, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (done <= 0) return false;
    bytes += done;
    length -= static_cast<size_t>(done);
  }
  return true;
}

// One try, which does not wait for a terminal that takes no output: the bytes may be lost.
// Async-signal-safe.
void WriteWithoutWaiting(int fd, const char* bytes, size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return;
  [[maybe_unused]] const ssize_t done = write(fd, bytes, length);
  fcntl(fd, F_SETFL, flags);
}

class ControllingTerminal final : public ByteTerminal {
 public:
  bool Open() {
    ttyFd_ = openat(AT_FDCWD, "/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return ttyFd_ >= 0;
  }

  bool EnterRawMode(void (*whenContinued)()) {
    if (tcgetattr(ttyFd_, &savedSettings) != 0) return false;
    rawSettings_ = savedSettings;
    rawSettings_.c_iflag &=
        ~tcflag_t{BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | INPCK | PARMRK};
    rawSettings_.c_oflag &= ~tcflag_t{OPOST};
    rawSettings_.c_lflag &= ~tcflag_t{ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN};
    rawSettings_.c_cflag &= ~tcflag_t{CSIZE | PARENB};
    rawSettings_.c_cflag |= CS8;
    rawSettings_.c_cc[VMIN] = 1;
    rawSettings_.c_cc[VTIME] = 0;
    // TCSANOW keeps what was typed before the first prompt.
    if (!SwitchToRawMode(ttyFd_, rawSettings_, whenContinued)) return false;
    int typedBefore = 0;
    if (ioctl(ttyFd_, FIONREAD, &typedBefore) == 0 && typedBefore > 0) {
      typed_.TakeLineFeedsAsEnter(static_cast<size_t>(typedBefore));
    }
    return true;
  }

  // The settings first: they take effect even when the terminal takes no output, and the reset
  // of the scroll region may then be lost.
  void RestoreSettings() {
    if (rawModeActive) {
      SetSettings(ttyFd_, savedSettings);
      rawModeActive = 0;
    }
    if (scrollRegionSet) {
      WriteWithoutWaiting(ttyFd_, kResetScrollRegion, sizeof kResetScrollRegion - 1);
      scrollRegionSet = 0;
    }
  }

  // A handler that only set a flag could miss a read that starts just after the flag was looked
  // at; a non-blocking descriptor makes that read return at once instead of sleeping.
  void WakeRead() { MakeBlocking(false); }

  // Once a Ctrl-Break gave up a write, the run ends: nothing more is written.
  void Write(const char* bytes, size_t length) override {
    if (writeGivenUp_) return;
    if (WriteAll(ttyFd_, bytes, length)) return;
    writeGivenUp_ = errno == EINTR;
    if (writeGivenUp_) {
      StopForBreak();
    } else {
      SetIoError(IoErrorFromErrno(errno, FileOperation::kWrite));
    }
  }

  int ReadByte(int timeoutMs) override {
    if (typed_.Holds()) return typed_.Take();
    // Without a time limit the read itself waits, so that the process sleeps in read().
    if (timeoutMs >= 0) {
      struct pollfd ready = {ttyFd_, POLLIN, 0};
      const int events = poll(&ready, 1, timeoutMs);
      if (events < 0 && errno == EINTR) return kInterrupted;
      if (events < 0) return Failed();
      if (events == 0) return kTimedOut;
    }
    typed_.Compact();
    const ssize_t got = read(ttyFd_, typed_.Room(), typed_.RoomLeft());
    if (got > 0) {
      typed_.Added(static_cast<size_t>(got));
      return typed_.Take();
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      // Blocking again before the caller looks at the signals' flags: a signal that comes after
      // this makes the next read return at once.
      MakeBlocking(true);
      return kInterrupted;
    }
    if (got == 0) errno = EIO;  // hung up
    return Failed();
  }

  bool HoldsTypedBytes() const override { return typed_.Holds(); }

  std::span<const uint8_t> HeldBytes() const override { return typed_.Held(); }

  void TakeHeldBytes(size_t count) override { typed_.Skip(count); }

  bool TypedAheadHolds(uint8_t byte) override {
    TakeWaitingInput();
    return typed_.Contains(byte);
  }

  void DiscardTypedAhead() override {
    Retried([&] { return tcflush(ttyFd_, TCIFLUSH); });
    typed_.Clear();
  }

  TerminalSize WindowSize() override {
    struct winsize size {};
    if (ioctl(ttyFd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      return {80, 25};
    }
    return {std::min<int>(size.ws_col, 255), std::min<int>(size.ws_row, 255)};
  }

  void ResumeRawMode() override {
    if (!rawModeActive) SwitchToRawMode(ttyFd_, rawSettings_);
  }

  bool WatchKeys(bool on) override {
#ifdef F_SETSIG
    if (on && !keysSignalSet_) SetKeysSignal();
    // One call that changes O_ASYNC alone: the non-blocking flag, which a signal handler may set
    // meanwhile to wake a read, stays as it is.
    int async = on ? 1 : 0;
    if (ioctl(ttyFd_, FIOASYNC, &async) != 0) return keysWatched != 0;
    keysWatched = async;
    return on;
#else
    static_cast<void>(on);
    return false;
#endif
  }

  bool KeysWaitWhileWatched() const {
    struct pollfd ready = {ttyFd_, POLLIN, 0};
    return keysWatched && poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
  }

  void Restore() override {
    RestoreSettings();
  }

  SignalFlag& ScrollRegionFlag() override {
    return scrollRegionSet;
  }

 private:
  int Failed() {
    SetIoError(IoErrorFromErrno(errno, FileOperation::kRead));
    return kReadFailed;
  }

#ifdef F_SETSIG
  // The signal of the keys, set up once, at the first watch: a run that opens no file needs none.
  // SIGURG rather than SIGIO: SIGIO from outside ends the process. This process is named its
  // owner before O_ASYNC is first switched on: a terminal names its whole foreground process group
  // only where no owner is named, and keeps the one named when O_ASYNC is switched off and on.
  void SetKeysSignal() {
    fcntl(ttyFd_, F_SETSIG, SIGURG);
    fcntl(ttyFd_, F_SETOWN, ThisProcessId());
    keysSignalSet_ = true;
  }
#endif

  void MakeBlocking(bool blocking) {
    const int flags = fcntl(ttyFd_, F_GETFL);
    if (flags >= 0) {
      fcntl(ttyFd_, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
    }
  }

  // Takes the bytes that have arrived into the queue of typed bytes, without waiting: all of them,
  // so that a Ctrl-C among them is found. A look that stopped short would leave one behind that
  // no key coming later tells of: the terminal's queue may be full, its writer waiting.
  void TakeWaitingInput() {
    typed_.Compact();
    for (;;) {
      struct pollfd ready = {ttyFd_, POLLIN, 0};
      const int events = poll(&ready, 1, 0);
      if (events < 0 && errno == EINTR) continue;
      if (events <= 0 || (ready.revents & POLLIN) == 0) return;
      const ssize_t got = read(ttyFd_, typed_.Room(), typed_.RoomLeft());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;
      typed_.Added(static_cast<size_t>(got));
    }
  }

  // The terminal, opened once: keys, writes and settings; the signal handlers set its
  // non-blocking flag to wake a read (see WakeRead).
  int ttyFd_ = -1;
  bool writeGivenUp_ = false;
  bool keysSignalSet_ = false;  // by SetKeysSignal
  struct termios rawSettings_ {};
  TypedQueue typed_;
};

ControllingTerminal controllingTerminal;

}  // namespace

Terminal* OpenControllingTerminal(uint16_t& failure) {
  if (controllingTerminal.Open()) return &controllingTerminal;
  failure = errno == EMFILE || errno == ENFILE ? kTooManyOpenFiles : kDeviceNotReady;
  return nullptr;
}

bool EnterRawMode(void (*whenContinued)()) {
  return controllingTerminal.EnterRawMode(whenContinued);
}

void RestoreTerminal() {
  controllingTerminal.RestoreSettings();
}

void WakeTerminalRead() {
  controllingTerminal.WakeRead();
}

void InterruptTerminalWrite() {
  writeInterruptions = writeInterruptions + 1;
}

bool KeysWaitWhileWatched() {
  return controllingTerminal.KeysWaitWhileWatched();
}

}  // namespace textio
