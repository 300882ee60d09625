// Integer tokens, read the same way from the keyboard and from files. Pure: the bytes come from a
// source that refills itself (a file's next block, a newly typed line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/control_bytes.h"

namespace textio {

constexpr size_t kLongestToken = 32;

// Parses one whole token: an optional sign, then decimal digits that fit 32 signed bits, or "$"
// and at most eight significant hexadecimal digits taken as a 32-bit two's-complement pattern.
bool ParseNumberToken(const uint8_t* token, size_t length, int32_t& value);

enum class TokenResult { kNumber, kEndOfData, kMalformed };

// Bytes 0 to 32 but Ctrl-Z separate tokens.
constexpr bool IsSeparator(uint8_t byte) {
  return byte <= 32 && byte != kCtrlZ;
}

// IsSeparator for the eight bytes of `word` at once: nonzero when one of them is no separator.
// The lowest byte that is none has its high bit set; no byte below it has (a separator neither
// carries nor borrows into the next byte). Bytes 33 to 160 get the high bit from the sum, bytes
// of 161 or more and Ctrl-Z (made 0 by the XOR) from the difference.
constexpr uint64_t NonSeparatorMarks(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  const uint64_t sum = word + kOnes * (128 - 33);
  const uint64_t difference = (word ^ (kOnes * kCtrlZ)) - kOnes;
  return (sum | difference) & (kOnes * 0x80);
}

// The first byte from `from` on that is no separator, or `end`: long runs of separators (a gigabyte
// of them before the data) are passed 64 bytes a test.
const uint8_t* SkipSeparatorRun(const uint8_t* from, const uint8_t* end);

// The same as SkipSeparatorRun. Two numbers are mostly one separator apart (a blank, a line end):
// it is passed here, where the call is; a run of them by SkipSeparatorRun.
inline const uint8_t* SkipSeparatorBytes(const uint8_t* from, const uint8_t* end) {
  if (from != end && IsSeparator(*from)) ++from;
  return from != end && IsSeparator(*from) ? SkipSeparatorRun(from, end) : from;
}

// The length of the token at the start of `bytes` when it is up to nine decimal digits ended by a
// byte among them, as most tokens are, with its value in `value`; 0 for any other. Nine digits fit
// whatever they are.
constexpr size_t ShortDecimalAt(std::span<const uint8_t> bytes, int32_t& value) {
  constexpr size_t kMostDigits = 9;
  const size_t limit = bytes.size() < kMostDigits + 1 ? bytes.size() : kMostDigits + 1;
  size_t length = 0;
  uint32_t decimal = 0;  // a tenth digit, which makes the token no short one, may wrap it
  for (; length < limit; ++length) {
    const unsigned digit = bytes[length] - unsigned{'0'};
    if (digit > 9) break;
    decimal = decimal * 10 + digit;
  }
  if (length == 0 || length == limit || bytes[length] > 32) return 0;
  value = static_cast<int32_t>(decimal);
  return length;
}

// ReadNumberToken past the short decimals held: the separators through a refill, the other tokens
// held, and those that a refill may end, a byte at a time. Out of line: the reads of the short
// decimals then take neither its token's room nor the stack check that guards it.
template <class Source>
[[gnu::noinline]] TokenResult ReadOtherToken(Source& source, int32_t& value) {
  if constexpr (requires { source.SkipSeparators(); }) source.SkipSeparators();
  if constexpr (requires { source.Held(); }) {
    const std::span<const uint8_t> held = source.Held();
    size_t length = 0;
    while (length < held.size() && length < kLongestToken && held[length] > 32) ++length;
    if (length > 0 && length < held.size()) {
      source.Skip(length);
      return ParseNumberToken(held.data(), length, value) ? TokenResult::kNumber
                                                          : TokenResult::kMalformed;
    }
  }
  int byte = source.Peek();
  while (byte >= 0 && IsSeparator(static_cast<uint8_t>(byte))) {
    source.Advance();
    byte = source.Peek();
  }
  uint8_t token[kLongestToken];
  size_t length = 0;
  while (length < kLongestToken && byte > 32) {
    token[length++] = static_cast<uint8_t>(byte);
    source.Advance();
    byte = source.Peek();
  }
  if (length == 0) return TokenResult::kEndOfData;
  return ParseNumberToken(token, length, value) ? TokenResult::kNumber : TokenResult::kMalformed;
}

// A source offers Peek() (the next byte, or -1 at the end of its data, refilling as needed) and
// Advance() (consumes the byte Peek() showed); it may offer SkipSeparators(), which consumes the
// separators before the next token faster than byte by byte, and with it Held() and Skip(count),
// the bytes it holds without a refill and their consumption.
template <class Source>
TokenResult ReadNumberToken(Source& source, int32_t& value) {
  value = 0;
  if constexpr (requires { source.Held(); }) {
    // Most tokens are a short decimal a separator or two past the last one, all among the bytes
    // held with the byte after it (as a read byte by byte would peek at it): read where they are.
    const std::span<const uint8_t> held = source.Held();
    const uint8_t* const start = SkipSeparatorBytes(held.data(), held.data() + held.size());
    const size_t separators = static_cast<size_t>(start - held.data());
    source.Skip(separators);
    if (const size_t length = ShortDecimalAt(held.subspan(separators), value); length > 0) {
      source.Skip(length);
      return TokenResult::kNumber;
    }
  }
  return ReadOtherToken(source, value);
}

// Discards bytes through the next CR, and the LF right after it. End of data stops it, and a
// Ctrl-Z stays unread.
template <class Source>
void SkipThroughLineEnd(Source& source) {
  for (int byte = source.Peek(); byte >= 0 && byte != kCtrlZ; byte = source.Peek()) {
    source.Advance();
    if (byte == '\r') {
      if (source.Peek() == '\n') source.Advance();
      return;
    }
  }
}

}  // namespace textio
