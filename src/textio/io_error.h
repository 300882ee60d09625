// The single failure rule's record and message: the first failed operation records its code (or a
// break that gave an operation up, its own outcome) in the run's record, every later operation
// does nothing, and the check that ends each statement (StopOnIoError, in the console) stops the
// run with the message formatted here. A leaf: it knows no stream, console or program unit.
#pragma once

#include <cstdint>
#include <span>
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
// The run's record of the single failure rule, owned by the run: the console holds the program's,
// a test its own. A break that gave an operation up is its own outcome beside the code: the
// operations stop as after a failure, and the run ends as a break ends it.
class IoErrorRecord {
 public:
  // The code of the failure pending; 0 for none.
  uint16_t Pending() const { return pending_; }
  // Keeps the first code: later failures are consequences of it.
  void Set(uint16_t code) {
    if (pending_ == 0) pending_ = code;
    stopped_ = pending_ != 0 || stoppedForBreak_;
  }
  void StopForBreak() {
    stoppedForBreak_ = true;
    stopped_ = true;
  }
  bool StoppedForBreak() const { return stoppedForBreak_; }
  // Whether the operations do nothing: a failure is pending, or a break stopped them. One test,
  // made by every operation and at every statement's end.
  bool OperationsStopped() const { return stopped_; }

 private:
  uint16_t pending_ = 0;
  bool stoppedForBreak_ = false;
  bool stopped_ = false;
};

// The record that the operations below the console write (the text streams, the terminal): the
// console's, which it gives here, as it gives its break rule. With none given, one that no run
// reads.
void UseIoErrorRecord(IoErrorRecord* record);
namespace io_error_detail {
// Reached inline: the operations and the statements' ends look at it all the time.
inline constinit IoErrorRecord unreadRecord;
inline constinit IoErrorRecord* runRecord = &unreadRecord;
}  // namespace io_error_detail
inline IoErrorRecord& RunIoErrors() {
  return *io_error_detail::runRecord;
}

// The run's record, as the operations use it.
inline uint16_t PendingIoError() {
  return RunIoErrors().Pending();
}
inline void SetIoError(uint16_t code) {
  RunIoErrors().Set(code);
}
// Not a failure: a break gave up an operation under way (a disk file's call, or a write to the
// terminal that waited for it to take output).
inline void StopForBreak() {
  RunIoErrors().StopForBreak();
}
inline bool StoppedForBreak() {
  return RunIoErrors().StoppedForBreak();
}
inline bool OperationsStopped() {
  return RunIoErrors().OperationsStopped();
}

// The program's source files, numbered from 1 in the order given, for the location of the message.
using SourceUnits = std::span<const std::string_view>;
// The number of the unit named by the last part of `fileName`; 0 for any other file.
uint16_t SourceUnitNumber(std::string_view fileName, SourceUnits units);

// "Runtime error NNN at SSSS:OOOO." and CR LF: SSSS is the number of the source unit of the failing
// statement (0 for the start-up), OOOO its line; both four upper-case hexadecimal digits.
struct RuntimeErrorMessage {
  uint16_t code;
  char text[40];
  size_t length;
};
RuntimeErrorMessage FormatRuntimeError(uint16_t code, SourceLocation where, SourceUnits units);
RuntimeErrorMessage FormatRuntimeError(uint16_t code, uint16_t unit, uint16_t line);

}  // namespace textio
