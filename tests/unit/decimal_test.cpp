/*
 * Checks FormatDecimal on chosen edge values and by a round trip through ParseNumberToken. The
 * first test pins the exact text; the second shows that writer and reader agree across the whole
 * int32_t range.
 */
#include "textio/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "textio/number_token.h"

namespace textio {
namespace {

std::string Formatted(int32_t value) {
  char out[kLongestDecimal];
  // The returned length marks the end of the text, so the buffer needs no closing zero.
  return std::string(out, FormatDecimal(value, out));
}

TEST(FormatDecimalTest, WritesDigitsWithASignOnlyWhenNegative) {
  const struct {
    int32_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {7, "7"},
      {9, "9"},
      {10, "10"},
      {99, "99"},
      {100, "100"},
      {999999999, "999999999"},
      {1000000000, "1000000000"},
      {-9, "-9"},
      {255, "255"},
      {-1, "-1"},
      {-10, "-10"},
      {2147483647, "2147483647"},
      {std::numeric_limits<int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(Formatted(c.value), c.text) << c.value;
}

TEST(FormatDecimalTest, ReadsBackAsTheSameNumber) {
  // A 64-bit counter can step past 2147483647 and end the loop; a 32-bit one would overflow there.
  for (int64_t value = std::numeric_limits<int32_t>::min();
       value <= std::numeric_limits<int32_t>::max(); value += 65521) {
    const std::string text = Formatted(static_cast<int32_t>(value));
    int32_t read = 0;
    ASSERT_TRUE(ParseNumberToken(reinterpret_cast<const uint8_t*>(text.data()), text.size(), read))
        << text;
    EXPECT_EQ(read, value);
  }
}

}  // namespace
}  // namespace textio
