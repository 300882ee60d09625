/* The physical floor of reading a file: read() calls of 64 KiB into one buffer until the end of
 * the file, nothing done with the bytes. Prints the wall time in microseconds. With a count, reads
 * the file that many times and prints each time on a line of its own. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static char block[64 * 1024];

static double NowUs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: bench_read_floor FILE [TIMES]\n");
    return 2;
  }
  long times = argc > 2 ? strtol(argv[2], NULL, 10) : 1;
  for (long time = 0; time < times; ++time) {
    const double start = NowUs();
    int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0) {
    }
    close(fd);
    if (got < 0) return 1;
    printf("%.1f\n", NowUs() - start);
  }
  return 0;
}
