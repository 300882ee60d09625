#include "textio/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "textio/key_decoder.h"
#include "textio/screen_painter.h"
#include "textio/terminal.h"

namespace textio {
namespace {

// How long a lone Esc byte waits for the rest of a key's escape sequence.
constexpr int kEscapeWaitMs = 25;
constexpr char kNoTerminal[] =
    "lotto: this process has no controlling terminal; the program needs one for its screen and "
    "keyboard.\n";

Screen screen;
const GlyphTable glyphs = Utf8Glyphs();
ScreenPainter painter(glyphs);
TextStream consoleInput{StreamKind::kConsoleInput, StreamMode::kReading};
TextStream consoleOutput{StreamKind::kConsoleOutput, StreamMode::kWriting};
LineEditor editor(consoleInput.buffer);
KeyDecoder decoder;
DecodedKeys keysWaiting;
int nextKeyWaiting = 0;
volatile sig_atomic_t breakRequested = 0;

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

// Console output waits in its buffer until the statement ends or the buffer fills.
void ApplyConsoleOutput() {
  for (size_t i = 0; i < consoleOutput.position; ++i) screen.PutByte(consoleOutput.buffer[i]);
  consoleOutput.position = 0;
}

void PaintScreen() {
  ApplyConsoleOutput();
  painter.Paint(screen, terminalSink);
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
  painter.Paint(screen, terminalSink);
  Exit(255);
}

void ActOnBreak() {
  if (breakRequested) Break();
}

// The next key, or -1 when the terminal cannot be read.
int NextKey() {
  while (nextKeyWaiting >= keysWaiting.count) {
    const int byte = ReadTerminalByte(decoder.InsideSequence() ? kEscapeWaitMs : -1);
    if (byte == kReadFailed) {
      SetIoError(IoErrorFromErrno(errno, FileOperation::kRead));
      return -1;
    }
    keysWaiting = byte == kTimedOut ? decoder.TimeOut() : decoder.Feed(static_cast<uint8_t>(byte));
    nextKeyWaiting = 0;
  }
  return keysWaiting.keys[nextKeyWaiting++];
}

}  // namespace

void OpenConsole() {
  if (!OpenTerminal() || !EnterRawMode()) {
    WriteStandard(STDERR_FILENO, kNoTerminal, sizeof kNoTerminal - 1);
    const RuntimeErrorMessage message = FormatRuntimeError(kDeviceNotReady, 0, 0);
    WriteStandard(STDOUT_FILENO, message.text, message.length);
    Exit(message.code);
  }
  const TerminalSize size = ReadTerminalSize();
  screen = Screen(size.columns, size.rows);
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
}

void MoveCursor(uint8_t column, uint8_t row) {
  ApplyConsoleOutput();
  screen.MoveCursor(column, row);
}

void DrawConsoleOutput() {
  PaintScreen();
  ActOnBreak();
}

void ReadConsoleLine(TextStream& input) {
  PaintScreen();
  input.position = 0;
  input.end = 0;
  editor.Begin();
  for (;;) {
    const int key = NextKey();
    if (key < 0) return;
    if (key == kCtrlC) breakRequested = 1;
    ActOnBreak();
    const bool lineEnded = editor.Key(static_cast<uint8_t>(key), screen);
    painter.Paint(screen, terminalSink);
    if (PendingIoError() != 0) return;
    if (lineEnded) break;
  }
  input.end = editor.LineLength();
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
