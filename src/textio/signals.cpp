#include "textio/signals.h"

#include <cerrno>
#include <csignal>

#include "textio/terminal.h"

namespace textio {
namespace {

volatile sig_atomic_t breakRequested = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;

// Sets a flag for the normal code and makes a read of the terminal return to look at it.
template <volatile sig_atomic_t& flag>
void RaiseFlag(int) {
  const int savedErrno = errno;
  flag = 1;
  WakeTerminalRead();
  errno = savedErrno;
}

// Installed with SA_RESETHAND: the signal raised again and let through ends the process with its
// default action, so that the parent sees the real cause.
void EndAsSignalled(int signal) {
  RestoreTerminal();
  raise(signal);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
}

// SIGSTOP rather than SIGTSTP: the system drops a SIGTSTP sent to a process group that no
// job-control shell looks after, and the process would go on with its terminal restored.
void Suspend(int) {
  const int savedErrno = errno;
  RestoreTerminal();
  raise(SIGSTOP);
  continued = 1;  // the process goes on here
  WakeTerminalRead();
  errno = savedErrno;
}

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                  SIGABRT, SIGBUS, SIGFPE,  SIGILL};

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  // No SA_RESTART: a wait for a key or a file returns, so that the flag is looked at.
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  for (const int signal : kEndingSignals) Install(signal, EndAsSignalled, SA_RESETHAND);
  Install(SIGINT, RaiseFlag<breakRequested>, 0);
  Install(SIGTSTP, Suspend, 0);
  Install(SIGCONT, RaiseFlag<continued>, 0);
  Install(SIGWINCH, RaiseFlag<resized>, 0);
}

bool BreakRequested() {
  return breakRequested != 0;
}

void RequestBreak() {
  breakRequested = 1;
}

bool TakeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

bool TakeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

}  // namespace textio
