// Where a terminal's bytes go: the painter writes to one, the terminal is one.
#pragma once

#include <cstddef>

namespace textio {

class ByteSink {
 public:
  virtual void Write(const char* bytes, size_t length) = 0;

 protected:
  ~ByteSink() = default;
};

}  // namespace textio
