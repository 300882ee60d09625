// The runtime-error codes of the Windows build's failed file calls, from the system's own error
// numbers (GetLastError). Pure: numbers only, so that the table is checked on every platform.
#pragma once

#include <cstdint>

namespace textio {

// 2 file not found, 3 path not found, 4 too many open files and 5 access denied are the system's
// own numbers; a sharing or lock violation is 5 as well; a full disk or a file too large 101; the
// device errors 19 (write-protected) to 31 (general failure) are 150 to 162; anything else 162.
uint16_t IoErrorFromWindowsError(uint32_t error);

}  // namespace textio
