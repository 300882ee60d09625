#include "textio/signals.h"

#include <time.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "textio/file_device.h"
#include "textio/terminal.h"

namespace textio {
namespace {

volatile sig_atomic_t breakRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t keysArrived = 0;
volatile sig_atomic_t endingSignalsHeld = 0;

// Whether `flag` was raised since the last look; lowered again.
bool TakeFlag(volatile sig_atomic_t& flag) {
  if (!flag) return false;
  flag = 0;
  return true;
}

// Sets a flag for the normal code and makes a read of the terminal return to look at it.
template <volatile sig_atomic_t& flag>
void RaiseFlag(int) {
  const int savedErrno = errno;
  flag = 1;
  WakeTerminalRead();
  errno = savedErrno;
}

// Ctrl-Break from outside: also a write that waits for the terminal gives up.
void RequestBreakBySignal(int) {
  const int savedErrno = errno;
  breakRequested = 1;
  WakeTerminalRead();
  InterruptTerminalWrite();
  errno = savedErrno;
}

// The timer that tells again that keys arrived, by SIGURG.
timer_t keysRepeat;
bool keysRepeatMade = false;

void RepeatKeysArrivedSoon() {
  const itimerspec inAMillisecond = {{0, 0}, {0, 1000 * 1000}};
  if (keysRepeatMade) timer_settime(keysRepeat, 0, &inAMillisecond, nullptr);
}

// Only notes it: the signal itself wakes a file operation that waits. One that came between the
// operation's look at the keys and its next call woke nothing, and a Ctrl-C among the keys would
// wait for ever: while keys wait unread at the watched terminal, the note is told again a
// millisecond later, by the timer's SIGURG. The terminal is asked, not the signal: a SIGURG of
// the terminal that comes while the timer's is pending is lost in it.
// While the ending signals are held nothing can break, and the timer stays off: the close that
// lets them go is followed by a look at the keys.
void NoteKeysArrived(int, siginfo_t* info, void*) {
  const int savedErrno = errno;
  if (info->si_code != SI_TIMER) keysArrived = 1;
  if (!endingSignalsHeld && KeysWaitWhileWatched()) {
    keysArrived = 1;
    RepeatKeysArrivedSoon();
  }
  errno = savedErrno;
}

// Installed with SA_RESETHAND: the signal raised again and let through ends the process with its
// default action, so that the parent sees the real cause. A year file being written stays as it
// was: its new file goes.
void EndAsSignalled(int signal) {
  RemoveUnfinishedFile();
  RestoreTerminal();
  raise(signal);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

// A stop signal with its default action, raised while held and let go once the terminal is
// restored: a SIGCONT that comes meanwhile discards it, and the process goes on. Raising it
// discards a SIGCONT already pending, which came after the SIGTSTP: then there is no stop. What
// remains is the moment between that look and the raise. In a process group that no job-control
// shell looks after, the system drops the stop itself, and the process goes on in raw mode.
void Suspend(int) {
  const int savedErrno = errno;
  struct sigaction stop {};
  struct sigaction handler {};
  stop.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &stop, &handler);
  sigset_t pending;
  sigpending(&pending);
  if (!sigismember(&pending, SIGCONT)) {
    raise(SIGTSTP);
    RestoreTerminal();
  }
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);  // the process stops here
  sigprocmask(SIG_BLOCK, &just, nullptr);
  sigaction(SIGTSTP, &handler, nullptr);
  continued = 1;
  WakeTerminalRead();
  errno = savedErrno;
}

// Signals raised by a fault of the process itself: held, they would end it without the terminal
// restored.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};

// Every other signal whose default action ends the process, with or without a core, but SIGKILL,
// which cannot be caught, SIGINT, which is Ctrl-Break, and SIGPIPE and SIGXFSZ, which are ignored.
// The real-time signals are added at run time: their range is the C library's.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGTERM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What the start-up does not hold: the stops of a process in the background (SIGTTOU, SIGTTIN),
// with their default actions, and SIGCONT, whose handler makes the switch to raw mode return when
// the process is continued.
constexpr int kStartUpSignals[] = {SIGTTOU, SIGTTIN, SIGCONT};

// A write to a pipe whose reader is gone fails with EPIPE, and one past the file size limit with
// EFBIG, instead of killing the process: both are errors the run reports.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Whether a signal the process was started with ignored stays ignored: the signals a user sends
// do, the program's own wake-up signal does not.
enum class Inherited { kIgnoredStays, kReplaced };

// One call per signal: the handler goes in and the disposition it replaced comes back. A signal
// that the process was started with ignored is ignored again unless replaced. The signal is held
// meanwhile (but the faults and SIGCONT, which come first), so that none meets the handler it
// should not have (setting SIG_IGN drops one that came).
void Install(int signal, const struct sigaction& action,
             Inherited ignored = Inherited::kIgnoredStays) {
  struct sigaction previous;
  if (sigaction(signal, &action, &previous) == 0 && previous.sa_handler == SIG_IGN &&
      action.sa_handler != SIG_IGN && ignored == Inherited::kIgnoredStays) {
    sigaction(signal, &previous, nullptr);
  }
}

// A handler runs with every signal held. No SA_RESTART: a wait for a key or a file returns, so
// that the flag is looked at.
struct sigaction Action(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  return action;
}

// The signals that keep the waits and the screen right and end nothing: let through whatever mask
// the process was started with.
constexpr int kNeededSignals[] = {SIGURG, SIGCONT, SIGWINCH};

// The mask that HoldEndingSignals(false) puts back.
sigset_t maskBeforeHold;

// The signals that HoldEndingSignals(true) holds: the ending ones but the faults.
sigset_t HeldWhileWriting() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : kEndingSignals) sigaddset(&ending, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN, last = SIGRTMAX; signal <= last; ++signal) sigaddset(&ending, signal);
#endif
  sigaddset(&ending, SIGINT);
  return ending;
}

// The mask the process was started with, which InstallSignalHandlers puts back, and whether the
// signals are held for the start-up.
sigset_t maskAtStart;
bool heldForStartUp = false;

// The one action of every ending signal.
struct sigaction EndingAction() {
  return Action(EndAsSignalled, static_cast<int>(SA_RESETHAND));
}

}  // namespace

// Added to the mask the process came with: a stop signal it came with blocked stays blocked (a
// process in the background then switches the terminal without being stopped), but SIGCONT is
// let through, whatever the mask.
void HoldSignalsForStartUp() {
  sigset_t held;
  sigfillset(&held);
  for (const int signal : kFaultSignals) sigdelset(&held, signal);
  for (const int signal : kStartUpSignals) sigdelset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, &maskAtStart);
  if (sigismember(&maskAtStart, SIGCONT)) {
    sigset_t continueSignal;
    sigemptyset(&continueSignal);
    sigaddset(&continueSignal, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &continueSignal, nullptr);
  }
  heldForStartUp = true;
  const struct sigaction ending = EndingAction();
  for (const int signal : kFaultSignals) Install(signal, ending);
  Install(SIGCONT, Action(RaiseFlag<continued>, 0));
}

// Every other signal is held meanwhile: none meets a handler it should not have, and setting
// SIG_IGN drops one that came. The faults and SIGCONT are in already.
void InstallSignalHandlers() {
  if (!std::exchange(heldForStartUp, false)) return;
  const struct sigaction ending = EndingAction();
  for (const int signal : kEndingSignals) Install(signal, ending);
#ifdef SIGRTMIN  // the real-time signals are optional in POSIX
  for (int signal = SIGRTMIN, last = SIGRTMAX; signal <= last; ++signal) Install(signal, ending);
#endif
  const struct sigaction ignore = Action(SIG_IGN, 0);
  for (const int signal : kIgnoredSignals) Install(signal, ignore);
  Install(SIGINT, Action(RequestBreakBySignal, 0));
  Install(SIGTSTP, Action(Suspend, 0));
  Install(SIGWINCH, Action(RaiseFlag<resized>, 0));
  struct sigaction keys = Action(nullptr, SA_SIGINFO);
  keys.sa_sigaction = NoteKeysArrived;
  Install(SIGURG, keys, Inherited::kReplaced);
  struct sigevent repeat {};
  repeat.sigev_notify = SIGEV_SIGNAL;
  repeat.sigev_signo = SIGURG;
  keysRepeatMade = timer_create(CLOCK_MONOTONIC, &repeat, &keysRepeat) == 0;
  sigset_t mask = maskAtStart;
  for (const int signal : kNeededSignals) sigdelset(&mask, signal);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

void HoldEndingSignals(bool hold) {
  if (hold == (endingSignalsHeld != 0)) return;
  // Let go, the mask is the one from before: a signal blocked since the start stays blocked.
  if (hold) {
    const sigset_t ending = HeldWhileWriting();
    sigprocmask(SIG_BLOCK, &ending, &maskBeforeHold);
  } else {
    sigprocmask(SIG_SETMASK, &maskBeforeHold, nullptr);
  }
  endingSignalsHeld = hold ? 1 : 0;
}

bool EndingSignalsHeld() {
  return endingSignalsHeld != 0;
}

bool TakeKeysArrived() {
  return TakeFlag(keysArrived);
}

bool BreakRequested() {
  return breakRequested != 0;
}

bool TakeContinued() {
  return TakeFlag(continued);
}

bool TakeResized() {
  return TakeFlag(resized);
}

}  // namespace textio
