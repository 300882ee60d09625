#include "textio/io_error.h"

#include <cerrno>
#include <cstdio>

namespace textio {
namespace {

// Program-wide, as the rule is: disk files and the console streams share it.
uint16_t pendingIoError = 0;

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
#ifdef EDQUOT  // not every C library has it
    case EDQUOT:
#endif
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

uint16_t SourceUnitNumber(std::string_view fileName, SourceUnits units) {
  // Compilers on Windows name the file with backslashes.
  const size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] == fileName) return static_cast<uint16_t>(i + 1);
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

RuntimeErrorMessage FormatRuntimeError(uint16_t code, SourceLocation where, SourceUnits units) {
  return FormatRuntimeError(code, SourceUnitNumber(where.file_name(), units),
                            static_cast<uint16_t>(where.line()));
}

}  // namespace textio
