#include "textio/io_error.h"

#include <cerrno>
#include <cstdio>

#include "textio/console.h"

namespace textio {
namespace {

uint16_t pendingIoError = 0;

// The program's source units, numbered for the runtime-error location.
constexpr std::string_view kSourceUnits[] = {
    "main_sequence.cpp",     // 0001
    "draw_files.cpp",        // 0002
    "draw_statistics.cpp",   // 0003
    "frequency_report.cpp",  // 0004
};

}  // namespace

uint16_t PendingIoError() {
  return pendingIoError;
}

void SetIoError(uint16_t code) {
  if (pendingIoError == 0) pendingIoError = code;
}

uint16_t IoErrorFromErrno(int error, FileOperation operation) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EROFS:
      return kWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDeviceNotReady;
    case EIO:
      return operation == FileOperation::kRead ? kReadFault : kWriteFault;
    default:
      return kGeneralFailure;
  }
}

uint16_t SourceUnitNumber(std::string_view fileName) {
  const size_t slash = fileName.find_last_of('/');
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  for (size_t i = 0; i < std::size(kSourceUnits); ++i) {
    if (kSourceUnits[i] == fileName) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

RuntimeErrorMessage FormatRuntimeError(uint16_t code, uint16_t unit, uint16_t line) {
  RuntimeErrorMessage message;
  message.code = code;
  const int length = std::snprintf(message.text, sizeof message.text,
                                   "Runtime error %03u at %04X:%04X.\r\n", code, unit, line);
  message.length = static_cast<size_t>(length);
  return message;
}

RuntimeErrorMessage FormatRuntimeError(uint16_t code, SourceLocation where) {
  return FormatRuntimeError(code, SourceUnitNumber(where.file_name()),
                            static_cast<uint16_t>(where.line()));
}

void StopOnIoError(SourceLocation where) {
  EndStatement();
  if (pendingIoError != 0) EndRunWithError(FormatRuntimeError(pendingIoError, where));
}

}  // namespace textio
