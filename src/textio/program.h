// What the program uses of textio, and all that it sees of it: the console's two streams and its
// screen, the text streams' operations (text_stream.h), the check that ends every statement, and
// the ways the run ends. The console (console.h) and the platform stand behind it.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/io_error.h"
#include "textio/source_location.h"
#include "textio/text_stream.h"

namespace textio {

// The console the program uses, made on the controlling terminal before the first statement:
// without a controlling terminal the run ends there, with a sentence on standard error and runtime
// error 152. `units` number the locations of the runtime-error messages.
void OpenConsole(SourceUnits units);

TextStream& ConsoleInput();
TextStream& ConsoleOutput();
void ClearScreen();
// (column, row) from (1, 1) at the top left; ignored when the cell lies outside the screen.
void MoveCursor(uint8_t column, uint8_t row);

// The program's disk files, through the text streams' operations (text_stream.h): opened for
// reading, or for writing anew. The terminal is brought up to date first where the open or the
// file's reads may wait or take long: always for writing, and for reading but a regular file of
// 64 KiB at most.
void OpenRead(TextStream& stream, std::string_view name);
void OpenWrite(TextStream& stream, std::string_view name);

// Ends every statement. It also puts the statement's output on the screen and acts on a
// Ctrl-Break, one typed ahead included (the run then ends with status 255 and "^C" shown); then,
// when an error is pending, the run ends with the runtime-error message for `where` and the code
// as its status. A Ctrl-Break that gave up a file operation ends it as a break.
void StopOnIoError(SourceLocation where = SourceLocation::current());

// The end of a complete run: what waits is drawn, the terminal restored, and the status is 0.
[[noreturn]] void EndRun();

// Lines of text ended by "\n", for a reader of standard output or error, before the console is
// opened: written as the platform's C runtime writes a text stream (CR LF on Windows). True when
// the stream took all of it; else StandardTextFailure says why, in the system's words ("No space
// left on device"). The platform provides them (process.h).
bool WriteStandardOutputText(std::string_view text);
bool WriteStandardErrorText(std::string_view text);
const char* StandardTextFailure();

}  // namespace textio
