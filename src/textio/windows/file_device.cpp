// Disk files through the Win32 file calls; their failures give the system's own error numbers as
// the runtime-error codes (textio/windows/windows_error.h). A file call is not interrupted: a
// Ctrl-Break gives up the operation before its next call, and is acted on when the statement ends.
#include "textio/file_device.h"

#include <windows.h>

#include "textio/file_watch.h"
#include "textio/io_error.h"
#include "textio/windows/windows_error.h"

namespace textio {
namespace {

HANDLE Handle(FileHandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

uint16_t Failure() {
  return IoErrorFromWindowsError(GetLastError());
}

// A call moves at most this much at once.
constexpr size_t kLargestTransfer = 1 << 30;

}  // namespace

// A directory cannot be opened as a file: the system refuses it with access denied.
uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle) {
  if (OpenGivenUp()) return kBreakDuringFileOperation;
  if (forWriting) HoldEndingSignalsUntilClosed();
  const HANDLE file = forWriting
                          ? CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                          : CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const uint16_t failure = Failure();
    FileLetGo();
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
  if (FileBreakAsked()) return kBreakDuringFileOperation;
  DWORD done = 0;
  const BOOL read = ReadFile(Handle(handle), bytes,
                             static_cast<DWORD>(room < kLargestTransfer ? room : kLargestTransfer),
                             &done, nullptr);
  got = read ? done : 0;
  return read ? 0 : Failure();
}

uint16_t WriteDiskFile(FileHandle handle, const uint8_t* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const size_t left = length - written;
    DWORD done = 0;
    if (!WriteFile(Handle(handle), bytes + written,
                   static_cast<DWORD>(left < kLargestTransfer ? left : kLargestTransfer), &done,
                   nullptr)) {
      return Failure();
    }
    if (done == 0) return kDiskFull;
    written += done;
  }
  return 0;
}

uint16_t CloseDiskFile(FileHandle handle) {
  const uint16_t failure = CloseHandle(Handle(handle)) ? 0 : Failure();
  FileLetGo();
  return failure;
}

}  // namespace textio
