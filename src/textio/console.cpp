#include "textio/console.h"

#include <optional>
#include <string_view>
#include <utility>

#include "textio/process.h"
#include "textio/signals.h"

namespace textio {
namespace {

constexpr char kNoTerminal[] =
    "lotto: this process has no controlling terminal; the program needs one for its screen and "
    "keyboard.\n";
constexpr char kTooManyFiles[] =
    "lotto: the terminal cannot be opened: this process has too many files open.\n";
constexpr char kDumbTerminal[] =
    "lotto: the terminal is a dumb one (TERM=dumb), which cannot place the cursor; the program "
    "needs one that can.\n";

Console* console = nullptr;
// Made in place by OpenConsole. A static inside the function would bring in the C++ runtime's
// guarded initialization, and with it its exception support: the binary would more than double.
std::optional<Console> programConsole;

Screen ScreenOfSize(TerminalSize size) {
  return Screen(size.columns, size.rows);
}

// Ends the start-up before anything is drawn: the reason on standard error, then the runtime
// error of the start-up.
[[noreturn]] void CannotStart(std::string_view reason, uint16_t code) {
  WriteStandardError(reason.data(), reason.size());
  const RuntimeErrorMessage message = FormatRuntimeError(code, 0, 0);
  WriteStandardOutput(message.text, message.length);
  EndProcess(message.code);
}

bool TerminalIsDumb() {
  const char* term = EnvironmentValue("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

}  // namespace

Console::Console(Terminal& terminal, const TerminalCharset& charset, SourceUnits units)
    : terminal_(terminal),
      charset_(charset),
      units_(units),
      screen_(ScreenOfSize(terminal.WindowSize())),
      painter_(terminal.Drawing(charset_.glyphs)),
      decoder_(charset_.utf8 ? nullptr : charset_.typedUpperHalf, charset_.multibyte),
      keyCodes_(terminal.ReadsKeyCodes()),
      input_{&device_, StreamMode::kReading},
      output_{&device_, StreamMode::kWriting},
      editor_(input_.buffer) {}

// Console output waits in its buffer until the statement ends or the buffer fills.
void Console::MoveOutputOntoScreen() {
  if (output_.position == 0) return;
  screenChanged_ = true;
  statementDrew_ = true;
  screen_.PutBytes(output_.buffer, output_.position);
  output_.position = 0;
}

// A process continued after a stop is raw again; then, as after a resize, the whole screen is
// drawn again, clipped to the window. True when the next paint redraws all.
bool Console::FollowTerminalChanges() {
  const bool continued = TakeContinued();
  const bool resized = TakeResized();
  if (!continued && !resized) return false;
  if (continued) terminal_.ResumeRawMode();
  const TerminalSize window = terminal_.WindowSize();
  painter_.SetWindow(window.columns, window.rows);
  return true;
}

// Brings the terminal up to date with the screen. The statements since the last paint took
// microseconds; drawn together, they take one write and no cursor moves made only to be made
// again.
void Console::PaintTerminal() {
  MoveOutputOntoScreen();
  if (!FollowTerminalChanges() && !screenChanged_) return;
  painter_.Paint(screen_);
  screenChanged_ = false;
}

// A statement whose output filled the buffer is not over: its output goes onto the screen, and
// the break rule looks for a break as at a statement's end.
void Console::OutputBufferFull() {
  MoveOutputOntoScreen();
  if (breaks_.BreakAtStatementEnd()) Break();
}

// The first wait is the handlers' moment: the first screen is out by then.
void Console::PaintBeforeAWait() {
  if (!breakSources_.EndingSignalsHeld()) PaintTerminal();
  InstallSignalHandlers();
}

// A signal that came before the handlers went in ends the run by its own action, as it would have.
void Console::End(int status, const RuntimeErrorMessage* message) {
  PaintTerminal();
  InstallSignalHandlers();
  terminal_.Restore();
  if (message != nullptr) WriteStandardOutput(message->text, message->length);
  EndProcess(status);
}

// Ctrl-Break: the keys typed ahead are dropped and "^C" ends the screen.
void Console::Break() {
  terminal_.DiscardTypedAhead();
  MoveOutputOntoScreen();
  for (const uint8_t byte : {uint8_t{'^'}, uint8_t{'C'}, kCarriageReturn, kLineFeed}) {
    screen_.PutByte(byte);
  }
  screenChanged_ = true;
  End(255);
}

// The next key, or -1 when the terminal cannot be read. Keys that have arrived together are taken
// together, and the screen is drawn once before the next wait: it then shows the echo of every key
// taken. While it waits, a signal's request is acted on: Ctrl-Break, or a redraw after a stop or a
// resize.
int Console::NextKey() {
  while (nextKeyWaiting_ >= keysWaiting_.count) {
    if (breaks_.BreakNow()) Break();
    if (!terminal_.HoldsTypedBytes()) {
      PaintBeforeAWait();
      if (OperationsStopped()) return -1;
      breaks_.KeysReadByTheProgram();
      breaks_.CallThatCanWaitMade();
    }
    const int byte = terminal_.ReadByte(decoder_.InsideSequence() ? kEscapeWaitMs : -1);
    if (byte == Terminal::kInterrupted) continue;
    if (byte == Terminal::kReadFailed) return -1;
    if (keyCodes_) return byte;
    keysWaiting_ = byte == Terminal::kTimedOut ? decoder_.TimeOut()
                                               : decoder_.Feed(static_cast<uint8_t>(byte));
    nextKeyWaiting_ = 0;
  }
  return keysWaiting_.keys[nextKeyWaiting_++];
}

void Console::ClearScreen() {
  MoveOutputOntoScreen();
  screen_.Clear();
  screenChanged_ = true;
  statementDrew_ = true;
}

void Console::MoveCursor(uint8_t column, uint8_t row) {
  MoveOutputOntoScreen();
  screen_.MoveCursor(column, row);
  screenChanged_ = true;
  statementDrew_ = true;
}

// Types one line into the input's buffer, which then holds it as pending input.
void Console::ReadLine(TextStream& stream) {
  MoveOutputOntoScreen();
  stream.held = stream.buffer;
  stream.position = 0;
  stream.end = 0;
  editor_.Begin();
  for (;;) {
    EditPlainKeysHeld();
    const int key = NextKey();
    if (key < 0) return;
    if (key == kCtrlC) breaks_.CtrlCTyped();
    if (breaks_.BreakNow()) Break();
    const bool lineEnded = editor_.Key(static_cast<uint8_t>(key), screen_);
    screenChanged_ = true;
    if (lineEnded) break;
  }
  stream.end = editor_.LineLength();
}

// The characters and Backspaces held at the terminal, typed ahead or pasted, go to the line editor
// as one run, after the break rule's look at the last key read: no key of the run can ask for a
// break, and the first that is no plain key (a Ctrl-C among them) ends the run, read by NextKey.
void Console::EditPlainKeysHeld() {
  if (nextKeyWaiting_ < keysWaiting_.count || decoder_.InsideSequence()) return;
  const size_t taken = editor_.PlainKeys(terminal_.HeldBytes(), screen_);
  if (taken == 0) return;
  terminal_.TakeHeldBytes(taken);
  screenChanged_ = true;
}

void Console::ConsoleDevice::Refill(TextStream& stream) {
  console_.ReadLine(stream);
}

void Console::ConsoleDevice::Flush(TextStream&) {
  console_.OutputBufferFull();
}

// The console streams stay with the console: a closed one only stops taking operations.
void Console::ConsoleDevice::Close(TextStream&) {}

// Nothing pending, as at most statements' ends, it costs a few tests and no call. The ends of the
// run move the statement's output onto the screen themselves.
void Console::StopOnIoError(SourceLocation where) {
  if (OperationsStopped()) EndStopped(where);
  if (output_.position != 0) MoveOutputOntoScreen();
  if (breaks_.BreakAtStatementEnd()) Break();
  // What was drawn before the file's open waits for the next moment, as the open did not paint it.
  if (std::exchange(statementDrew_, false) && breaks_.FileOpen()) PaintBeforeAWait();
}

// A break that gave up an operation ends the run as a break, with "^C" shown when it was typed; a
// failure, with its message unless a break is asked for at this statement's end.
void Console::EndStopped(SourceLocation where) {
  if (StoppedForBreak()) {
    if (breaks_.BreakTyped()) Break();
    End(255);
  }
  if (breaks_.BreakAtStatementEnd()) Break();
  const RuntimeErrorMessage message = FormatRuntimeError(PendingIoError(), where, units_);
  End(message.code, &message);
}

void Console::EndRun() {
  End(0);
}

void OpenConsole(SourceUnits units) {
  OpenMissingStandardDescriptors();
  if (TerminalIsDumb()) CannotStart(kDumbTerminal, kDeviceNotReady);
  uint16_t failure = 0;
  Terminal* terminal = OpenControllingTerminal(failure);
  if (terminal == nullptr) {
    CannotStart(failure == kTooManyOpenFiles ? kTooManyFiles : kNoTerminal, failure);
  }
  HoldSignalsForStartUp();
  if (!EnterRawMode(InstallSignalHandlers)) CannotStart(kNoTerminal, kDeviceNotReady);
  UseConsole(programConsole.emplace(*terminal, CharsetFor(LocaleCharsetName().View()), units));
}

void UseConsole(Console& used) {
  console = &used;
  UseBreakRule(&used.Breaks());
  UseIoErrorRecord(&used.Errors());
}

TextStream& ConsoleInput() {
  return console->Input();
}

TextStream& ConsoleOutput() {
  return console->Output();
}

void ClearScreen() {
  console->ClearScreen();
}

void MoveCursor(uint8_t column, uint8_t row) {
  console->MoveCursor(column, row);
}

namespace {

void PaintConsoleBeforeAWait() {
  console->PaintBeforeAWait();
}

// Without a console (a test of the files alone) there is no terminal to paint.
void OpenConsoleFile(TextStream& stream, std::string_view name, StreamMode mode) {
  OpenFileStream(stream, name, mode, console != nullptr ? PaintConsoleBeforeAWait : nullptr);
}

}  // namespace

void OpenRead(TextStream& stream, std::string_view name) {
  OpenConsoleFile(stream, name, StreamMode::kReading);
}

void OpenWrite(TextStream& stream, std::string_view name) {
  OpenConsoleFile(stream, name, StreamMode::kWriting);
}

void StopOnIoError(SourceLocation where) {
  console->StopOnIoError(where);
}

void EndRun() {
  console->EndRun();
}

}  // namespace textio
