// Preloaded into the program by the end-to-end tests of the year file's save (LD_PRELOAD): each
// write() to a regular file first sleeps SLOW_WRITE_MICROSECONDS, so that the save lasts long
// enough for a test to act while it goes on. Writes to the terminal and to pipes are not slowed.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static long DelayMicroseconds(void) {
  const char* text = getenv("SLOW_WRITE_MICROSECONDS");
  return text != NULL ? atol(text) : 0;
}

// The whole delay, though a signal wakes the sleep.
static void Pause(long microseconds) {
  struct timespec left = {microseconds / 1000000, (microseconds % 1000000) * 1000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

ssize_t write(int fd, const void* bytes, size_t length) {
  static ssize_t (*next)(int, const void*, size_t) = NULL;
  if (next == NULL) *(void**)&next = dlsym(RTLD_NEXT, "write");
  const int savedErrno = errno;
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) Pause(DelayMicroseconds());
  errno = savedErrno;
  return next(fd, bytes, length);
}
