/*
 * Maps an errno value to a runtime-error code in one switch, where related causes share a code and
 * an unlisted value becomes kGeneralFailure.
 */
#include "textio/posix/errno_error.h"

#include <cerrno>

#include "textio/io_error.h"

namespace textio {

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
      // Only EIO depends on the operation: a failed open or close counts as a write fault too.
      return operation == FileOperation::kRead ? kReadFault : kWriteFault;
    default:
      return kGeneralFailure;
  }
}

}  // namespace textio
