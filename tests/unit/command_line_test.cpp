#include "draws/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "unit_support.h"

namespace draws {
namespace {

// Which arguments run the program, and the answer to the others: the first argument not taken is
// the one named in the usage error.
TEST(ArgumentsTest, RunOrAnswer) {
  struct Case {
    std::vector<const char*> arguments;
    bool runs;
    int status;                   // of the answer
    std::string_view firstPiece;  // of the answer: the start of the usage, the version, an error
    std::string_view named;       // in the usage error
  };
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--"}, true, 0, "", ""},
      {{"--help"}, false, 0, "Usage: lotto\n", ""},
      {{"--help", "--"}, false, 0, "Usage: lotto\n", ""},
      {{"--version", "--"}, false, 0, "lotto ", ""},
      {{"--", "--"}, false, kUsageError, "lotto: unexpected argument '", "--"},
      {{"--", "--help"}, false, kUsageError, "lotto: unexpected argument '", "--help"},
      {{"--help", "--", "x"}, false, kUsageError, "lotto: unexpected argument '", "x"},
      {{"--help", "--version"}, false, kUsageError, "lotto: unexpected argument '", "--version"},
      {{"-", "--"}, false, kUsageError, "lotto: unexpected argument '", "-"},
      {{"---"}, false, kUsageError, "lotto: unexpected argument '", "---"},
  };
  for (const Case& c : cases) {
    const std::string shown = ::testing::PrintToString(c.arguments);
    const std::optional<CommandLineAnswer> answered = AnswerArguments(c.arguments);
    EXPECT_EQ(!answered, c.runs) << shown;
    if (c.runs || !answered) continue;
    const CommandLineAnswer& answer = *answered;
    EXPECT_EQ(answer.status, c.status) << shown;
    EXPECT_EQ(answer.toStandardError, c.status != 0) << shown;
    EXPECT_TRUE(answer.pieces[0].starts_with(c.firstPiece)) << shown << ": " << answer.pieces[0];
    EXPECT_EQ(answer.pieces[1], c.named) << shown;
  }
}

// `lotto --help >/dev/full` must not end as if the usage had been shown, and says why in one line.
TEST(WriteAnswerTest, AnUnwritableStandardOutputEndsWith74) {
  for (const char* option : {"--help", "--version"}) {
    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    const pid_t child = fork();
    if (child == 0) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0 || dup2(errorPipe[1], STDERR_FILENO) < 0) {
        _exit(127);
      }
      const char* const arguments[] = {option};
      _exit(WriteAnswer(*AnswerArguments(arguments)));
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
