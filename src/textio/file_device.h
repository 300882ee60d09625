// Disk files: the system calls behind the text streams' files. Each function returns 0, the
// runtime-error code of the failure, or kGivenUpByBreak. A call that a signal interrupts is made
// again, unless the break rule (break_rule.h) gives it up; so it does a read that comes after the
// break, so that a file with no end (/dev/zero) is given up too.
//
// A regular file opened for writing is replaced, not emptied: the bytes go to a new file beside it
// (".NAME.XXXXXX", in the directory of the file that its symbolic links lead to), which the close
// flushes to the disk and renames over it, with the old file's owner, group and permission bits.
// Whatever ends the process before, the file is the old one or the whole new one; a failed write
// or close removes the new file. A named pipe, a device, a file with other hard links, and one
// that may be written but not replaced (no new file may be made beside it, or a sticky directory
// keeps its replacing for its owner), are written in place.
//
// While a regular file is open for writing, the signals that would end the run wait until it is
// closed (signals.h). Not for a named pipe or a device, whose open or writes may wait for ever.
//
// A platform provides the functions below; posix/file_device.cpp provides them on POSIX. What they
// do around their calls (the break that gives one up, the signals held) is the break rule's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// The system's handle of an open file: a descriptor on POSIX.
using FileHandle = intptr_t;

// Not a runtime-error code: what a call returns when a break gave it up.
constexpr uint16_t kGivenUpByBreak = 0xFFFF;

// Opens the file `name` for reading, or for writing anew (above). A directory is refused with
// kAccessDenied, and so is a file that may not be written.
uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle);
// Whether the open file is a regular one (on Windows, a disk file): reading it further than the
// program takes neither waits nor takes bytes from another reader, as it would from a named pipe
// or a device, which the streams read no further than asked.
bool IsRegularFile(FileHandle handle);
// Reads up to `room` bytes with one system call; `got` is 0 at the end of the file, and after a
// failure.
uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got);
// Writes all `length` bytes; where the system takes some and then none, kDiskFull.
uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length);
uint16_t CloseDiskFile(FileHandle handle);

// Removes the new file of a replacement that is not renamed in yet. Async-signal-safe: called by
// the handlers of the signals that end the process.
void RemoveUnfinishedFile();

}  // namespace textio
