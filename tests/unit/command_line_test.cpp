#include "draws/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "unit_support.h"

namespace draws {
namespace {

// `lotto --help >/dev/full` must not end as if the usage had been shown.
TEST(AnswerCommandLineTest, AnUnwritableStandardOutputEndsWith74) {
  for (const char* option : {"--help", "--version"}) {
    const pid_t child = fork();
    if (child == 0) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(127);
      const char* const argv[] = {"lotto", option, nullptr};
      _exit(AnswerCommandLine(2, argv));
    }
    EXPECT_EQ(unit::WaitForChild(child), kOutputUnwritable) << option;
  }
}

}  // namespace
}  // namespace draws
