// Where no pseudo-terminal can be had (a build server without devpts, say), the end-to-end tests
// skip and say why, as the tests that need root do without it, instead of failing at their start.
// The whole run is skipped, with the exit status that tells ctest so (SKIP_RETURN_CODE): a skip
// in a global set-up would count every test as passed.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

class PseudoTerminalAvailable : public ::testing::Environment {
 public:
  void SetUp() override {
    int master = -1;
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
      close(master);
      close(slave);
      return;
    }
    std::printf("Skipped: no pseudo-terminal can be had here: openpty: %s\n", std::strerror(errno));
    std::fflush(stdout);
    std::_Exit(LOTTO_E2E_SKIPPED);
  }
};

[[maybe_unused]] const ::testing::Environment* const kRegistered =
    ::testing::AddGlobalTestEnvironment(new PseudoTerminalAvailable);

}  // namespace
