// The Windows console as the program's terminal: CONIN$ and CONOUT$, the input's mode and its exact
// restoration, the window's size and its changes, the keys of key events, and the painter's
// drawing done through the console's cell functions.
#include "textio/terminal.h"

#include <windows.h>

#include <algorithm>

#include "textio/io_error.h"
#include "textio/typed_queue.h"
#include "textio/windows/console_events.h"
#include "textio/windows/console_key.h"
#include "textio/windows/console_sink.h"
#include "textio/windows/windows_error.h"

namespace textio {
namespace {

HANDLE consoleIn = INVALID_HANDLE_VALUE;
HANDLE consoleOut = INVALID_HANDLE_VALUE;
// What the control handler reads besides the handles: the input mode to put back, and whether
// the console is in the program's mode.
DWORD savedInputMode = 0;
volatile LONG rawModeActive = 0;
// Held by the switch to the program's mode and by the restoration, which the control handler
// makes on a thread of its own: the flag changes with the mode, as one step.
SRWLOCK modeSwitch = SRWLOCK_INIT;

// The console's window, drawn through its cell functions (textio/windows/console_sink.h), so that
// the console never has to take control sequences.
class WindowCells final : public CellConsole {
 public:
  // The window's place in the console's buffer, clipped to `size`, and the colours of the text.
  void Take(const CONSOLE_SCREEN_BUFFER_INFO& info, TerminalSize size) {
    left_ = info.srWindow.Left;
    top_ = info.srWindow.Top;
    columns_ = size.columns;
    rows_ = size.rows;
    attributes_ = info.wAttributes;
  }

  void DrawCells(int column, int row, const char16_t* units, size_t count) override {
    DWORD done = 0;
    Check(WriteConsoleOutputCharacterW(consoleOut, reinterpret_cast<const wchar_t*>(units),
                                       static_cast<DWORD>(count), At(column, row), &done));
  }
  void ClearWindow() override {
    for (int row = 1; row <= rows_; ++row) BlankRow(row);
  }
  void ScrollUp(int bottom, int count) override {
    if (count < bottom) {
      const SHORT right = static_cast<SHORT>(left_ + columns_ - 1);
      const SMALL_RECT moved{left_, Row(1 + count), right, Row(bottom)};
      const SMALL_RECT region{left_, Row(1), right, Row(bottom)};
      CHAR_INFO blank;
      blank.Char.UnicodeChar = L' ';
      blank.Attributes = attributes_;
      Check(ScrollConsoleScreenBufferW(consoleOut, &moved, &region, At(1, 1), &blank));
    }
    for (int row = std::max(1, bottom - count + 1); row <= bottom; ++row) BlankRow(row);
  }
  void PlaceCursor(int column, int row) override {
    Check(SetConsoleCursorPosition(consoleOut, At(column, row)));
  }
  // The console's own bell: a bell character written as text, which moves no cursor. (A beep of
  // user32 would cost the process its logoff and shutdown events.)
  void Bell() override {
    DWORD done = 0;
    Check(WriteConsoleW(consoleOut, L"\a", 1, &done, nullptr));
  }

 private:
  SHORT Row(int row) const { return static_cast<SHORT>(top_ + row - 1); }
  COORD At(int column, int row) const { return {static_cast<SHORT>(left_ + column - 1), Row(row)}; }
  void BlankRow(int row) {
    DWORD done = 0;
    const DWORD length = static_cast<DWORD>(columns_);
    Check(FillConsoleOutputCharacterW(consoleOut, L' ', length, At(1, row), &done));
    Check(FillConsoleOutputAttribute(consoleOut, attributes_, length, At(1, row), &done));
  }
  // A console call that failed is the pending error of the statement that painted.
  static void Check(BOOL done) {
    if (!done) SetIoError(IoErrorFromWindowsError(GetLastError()));
  }

  SHORT left_ = 0;
  SHORT top_ = 0;
  int columns_ = 80;
  int rows_ = 25;
  WORD attributes_ = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
};

class ConsoleTerminal final : public Terminal {
 public:
  bool Open() {
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    consoleIn = CreateFileW(L"CONIN$", kAccess, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
    consoleOut = CreateFileW(L"CONOUT$", kAccess, kShare, nullptr, OPEN_EXISTING, 0, nullptr);
    return consoleIn != INVALID_HANDLE_VALUE && consoleOut != INVALID_HANDLE_VALUE &&
           GetConsoleMode(consoleIn, &savedInputMode);
  }

  // Keys one by one, no echo, Ctrl-C as a key; window size events for the redraw. The output's
  // mode stays as it is: the cell functions do not depend on it.
  bool EnterRawMode() {
    const DWORD rawInputMode =
        (savedInputMode & ~DWORD{ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                 ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT}) |
        ENABLE_WINDOW_INPUT;
    AcquireSRWLockExclusive(&modeSwitch);
    const bool entered = SetConsoleMode(consoleIn, rawInputMode) != FALSE;
    if (entered) rawModeActive = 1;
    ReleaseSRWLockExclusive(&modeSwitch);
    return entered;
  }

  // Called by the control handler, on a thread of its own, as well.
  static void RestoreMode() {
    AcquireSRWLockExclusive(&modeSwitch);
    if (rawModeActive) SetConsoleMode(consoleIn, savedInputMode);
    rawModeActive = 0;
    ReleaseSRWLockExclusive(&modeSwitch);
  }

  DrawingSink& Drawing(const GlyphTable&) override { return sink_; }

  // Key events give keys, not the bytes of a terminal's escape sequences.
  bool ReadsKeyCodes() const override { return true; }

  // Without a time limit the read itself waits: a wait on the input handle is never woken once
  // wine's console has lost its terminal, where the read fails. A console that cannot be read is
  // a read fault, as a Linux terminal that hung up.
  int ReadByte(int timeoutMs) override {
    if (typed_.Holds()) return typed_.Take();
    typed_.Compact();
    if (timeoutMs >= 0) {
      const DWORD woken = WaitForSingleObject(consoleIn, static_cast<DWORD>(timeoutMs));
      if (woken == WAIT_TIMEOUT) return kTimedOut;
      if (woken != WAIT_OBJECT_0) return Failed();
    } else if (WindowMoved()) {
      return kInterrupted;
    }
    if (!TakeRecords()) return Failed();
    WindowMoved();
    // Only events without keys (a resize, a move of the window, or the wake of WakeTerminalRead):
    // the caller looks, then reads again.
    return typed_.Holds() ? typed_.Take() : kInterrupted;
  }

  bool HoldsTypedBytes() const override { return typed_.Holds(); }

  bool TypedAheadHolds(uint8_t byte) override {
    TakeWaitingRecords();
    return typed_.Contains(byte);
  }

  void DiscardTypedAhead() override {
    FlushConsoleInputBuffer(consoleIn);
    typed_.Clear();
  }

  TerminalSize WindowSize() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(consoleOut, &info)) return {80, 25};
    const TerminalSize size{std::clamp(info.srWindow.Right - info.srWindow.Left + 1, 1, 255),
                            std::clamp(info.srWindow.Bottom - info.srWindow.Top + 1, 1, 255)};
    cells_.Take(info, size);
    window_ = info.srWindow;
    return size;
  }

  // A Windows process is never stopped and continued: the mode is left only at the end.
  void ResumeRawMode() override {}

  // A file call waits for no key on Windows: nothing to wake.
  bool WatchKeys(bool) override { return false; }

  void Restore() override { RestoreMode(); }

 private:
  // The classic console tells a change of the buffer's size, not of the window's rectangle inside
  // a taller buffer: the rectangle is compared with the one last asked before each wait and after
  // each input record, of any kind. (A wait that looked at it on a timer would keep wine's
  // console waiting for ever once it has lost its terminal, where only the read fails.) True when
  // it changed; the resize is then noted.
  bool WindowMoved() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(consoleOut, &info)) return false;
    const SMALL_RECT& now = info.srWindow;
    if (now.Left == window_.Left && now.Top == window_.Top && now.Right == window_.Right &&
        now.Bottom == window_.Bottom) {
      return false;
    }
    NoteWindowResized();
    return true;
  }

  static int Failed() {
    SetIoError(kReadFault);
    return kReadFailed;
  }

  void Push(uint8_t key, WORD times) {
    for (WORD i = 0; i < times; ++i) typed_.Push(key);
  }

  // A key held down comes as one event with a repeat count.
  void TakeRecord(const INPUT_RECORD& record) {
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) NoteWindowResized();
    if (record.EventType != KEY_EVENT) return;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    const bool down = key.bKeyDown != FALSE;
    const int code = KeyOfConsoleEvent(
        {down, key.wVirtualKeyCode, static_cast<char16_t>(key.uChar.UnicodeChar)});
    if (code >= 0) Push(static_cast<uint8_t>(code), down ? std::max<WORD>(key.wRepeatCount, 1) : 1);
  }

  // Reads the input records waiting, or waits for one; false when the console cannot be read.
  bool TakeRecords() {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(consoleIn, records, 64, &got)) return false;
    for (DWORD i = 0; i < got; ++i) TakeRecord(records[i]);
    return true;
  }

  // Takes the records that have arrived, without waiting: all of them, so that a Ctrl-C among them
  // is found.
  void TakeWaitingRecords() {
    typed_.Compact();
    DWORD waiting = 0;
    while (GetNumberOfConsoleInputEvents(consoleIn, &waiting) && waiting > 0 && TakeRecords()) {
    }
  }

  WindowCells cells_;
  ConsoleSink sink_{cells_};
  // The window's rectangle in the buffer when its size was last asked.
  SMALL_RECT window_{};
  // Keys taken from the input records and not yet read.
  TypedQueue typed_;
};

ConsoleTerminal consoleTerminal;

}  // namespace

Terminal* OpenControllingTerminal(uint16_t& failure) {
  if (consoleTerminal.Open()) return &consoleTerminal;
  failure = GetLastError() == ERROR_TOO_MANY_OPEN_FILES ? kTooManyOpenFiles : kDeviceNotReady;
  return nullptr;
}

// A Windows process is never stopped on its way in.
bool EnterRawMode(void (*)()) {
  return consoleTerminal.EnterRawMode();
}

void RestoreTerminal() {
  ConsoleTerminal::RestoreMode();
}

// An input record that means nothing to the program makes a read that waits return.
void WakeTerminalRead() {
  INPUT_RECORD wake{};
  wake.EventType = FOCUS_EVENT;
  wake.Event.FocusEvent.bSetFocus = TRUE;
  DWORD written = 0;
  WriteConsoleInputW(consoleIn, &wake, 1, &written);
}

// A write to the console does not wait for it to take output.
void InterruptTerminalWrite() {}

// The console's keys wake no file operation (see WatchKeys).
bool KeysWaitWhileWatched() {
  return false;
}

}  // namespace textio
