// Disk files through the Win32 file calls; their failures give the system's own error numbers as
// the runtime-error codes (textio/windows/windows_error.h). A file call is not interrupted: a
// Ctrl-Break gives up the operation before its next call, and is acted on when the statement ends.
#include "textio/file_device.h"

#include <windows.h>

#include <cstring>

#include "textio/break_rule.h"
#include "textio/io_error.h"
#include "textio/new_file_name.h"
#include "textio/windows/windows_error.h"

namespace textio {
namespace {

HANDLE Handle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

uint16_t FailureOf(DWORD error) {
  return IoErrorFromWindowsError(error);
}

uint16_t Failure() {
  return FailureOf(GetLastError());
}

// A call moves at most this much at once.
constexpr size_t kLargestTransfer = 1 << 30;

// A disk file written is replaced: a new file beside it takes the bytes and, flushed to the disk,
// is moved over it at the close. The new file's name is kept where the crash filter finds it to
// delete it. One file is replaced at a time.
struct Replacement {
  char target[MAX_PATH];  // the file replaced, its links followed
  char file[MAX_PATH];    // the new one, in the same directory
  HANDLE handle = INVALID_HANDLE_VALUE;
  // `file` names a file that this process made and has not moved yet.
  volatile LONG made = 0;
};
Replacement replacement;

// The attributes that a new file takes from the one it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The file's path, its links followed (the system's own name for it, without the "\\?\" that
// marks a long path); false when the system does not tell it.
bool FinalPath(HANDLE file, char* path) {
  char found[MAX_PATH];
  const DWORD length =
      GetFinalPathNameByHandleA(file, found, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= MAX_PATH) return false;
  constexpr char kLongPath[] = "\\\\?\\";
  constexpr char kLongShare[] = "\\\\?\\UNC\\";
  size_t used = 0;
  if (std::strncmp(found, kLongShare, sizeof kLongShare - 1) == 0) {
    return AppendToPath(path, MAX_PATH, used, "\\\\") &&
           AppendToPath(path, MAX_PATH, used, found + sizeof kLongShare - 1);
  }
  const bool marked = std::strncmp(found, kLongPath, sizeof kLongPath - 1) == 0;
  return AppendToPath(path, MAX_PATH, used, marked ? found + sizeof kLongPath - 1 : found);
}

// Emptied and written where it is.
uint16_t OpenInPlace(const char* name, HANDLE& file) {
  file = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? Failure() : 0;
}

// The new file beside the target (new_file_name.h), with the attributes given; the crash filter
// may delete it while it is open.
HANDLE MakeNewFile(DWORD attributes) {
  char* const file = replacement.file;
  if (!NameNewFileBeside(replacement.target, "/\\", file, MAX_PATH)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  uint64_t state = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
  for (int tries = 0; tries < 100; ++tries) {
    ChooseNewLetters(file, state);
    const HANDLE made = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    attributes, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      InterlockedExchange(&replacement.made, 1);
      return made;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// The new file for the target, with the attributes given; where no new file may be made beside
// it, the target is written in place.
uint16_t Replace(const char* name, DWORD attributes, HANDLE& file) {
  file = MakeNewFile(attributes);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    return OpenInPlace(name, file);
  }
  if (file == INVALID_HANDLE_VALUE) return Failure();
  replacement.handle = file;
  return 0;
}

// A disk file is replaced, keeping its attributes. A read-only one is refused, as the system
// refuses to write or replace it; one that another program holds open and lets be written but not
// replaced, or that has other hard links, or that is no disk file (a device), is written in place.
uint16_t OpenForWriting(const char* name, HANDLE& file) {
  if (replacement.handle != INVALID_HANDLE_VALUE) return OpenInPlace(name, file);
  // Opened as it would be written in place, and to be replaced: the system tells whether it may
  // be written (a directory, a file that another program holds unshared, is refused).
  const HANDLE old = CreateFileA(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return OpenInPlace(name, file);
    if (error != ERROR_FILE_NOT_FOUND) return FailureOf(error);
    size_t used = 0;
    AppendToPath(replacement.target, MAX_PATH, used, name);
    return Replace(name, FILE_ATTRIBUTE_NORMAL, file);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(old, &info) != 0;
  const bool diskFile = GetFileType(old) == FILE_TYPE_DISK;
  const bool found = FinalPath(old, replacement.target);
  CloseHandle(old);
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) return kAccessDenied;
  if (!known || !diskFile || !found || info.nNumberOfLinks > 1) return OpenInPlace(name, file);
  const DWORD kept = info.dwFileAttributes & kKeptAttributes;
  return Replace(name, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, file);
}

// The new file, flushed to the disk, takes the old one's place in one move, itself written
// through to the disk. A failure before the move deletes the new file.
uint16_t FinishReplacement(HANDLE file) {
  replacement.handle = INVALID_HANDLE_VALUE;
  DWORD failed = FlushFileBuffers(file) ? 0 : GetLastError();
  if (!CloseHandle(file) && failed == 0) failed = GetLastError();
  if (failed == 0 && !MoveFileExA(replacement.file, replacement.target,
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failed = GetLastError();
  }
  if (failed != 0) {
    RemoveUnfinishedFile();
    return FailureOf(failed);
  }
  InterlockedExchange(&replacement.made, 0);
  return 0;
}

// A failed write ends the file's operation, and the run at its statement: the new file of a
// replacement is deleted, so the old one stays whole, and the events held are let go.
void GiveUpWriting(HANDLE file) {
  if (file == replacement.handle) {
    replacement.handle = INVALID_HANDLE_VALUE;
    RemoveUnfinishedFile();
  }
  RunBreakRule().EndFileOperation();
}

uint16_t WriteAll(HANDLE file, const uint8_t* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const size_t left = length - written;
    DWORD done = 0;
    if (!WriteFile(file, bytes + written,
                   static_cast<DWORD>(left < kLargestTransfer ? left : kLargestTransfer), &done,
                   nullptr)) {
      return Failure();
    }
    if (done == 0) return kDiskFull;
    written += done;
  }
  return 0;
}

}  // namespace

// A directory cannot be opened as a file: the system refuses it with access denied.
uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle) {
  if (RunBreakRule().GivesUpOpening()) return kGivenUpByBreak;
  if (forWriting) {
    RunBreakRule().HoldEndingSignalsUntilClosed();
    HANDLE file = INVALID_HANDLE_VALUE;
    const uint16_t failure = OpenForWriting(name, file);
    if (failure != 0) {
      RunBreakRule().EndFileOperation();
      return failure;
    }
    handle = reinterpret_cast<FileHandle>(file);
    return 0;
  }
  const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const uint16_t failure = Failure();
    RunBreakRule().EndFileOperation();
    return failure;
  }
  handle = reinterpret_cast<FileHandle>(file);
  return 0;
}

bool IsRegularFile(FileHandle handle) {
  return GetFileType(Handle(handle)) == FILE_TYPE_DISK;
}

uint16_t ReadDiskFile(FileHandle handle, uint8_t* bytes, size_t room, size_t& got) {
  got = 0;
  if (RunBreakRule().GivesUpFileOperation()) return kGivenUpByBreak;
  DWORD done = 0;
  const BOOL read = ReadFile(Handle(handle), bytes,
                             static_cast<DWORD>(room < kLargestTransfer ? room : kLargestTransfer),
                             &done, nullptr);
  got = read ? done : 0;
  return read ? 0 : Failure();
}

uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length) {
  const uint16_t failure = WriteAll(Handle(handle), bytes, length);
  if (failure != 0) GiveUpWriting(Handle(handle));
  return failure;
}

uint16_t CloseDiskFile(FileHandle handle) {
  const HANDLE file = Handle(handle);
  uint16_t failure = 0;
  if (file == replacement.handle) {
    failure = FinishReplacement(file);
  } else if (!CloseHandle(file)) {
    failure = Failure();
  }
  RunBreakRule().EndFileOperation();
  return failure;
}

// The new file is shared for deleting: deleted while open, it goes when the process ends.
void RemoveUnfinishedFile() {
  if (InterlockedExchange(&replacement.made, 0) != 0) DeleteFileA(replacement.file);
}

}  // namespace textio
