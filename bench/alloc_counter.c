/* Counts the heap allocations of a program, loaded with LD_PRELOAD. The count is split at the
 * program's first read from a terminal, which is where it waits at its first prompt: what comes
 * before is start-up (the loader, the C and C++ runtimes, the program's own set-up), what comes
 * after is the run. The first few callers of run allocations are kept, to tell whose they are.
 * The figures are appended as "name=value" lines to the file named by ALLOC_COUNTER_OUT when the
 * process ends, through exit() or _exit(). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

enum { kStartup, kRun, kPhases, kCallersKept = 8 };

static int phase = kStartup;
static unsigned long counts[kPhases];
static unsigned long bytes[kPhases];
static void* runCallers[kCallersKept];
static int runCallersKept;
static int reported;

static void Count(size_t size, void* caller) {
  ++counts[phase];
  bytes[phase] += size;
  if (phase == kRun && runCallersKept < kCallersKept) runCallers[runCallersKept++] = caller;
}

void* malloc(size_t size) {
  Count(size, __builtin_return_address(0));
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count(count * size, __builtin_return_address(0));
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  Count(size, __builtin_return_address(0));
  return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
  Count(size, __builtin_return_address(0));
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count(size, __builtin_return_address(0));
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
  Count(size, __builtin_return_address(0));
  *block = __libc_memalign(alignment, size);
  return *block ? 0 : 12; /* ENOMEM */
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (phase == kStartup && isatty(fd)) phase = kRun;
  return (ssize_t)syscall(SYS_read, fd, buffer, size);
}

static void DescribeCaller(int out, int index, void* caller) {
  Dl_info info;
  char line[512];
  int length;
  if (dladdr(caller, &info) && info.dli_fname) {
    length = snprintf(line, sizeof line, "alloc_run_caller_%d=%s+0x%lx\n", index, info.dli_fname,
                      (unsigned long)((uintptr_t)caller - (uintptr_t)info.dli_fbase));
  } else {
    length = snprintf(line, sizeof line, "alloc_run_caller_%d=%p\n", index, caller);
  }
  if (write(out, line, (size_t)length) < 0) return;
}

static void Report(void) {
  const char* path = getenv("ALLOC_COUNTER_OUT");
  if (reported || !path) return;
  reported = 1;
  int out = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out < 0) return;
  char line[256];
  int length = snprintf(line, sizeof line,
                        "alloc_startup_count=%lu\nalloc_startup_bytes=%lu\n"
                        "alloc_run_count=%lu\nalloc_run_bytes=%lu\n",
                        counts[kStartup], bytes[kStartup], counts[kRun], bytes[kRun]);
  if (write(out, line, (size_t)length) < 0) return;
  for (int i = 0; i < runCallersKept; ++i) DescribeCaller(out, i, runCallers[i]);
  close(out);
}

__attribute__((destructor)) static void ReportAtExit(void) {
  Report();
}

void _exit(int status) {
  Report();
  syscall(SYS_exit_group, status);
  __builtin_unreachable();
}
