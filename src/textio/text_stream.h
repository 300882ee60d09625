// Text streams: the console input, the console output and disk files, used through one set of
// operations. Every operation does nothing while an error is pending; reads then yield 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/line_editor.h"

namespace textio {

enum class StreamKind : uint8_t { kConsoleInput, kConsoleOutput, kDiskFile };
enum class StreamMode : uint8_t { kClosed, kReading, kWriting };

constexpr size_t kLongestFileName = 79;

struct TextStream {
  StreamKind kind = StreamKind::kDiskFile;
  StreamMode mode = StreamMode::kClosed;
  uint8_t buffer[kStreamBufferSize] = {};
  size_t position = 0;  // next byte to read, or bytes waiting to be written
  size_t end = 0;       // bytes held, when reading
  bool atEnd = false;   // a file's data ran out
  char name[kLongestFileName + 1] = {};
  int handle = -1;
};

void PutText(TextStream& stream, std::string_view text);
void PutNumber(TextStream& stream, int32_t value);
void PutChar(TextStream& stream, uint8_t byte);
void PutLineEnd(TextStream& stream);
int32_t GetNumber(TextStream& stream);
void SkipLine(TextStream& stream);
void OpenRead(TextStream& stream, std::string_view name);
void OpenWrite(TextStream& stream, std::string_view name);
void CloseStream(TextStream& stream);

}  // namespace textio
