// Running a Windows build of the program under wine, on the same pseudo-terminals.
//
// Wine's console (conhost.exe --unix, started in the program's session when standard input is the
// terminal) keeps its own screen buffer, draws it on the terminal and reads the terminal's keys. It
// draws only when standard output or standard error is the terminal: standard error stays there,
// and standard output is read apart as for the Linux build.
// The process that reads the terminal is the console, not the program, and a key reaches the
// program through wine's server: a wait for keys shows as every process of the session and the
// server asleep, with nothing left unread.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace e2e {

// Whether the program is a Windows executable, run through scripts/wine-run.sh.
bool IsWindowsProgram(std::string_view program);

// The wine prefix that the process runs in (its WINEPREFIX); empty when it names none.
std::string WinePrefixOf(pid_t process);
// Whether every thread of every process in the session, and the prefix's wine server, is asleep;
// false when none is left.
bool SessionAsleep(pid_t session, const std::string& prefix);
// Whether a process of the session is still there (the console outlives the program briefly).
bool SessionAlive(pid_t session);

}  // namespace e2e
