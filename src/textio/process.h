// The process's environment and its ways out: standard output, which carries only the
// runtime-error message (or the answer to the arguments), standard error, and the exit.
//
// A platform provides every function declared here; posix/process.cpp provides them on POSIX.
#pragma once

#include <cstddef>
#include <string_view>

namespace textio {

// Opens the null device on each of standard input, output and error that is closed, so that no
// file the program opens later takes the place of one.
void OpenMissingStandardDescriptors();

// The value of the environment variable `name`; null when it is not set.
const char* EnvironmentValue(const char* name);

// All of `text`, unless the stream refuses it. Async-signal-safe.
void WriteStandardOutput(const char* text, size_t length);
void WriteStandardError(const char* text, size_t length);
// Lines of text ended by "\n", for a reader of standard output or error: written as the platform's
// C runtime writes a text stream (CR LF on Windows). True when the stream took all of it; else
// StandardTextFailure says why, in the system's words ("No space left on device").
bool WriteStandardOutputText(std::string_view text);
bool WriteStandardErrorText(std::string_view text);
const char* StandardTextFailure();
// Ends the process at once with `status`: no exit handler runs and no stream is flushed.
[[noreturn]] void EndProcess(int status);

}  // namespace textio
