// Reads a fuzz input front to back; past its end every byte reads as 0, so that any input, even
// an empty one, is a valid one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

class InputBytes {
 public:
  InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  bool Empty() const { return at_ >= size_; }
  // The bytes not read yet.
  const uint8_t* Rest() const { return data_ + (at_ < size_ ? at_ : size_); }
  size_t RestSize() const { return at_ < size_ ? size_ - at_ : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
