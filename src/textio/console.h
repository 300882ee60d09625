// The console: the screen model and the keyboard, drawn on and read from a terminal, and the check
// that ends every statement.
#pragma once

#include <cstdint>

#include "textio/break_policy.h"
#include "textio/charset.h"
#include "textio/file_call_policy.h"
#include "textio/io_error.h"
#include "textio/key_decoder.h"
#include "textio/line_editor.h"
#include "textio/program.h"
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
// with echo, when a read finds no character pending. Acts on a Ctrl-Break when its break policy
// (break_policy.h) says so, and on the signals' requests for a redraw after a stop or a resize.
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
  // The end of a complete run: status 0.
  [[noreturn]] void EndRun();
  // Makes the console the observer of the disk files' operations (file_call_policy.h).
  void ObserveDiskFiles() { textio::ObserveDiskFiles(&fileCalls_); }

 private:
  // The device of the console's streams: a read of the input that finds no character pending
  // types a line; the output's full buffer goes onto the screen, and a Ctrl-Break is acted on.
  class ConsoleDevice final : public StreamDevice {
   public:
    explicit ConsoleDevice(Console& console) : console_(console) {}
    void Refill(TextStream& stream) override;
    void Flush(TextStream& stream) override;
    void Close(TextStream& stream) override;

   private:
    Console& console_;
  };

  // Looks on at the disk files' operations. Before a call, which can take long, the terminal
  // shows the screen as it is (but while the year file is written, which needs no terminal), and
  // the next statement's end looks at the keyboard for a Ctrl-C. Keys wake an operation that
  // waits, a break gives it up (break_policy.h), and a process continued after a stop is raw again
  // at once (the redraw waits for the next statement).
  class FileCallObserver final : public DiskFileObserver {
   public:
    explicit FileCallObserver(Console& console) : console_(console) {}
    void BeforeCall() override;
    void Opening() override;
    void Closed() override;
    bool BreakAsked() override;

   private:
    Console& console_;
  };

  // What the break policy looks at: the signals and the terminal's keys typed ahead.
  class BreakFacts final : public BreakSources {
   public:
    explicit BreakFacts(Terminal& terminal) : terminal_(terminal) {}
    bool BreakSignalled() override;
    bool EndingSignalsHeld() override;
    bool TakeKeysArrived() override;
    bool CtrlCTypedAhead() override;

   private:
    Terminal& terminal_;
  };

  void ReadLine(TextStream& input);
  void PaintTerminal();
  void MoveOutputOntoScreen();
  bool FollowTerminalChanges();
  void OutputBufferFull();
  [[noreturn]] void Exit(int status);
  [[noreturn]] void Break();
  int NextKey();

  Terminal& terminal_;
  const TerminalCharset charset_;
  const SourceUnits units_;
  Screen screen_;
  ScreenPainter painter_;
  KeyDecoder decoder_;
  ConsoleDevice device_{*this};
  FileCallObserver fileCalls_{*this};
  BreakFacts breakFacts_{terminal_};
  BreakPolicy breaks_{breakFacts_};
  TextStream input_;
  TextStream output_;
  LineEditor editor_;
  DecodedKeys keysWaiting_;
  int nextKeyWaiting_ = 0;
  // True while the screen holds changes that the terminal does not show yet.
  bool screenChanged_ = true;
};

// A test hands over a console of its own; OpenConsole (program.h) makes the program's.
void UseConsole(Console& console);

}  // namespace textio
