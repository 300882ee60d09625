// Text streams: the console input, the console output and disk files, used through one set of
// operations. Every operation does nothing while an error is pending; reads then yield 0. Pure: a
// stream's bytes come from and go to its device (a disk file here, through file_device.h; the
// console's streams have the console as theirs).
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/file_device.h"

namespace textio {

enum class StreamMode : uint8_t { kClosed, kReading, kWriting };

// A stream's buffer: a file is written 128 bytes a call, a named pipe or a device read so, and a
// typed line is built in it. A regular file is read in blocks of its own (kReadAheadSize), the
// first one smaller: a file of a few hundred bytes, or one whose numbers all come first, is read
// without the pages of a whole block filled and copied.
constexpr size_t kStreamBufferSize = 128;
constexpr size_t kFirstBlockSize = 4 * 1024;
constexpr size_t kReadAheadSize = 64 * 1024;
constexpr size_t kLongestFileName = 79;

class StreamDevice;

struct TextStream {
  StreamDevice* device = nullptr;  // set when the stream is opened
  StreamMode mode = StreamMode::kClosed;
  uint8_t buffer[kStreamBufferSize] = {};
  // When reading, the bytes held: the buffer, or the block a regular file was read into.
  const uint8_t* held = nullptr;
  size_t position = 0;      // next byte to read, or bytes waiting to be written
  size_t end = 0;           // bytes held, when reading
  bool atEnd = false;       // a file's data ran out
  bool readsAhead = false;  // a regular file, read in blocks of kReadAheadSize
  size_t nextBlock = 0;     // the size of a regular file's next read
  char name[kLongestFileName + 1] = {};
  FileHandle handle = -1;
};

// Where a stream's bytes come from and go. Failures are recorded as the pending error.
class StreamDevice {
 public:
  // A read found no byte held: holds the next ones (`held` the buffer or the device's own
  // bytes, position 0, end their count), or none at the end of the data.
  virtual void Refill(TextStream& stream) = 0;
  // The buffer of a stream open for writing is full, or the stream is being closed: takes the
  // bytes waiting in it and empties it.
  virtual void Flush(TextStream& stream) = 0;
  virtual void Close(TextStream& stream) = 0;

 protected:
  ~StreamDevice() = default;
};

void PutText(TextStream& stream, std::string_view text);
void PutNumber(TextStream& stream, int32_t value);
void PutChar(TextStream& stream, uint8_t byte);
void PutLineEnd(TextStream& stream);
int32_t GetNumber(TextStream& stream);
void SkipLine(TextStream& stream);
// Opens the disk file `name` for reading (kReading) or for writing anew (kWriting). The program
// opens its files through the console's OpenRead and OpenWrite (program.h), which give
// `beforeAWait`: it brings the terminal up to date before the open, unless the file is one whose
// open and reads neither wait nor take long (a regular file of kReadAheadSize bytes at most, read).
void OpenFileStream(TextStream& stream, std::string_view name, StreamMode mode,
                    void (*beforeAWait)() = nullptr);
void CloseStream(TextStream& stream);

}  // namespace textio
