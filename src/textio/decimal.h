// Decimal digits of numbers, written without the C library's formatted output, whose code and
// tables the program would otherwise carry for a few numbers. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

constexpr size_t kLongestDecimal = 11;  // "-2147483648"

// The decimal digits of `magnitude`: 1 to 10.
constexpr size_t DecimalDigits(uint32_t magnitude) {
  size_t digits = 1;
  for (uint64_t bound = 10; magnitude >= bound; bound *= 10) ++digits;
  return digits;
}

// Writes `value` into `out` (room for kLongestDecimal bytes): decimal digits, a leading "-" for a
// negative value, no leading blanks or zeros. Returns the length. The digits go straight to their
// places from the last one back: no scratch copy to reverse.
constexpr size_t FormatDecimal(int32_t value, char* out) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  const size_t length = DecimalDigits(magnitude) + (value < 0 ? 1 : 0);
  if (value < 0) out[0] = '-';
  char* digit = out + length;
  do {
    *--digit = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return length;
}

}  // namespace textio
