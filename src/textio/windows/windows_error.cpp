/*
 * Sorts Windows error numbers into runtime-error codes with one stateless switch: numbers close in
 * meaning share a code, one unbroken range is shifted by a fixed distance, and the rest fall to
 * general failure.
 */
#include "textio/windows/windows_error.h"

#include "textio/io_error.h"

namespace textio {
namespace {

// The numbers of winerror.h that the program meets.
constexpr uint32_t kErrorFileNotFound = 2;
constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kErrorTooManyOpenFiles = 4;
constexpr uint32_t kErrorAccessDenied = 5;
// This and kErrorGenFailure are the two ends of a range, not case labels, so the numbers between
// them need no names.
constexpr uint32_t kErrorWriteProtect = 19;
constexpr uint32_t kErrorGenFailure = 31;
constexpr uint32_t kErrorSharingViolation = 32;
constexpr uint32_t kErrorLockViolation = 33;
constexpr uint32_t kErrorHandleDiskFull = 39;
constexpr uint32_t kErrorDiskFull = 112;
constexpr uint32_t kErrorFilenameExcedRange = 206;  // a name too long
constexpr uint32_t kErrorFileTooLarge = 223;
constexpr uint32_t kErrorCantResolveFilename = 1921;  // too many symbolic links

}  // namespace

uint16_t IoErrorFromWindowsError(uint32_t error) {
  switch (error) {
    case kErrorFileNotFound:
      return kFileNotFound;
    case kErrorPathNotFound:
    case kErrorFilenameExcedRange:
    case kErrorCantResolveFilename:
      return kPathNotFound;
    case kErrorTooManyOpenFiles:
      return kTooManyOpenFiles;
    case kErrorAccessDenied:
    case kErrorSharingViolation:
    case kErrorLockViolation:
      return kAccessDenied;
    case kErrorHandleDiskFull:
    case kErrorDiskFull:
    case kErrorFileTooLarge:
      return kDiskFull;
    default:
      if (error >= kErrorWriteProtect && error <= kErrorGenFailure) {
        // The offset is 0 to 12, so the narrowing loses nothing: 21 gives 150 + 2 = 152.
        return static_cast<uint16_t>(kWriteProtected + (error - kErrorWriteProtect));
      }
      // Zero lands here too, so call this only after a failure.
      return kGeneralFailure;
  }
}

}  // namespace textio
