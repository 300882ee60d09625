// The Windows side of the signals: the console's control events. Ctrl-C and Ctrl-Break ask for a
// break; closing the window, logging off and shutting down put the console's mode back before the
// system ends the process (while the year file is written, they wait until it is closed), and so
// does a crash, which also deletes the year file's new file if it is not moved in yet.
#include "textio/signals.h"

#include <windows.h>

#include "textio/file_device.h"
#include "textio/terminal.h"
#include "textio/windows/console_events.h"

namespace textio {
namespace {

volatile LONG breakRequested = 0;
volatile LONG resized = 0;
volatile LONG endingHeld = 0;
// Set while the ending events may go on; they wait for it.
HANDLE endingAllowed = CreateEventW(nullptr, TRUE, TRUE, nullptr);

// Called by the system on a thread of its own.
BOOL WINAPI OnControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&breakRequested, 1);
    WakeTerminalRead();
    return TRUE;
  }
  // The system gives the handler a few seconds before it ends the process anyway.
  WaitForSingleObject(endingAllowed, INFINITE);
  RestoreTerminal();
  return FALSE;  // the system's own handling: the process ends
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
  RemoveUnfinishedFile();
  RestoreTerminal();
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void NoteWindowResized() {
  InterlockedExchange(&resized, 1);
}

void HoldSignalsForStartUp() {
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

// The two handlers went in at once: there is nothing to hold and nothing left to install.
void InstallSignalHandlers() {}

bool BreakRequested() {
  return breakRequested != 0;
}

void HoldEndingSignals(bool hold) {
  InterlockedExchange(&endingHeld, hold ? 1 : 0);
  if (hold) {
    ResetEvent(endingAllowed);
  } else {
    SetEvent(endingAllowed);
  }
}

bool EndingSignalsHeld() {
  return endingHeld != 0;
}

// The console's keys wake no file operation: a Windows file call does not wait for keys.
bool TakeKeysArrived() {
  return false;
}

// A Windows process is never stopped and continued.
bool TakeContinued() {
  return false;
}

bool TakeResized() {
  return InterlockedExchange(&resized, 0) != 0;
}

}  // namespace textio
