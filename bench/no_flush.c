/* Makes fsync() and fdatasync() do nothing, loaded with LD_PRELOAD: the whole run with the year
 * file left to the system's cache, beside the run as it is, tells what flushing it to the disk
 * (the new file, then its directory) costs. */
int fsync(int fd) {
  (void)fd;
  return 0;
}

int fdatasync(int fd) {
  (void)fd;
  return 0;
}
