// Preloaded into the program (LD_PRELOAD) by the end-to-end tests, to reach moments that a test
// cannot reach from outside. Every call goes through unchanged, but:
//  - the switch to raw mode that LOTTO_RAW_SWITCH names (1 for the first) raises the signal
//    LOTTO_RAISED_SIGNAL inside tcsetattr, just after the terminal took the settings, as a signal
//    from outside may come;
//  - an open of lottosz.dat first sleeps LOTTO_OPEN_DELAY_MS milliseconds, signals or not, as
//    when the system does not run the process for a while between its look at the keys typed and
//    a call that waits.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>

static int Setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? atoi(value) : 0;
}

// The form that POSIX gives for taking a function from dlsym.
#define NEXT(function, name) \
  if ((function) == NULL) *(void**)&(function) = dlsym(RTLD_NEXT, name)

int tcsetattr(int fd, int actions, const struct termios* settings) {
  static int (*real)(int, int, const struct termios*);
  static int rawSwitches;
  NEXT(real, "tcsetattr");
  const int result = real(fd, actions, settings);
  if (result == 0 && (settings->c_lflag & ICANON) == 0 &&
      ++rawSwitches == Setting("LOTTO_RAW_SWITCH")) {
    raise(Setting("LOTTO_RAISED_SIGNAL"));
  }
  return result;
}

static void SleepThrough(int milliseconds) {
  struct timespec left = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int open(const char* name, int flags, ...) {
  static int (*real)(const char*, int, ...);
  NEXT(real, "open");
  va_list more;
  va_start(more, flags);
  const mode_t mode = (flags & O_CREAT) != 0 ? va_arg(more, mode_t) : 0;
  va_end(more);
  if (strcmp(name, "lottosz.dat") == 0) {
    const int saved = errno;
    SleepThrough(Setting("LOTTO_OPEN_DELAY_MS"));
    errno = saved;
  }
  return real(name, flags, mode);
}
