// The keys typed and not yet taken by the console, as both platforms' terminals keep them: room
// for a good deal of typing ahead, filled at the end and taken from the front.
//
// The terminal is read on whenever it is looked at, full queue or not, so that a Ctrl-C behind any
// number of keys is found at once (the system's own queue cannot be looked into without taking
// from it). What comes while the queue is full is dropped, and only which byte values came is
// kept: enough to tell that a Ctrl-C came, which throws away what is typed ahead anyway.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/control_bytes.h"

namespace textio {

class TypedQueue {
 public:
  // 64 KiB: far more than anyone types ahead, and more than the system keeps of a terminal's
  // input. Only the part that has been filled is ever resident.
  static constexpr size_t kSize = 64 * 1024;

  bool Holds() const { return start_ < end_; }
  uint8_t Take() { return bytes_[start_++]; }
  // The bytes held, to be taken a run at a time with Skip.
  std::span<const uint8_t> Held() const { return {bytes_ + start_, end_ - start_}; }
  void Skip(size_t count) { start_ += count; }
  // Whether `byte` was typed and not taken: held, or dropped for want of room.
  bool Contains(uint8_t byte) const {
    return dropped_[byte] || std::find(bytes_ + start_, bytes_ + end_, byte) != bytes_ + end_;
  }
  // Throws away all that was typed and not taken.
  void Clear() {
    start_ = end_ = 0;
    std::fill(dropped_, dropped_ + 256, false);
    lineFeedsAsEnter_ = 0;
  }
  // Moves what is held to the front, so that the room left is all at the end.
  void Compact() {
    std::copy(bytes_ + start_, bytes_ + end_, bytes_);
    end_ -= start_;
    start_ = 0;
  }
  // Where bytes read go, and how many fit there: the room at the end, or once the queue is full, a
  // block whose bytes Added only notes. Added counts those that came.
  uint8_t* Room() { return Full() ? overflow_ : bytes_ + end_; }
  size_t RoomLeft() const { return Full() ? sizeof overflow_ : kSize - end_; }
  void Added(size_t count) {
    uint8_t* const added = Room();
    for (size_t i = 0; i < count && lineFeedsAsEnter_ > 0; ++i, --lineFeedsAsEnter_) {
      if (added[i] == kLineFeed) added[i] = kCarriageReturn;
    }
    if (!Full()) {
      end_ += count;
      return;
    }
    for (size_t i = 0; i < count; ++i) dropped_[overflow_[i]] = true;
  }
  void Push(uint8_t byte) {
    Room()[0] = byte;
    Added(1);
  }
  // The next `count` bytes that come were typed before raw mode was set, when the terminal's
  // cooked mode turned Enter into a line feed: a line feed among them is an Enter.
  void TakeLineFeedsAsEnter(size_t count) { lineFeedsAsEnter_ = count; }

 private:
  bool Full() const { return end_ == kSize; }

  // The small members first: the pages of the arrays are touched only as far as they are filled.
  size_t start_ = 0;
  size_t end_ = 0;
  size_t lineFeedsAsEnter_ = 0;
  bool dropped_[256] = {};
  uint8_t bytes_[kSize];
  uint8_t overflow_[4096];
};

}  // namespace textio
