#include "textio/text_stream.h"

#include <cstring>

#include "textio/decimal.h"
#include "textio/file_call_policy.h"
#include "textio/io_error.h"
#include "textio/number_token.h"

namespace textio {
namespace {

// False, doing nothing, while an error is pending; false with `code` set when the stream is not
// open in `mode`.
bool ReadyFor(TextStream& stream, StreamMode mode, uint16_t code) {
  if (PendingIoError() != 0) return false;
  if (stream.mode != mode) {
    SetIoError(code);
    return false;
  }
  return true;
}

bool ReadyForReading(TextStream& stream) {
  return ReadyFor(stream, StreamMode::kReading, kNotOpenForInput);
}

bool ReadyForWriting(TextStream& stream) {
  return ReadyFor(stream, StreamMode::kWriting, kNotOpenForOutput);
}

// A disk file, through the system's file calls.
class DiskFile final : public StreamDevice {
 public:
  void Refill(TextStream& stream) override {
    if (stream.atEnd) return;
    BeforeDiskFileCall();
    size_t got;
    const uint16_t failure = ReadDiskFile(stream.handle, stream.buffer, kStreamBufferSize, got);
    if (failure != 0) SetIoError(failure);
    stream.position = 0;
    stream.end = got;
    stream.atEnd = got == 0;
  }

  void Flush(TextStream& stream) override {
    BeforeDiskFileCall();
    const uint16_t failure = WriteDiskFile(stream.handle, stream.buffer, stream.position);
    if (failure != 0) SetIoError(failure);
    stream.position = 0;
  }

  void Close(TextStream& stream) override {
    BeforeDiskFileCall();
    const uint16_t failure = CloseDiskFile(stream.handle);
    if (failure != 0) SetIoError(failure);
    stream.handle = -1;
  }
};

DiskFile diskFile;

// False when none of the eight bytes of `word` can end a run of separators, being neither above
// 32 nor Ctrl-Z; true when one may (a byte of 128 or more can make the next one seem to).
constexpr bool MayEndSeparators(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  const uint64_t above32 = ((word + kOnes * (127 - 32)) | word) & kHighBits;
  const uint64_t xorCtrlZ = word ^ (kOnes * kCtrlZ);
  const uint64_t ctrlZ = (xorCtrlZ - kOnes) & ~xorCtrlZ & kHighBits;
  return (above32 | ctrlZ) != 0;
}

// The byte source that number tokens and line skips read from.
class StreamSource {
 public:
  explicit StreamSource(TextStream& stream) : stream_(stream) {}

  int Peek() {
    if (stream_.position == stream_.end && !Refill()) return -1;
    return stream_.buffer[stream_.position];
  }
  void Advance() { ++stream_.position; }
  // Skips the separators before a token a buffer at a time: a gigabyte of them is read in a
  // fraction of a second.
  void SkipSeparators() {
    do {
      const uint8_t* byte = stream_.buffer + stream_.position;
      const uint8_t* const end = stream_.buffer + stream_.end;
      for (uint64_t word; end - byte >= 8; byte += 8) {
        std::memcpy(&word, byte, sizeof word);
        if (MayEndSeparators(word)) break;
      }
      while (byte != end && IsSeparator(*byte)) ++byte;
      stream_.position = static_cast<size_t>(byte - stream_.buffer);
    } while (stream_.position == stream_.end && Refill());
  }

 private:
  bool Refill() {
    if (PendingIoError() != 0) return false;
    stream_.device->Refill(stream_);
    return stream_.position < stream_.end;
  }

  TextStream& stream_;
};

void Append(TextStream& stream, const char* bytes, size_t length) {
  if (!ReadyForWriting(stream)) return;
  for (size_t i = 0; i < length; ++i) {
    stream.buffer[stream.position++] = static_cast<uint8_t>(bytes[i]);
    if (stream.position == kStreamBufferSize) stream.device->Flush(stream);
    if (PendingIoError() != 0) return;
  }
}

void Open(TextStream& stream, std::string_view name, StreamMode mode) {
  if (PendingIoError() != 0) return;
  const size_t length = name.size() < kLongestFileName ? name.size() : kLongestFileName;
  std::memcpy(stream.name, name.data(), length);
  stream.name[length] = '\0';
  FileHandle handle;
  BeforeDiskFileCall();
  const uint16_t failure = OpenDiskFile(stream.name, mode == StreamMode::kWriting, handle);
  if (failure != 0) {
    SetIoError(failure);
    return;
  }
  stream.device = &diskFile;
  stream.mode = mode;
  stream.handle = handle;
  stream.position = 0;
  stream.end = 0;
  stream.atEnd = false;
}

}  // namespace

void PutText(TextStream& stream, std::string_view text) {
  Append(stream, text.data(), text.size());
}

void PutNumber(TextStream& stream, int32_t value) {
  char digits[kLongestDecimal];
  Append(stream, digits, FormatDecimal(value, digits));
}

void PutChar(TextStream& stream, uint8_t byte) {
  const char c = static_cast<char>(byte);
  Append(stream, &c, 1);
}

void PutLineEnd(TextStream& stream) {
  Append(stream, "\r\n", 2);
}

int32_t GetNumber(TextStream& stream) {
  if (!ReadyForReading(stream)) return 0;
  StreamSource source(stream);
  int32_t value;
  const TokenResult result = ReadNumberToken(source, value);
  if (PendingIoError() != 0) return 0;
  if (result == TokenResult::kMalformed) {
    SetIoError(kInvalidNumber);
    return 0;
  }
  return value;
}

void SkipLine(TextStream& stream) {
  if (!ReadyForReading(stream)) return;
  StreamSource source(stream);
  SkipThroughLineEnd(source);
}

void OpenRead(TextStream& stream, std::string_view name) {
  Open(stream, name, StreamMode::kReading);
}

void OpenWrite(TextStream& stream, std::string_view name) {
  Open(stream, name, StreamMode::kWriting);
}

void CloseStream(TextStream& stream) {
  if (PendingIoError() != 0) return;
  if (stream.mode == StreamMode::kClosed) {
    SetIoError(kNotOpen);
    return;
  }
  if (stream.mode == StreamMode::kWriting) stream.device->Flush(stream);
  stream.device->Close(stream);
  stream.mode = StreamMode::kClosed;
}

}  // namespace textio
