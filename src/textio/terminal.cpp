#include "textio/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace textio {
namespace {

int ttyFd = -1;
struct termios savedSettings;
volatile bool rawModeActive = false;
// Bytes read from the terminal and not yet taken.
unsigned char typed[256];
size_t typedStart = 0;
size_t typedEnd = 0;

}  // namespace

bool OpenTerminal() {
  ttyFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return ttyFd >= 0;
}

bool EnterRawMode() {
  if (tcgetattr(ttyFd, &savedSettings) != 0) return false;
  struct termios raw = savedSettings;
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | INPCK | PARMRK);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed before the first prompt.
  if (tcsetattr(ttyFd, TCSANOW, &raw) != 0) return false;
  rawModeActive = true;
  return true;
}

void RestoreTerminal() {
  if (!rawModeActive) return;
  tcsetattr(ttyFd, TCSANOW, &savedSettings);
  rawModeActive = false;
}

TerminalSize ReadTerminalSize() {
  struct winsize size {};
  if (ioctl(ttyFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {80, 25};
  return {std::min<int>(size.ws_col, 255), std::min<int>(size.ws_row, 255)};
}

int ReadTerminalByte(int timeoutMs) {
  if (typedStart < typedEnd) return typed[typedStart++];
  for (;;) {
    // Without a time limit the read itself waits, so that the process sleeps in read().
    if (timeoutMs >= 0) {
      struct pollfd ready = {ttyFd, POLLIN, 0};
      const int events = poll(&ready, 1, timeoutMs);
      if (events < 0 && errno == EINTR) continue;
      if (events < 0) return kReadFailed;
      if (events == 0) return kTimedOut;
    }
    const ssize_t got = read(ttyFd, typed, sizeof typed);
    if (got > 0) {
      typedStart = 1;
      typedEnd = static_cast<size_t>(got);
      return typed[0];
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got == 0) errno = EIO;  // hung up
    return kReadFailed;
  }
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
