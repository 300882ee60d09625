#include "textio/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace textio {
namespace {

// Saves the cursor, resets the scroll region (which homes the cursor) and puts the cursor back.
constexpr char kResetScrollRegion[] = "\0337\033[r\0338";  // ESC 7, CSI r, ESC 8

// Writes and settings go through `ttyFd`; keys are read through a descriptor of their own, whose
// non-blocking flag the signal handlers set to wake a read (see WakeTerminalRead).
int ttyFd = -1;
int keyboardFd = -1;
struct termios savedSettings;
struct termios rawSettings;
volatile sig_atomic_t rawModeActive = 0;
volatile sig_atomic_t scrollRegionSet = 0;
// Bytes read from the terminal and not yet taken: room for a good deal of typing ahead.
unsigned char typed[4096];
size_t typedStart = 0;
size_t typedEnd = 0;

void MakeKeyboardBlocking(bool blocking) {
  const int flags = fcntl(keyboardFd, F_GETFL);
  if (flags >= 0) fcntl(keyboardFd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

}  // namespace

void OpenMissingStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // The lowest free descriptor is the closed one.
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", O_RDWR);
  }
}

bool OpenTerminal() {
  ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ttyFd < 0) return false;
  keyboardFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  return keyboardFd >= 0;
}

bool EnterRawMode() {
  if (tcgetattr(ttyFd, &savedSettings) != 0) return false;
  rawSettings = savedSettings;
  rawSettings.c_iflag &=
      ~tcflag_t{BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | INPCK | PARMRK};
  rawSettings.c_oflag &= ~tcflag_t{OPOST};
  rawSettings.c_lflag &= ~tcflag_t{ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN};
  rawSettings.c_cflag &= ~tcflag_t{CSIZE | PARENB};
  rawSettings.c_cflag |= CS8;
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed before the first prompt.
  if (tcsetattr(ttyFd, TCSANOW, &rawSettings) != 0) return false;
  rawModeActive = 1;
  return true;
}

void ResumeRawMode() {
  if (tcsetattr(ttyFd, TCSANOW, &rawSettings) == 0) rawModeActive = 1;
}

void RestoreTerminal() {
  if (scrollRegionSet) {
    WriteTerminal(kResetScrollRegion, sizeof kResetScrollRegion - 1);
    scrollRegionSet = 0;
  }
  if (!rawModeActive) return;
  tcsetattr(ttyFd, TCSANOW, &savedSettings);
  rawModeActive = 0;
}

void NoteScrollRegion(bool set) {
  scrollRegionSet = set;
}

TerminalSize ReadTerminalSize() {
  struct winsize size {};
  if (ioctl(ttyFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {80, 25};
  return {std::min<int>(size.ws_col, 255), std::min<int>(size.ws_row, 255)};
}

int ReadTerminalByte(int timeoutMs) {
  if (typedStart < typedEnd) return typed[typedStart++];
  // Without a time limit the read itself waits, so that the process sleeps in read().
  if (timeoutMs >= 0) {
    struct pollfd ready = {keyboardFd, POLLIN, 0};
    const int events = poll(&ready, 1, timeoutMs);
    if (events < 0) return errno == EINTR ? kInterrupted : kReadFailed;
    if (events == 0) return kTimedOut;
  }
  typedStart = typedEnd = 0;
  const ssize_t got = read(keyboardFd, typed, sizeof typed);
  if (got > 0) {
    typedStart = 1;
    typedEnd = static_cast<size_t>(got);
    return typed[0];
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
    // Blocking again before the caller looks at the signals' flags: a signal that comes after
    // this makes the next read return at once.
    MakeKeyboardBlocking(true);
    return kInterrupted;
  }
  if (got == 0) errno = EIO;  // hung up
  return kReadFailed;
}

// A handler that only set a flag could miss a read that starts just after the flag was looked
// at; a non-blocking descriptor makes that read return at once instead of sleeping.
void WakeTerminalRead() {
  MakeKeyboardBlocking(false);
}

void TakeWaitingInput() {
  if (typedStart > 0) {
    std::memmove(typed, typed + typedStart, typedEnd - typedStart);
    typedEnd -= typedStart;
    typedStart = 0;
  }
  if (typedEnd == sizeof typed) return;
  struct pollfd ready = {keyboardFd, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0 || (ready.revents & POLLIN) == 0) return;
  const ssize_t got = read(keyboardFd, typed + typedEnd, sizeof typed - typedEnd);
  if (got > 0) typedEnd += static_cast<size_t>(got);
}

bool WaitingInputHolds(uint8_t byte) {
  return std::find(typed + typedStart, typed + typedEnd, byte) != typed + typedEnd;
}

void DiscardTerminalInput() {
  tcflush(ttyFd, TCIFLUSH);
  typedStart = typedEnd = 0;
}

bool WriteTerminal(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t done = write(ttyFd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    length -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace textio
