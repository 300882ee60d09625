#include "textio/console.h"

#include <optional>
#include <string_view>
#include <utility>

#include "textio/process.h"
#include "textio/signals.h"

namespace textio {
namespace {

// How long a lone Esc byte waits for the rest of a key's escape sequence.
constexpr int kEscapeWaitMs = 25;
// The most statements' ends that go without looking at the keyboard for a Ctrl-C: a statement
// that only computes takes a microsecond at the most.
constexpr int kStatementsBetweenLooks = 1000;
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

[[noreturn]] void EndWithMessage(const RuntimeErrorMessage& message) {
  WriteStandardOutput(message.text, message.length);
  EndProcess(message.code);
}

// Ends the start-up before anything is drawn: the reason on standard error, then the runtime
// error of the start-up.
[[noreturn]] void CannotStart(std::string_view reason, uint16_t code) {
  WriteStandardError(reason.data(), reason.size());
  EndWithMessage(FormatRuntimeError(code, 0, 0));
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
      painter_(charset_.glyphs, terminal.ScrollRegionFlag()),
      decoder_(charset_.utf8 ? nullptr : charset_.typedUpperHalf),
      input_{&streams_, StreamMode::kReading},
      output_{&streams_, StreamMode::kWriting},
      editor_(input_.buffer) {}

// Console output waits in its buffer until the statement ends or the buffer fills.
void Console::ApplyOutput() {
  if (output_.position > 0) screenChanged_ = true;
  for (size_t i = 0; i < output_.position; ++i) screen_.PutByte(output_.buffer[i]);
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

// Brings the terminal up to date with the screen, where the program may wait: before a read of
// the keyboard that waits, before a disk file's system call, and at the end. The statements in
// between took microseconds; drawn together, they take one write and no cursor moves made only to
// be made again. Nothing changed, nothing is painted.
void Console::Show() {
  ApplyOutput();
  if (!FollowTerminalChanges() && !screenChanged_) return;
  painter_.Paint(screen_, terminal_);
  screenChanged_ = false;
}

void Console::DrawOutput() {
  ApplyOutput();
  ActOnBreakTypedAhead();
}

void Console::Exit(int status) {
  terminal_.Restore();
  EndProcess(status);
}

// Ctrl-Break: the keys typed ahead are dropped and "^C" ends the screen.
void Console::Break() {
  terminal_.DiscardTypedAhead();
  ApplyOutput();
  for (const uint8_t byte : {uint8_t{'^'}, uint8_t{'C'}, kCarriageReturn, kLineFeed}) {
    screen_.PutByte(byte);
  }
  screenChanged_ = true;
  Show();
  Exit(255);
}

// While the year file is written, a break waits until it is closed.
void Console::ActOnBreak() {
  if (BreakRequested() && !EndingSignalsHeld()) Break();
}

// A Ctrl-C typed at any moment counts: the keys that have arrived are looked through for one.
// A look costs a system call; it is made when the program made one that can wait since the last
// look (a disk file's system call, a read of the keyboard), and at least every thousand
// statements: in between the program only computed, for a millisecond at most, and a Ctrl-C that
// came meanwhile is found by the next look as it would have been by one made then.
void Console::ActOnBreakTypedAhead() {
  if (EndingSignalsHeld()) return;
  if (keyboardLookDue_ || ++statementsSinceLook_ >= kStatementsBetweenLooks) {
    keyboardLookDue_ = false;
    statementsSinceLook_ = 0;
    if (terminal_.TypedAheadHolds(kCtrlC)) RequestBreak();
  }
  ActOnBreak();
}

// While the year file is written (the ending signals held), nothing goes to the terminal, which may
// be gone or take no output: the screen was brought up to date before the open, and a resize or a
// continue that comes meanwhile is drawn after the close.
void Console::BeforeDiskFileCall() {
  if (!EndingSignalsHeld()) Show();
  keyboardLookDue_ = true;
}

// The next key, or -1 when the terminal cannot be read. Keys that have arrived together are taken
// together, and the screen is drawn once before the next wait: it then shows the echo of every key
// taken. While it waits, a signal's request is acted on: Ctrl-Break, or a redraw after a stop or a
// resize.
int Console::NextKey() {
  while (nextKeyWaiting_ >= keysWaiting_.count) {
    ActOnBreak();
    if (!terminal_.HoldsTypedBytes()) {
      Show();
      if (PendingIoError() != 0) return -1;
      keyboardLookDue_ = true;
    }
    const int byte = terminal_.ReadByte(decoder_.InsideSequence() ? kEscapeWaitMs : -1);
    if (byte == Terminal::kInterrupted) continue;
    if (byte == Terminal::kReadFailed) return -1;
    keysWaiting_ = byte == Terminal::kTimedOut ? decoder_.TimeOut()
                                               : decoder_.Feed(static_cast<uint8_t>(byte));
    nextKeyWaiting_ = 0;
  }
  return keysWaiting_.keys[nextKeyWaiting_++];
}

void Console::ClearScreen() {
  ApplyOutput();
  screen_.Clear();
  screenChanged_ = true;
}

void Console::MoveCursor(uint8_t column, uint8_t row) {
  ApplyOutput();
  screen_.MoveCursor(column, row);
  screenChanged_ = true;
}

// Types one line into the input's buffer, which then holds it as pending input.
void Console::ReadLine(TextStream& stream) {
  ApplyOutput();
  stream.position = 0;
  stream.end = 0;
  editor_.Begin();
  for (;;) {
    const int key = NextKey();
    if (key < 0) return;
    if (key == kCtrlC) RequestBreak();
    ActOnBreak();
    const bool lineEnded = editor_.Key(static_cast<uint8_t>(key), screen_);
    screenChanged_ = true;
    if (lineEnded) break;
  }
  stream.end = editor_.LineLength();
}

void Console::Streams::Refill(TextStream& stream) {
  console_.ReadLine(stream);
}

void Console::Streams::Flush(TextStream&) {
  console_.DrawOutput();
}

// The console streams stay with the console: a closed one only stops taking operations.
void Console::Streams::Close(TextStream&) {}

void Console::FileWatch::Opening() {
  console_.terminal_.WatchKeys(true);
  console_.keysToLookAt_ = true;
}

void Console::FileWatch::Closed() {
  console_.terminal_.WatchKeys(false);
}

bool Console::FileWatch::BreakRequested() {
  console_.terminal_.ResumeRawMode();  // after a stop; nothing when raw already
  if (textio::BreakRequested()) return true;
  const bool keysCame = TakeKeysArrived() || std::exchange(console_.keysToLookAt_, false);
  if (!keysCame || !console_.terminal_.TypedAheadHolds(kCtrlC)) return false;
  console_.breakTyped_ = true;
  RequestBreak();
  return true;
}

void Console::StopOnIoError(SourceLocation where) {
  ApplyOutput();
  const uint16_t code = PendingIoError();
  if (code == kBreakDuringFileOperation) {
    if (breakTyped_) Break();
    Show();
    Exit(255);
  }
  ActOnBreakTypedAhead();
  if (code == 0) return;
  Show();
  terminal_.Restore();
  EndWithMessage(FormatRuntimeError(code, where, units_));
}

void Console::EndRun() {
  Show();
  Exit(0);
}

void OpenConsole(SourceUnits units) {
  OpenMissingStandardDescriptors();
  if (TerminalIsDumb()) CannotStart(kDumbTerminal, kDeviceNotReady);
  uint16_t failure = 0;
  Terminal* terminal = OpenControllingTerminal(failure);
  if (terminal == nullptr) {
    CannotStart(failure == kTooManyOpenFiles ? kTooManyFiles : kNoTerminal, failure);
  }
  InstallSignalHandlers();
  if (!EnterRawMode()) CannotStart(kNoTerminal, kDeviceNotReady);
  UseConsole(programConsole.emplace(*terminal, CharsetFor(LocaleCharsetName().View()), units));
}

void UseConsole(Console& used) {
  console = &used;
  CallBeforeDiskFileCalls([] { console->BeforeDiskFileCall(); });
  used.WatchFileOperations();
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

void StopOnIoError(SourceLocation where) {
  console->StopOnIoError(where);
}

void EndRun() {
  console->EndRun();
}

}  // namespace textio
