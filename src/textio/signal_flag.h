// A flag that a signal handler reads or writes. The one thing the pure units take from <csignal>,
// and a type only: no handler, mask or signal of theirs (those are the system edge's, signals.h).
#pragma once

#include <csignal>

namespace textio {

using SignalFlag = volatile std::sig_atomic_t;

}  // namespace textio
