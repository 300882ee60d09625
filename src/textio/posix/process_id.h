// This process's ID, asked of the system once: the owner of the keys' signal and a part of the
// new file's names. For the POSIX edge alone.
#pragma once

namespace textio {

int ThisProcessId();

}  // namespace textio
