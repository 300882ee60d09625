// The process's ways out on Windows: its standard handles and ExitProcess.
#include "textio/process.h"

#include <windows.h>

namespace textio {
namespace {

void WriteAll(DWORD which, const char* text, size_t length) {
  const HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  while (length > 0) {
    DWORD done = 0;
    if (!WriteFile(stream, text, static_cast<DWORD>(length), &done, nullptr) || done == 0) return;
    text += done;
    length -= done;
  }
}

}  // namespace

// A closed standard handle is none at all on Windows: no file the program opens takes its place.
void OpenMissingStandardDescriptors() {}

void WriteStandardOutput(const char* text, size_t length) {
  WriteAll(STD_OUTPUT_HANDLE, text, length);
}

void WriteStandardError(const char* text, size_t length) {
  WriteAll(STD_ERROR_HANDLE, text, length);
}

void EndProcess(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace textio
