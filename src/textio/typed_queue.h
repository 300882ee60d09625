// The keys typed and not yet taken by the console, as both platforms' terminals keep them: room
// for a good deal of typing ahead, filled at the end and taken from the front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace textio {

class TypedQueue {
 public:
  bool Holds() const { return start_ < end_; }
  uint8_t Take() { return bytes_[start_++]; }
  bool Contains(uint8_t byte) const {
    return std::find(bytes_ + start_, bytes_ + end_, byte) != bytes_ + end_;
  }
  void Clear() { start_ = end_ = 0; }
  // Moves what is held to the front, so that the room left is all at the end.
  void Compact() {
    std::copy(bytes_ + start_, bytes_ + end_, bytes_);
    end_ -= start_;
    start_ = 0;
  }
  bool Full() const { return end_ == kSize; }
  // Where bytes read go, and how many fit there; Added counts those that came.
  uint8_t* Room() { return bytes_ + end_; }
  size_t RoomLeft() const { return kSize - end_; }
  void Added(size_t count) { end_ += count; }
  // False, with nothing stored, when the queue is full.
  bool Push(uint8_t byte) {
    if (Full()) return false;
    bytes_[end_++] = byte;
    return true;
  }

 private:
  static constexpr size_t kSize = 4096;
  uint8_t bytes_[kSize];
  size_t start_ = 0;
  size_t end_ = 0;
};

}  // namespace textio
