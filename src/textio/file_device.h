// Disk files: the system calls behind the text streams' files. Each function returns 0, or the
// runtime-error code of the failure. A call that a signal interrupts is made again, unless a
// Ctrl-Break has been asked for: the call then fails with kBreakDuringFileOperation.
//
// A platform provides all four functions; file_device.cpp provides them on POSIX.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// The system's handle of an open file: a descriptor on POSIX.
using FileHandle = std::intptr_t;

// Opens the file `name` for reading, or creates or empties it for writing. A directory is refused
// with kAccessDenied.
uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle);
// Reads up to `room` bytes; `got` is 0 at the end of the file, and after a failure.
uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got);
// Writes all `length` bytes; where the system takes some and then none, kDiskFull.
uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length);
uint16_t CloseDiskFile(FileHandle handle);

}  // namespace textio
