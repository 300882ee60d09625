/* The physical floor for the benchmark: the least a program can do to show lotto's first prompt
 * and echo keys. It opens /dev/tty, enters raw mode, clears the screen, writes the heading and
 * the first prompt in one write, echoes every typed byte (Backspace as back, blank, back; Enter
 * as CR LF) with one write a key, and leaves after the Enter given by its argument (default 1),
 * restoring the terminal. No heap, no stdio. */
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static const char kFirstScreen[] =
    "\x1b[H\x1b[2J\x1b[1;10H"
    "Adja meg az 52. h\xc3\xa9t lott\xc3\xb3sz\xc3\xa1mait!"
    "\x1b[3;10H1. sz\xc3\xa1m = ";

static int WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t done = write(fd, bytes, length);
    if (done <= 0) return -1;
    bytes += done;
    length -= (size_t)done;
  }
  return 0;
}

static void Echo(int tty, unsigned char key) {
  if (key == 127 || key == 8) {
    WriteAll(tty, "\b \b", 3);
  } else if (key == '\r') {
    WriteAll(tty, "\r\n", 2);
  } else if (key >= 32) {
    WriteAll(tty, (const char*)&key, 1);
  }
}

int main(int argc, char** argv) {
  long entersToLeave = argc > 1 ? strtol(argv[1], NULL, 10) : 1;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return 1;
  struct termios saved, raw;
  if (tcgetattr(tty, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  if (tcsetattr(tty, TCSANOW, &raw) != 0) return 1;
  WriteAll(tty, kFirstScreen, sizeof kFirstScreen - 1);
  unsigned char keys[64];
  ssize_t got;
  while (entersToLeave > 0 && (got = read(tty, keys, sizeof keys)) > 0) {
    for (ssize_t i = 0; i < got && entersToLeave > 0; ++i) {
      Echo(tty, keys[i]);
      if (keys[i] == '\r') --entersToLeave;
    }
  }
  tcsetattr(tty, TCSANOW, &saved);
  return 0;
}
