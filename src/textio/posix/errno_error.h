// The runtime-error codes of failed POSIX calls, from the system's errno: the POSIX twin of
// windows/windows_error.h, for the POSIX edge alone.
#pragma once

#include <cstdint>

namespace textio {

enum class FileOperation { kOpen, kRead, kWrite, kClose };
// The runtime-error code for the errno of a failed POSIX call.
uint16_t IoErrorFromErrno(int error, FileOperation operation);

}  // namespace textio
