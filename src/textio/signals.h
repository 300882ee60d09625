// The signals a terminal program meets. The handlers only do what is async-signal-safe: set a flag
// and wake a read of the terminal, or put the terminal back before the process stops or ends. The
// console acts on the flags in normal code.
//
// A platform provides every function declared here; posix/signals.cpp provides them on POSIX.
#pragma once

namespace textio {

// Called before raw mode is entered, so that no signal can leave the terminal raw: the handlers of
// the process's own faults and of SIGCONT go in, and every other signal handled below waits, held,
// for InstallSignalHandlers. On Windows every handler goes in here.
void HoldSignalsForStartUp();
// The handlers below, and what waited since the hold acted on: called at the first wait, once the
// first screen is on its way (the fifty-odd system calls do not delay it), at the end, and when
// the process was stopped on its way into raw mode and continued (a signal sent to the stopped job
// acts). Does nothing but the first time after the hold. Signals that the process was started with
// ignored (SIGHUP under nohup, ...) stay ignored.
//  - SIGINT: Ctrl-Break, as the Ctrl-C key.
//  - every other signal whose default action ends the process (SIGTERM, SIGHUP, SIGQUIT, the
//    crash signals, SIGUSR1, SIGALRM, the real-time signals, ...): the terminal is restored, then
//    the signal ends the process with its default action.
//  - SIGPIPE and SIGXFSZ are ignored: the write fails instead, with EPIPE or EFBIG.
//  - SIGTSTP: the terminal is restored and the process stops; SIGCONT: it goes on.
//  - SIGWINCH: the window's size changed.
//  - SIGURG: keys arrived at the terminal (terminal.cpp asks the system for it), which wakes a
//    file operation that waits. Told again every millisecond while keys wait unread: one that
//    came just before the operation's call would wake nothing.
void InstallSignalHandlers();

// Whether a SIGINT came (on Windows, a Ctrl-C or Ctrl-Break event). A Ctrl-C typed as a key goes
// to the break rule (break_rule.h) instead.
bool BreakRequested();
// Whether the process was continued after a stop, or the window was resized, since the last call.
bool TakeContinued();
bool TakeResized();
// Whether keys arrived at the terminal since the last call.
bool TakeKeysArrived();

// While a file is written, the signals that would end the run wait: a break, SIGTERM, SIGHUP,
// SIGQUIT and the other ending signals but the faults of the process itself (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS). Let go, the waiting ones are acted on at once.
void HoldEndingSignals(bool hold);
// True while they are held: a Ctrl-C typed meanwhile waits too.
bool EndingSignalsHeld();

}  // namespace textio
