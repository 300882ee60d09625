#include "textio/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "textio/charset.h"
#include "textio/key_decoder.h"
#include "textio/screen_painter.h"
#include "textio/signals.h"
#include "textio/terminal.h"

namespace textio {
namespace {

// How long a lone Esc byte waits for the rest of a key's escape sequence.
constexpr int kEscapeWaitMs = 25;
constexpr char kNoTerminal[] =
    "lotto: this process has no controlling terminal; the program needs one for its screen and "
    "keyboard.\n";
constexpr char kTooManyFiles[] =
    "lotto: the terminal cannot be opened: this process has too many files open.\n";
constexpr char kDumbTerminal[] =
    "lotto: the terminal is a dumb one (TERM=dumb), which cannot place the cursor; the program "
    "needs one that can.\n";

Screen screen;
TerminalCharset charset;
ScreenPainter painter(charset.glyphs);
TextStream consoleInput{StreamKind::kConsoleInput, StreamMode::kReading};
TextStream consoleOutput{StreamKind::kConsoleOutput, StreamMode::kWriting};
LineEditor editor(consoleInput.buffer);
KeyDecoder decoder;
DecodedKeys keysWaiting;
int nextKeyWaiting = 0;

class TerminalSink final : public ByteSink {
 public:
  void Write(const char* bytes, size_t length) override {
    if (!WriteTerminal(bytes, length)) SetIoError(IoErrorFromErrno(errno, FileOperation::kWrite));
  }
};
TerminalSink terminalSink;

void WriteStandard(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t done = write(fd, text, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;
    text += done;
    length -= static_cast<size_t>(done);
  }
}

// True while the screen holds changes that the terminal does not show yet.
bool screenChanged = true;

// Console output waits in its buffer until the statement ends or the buffer fills.
void ApplyConsoleOutput() {
  if (consoleOutput.position > 0) screenChanged = true;
  for (size_t i = 0; i < consoleOutput.position; ++i) screen.PutByte(consoleOutput.buffer[i]);
  consoleOutput.position = 0;
}

void PaintNow() {
  painter.Paint(screen, terminalSink);
  screenChanged = false;
  NoteScrollRegion(painter.HoldsScrollRegion());
}

// A process continued after a stop is raw again; then, as after a resize, the whole screen is
// drawn again, clipped to the window. True when the next paint redraws all.
bool FollowTerminalChanges() {
  const bool continued = TakeContinued();
  const bool resized = TakeResized();
  if (!continued && !resized) return false;
  if (continued) ResumeRawMode();
  const TerminalSize window = ReadTerminalSize();
  painter.SetWindow(window.columns, window.rows);
  return true;
}

// A statement that changed nothing on the screen, such as a number read from a file, paints
// nothing: the painter would compare every cell to find that out.
void PaintScreen() {
  ApplyConsoleOutput();
  if (!FollowTerminalChanges() && !screenChanged) return;
  PaintNow();
}

[[noreturn]] void Exit(int status) {
  RestoreTerminal();
  _exit(status);
}

// Ctrl-Break: the keys typed ahead are dropped and "^C" ends the screen.
[[noreturn]] void Break() {
  DiscardTerminalInput();
  ApplyConsoleOutput();
  for (const uint8_t byte : {uint8_t{'^'}, uint8_t{'C'}, kCarriageReturn, kLineFeed}) {
    screen.PutByte(byte);
  }
  PaintNow();
  Exit(255);
}

void ActOnBreak() {
  if (BreakRequested()) Break();
}

// A Ctrl-C typed at any moment counts: the keys that have arrived are looked through for one.
void ActOnBreakTypedAhead() {
  TakeWaitingInput();
  if (WaitingInputHolds(kCtrlC)) RequestBreak();
  ActOnBreak();
}

// The next key, or -1 when the terminal cannot be read. While it waits, a signal's request is
// acted on: Ctrl-Break, or a redraw after a stop or a resize.
int NextKey() {
  while (nextKeyWaiting >= keysWaiting.count) {
    ActOnBreak();
    if (FollowTerminalChanges()) PaintNow();
    const int byte = ReadTerminalByte(decoder.InsideSequence() ? kEscapeWaitMs : -1);
    if (byte == kInterrupted) continue;
    if (byte == kReadFailed) {
      SetIoError(IoErrorFromErrno(errno, FileOperation::kRead));
      return -1;
    }
    keysWaiting = byte == kTimedOut ? decoder.TimeOut() : decoder.Feed(static_cast<uint8_t>(byte));
    nextKeyWaiting = 0;
  }
  return keysWaiting.keys[nextKeyWaiting++];
}

// Ends the start-up before anything is drawn: the reason on standard error, then the runtime
// error of the start-up.
template <size_t kLength>
[[noreturn]] void CannotStart(const char (&reason)[kLength], uint16_t code) {
  WriteStandard(STDERR_FILENO, reason, kLength - 1);
  const RuntimeErrorMessage message = FormatRuntimeError(code, 0, 0);
  WriteStandard(STDOUT_FILENO, message.text, message.length);
  Exit(message.code);
}

[[noreturn]] void TerminalNotOpened() {
  if (errno == EMFILE || errno == ENFILE) CannotStart(kTooManyFiles, kTooManyOpenFiles);
  CannotStart(kNoTerminal, kDeviceNotReady);
}

bool TerminalIsDumb() {
  const char* term = getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

void OpenConsole() {
  OpenMissingStandardDescriptors();
  if (TerminalIsDumb()) CannotStart(kDumbTerminal, kDeviceNotReady);
  if (!OpenTerminal()) TerminalNotOpened();
  InstallSignalHandlers();
  if (!EnterRawMode()) CannotStart(kNoTerminal, kDeviceNotReady);
  charset = CharsetFor(LocaleCharsetName().View());
  if (!charset.utf8) decoder = KeyDecoder(charset.typedUpperHalf);
  const TerminalSize size = ReadTerminalSize();
  screen.Resize(size.columns, size.rows);
  painter.Invalidate();
}

TextStream& ConsoleInput() {
  return consoleInput;
}
TextStream& ConsoleOutput() {
  return consoleOutput;
}
const Screen& ConsoleScreen() {
  return screen;
}

void ClearScreen() {
  ApplyConsoleOutput();
  screen.Clear();
  screenChanged = true;
}

void MoveCursor(uint8_t column, uint8_t row) {
  ApplyConsoleOutput();
  screen.MoveCursor(column, row);
  screenChanged = true;
}

void DrawConsoleOutput() {
  PaintScreen();
  ActOnBreakTypedAhead();
}

void ReadConsoleLine(TextStream& input) {
  PaintScreen();
  input.position = 0;
  input.end = 0;
  editor.Begin();
  for (;;) {
    const int key = NextKey();
    if (key < 0) return;
    if (key == kCtrlC) RequestBreak();
    ActOnBreak();
    const bool lineEnded = editor.Key(static_cast<uint8_t>(key), screen);
    PaintNow();
    if (PendingIoError() != 0) return;
    if (lineEnded) break;
  }
  input.end = editor.LineLength();
}

bool RetryInterruptedFileCall() {
  if (errno != EINTR) return false;
  if (BreakRequested()) {
    PaintScreen();
    Exit(255);
  }
  return true;
}

void EndStatement() {
  DrawConsoleOutput();
}

void EndRun() {
  PaintScreen();
  Exit(0);
}

void EndRunWithError(const RuntimeErrorMessage& message) {
  PaintScreen();
  RestoreTerminal();
  WriteStandard(STDOUT_FILENO, message.text, message.length);
  _exit(message.code);
}

}  // namespace textio
