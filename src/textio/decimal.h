// Decimal digits of numbers, written without the C library's formatted output, whose code and
// tables the program would otherwise carry for a few numbers. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

constexpr size_t kLongestDecimal = 11;  // "-2147483648"

// Writes `value` into `out` (room for kLongestDecimal bytes): decimal digits, a leading "-" for a
// negative value, no leading blanks or zeros. Returns the length.
constexpr size_t FormatDecimal(int32_t value, char* out) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char reversed[kLongestDecimal] = {};
  size_t digits = 0;
  do {
    reversed[digits++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  size_t length = 0;
  if (value < 0) out[length++] = '-';
  while (digits > 0) out[length++] = reversed[--digits];
  return length;
}

}  // namespace textio
