// The console: the screen model and the keyboard, drawn on and read from a terminal, and the check
// that ends every statement.
#pragma once

#include <cstdint>

#include "textio/charset.h"
#include "textio/file_watch.h"
#include "textio/io_error.h"
#include "textio/key_decoder.h"
#include "textio/line_editor.h"
#include "textio/screen.h"
#include "textio/screen_painter.h"
#include "textio/terminal.h"
#include "textio/text_stream.h"

namespace textio {

// The console input and output streams over one screen model, drawn on one terminal. Output waits
// in the output stream's buffer until the statement ends or the buffer fills; then it goes onto the
// screen model, and the painter brings the terminal up to date before the program may next wait
// (for a key, a disk file's system call or the end), so that statements made within microseconds
// of each other reach the terminal in one write. Input is typed a line at a time
// with echo, when a read finds no character pending. Acts on the signals' requests (signals.h):
// Ctrl-Break, and a redraw after a stop or a resize.
class Console {
 public:
  // A console of the terminal's window size, whose characters `charset` encodes; `units` number
  // the locations of its runtime-error messages.
  Console(Terminal& terminal, const TerminalCharset& charset, SourceUnits units);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  TextStream& Input() { return input_; }
  TextStream& Output() { return output_; }
  const Screen& Model() const { return screen_; }

  void ClearScreen();
  // Ignored when the cell lies outside the screen.
  void MoveCursor(uint8_t column, uint8_t row);
  // See the function of the same name below.
  void StopOnIoError(SourceLocation where);
  // Before a disk file's system call, which can take long: the terminal shows the screen as it
  // is (but while the year file is written, which needs no terminal), and the next statement's
  // end looks at the keyboard for a Ctrl-C.
  void BeforeDiskFileCall();
  // The end of a complete run: status 0.
  [[noreturn]] void EndRun();
  // Makes the console look after the disk files' operations (file_watch.h).
  void WatchFileOperations() { textio::WatchFileOperations(&fileWatch_); }

 private:
  // The device of the console's streams: a read of the input that finds no character pending
  // types a line; the output's full buffer is drawn, and Ctrl-Break acted on.
  class Streams final : public StreamDevice {
   public:
    explicit Streams(Console& console) : console_(console) {}
    void Refill(TextStream& stream) override;
    void Flush(TextStream& stream) override;
    void Close(TextStream& stream) override;

   private:
    Console& console_;
  };

  // Looks after the disk files' operations: keys wake one that waits, a Ctrl-C typed or a SIGINT
  // gives it up, and a process continued after a stop is raw again at once (the redraw waits for
  // the next statement).
  class FileWatch final : public FileOperationWatch {
   public:
    explicit FileWatch(Console& console) : console_(console) {}
    void Opening() override;
    void Closed() override;
    bool BreakRequested() override;

   private:
    Console& console_;
  };

  void ReadLine(TextStream& input);
  void Show();
  void ApplyOutput();
  bool FollowTerminalChanges();
  void DrawOutput();
  [[noreturn]] void Exit(int status);
  [[noreturn]] void Break();
  void ActOnBreak();
  void ActOnBreakTypedAhead();
  int NextKey();

  Terminal& terminal_;
  const TerminalCharset charset_;
  const SourceUnits units_;
  Screen screen_;
  ScreenPainter painter_;
  KeyDecoder decoder_;
  Streams streams_{*this};
  FileWatch fileWatch_{*this};
  // Keys that came before the file operation began are looked through once.
  bool keysToLookAt_ = false;
  // The break that gave up a file operation was a Ctrl-C typed, which shows "^C".
  bool breakTyped_ = false;
  TextStream input_;
  TextStream output_;
  LineEditor editor_;
  DecodedKeys keysWaiting_;
  int nextKeyWaiting_ = 0;
  // True while the screen holds changes that the terminal does not show yet.
  bool screenChanged_ = true;
  // Whether a statement's end is to look at the keyboard: a call that can wait was made since the
  // last look.
  bool keyboardLookDue_ = true;
  int statementsSinceLook_ = 0;
};

// The console the program uses. OpenConsole makes it on the controlling terminal, before the first
// statement: without a controlling terminal the run ends there, with a sentence on standard error
// and runtime error 152. A test hands over one of its own with UseConsole.
void OpenConsole(SourceUnits units);
void UseConsole(Console& console);

TextStream& ConsoleInput();
TextStream& ConsoleOutput();
void ClearScreen();
// Ignored when the cell lies outside the screen.
void MoveCursor(uint8_t column, uint8_t row);

// Ends every statement. It also puts the statement's output on the screen and acts on a
// Ctrl-Break, one typed ahead included (the run then ends with status 255 and "^C" shown); then,
// when an error is pending, the run ends with the runtime-error message for `where` and the code
// as its status (a Ctrl-Break noticed during a file operation: status 255, no message).
void StopOnIoError(SourceLocation where = SourceLocation::current());

// The end of a complete run: what waits is drawn, the terminal restored, and the status is 0.
[[noreturn]] void EndRun();

}  // namespace textio
