// The console: the screen model and the keyboard, drawn on and read from a terminal, and the check
// that ends every statement.
#pragma once

#include <cstdint>

#include "textio/break_rule.h"
#include "textio/charset.h"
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
// screen model. The terminal is painted when the program may wait (PaintBeforeAWait), so that
// statements made within microseconds of each other reach the terminal in one write. Input is
// typed a line at a time with echo, when a read finds no character pending. Acts on a Ctrl-Break
// when its break rule (break_rule.h) says so, and on the signals' requests for a redraw after a
// stop or a resize.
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
  BreakRule& Breaks() { return breaks_; }
  IoErrorRecord& Errors() { return errors_; }

  void ClearScreen();
  // Ignored when the cell lies outside the screen.
  void MoveCursor(uint8_t column, uint8_t row);
  // The moment the terminal is brought up to date: where the program may wait, before a read of
  // the keyboard that waits, before it opens a disk file (but a regular file of 64 KiB at most to
  // read, whose open and reads are over at once), and at the end of a statement that drew while one
  // is open (a read or a write of it may wait); the end paints too. Nothing changed, nothing is
  // painted; nor is anything while the year file is written (the ending signals held),
  // as the terminal may be gone or take no output. A resize or a continue that comes while a file
  // is open is drawn at the next of these moments that has something to draw.
  void PaintBeforeAWait();
  // See the function of the same name in program.h.
  void StopOnIoError(SourceLocation where);
  // The end of a complete run: status 0.
  [[noreturn]] void EndRun();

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

  void ReadLine(TextStream& input);
  void EditPlainKeysHeld();
  void PaintTerminal();
  void MoveOutputOntoScreen();
  bool FollowTerminalChanges();
  void OutputBufferFull();
  // Paints what waits, restores the terminal, writes the runtime-error message if there is one,
  // and ends the process.
  [[noreturn]] void End(int status, const RuntimeErrorMessage* message = nullptr);
  [[noreturn]] void Break();
  [[noreturn]] void EndStopped(SourceLocation where);
  int NextKey();

  Terminal& terminal_;
  const TerminalCharset charset_;
  const SourceUnits units_;
  Screen screen_;
  ScreenPainter painter_;
  KeyDecoder decoder_;
  // The terminal gives keys, not bytes to decode (the Windows console).
  const bool keyCodes_;
  ConsoleDevice device_{*this};
  ProcessBreakSources breakSources_{&terminal_};
  BreakRule breaks_{breakSources_};
  // The run's failure or break: the operations below the console write it once UseConsole gives
  // it to them.
  IoErrorRecord errors_;
  TextStream input_;
  TextStream output_;
  LineEditor editor_;
  DecodedKeys keysWaiting_;
  int nextKeyWaiting_ = 0;
  // True while the screen holds changes that the terminal does not show yet.
  bool screenChanged_ = true;
  // True when the statement under way drew on the screen.
  bool statementDrew_ = false;
};

// A test hands over a console of its own; OpenConsole (program.h) makes the program's. The
// console's break rule is then the one the disk files ask, and its error record the one the
// operations write.
void UseConsole(Console& console);

}  // namespace textio
