// Preloaded into the program (LD_PRELOAD) by the end-to-end tests, to reach moments that a test
// cannot reach from outside; the program has no switch for them. Every call goes through
// unchanged, but:
//  - each write() to a regular file first sleeps SLOW_WRITE_MICROSECONDS, so that the save of
//    the year file lasts long enough for a test to act while it goes on (writes to the terminal
//    and to pipes are not slowed);
//  - the switch to raw mode that LOTTO_RAW_SWITCH names (1 for the first) raises the signal
//    LOTTO_RAISED_SIGNAL inside tcsetattr, just after the terminal took the settings, as a signal
//    from outside may come;
//  - a switch back from raw mode first sleeps LOTTO_RESTORE_DELAY_MS milliseconds, so that a
//    signal can come while the terminal is being restored;
//  - with LOTTO_TERMINAL_HUNG_UP set, a read of a terminal returns 0, as on a terminal hung up
//    before the read began;
//  - an open of lottosz.dat first sleeps LOTTO_OPEN_DELAY_MS milliseconds, signals or not, as
//    when the system does not run the process for a while between its look at the keys typed and
//    a call that waits.
//  - with INTERRUPTED_CREATES set, each open that may make a file, and with INTERRUPTED_WRITES each
//    write to a regular file, first fails with EINTR, as on a file system that a signal
//    interrupts (FUSE), and goes through when it is made again;
//  - with NO_UNNAMED_FILES set, an open of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as
//    on a file system without them;
//  - with REFUSED_RENAME set to an errno number, every rename fails with it, as where the system
//    refuses it (a mount, an append-only directory).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static int Setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? atoi(value) : 0;
}

// The form that POSIX gives for taking a function from dlsym.
#define NEXT(function, name) \
  if ((function) == NULL) *(void**)&(function) = dlsym(RTLD_NEXT, name)

static void SleepThrough(long microseconds);

int tcsetattr(int fd, int actions, const struct termios* settings) {
  static int (*real)(int, int, const struct termios*);
  static int rawSwitches;
  NEXT(real, "tcsetattr");
  if ((settings->c_lflag & ICANON) != 0) SleepThrough(1000L * Setting("LOTTO_RESTORE_DELAY_MS"));
  const int result = real(fd, actions, settings);
  if (result == 0 && (settings->c_lflag & ICANON) == 0 &&
      ++rawSwitches == Setting("LOTTO_RAW_SWITCH")) {
    raise(Setting("LOTTO_RAISED_SIGNAL"));
  }
  return result;
}

// The whole delay, though a signal wakes the sleep.
static void SleepThrough(long microseconds) {
  struct timespec left = {microseconds / 1000000, (microseconds % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// With `setting` set, each call of its kind fails with EINTR once, and goes through when it is
// made again.
static int Interrupted(const char* setting, int* failedLast) {
  if (Setting(setting) == 0) return 0;
  *failedLast = !*failedLast;
  if (*failedLast) errno = EINTR;
  return *failedLast;
}

ssize_t write(int fd, const void* bytes, size_t length) {
  static ssize_t (*real)(int, const void*, size_t);
  static int interrupted;
  NEXT(real, "write");
  const int saved = errno;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    SleepThrough(Setting("SLOW_WRITE_MICROSECONDS"));
    if (Interrupted("INTERRUPTED_WRITES", &interrupted)) return -1;
  }
  errno = saved;
  return real(fd, bytes, length);
}

ssize_t read(int fd, void* bytes, size_t length) {
  static ssize_t (*real)(int, void*, size_t);
  NEXT(real, "read");
  const int saved = errno;
  if (Setting("LOTTO_TERMINAL_HUNG_UP") != 0 && isatty(fd)) return 0;
  errno = saved;
  return real(fd, bytes, length);
}

static int creates;

// Whether an open with these flags makes a file, and takes a mode.
static int Creates(int flags) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode argument of an open that makes a file.
static mode_t ModeArgument(int flags, va_list more) {
  return Creates(flags) ? va_arg(more, mode_t) : 0;
}

// An open of lottosz.dat, by either call, first sleeps LOTTO_OPEN_DELAY_MS.
static void DelayOpen(const char* name) {
  if (strcmp(name, "lottosz.dat") == 0) {
    const int saved = errno;
    SleepThrough(1000L * Setting("LOTTO_OPEN_DELAY_MS"));
    errno = saved;
  }
}

int open(const char* name, int flags, ...) {
  static int (*real)(const char*, int, ...);
  NEXT(real, "open");
  va_list more;
  va_start(more, flags);
  const mode_t mode = ModeArgument(flags, more);
  va_end(more);
  if (Creates(flags) && Interrupted("INTERRUPTED_CREATES", &creates)) return -1;
  DelayOpen(name);
  return real(name, flags, mode);
}

int openat(int directory, const char* name, int flags, ...) {
  static int (*real)(int, const char*, int, ...);
  NEXT(real, "openat");
  va_list more;
  va_start(more, flags);
  const mode_t mode = ModeArgument(flags, more);
  va_end(more);
  if ((flags & O_TMPFILE) == O_TMPFILE && getenv("NO_UNNAMED_FILES") != NULL) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (Creates(flags) && Interrupted("INTERRUPTED_CREATES", &creates)) return -1;
  DelayOpen(name);
  return real(directory, name, flags, mode);
}

int renameat(int fromDirectory, const char* from, int toDirectory, const char* to) {
  static int (*real)(int, const char*, int, const char*);
  NEXT(real, "renameat");
  if (Setting("REFUSED_RENAME") != 0) {
    errno = Setting("REFUSED_RENAME");
    return -1;
  }
  return real(fromDirectory, from, toDirectory, to);
}
