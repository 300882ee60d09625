// The single failure rule: the first failed operation records its code, every later operation does
// nothing, and the check that ends each statement stops the run with the runtime-error message.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/source_location.h"

namespace textio {

constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kDiskFull = 101;
constexpr uint16_t kNotOpen = 103;
constexpr uint16_t kNotOpenForInput = 104;
constexpr uint16_t kNotOpenForOutput = 105;
constexpr uint16_t kInvalidNumber = 106;
constexpr uint16_t kWriteProtected = 150;
constexpr uint16_t kDeviceNotReady = 152;
constexpr uint16_t kWriteFault = 160;
constexpr uint16_t kReadFault = 161;
constexpr uint16_t kGeneralFailure = 162;

uint16_t PendingIoError();
// Keeps the first code: later failures are consequences of it.
void SetIoError(uint16_t code);

enum class FileOperation { kOpen, kRead, kWrite, kClose };
// The runtime-error code for a failed system call's errno.
uint16_t IoErrorFromErrno(int error, FileOperation operation);

// "Runtime error NNN at SSSS:OOOO." and CR LF: SSSS is the number of the source unit of the failing
// statement (0 for the start-up), OOOO its line; both four upper-case hexadecimal digits.
struct RuntimeErrorMessage {
  uint16_t code;
  char text[40];
  size_t length;
};
RuntimeErrorMessage FormatRuntimeError(uint16_t code, SourceLocation where);
RuntimeErrorMessage FormatRuntimeError(uint16_t code, uint16_t unit, uint16_t line);
uint16_t SourceUnitNumber(std::string_view fileName);

// Ends every statement: draws the console output, acts on Ctrl-Break, and ends the run when an
// error is pending.
void StopOnIoError(SourceLocation where = SourceLocation::current());

}  // namespace textio
