// The libFuzzer entry of one fuzz target: FUZZ_CHECK names the check it runs (see checks.h). A
// failed check is a finding: its description goes to standard error and the run aborts, so that
// libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failure = fuzz::FUZZ_CHECK(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "finding: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
