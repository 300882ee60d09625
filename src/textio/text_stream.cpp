#include "textio/text_stream.h"

#include <cstring>
#include <span>

#include "textio/break_rule.h"
#include "textio/decimal.h"
#include "textio/io_error.h"
#include "textio/number_token.h"

namespace textio {
namespace {

// A disk file's call failed, or a break gave it up.
void RecordFailure(uint16_t failure) {
  if (failure == kGivenUpByBreak) {
    StopForBreak();
  } else if (failure != 0) {
    SetIoError(failure);
  }
}

// False, doing nothing, while an error is pending or a break stopped the operations; false with
// the error set when the stream is not open in `mode`. Two tests at the start of every operation:
// inline there.
[[gnu::always_inline]] inline bool ReadyFor(TextStream& stream, StreamMode mode) {
  if (OperationsStopped()) return false;
  if (stream.mode == mode) return true;
  SetIoError(mode == StreamMode::kReading ? kNotOpenForInput : kNotOpenForOutput);
  return false;
}

// The block a regular file is read into, for far fewer system calls than a buffer at a time; its
// bytes are read where they are. One file at a time has it: another one open meanwhile is read a
// buffer at a time.
struct ReadAheadBlock {
  alignas(64) uint8_t bytes[kReadAheadSize];  // on cache lines: no load of the scan straddles two
  bool taken = false;
};
ReadAheadBlock readAhead;

// A disk file, through the system's file calls: one read a refill, so that what a refill does
// besides (the break rule's look at the keys, the terminal's mode) is done once a block. Each call
// can wait: the next statement's end looks at the keyboard for a Ctrl-C.
class DiskFile final : public StreamDevice {
 public:
  void Refill(TextStream& stream) override {
    if (stream.atEnd) return;
    uint8_t* const into = stream.readsAhead ? readAhead.bytes : stream.buffer;
    RunBreakRule().CallThatCanWaitMade();
    size_t got;
    const size_t room = stream.readsAhead ? stream.nextBlock : kStreamBufferSize;
    stream.nextBlock = kReadAheadSize;
    const uint16_t failure = ReadDiskFile(stream.handle, into, room, got);
    RecordFailure(failure);
    stream.held = into;
    stream.position = 0;
    stream.end = got;
    stream.atEnd = got == 0;
  }

  void Flush(TextStream& stream) override {
    RunBreakRule().CallThatCanWaitMade();
    const uint16_t failure = WriteDiskFile(stream.handle, stream.buffer, stream.position);
    RecordFailure(failure);
    stream.position = 0;
  }

  void Close(TextStream& stream) override {
    RunBreakRule().CallThatCanWaitMade();
    const uint16_t failure = CloseDiskFile(stream.handle);
    RecordFailure(failure);
    if (stream.readsAhead) readAhead.taken = false;
    stream.readsAhead = false;
    stream.handle = -1;
  }
};

DiskFile diskFile;

// The byte source that number tokens and line skips read from, where the stream holds them.
class StreamSource {
 public:
  explicit StreamSource(TextStream& stream) : stream_(stream) {}

  // Small enough to be inlined: the refill, once a block, is out of line.
  int Peek() {
    if (stream_.position < stream_.end) return stream_.held[stream_.position];
    return PeekAfterRefill();
  }
  void Advance() { ++stream_.position; }
  std::span<const uint8_t> Held() const {
    return {stream_.held + stream_.position, stream_.end - stream_.position};
  }
  void Skip(size_t count) { stream_.position += count; }
  void SkipSeparators() {
    while (stream_.position < stream_.end || Refill()) {
      const uint8_t* const held = stream_.held;
      stream_.position =
          static_cast<size_t>(SkipSeparatorRun(held + stream_.position, held + stream_.end) - held);
      if (stream_.position < stream_.end) return;
    }
  }

 private:
  int PeekAfterRefill() {
    if (!Refill()) return -1;
    return stream_.held[stream_.position];
  }
  bool Refill() {
    if (OperationsStopped()) return false;
    stream_.device->Refill(stream_);
    return stream_.position < stream_.end;
  }

  TextStream& stream_;
};

// Whether `length` more bytes leave room in the buffer, as most output does: they go straight in,
// and no flush is due.
bool LeavesRoom(const TextStream& stream, size_t length) {
  return stream.position + length < kStreamBufferSize;
}

// The bytes go into the buffer as far as it has room; a full buffer is flushed, and its flush is
// where an error can arise: the statement whose output filled the buffer is the one that reports
// it.
void AppendReady(TextStream& stream, const char* bytes, size_t length) {
  for (;;) {
    const size_t room = kStreamBufferSize - stream.position;
    const size_t taken = length < room ? length : room;
    uint8_t* const into = stream.buffer + stream.position;
    for (size_t i = 0; i < taken; ++i) into[i] = static_cast<uint8_t>(bytes[i]);
    stream.position += taken;
    if (stream.position < kStreamBufferSize) return;
    bytes += taken;
    length -= taken;
    stream.device->Flush(stream);
    if (OperationsStopped() || length == 0) return;
  }
}

void Append(TextStream& stream, const char* bytes, size_t length) {
  if (ReadyFor(stream, StreamMode::kWriting)) AppendReady(stream, bytes, length);
}

// Out of line: PutNumber, without this scratch room, takes no stack check.
[[gnu::noinline]] void AppendDecimal(TextStream& stream, int32_t value) {
  char digits[kLongestDecimal];
  AppendReady(stream, digits, FormatDecimal(value, digits));
}

}  // namespace

void OpenFileStream(TextStream& stream, std::string_view name, StreamMode mode,
                    void (*beforeAWait)()) {
  if (OperationsStopped()) return;
  const size_t length = name.size() < kLongestFileName ? name.size() : kLongestFileName;
  std::memcpy(stream.name, name.data(), length);
  stream.name[length] = '\0';
  // The year file is painted before too: nothing is painted while it is written and flushed.
  if (beforeAWait != nullptr &&
      (mode == StreamMode::kWriting || !NamesASmallRegularFile(stream.name, kReadAheadSize))) {
    beforeAWait();
  }
  FileHandle handle;
  bool regular = false;
  RunBreakRule().CallThatCanWaitMade();
  const uint16_t failure = OpenDiskFile(stream.name, mode == StreamMode::kWriting, handle, regular);
  if (failure != 0) {
    RecordFailure(failure);
    return;
  }
  stream.device = &diskFile;
  stream.mode = mode;
  stream.handle = handle;
  stream.position = 0;
  stream.end = 0;
  stream.atEnd = false;
  stream.readsAhead = mode == StreamMode::kReading && !readAhead.taken && regular;
  stream.nextBlock = kFirstBlockSize;
  if (stream.readsAhead) readAhead.taken = true;
}

void PutText(TextStream& stream, std::string_view text) {
  Append(stream, text.data(), text.size());
}

// The digits are formatted straight into the buffer where they leave room in it.
void PutNumber(TextStream& stream, int32_t value) {
  if (!ReadyFor(stream, StreamMode::kWriting)) return;
  if (LeavesRoom(stream, kLongestDecimal)) {
    stream.position +=
        FormatDecimal(value, reinterpret_cast<char*>(stream.buffer + stream.position));
  } else {
    AppendDecimal(stream, value);
  }
}

// The buffer always has room for one byte: a full one is flushed at once.
void PutChar(TextStream& stream, uint8_t byte) {
  if (!ReadyFor(stream, StreamMode::kWriting)) return;
  stream.buffer[stream.position++] = byte;
  if (stream.position == kStreamBufferSize) stream.device->Flush(stream);
}

void PutLineEnd(TextStream& stream) {
  Append(stream, "\r\n", 2);
}

int32_t GetNumber(TextStream& stream) {
  if (!ReadyFor(stream, StreamMode::kReading)) return 0;
  StreamSource source(stream);
  int32_t value;
  const TokenResult result = ReadNumberToken(source, value);
  if (OperationsStopped()) return 0;
  if (result == TokenResult::kMalformed) {
    SetIoError(kInvalidNumber);
    return 0;
  }
  return value;
}

void SkipLine(TextStream& stream) {
  if (!ReadyFor(stream, StreamMode::kReading)) return;
  StreamSource source(stream);
  SkipThroughLineEnd(source);
}

void CloseStream(TextStream& stream) {
  if (OperationsStopped()) return;
  if (stream.mode == StreamMode::kClosed) {
    SetIoError(kNotOpen);
    return;
  }
  if (stream.mode == StreamMode::kWriting) stream.device->Flush(stream);
  stream.device->Close(stream);
  stream.mode = StreamMode::kClosed;
}

}  // namespace textio
