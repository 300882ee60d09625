#include "textio/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/console.h"
#include "textio/decimal.h"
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

void FillFromFile(TextStream& stream) {
  ssize_t got;
  do {
    got = read(stream.handle, stream.buffer, kStreamBufferSize);
  } while (got < 0 && RetryInterruptedFileCall());
  if (got < 0) {
    SetIoError(IoErrorFromErrno(errno, FileOperation::kRead));
    got = 0;
  }
  stream.position = 0;
  stream.end = static_cast<size_t>(got);
  stream.atEnd = got == 0;
}

void WriteOutToFile(TextStream& stream) {
  size_t written = 0;
  while (written < stream.position) {
    const ssize_t done = write(stream.handle, stream.buffer + written, stream.position - written);
    if (done < 0 && RetryInterruptedFileCall()) continue;
    if (done < 0) {
      SetIoError(IoErrorFromErrno(errno, FileOperation::kWrite));
      break;
    }
    if (done == 0) {
      SetIoError(kDiskFull);
      break;
    }
    written += static_cast<size_t>(done);
  }
  stream.position = 0;
}

// Writes out a full buffer: to the disk, or onto the screen.
void WriteOut(TextStream& stream) {
  if (stream.kind == StreamKind::kDiskFile) {
    WriteOutToFile(stream);
  } else {
    DrawConsoleOutput();
  }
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

 private:
  bool Refill() {
    if (PendingIoError() != 0) return false;
    if (stream_.kind == StreamKind::kConsoleInput) {
      ReadConsoleLine(stream_);
    } else if (!stream_.atEnd) {
      FillFromFile(stream_);
    }
    return stream_.position < stream_.end;
  }

  TextStream& stream_;
};

void Append(TextStream& stream, const char* bytes, size_t length) {
  if (!ReadyForWriting(stream)) return;
  for (size_t i = 0; i < length; ++i) {
    stream.buffer[stream.position++] = static_cast<uint8_t>(bytes[i]);
    if (stream.position == kStreamBufferSize) WriteOut(stream);
    if (PendingIoError() != 0) return;
  }
}

void Open(TextStream& stream, std::string_view name, StreamMode mode) {
  if (PendingIoError() != 0) return;
  const size_t length = name.size() < kLongestFileName ? name.size() : kLongestFileName;
  std::memcpy(stream.name, name.data(), length);
  stream.name[length] = '\0';
  const int flags = mode == StreamMode::kReading ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  int handle;
  do {
    handle = open(stream.name, flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (handle < 0 && RetryInterruptedFileCall());
  if (handle < 0) {
    SetIoError(IoErrorFromErrno(errno, FileOperation::kOpen));
    return;
  }
  struct stat status;
  if (fstat(handle, &status) == 0 && S_ISDIR(status.st_mode)) {
    close(handle);
    SetIoError(kAccessDenied);  // a directory where a file is expected
    return;
  }
  stream.kind = StreamKind::kDiskFile;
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
  if (stream.mode == StreamMode::kWriting) WriteOutToFile(stream);
  if (close(stream.handle) != 0 && PendingIoError() == 0) {
    SetIoError(IoErrorFromErrno(errno, FileOperation::kClose));
  }
  stream.mode = StreamMode::kClosed;
  stream.handle = -1;
}

}  // namespace textio
