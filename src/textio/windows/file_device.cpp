// Disk files through the Win32 file calls; their failures give the system's own error numbers as
// the runtime-error codes (textio/windows/windows_error.h). A file call is not interrupted: a
// Ctrl-Break gives up the operation before its next call, and is acted on when the statement ends.
//
// Names go to the system's wide-character calls only: the program's names, UTF-8 bytes, are
// converted exactly to UTF-16, and the paths that the system gives back are used as it gives them,
// so no name passes through a code page that may lack its characters.
#include "textio/file_device.h"

#include <windows.h>

#include <string_view>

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
// The longest path that the wide calls take, in UTF-16 units with the terminating zero.
constexpr size_t kLongestPath = 32768;
// A file written is shared as a shell's redirection shares it: others may read it, and those
// that write it already go on.
constexpr DWORD kSharedForWriting = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A disk file written is replaced: a new file beside it takes the bytes and, flushed to the disk,
// takes its place at the close. Where there is no file yet, the one made by its name takes them.
// Either is marked to be deleted at its close until it is whole, so that the system deletes it
// whatever ends the process before (where the file system marks no files, the crash filter
// deletes the new file by the name kept here). One file is replaced, or made, at a time.
struct Replacement {
  wchar_t target[kLongestPath];  // the file replaced, as the system names it
  wchar_t file[kLongestPath];    // the new one, in the same directory
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool madeByName = false;  // `handle` is the file made by its name, not a new one beside it
  bool marked = false;      // `handle` is marked to be deleted at its close
  // `file` names a file that this process made and has not moved yet.
  volatile LONG made = 0;
};
Replacement replacement;

// The attributes that a new file takes from the one it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The program's name in UTF-16; false (with the system's error set) for bytes that are no UTF-8.
bool WideName(const char* name, wchar_t* wide) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, kLongestPath) != 0;
}

// The form of a path that the calls are given: the plain one ("C:\dir\file", "\\server\share\file")
// where it is shorter than MAX_PATH, as every program passes it; otherwise the one marked with
// "\\?\" ("\\?\C:\...", "\\?\UNC\server\share\..."), which passes any length. `path` is in either
// form.
bool UsablePath(std::wstring_view path, wchar_t* usable) {
  constexpr std::wstring_view kLongPath = L"\\\\?\\";
  constexpr std::wstring_view kLongShare = L"\\\\?\\UNC\\";
  size_t used = 0;
  if (path.starts_with(kLongShare)) {
    const std::wstring_view rest = path.substr(kLongShare.size());
    if (2 + rest.size() < MAX_PATH) {
      return AppendToPath(usable, kLongestPath, used, L"\\\\") &&
             AppendToPath(usable, kLongestPath, used, rest);
    }
  } else if (path.starts_with(kLongPath) && path.size() - kLongPath.size() < MAX_PATH) {
    return AppendToPath(usable, kLongestPath, used, path.substr(kLongPath.size()));
  }
  return AppendToPath(usable, kLongestPath, used, path);
}

// The path of the file opened, its links followed, in the marked form; false when the system
// does not tell it.
bool FinalPath(HANDLE file, wchar_t* path) {
  const DWORD length =
      GetFinalPathNameByHandleW(file, path, kLongestPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return length != 0 && length < kLongestPath;
}

// A disk file opened to be written where it is starts empty; its attributes stay as they are.
uint16_t EmptyInPlace(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK || SetEndOfFile(file)) return 0;
  const DWORD error = GetLastError();
  CloseHandle(file);
  return FailureOf(error);
}

// Written where it is, or made when there is none (through a symbolic link to no file, its
// target). The attributes given apply only to a file made: a hidden or system one keeps its own.
uint16_t OpenInPlace(const wchar_t* name, HANDLE& file) {
  file = CreateFileW(name, GENERIC_WRITE, kSharedForWriting, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? Failure() : EmptyInPlace(file);
}

// Marks the file to be deleted at its close, or takes the mark away.
bool MarkForDeleting(HANDLE file, bool deleting) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleting)};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// The file made is the one written, marked to be deleted until it is whole.
void WriteMadeFile(HANDLE file, bool madeByName) {
  replacement.handle = file;
  replacement.madeByName = madeByName;
  replacement.marked = MarkForDeleting(file, true);
}

// Flushed to the disk, the file written is no longer deleted at its close, and is closed.
DWORD FlushAndKeep(HANDLE file) {
  replacement.handle = INVALID_HANDLE_VALUE;
  DWORD failed = FlushFileBuffers(file) ? 0 : GetLastError();
  if (failed == 0 && replacement.marked && !MarkForDeleting(file, false)) failed = GetLastError();
  replacement.marked = false;
  if (!CloseHandle(file) && failed == 0) failed = GetLastError();
  return failed;
}

// There is no file by the name: the system's open of the name makes it (where a symbolic link
// leads, too), to be deleted until it is whole. A name that is there and is no file is a
// symbolic link to none: the system makes its target, written in place.
uint16_t MakeFileByName(const wchar_t* name, HANDLE& file) {
  file = CreateFileW(name, GENERIC_WRITE | DELETE, kSharedForWriting, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return GetLastError() == ERROR_FILE_EXISTS ? OpenInPlace(name, file) : Failure();
  }
  WriteMadeFile(file, true);
  return 0;
}

// The new file beside the target (new_file_name.h), with the attributes given; the crash filter
// may delete it while it is open.
HANDLE MakeNewFile(DWORD attributes) {
  static wchar_t named[kLongestPath];
  if (!NameNewFileBeside(replacement.target, L"/\\", named, kLongestPath) ||
      !UsablePath(named, replacement.file)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  uint64_t state = GetTickCount64() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
  for (int tries = 0; tries < 100; ++tries) {
    ChooseNewLetters(replacement.file, state);
    const HANDLE made = CreateFileW(replacement.file, GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, attributes, nullptr);
    if (made != INVALID_HANDLE_VALUE) {
      InterlockedExchange(&replacement.made, 1);
      return made;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// The new file for the file `target`, as the system names it, with the attributes given; where no
// new file may be made beside it, the file `name` is written in place.
uint16_t Replace(const wchar_t* name, const wchar_t* target, DWORD attributes, HANDLE& file) {
  if (!UsablePath(target, replacement.target)) return FailureOf(ERROR_FILENAME_EXCED_RANGE);
  file = MakeNewFile(attributes);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
    return OpenInPlace(name, file);
  }
  if (file == INVALID_HANDLE_VALUE) return Failure();
  WriteMadeFile(file, false);
  return 0;
}

// A disk file with one link is replaced. One that may not be written is refused, as the system
// refuses it (read-only, a directory, one that another program holds and does not let be
// written); one with other hard links, or that is no disk file (a device), is written in place.
// The open asks only to write, so that an access list that lets the file be written and not
// deleted lets it be written.
uint16_t OpenForWriting(const wchar_t* name, HANDLE& file) {
  if (replacement.handle != INVALID_HANDLE_VALUE) return OpenInPlace(name, file);
  const HANDLE old = CreateFileW(name, GENERIC_WRITE, kSharedForWriting, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? MakeFileByName(name, file) : FailureOf(error);
  }
  static wchar_t found[kLongestPath];
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileType(old) == FILE_TYPE_DISK && GetFileInformationByHandle(old, &info);
  // Refused as Windows refuses to write it; wine lets an administrator write it.
  if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    CloseHandle(old);
    return kAccessDenied;
  }
  if (!known || info.nNumberOfLinks > 1 || !FinalPath(old, found)) {
    file = old;
    return EmptyInPlace(old);
  }
  CloseHandle(old);
  const DWORD kept = info.dwFileAttributes & kKeptAttributes;
  return Replace(name, found, kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, file);
}

// The system's error of a write of all `length` bytes; where it takes some and then none, that
// of a full disk.
DWORD WriteAll(HANDLE file, const uint8_t* bytes, size_t length) {
  size_t written = 0;
  while (written < length) {
    const size_t left = length - written;
    DWORD done = 0;
    if (!WriteFile(file, bytes + written,
                   static_cast<DWORD>(left < kLargestTransfer ? left : kLargestTransfer), &done,
                   nullptr)) {
      return GetLastError();
    }
    if (done == 0) return ERROR_DISK_FULL;
    written += done;
  }
  return 0;
}

// The new file's bytes, copied into the old one, emptied where it is: opened as it is, not
// overwritten, so that a hidden or a system file stays so.
DWORD CopyNewFileInPlace() {
  const HANDLE from = CreateFileW(replacement.file, GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (from == INVALID_HANDLE_VALUE) return GetLastError();
  const HANDLE to = CreateFileW(replacement.target, GENERIC_WRITE, kSharedForWriting, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD failed = to == INVALID_HANDLE_VALUE || !SetEndOfFile(to) ? GetLastError() : 0;
  static uint8_t block[64 * 1024];
  while (failed == 0) {
    DWORD got = 0;
    if (!ReadFile(from, block, sizeof block, &got, nullptr)) {
      failed = GetLastError();
    } else if (got == 0) {
      break;
    } else {
      failed = WriteAll(to, block, got);
    }
  }
  if (to != INVALID_HANDLE_VALUE && !CloseHandle(to) && failed == 0) failed = GetLastError();
  CloseHandle(from);
  return failed;
}

// Whether the old file may be taken away now: opened sharing nothing and asking only for the
// deleting that a replacement needs, it is refused (access denied, a sharing violation) where
// another program holds it open, even sharing it for deleting, or where its access list lets it be
// written but not deleted. No old file is no refusal.
DWORD OldFileMayGo() {
  const HANDLE old = CreateFileW(replacement.target, DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old != INVALID_HANDLE_VALUE) {
    CloseHandle(old);
    return 0;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 0 : error;
}

// The refusals of a replacement, the old file still there to be written: another program holds
// it open; the access list lets it be written but not deleted, or the old file's security or
// attributes not be given to the new one; the file system replaces no files.
bool ReplacementRefused(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
         error == ERROR_NOT_SUPPORTED;
}

// The new file takes the old one's place: the old one's security, attributes and streams go to
// it, and its name. Where there is no old one, it is moved to the name, written through. Where
// the replacement could not move the new file in, the old one may be gone (so ReplaceFile tells
// when given no backup name): the new one is moved in; or, where that fails too, it is all there
// is of the file's bytes, and stays.
DWORD MoveNewFileIn() {
  if (ReplaceFileW(replacement.target, replacement.file, nullptr, 0, nullptr, nullptr)) return 0;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return error;
  if (MoveFileExW(replacement.file, replacement.target, MOVEFILE_WRITE_THROUGH)) return 0;
  const DWORD moveError = GetLastError();
  if (moveError == ERROR_ALREADY_EXISTS) return error;  // the old file is there still
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) InterlockedExchange(&replacement.made, 0);
  return moveError;
}

// The new file, flushed to the disk, takes the old one's place. Where the system refuses that,
// the old file, whole until then, is written in place with the new one's bytes. The new file is
// then deleted, as after any failure.
uint16_t FinishReplacement(HANDLE file) {
  DWORD failed = FlushAndKeep(file);
  if (failed == 0) failed = OldFileMayGo();
  if (failed == 0) failed = MoveNewFileIn();
  if (failed == 0) {
    InterlockedExchange(&replacement.made, 0);
    return 0;
  }
  if (ReplacementRefused(failed)) failed = CopyNewFileInPlace();
  RemoveUnfinishedFile();
  return failed == 0 ? 0 : FailureOf(failed);
}

// A failed write ends the file's operation, and the run at its statement: the new file of a
// replacement is deleted, so the old one stays whole, and a file made by its name, still marked,
// at its close; the events held are let go.
void GiveUpWriting(HANDLE file) {
  if (file == replacement.handle) {
    replacement.handle = INVALID_HANDLE_VALUE;
    replacement.marked = false;
    RemoveUnfinishedFile();
  }
  RunBreakRule().EndFileOperation();
}

}  // namespace

// A directory cannot be opened as a file: the system refuses it with access denied.
// The console is drawn before every open: a name cannot tell a pipe or a device here as cheaply.
bool NamesASmallRegularFile(const char*, uint64_t) {
  return false;
}

uint16_t OpenDiskFile(const char* name, bool forWriting, FileHandle& handle, bool& regular) {
  regular = false;
  if (RunBreakRule().GivesUpOpening()) return kGivenUpByBreak;
  static wchar_t wide[kLongestPath];
  HANDLE file = INVALID_HANDLE_VALUE;
  uint16_t failure = 0;
  if (!WideName(name, wide)) {
    failure = Failure();
  } else if (forWriting) {
    RunBreakRule().HoldEndingSignalsUntilClosed();
    failure = OpenForWriting(wide, file);
  } else {
    file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) failure = Failure();
  }
  if (failure != 0) {
    RunBreakRule().EndFileOperation();
    return failure;
  }
  handle = reinterpret_cast<FileHandle>(file);
  regular = !forWriting && GetFileType(file) == FILE_TYPE_DISK;
  return 0;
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
  const DWORD failed = WriteAll(Handle(handle), bytes, length);
  if (failed == 0) return 0;
  GiveUpWriting(Handle(handle));
  return FailureOf(failed);
}

uint16_t CloseDiskFile(FileHandle handle) {
  const HANDLE file = Handle(handle);
  uint16_t failure = 0;
  if (file == replacement.handle) {
    if (!replacement.madeByName) {
      failure = FinishReplacement(file);
    } else if (const DWORD failed = FlushAndKeep(file); failed != 0) {
      failure = FailureOf(failed);
    }
  } else if (!CloseHandle(file)) {
    failure = Failure();
  }
  RunBreakRule().EndFileOperation();
  return failure;
}

// The new file is shared for deleting: deleted while open, it goes when the process ends.
void RemoveUnfinishedFile() {
  if (InterlockedExchange(&replacement.made, 0) != 0) DeleteFileW(replacement.file);
}

}  // namespace textio
