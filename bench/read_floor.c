/* The floor of reading a file for the benchmark: open it, read() it 64 KiB at a time into one
 * buffer to its end, as lotto reads a regular file, and do nothing with the bytes. Prints the
 * time it took, from the open to the close, in microseconds. */
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

static char block[64 * 1024];

static double NowUs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec * 1e6 + (double)now.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bench_read_floor FILE\n");
    return 2;
  }
  const double start = NowUs();
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) {
  }
  close(fd);
  if (got < 0) return 1;
  printf("%.1f\n", NowUs() - start);
  return 0;
}
