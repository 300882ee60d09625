// Preloaded into the program (LD_PRELOAD) by the end-to-end tests of its switches to raw mode: the
// switch that LOTTO_RAW_SWITCH names (1 for the first) raises the signal LOTTO_RAISED_SIGNAL inside
// the call, just after the terminal took the settings, as a signal from outside may come. Every
// other call goes through unchanged.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>

static int Setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? atoi(value) : 0;
}

int tcsetattr(int fd, int actions, const struct termios* settings) {
  static int (*real)(int, int, const struct termios*);
  static int rawSwitches;
  // The form that POSIX gives for taking a function from dlsym.
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "tcsetattr");
  const int result = real(fd, actions, settings);
  if (result == 0 && (settings->c_lflag & ICANON) == 0 &&
      ++rawSwitches == Setting("LOTTO_RAW_SWITCH")) {
    raise(Setting("LOTTO_RAISED_SIGNAL"));
  }
  return result;
}
