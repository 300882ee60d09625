// Eight bytes read as one word, wherever they lie: the scans that pass runs of bytes (separators,
// cells already shown) test eight at a time. Pure.
#pragma once

#include <cstdint>
#include <cstring>

namespace textio {

inline uint64_t EightBytesAt(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

}  // namespace textio
