// The process's environment and its ways out: standard output, which carries only the
// runtime-error message (or the answer to the arguments), standard error, and the exit.
//
// A platform provides every function declared here, and the writes of lines of text to standard
// output and error that program.h declares; posix/process.cpp provides them on POSIX.
#pragma once

#include <cstddef>

namespace textio {

// Opens the null device on each of standard input, output and error that is closed, so that no
// file the program opens later takes the place of one.
void OpenMissingStandardDescriptors();

// The value of the environment variable `name`; null when it is not set.
const char* EnvironmentValue(const char* name);

// All of `text`, unless the stream refuses it. Async-signal-safe.
void WriteStandardOutput(const char* text, size_t length);
void WriteStandardError(const char* text, size_t length);
// Ends the process at once with `status`: no exit handler runs and no stream is flushed.
[[noreturn]] void EndProcess(int status);

}  // namespace textio
