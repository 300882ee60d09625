#include "draws/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "unit_support.h"

namespace draws {
namespace {

// `lotto --help >/dev/full` must not end as if the usage had been shown, and says why in one line.
TEST(AnswerCommandLineTest, AnUnwritableStandardOutputEndsWith74) {
  for (const char* option : {"--help", "--version"}) {
    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    const pid_t child = fork();
    if (child == 0) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(errorPipe[1], STDERR_FILENO) < 0) {
        _exit(127);
      }
      const char* const argv[] = {"lotto", option, nullptr};
      _exit(AnswerCommandLine(2, argv));
    }
    close(errorPipe[1]);
    std::string error;
    char buffer[256];
    for (ssize_t n; (n = read(errorPipe[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
    close(errorPipe[0]);
    EXPECT_EQ(unit::WaitForChild(child), kOutputUnwritable) << option;
    EXPECT_EQ(error, std::string("lotto: standard output: ") + std::strerror(ENOSPC) + "\n");
  }
}

}  // namespace
}  // namespace draws
