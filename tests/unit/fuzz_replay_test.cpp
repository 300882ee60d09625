// The fuzz targets' checks (fuzz/checks.h), replayed in every test run over their seed corpus,
// fuzz/corpus/<target>/, which also keeps every input with which fuzzing once found a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "checks.h"

namespace {

using Check = std::string (*)(const uint8_t*, size_t);

struct Target {
  const char* name;  // the fuzz target and its corpus directory, fuzz/corpus/<name>
  Check check;
};
constexpr Target kTargets[] = {
    {"number_tokens", fuzz::CheckNumberTokens},
    {"line_editing", fuzz::CheckLineEditing},
    {"screen_painting", fuzz::CheckScreenPainting},
};

std::string Replay(Check check, std::string_view input) {
  return check(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

TEST(FuzzReplay, SeedCorpusPassesEveryCheck) {
  for (const Target& target : kTargets) {
    const std::filesystem::path directory = std::filesystem::path(LOTTO_FUZZ_CORPUS) / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(directory)) << directory;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string input{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(Replay(target.check, input), "") << entry.path();
    }
  }
}

}  // namespace
