#include "textio/typed_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "textio/control_bytes.h"

namespace textio {
namespace {

// As a terminal fills it: each chunk read into the room there is, as much as fits.
void Read(TypedQueue& queue, std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t got = std::min(bytes.size(), queue.RoomLeft());
    std::memcpy(queue.Room(), bytes.data(), got);
    queue.Added(got);
    bytes.remove_prefix(got);
  }
}

std::string TakeAll(TypedQueue& queue) {
  std::string taken;
  while (queue.Holds()) taken += static_cast<char>(queue.Take());
  return taken;
}

// A digit for each position, in a pattern that shows a byte lost or out of place.
std::string Keys(size_t count) {
  std::string keys;
  for (size_t i = 0; i < count; ++i) keys += static_cast<char>('0' + i % 7 + i / 1000 % 3);
  return keys;
}

// Large: made on the heap, as the terminals keep theirs in static storage.
std::unique_ptr<TypedQueue> NewQueue() {
  return std::make_unique<TypedQueue>();
}

TEST(TypedQueueTest, GivesBackAsMuchAsItHoldsInOrder) {
  auto queue = NewQueue();
  const std::string keys = Keys(TypedQueue::kSize);
  Read(*queue, keys.substr(0, 1000));
  EXPECT_EQ(TakeAll(*queue).size(), 1000u);
  queue->Compact();
  Read(*queue, keys);
  EXPECT_EQ(TakeAll(*queue), keys);
}

TEST(TypedQueueTest, CompactKeepsWhatIsHeldInOrder) {
  auto queue = NewQueue();
  Read(*queue, "abcdef");
  queue->Take();
  queue->Take();
  queue->Compact();
  Read(*queue, "gh");
  EXPECT_EQ(TakeAll(*queue), "cdefgh");
}

// A full queue still takes what comes, to look through it: a Ctrl-C behind the bytes held counts,
// though it is never given back.
TEST(TypedQueueTest, PastItsSizeDropsTheBytesButTellsWhichCame) {
  auto queue = NewQueue();
  const std::string keys = Keys(TypedQueue::kSize);
  Read(*queue, keys);
  EXPECT_FALSE(queue->Contains(kCtrlC));
  Read(*queue, std::string(10000, 'x') + "\x03");
  queue->Push('y');
  EXPECT_TRUE(queue->Contains(kCtrlC));
  EXPECT_TRUE(queue->Contains('x'));
  EXPECT_TRUE(queue->Contains('y'));
  EXPECT_FALSE(queue->Contains('z'));
  EXPECT_EQ(TakeAll(*queue), keys) << "what it held, and nothing more";
  EXPECT_TRUE(queue->Contains(kCtrlC)) << "typed, and not taken";
  queue->Clear();
  EXPECT_FALSE(queue->Contains(kCtrlC));
  EXPECT_FALSE(queue->Holds());
}

TEST(TypedQueueTest, PushAddsAtTheEnd) {
  auto queue = NewQueue();
  Read(*queue, "12");
  queue->Push('3');
  EXPECT_TRUE(queue->Contains('3'));
  EXPECT_EQ(TakeAll(*queue), "123");
}

// What was typed before raw mode went through the terminal's cooked mode, where Enter became a
// line feed: those line feeds are Enters again, and no later one.
TEST(TypedQueueTest, LineFeedsTypedBeforeRawModeAreEnters) {
  auto queue = NewQueue();
  queue->TakeLineFeedsAsEnter(6);
  Read(*queue, "1\n2");
  queue->Push('\n');
  Read(*queue, "3\n\n");
  EXPECT_EQ(TakeAll(*queue), "1\r2\r3\r\n");
}

}  // namespace
}  // namespace textio
