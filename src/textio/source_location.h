// The place of a statement in the source, for the runtime-error location: std::source_location
// where the library has it, else the same file and line from the compiler's builtins (clang 14
// over libstdc++ 12 or libc++ 14 lacks it).
#pragma once

#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

namespace textio {

#ifdef __cpp_lib_source_location
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  // As a default argument, the builtins give the place of the call that uses it.
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};
#endif

}  // namespace textio
