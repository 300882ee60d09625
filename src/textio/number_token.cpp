#include "textio/number_token.h"

#include "textio/eight_bytes.h"

namespace textio {
namespace {

// The marks of 32 bytes taken together: a loop that the compiler unrolls whole and makes vector
// instructions of where it can.
uint64_t NonSeparatorMarks32(const uint8_t* bytes) {
  uint64_t marks = 0;
  for (size_t at = 0; at < 32; at += 8) marks |= NonSeparatorMarks(EightBytesAt(bytes + at));
  return marks;
}

int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseHex(const uint8_t* digits, size_t length, uint32_t& pattern) {
  if (length == 0) return false;
  pattern = 0;
  int significant = 0;
  for (size_t i = 0; i < length; ++i) {
    const int digit = HexDigitValue(digits[i]);
    if (digit < 0) return false;
    // Leading zeros do not count, so "$000000001F" passes; a ninth significant digit would shift
    // bits out of the pattern.
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return false;
    pattern = (pattern << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

// The magnitude may reach 2^31, the most negative value's.
bool ParseDecimal(const uint8_t* digits, size_t length, uint64_t& magnitude) {
  if (length == 0) return false;
  magnitude = 0;
  for (size_t i = 0; i < length; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    magnitude = magnitude * 10 + (digits[i] - '0');
    // Tested after each digit, so the product above stays far below 64 bits however long the token
    // is.
    if (magnitude > (uint64_t{1} << 31)) return false;
  }
  return true;
}

// Up to nine decimal digits, as most tokens are, fit whatever they are: no sign, no overflow.
bool ParseShortDecimal(const uint8_t* token, size_t length, int32_t& value) {
  if (length == 0 || length > 9) return false;
  int32_t decimal = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned digit = token[i] - unsigned{'0'};
    if (digit > 9) return false;
    decimal = decimal * 10 + static_cast<int32_t>(digit);
  }
  value = decimal;
  return true;
}

}  // namespace

const uint8_t* SkipSeparatorRun(const uint8_t* from, const uint8_t* end) {
  // Most runs are short (a blank and CR LF end each line of the year file): they end within the
  // first word, before any test of 64 bytes.
  if (end - from >= 8 && NonSeparatorMarks(EightBytesAt(from)) == 0) {
    from += 8;
    while (end - from >= 64 && (NonSeparatorMarks32(from) | NonSeparatorMarks32(from + 32)) == 0) {
      from += 64;
    }
    while (end - from >= 8 && NonSeparatorMarks(EightBytesAt(from)) == 0) from += 8;
  }
  while (from != end && IsSeparator(*from)) ++from;
  return from;
}

bool ParseNumberToken(const uint8_t* token, size_t length, int32_t& value) {
  if (ParseShortDecimal(token, length, value)) return true;
  size_t at = 0;
  const bool negative = length > 0 && token[0] == '-';
  if (length > 0 && (token[0] == '-' || token[0] == '+')) ++at;

  if (at < length && token[at] == '$') {
    uint32_t pattern;
    if (!ParseHex(token + at + 1, length - at - 1, pattern)) return false;
    if (negative) pattern = 0u - pattern;
    value = static_cast<int32_t>(pattern);
    return true;
  }
  uint64_t magnitude;
  if (!ParseDecimal(token + at, length - at, magnitude)) return false;
  if (!negative && magnitude > INT32_MAX) return false;
  value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude))
                   : static_cast<int32_t>(magnitude);
  return true;
}

}  // namespace textio
