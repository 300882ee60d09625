/* The shim of the durable save's figure, loaded with LD_PRELOAD into both runs that the figure
 * compares, so that both pay for loading a library (under load that alone costs a millisecond):
 * with NO_FLUSH=1, fsync() and fdatasync() do nothing and the year file is left to the system's
 * cache; without it, they are the C library's. The two side by side tell what flushing the year
 * file to the disk (the new file, then its directory) costs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

static int Flushing(void) {
  const char* value = getenv("NO_FLUSH");
  return value == NULL || value[0] != '1';
}

int fsync(int fd) {
  if (!Flushing()) return 0;
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (!Flushing()) return 0;
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  return real(fd);
}
