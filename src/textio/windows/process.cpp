// The process's ways out on Windows: its standard handles, the C runtime's text streams for the
// answers to the arguments, and ExitProcess.
#include "textio/process.h"

#include "textio/program.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

// The errno of the last text refused.
int textFailure = 0;

// Through the C runtime's descriptor, which in its text mode writes "\n" as CR LF.
bool WriteText(int fd, std::string_view text) {
  while (!text.empty()) {
    const int done = _write(fd, text.data(), static_cast<unsigned>(text.size()));
    if (done <= 0) {
      textFailure = done < 0 ? errno : EIO;  // a write that took nothing gives no reason
      return false;
    }
    text.remove_prefix(static_cast<size_t>(done));
  }
  return true;
}

}  // namespace

// A closed standard handle is none at all on Windows: no file the program opens takes its place.
void OpenMissingStandardDescriptors() {}

const char* EnvironmentValue(const char* name) {
  return std::getenv(name);
}

void WriteStandardOutput(const char* text, size_t length) {
  WriteAll(STD_OUTPUT_HANDLE, text, length);
}

void WriteStandardError(const char* text, size_t length) {
  WriteAll(STD_ERROR_HANDLE, text, length);
}

bool WriteStandardOutputText(std::string_view text) {
  return WriteText(1, text);
}

bool WriteStandardErrorText(std::string_view text) {
  return WriteText(2, text);
}

const char* StandardTextFailure() {
  return std::strerror(textFailure);
}

void EndProcess(int status) {
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace textio
