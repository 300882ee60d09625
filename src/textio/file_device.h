// Disk files: the system calls behind the text streams' files. Each function returns 0, the
// runtime-error code of the failure, or kGivenUpByBreak. A call that a signal interrupts is made
// again, unless the break rule (break_rule.h) gives it up; so it does a read that comes after the
// break, so that a file with no end (/dev/zero) is given up too.
//
// A file opened for writing is opened by the system's own open of the name given, as a shell
// redirection opens it, so that every check of the system applies; it is emptied only once the
// program knows what it opened. A regular file is then replaced, not emptied: the bytes go to a new
// file in its directory, private to the process (on Linux unnamed where the file system allows
// it, else ".NAME.XXXXXX"), which the close flushes to the disk, gives every property of the old
// file (owner, group, permission bits, extended attributes such as ACLs) and renames over it.
// Whatever ends the process before, the file is the old one or the whole new one (a file not there
// before is made so too, where the new file can be unnamed); a failed write or close removes the
// new file. A file that cannot be replaced as the same file is written in
// place, as a redirection writes it: a named pipe, a device, a file with other hard links, a name
// that is a symbolic link or a mount, a file in a directory that keeps every name it is given
// (append-only), a file whose properties the new one cannot all take, and one where the system
// refuses the new file or the rename (the old file is whole until then).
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
// kAccessDenied, and so is a file that may not be written. Opened for reading, `regular` tells
// whether it is a regular file (on Windows, a disk file): reading it further than the program
// takes neither waits nor takes bytes from another reader, as it would from a named pipe or a
// device, which the streams read no further than asked. Opened for writing, it is false.
uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle, bool& regular);
// Whether `name` names a regular file of at most `bytes` bytes, as the system tells of the name
// without opening it: then neither its open nor its reads wait for another program, as those of a
// named pipe or a device may, and they are over at once. Only a hint, for the moment the terminal
// is painted: what is read is decided from the open.
bool NamesASmallRegularFile(const char* name, uint64_t bytes);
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
