// The console: the screen model and the keyboard, drawn on and read from the controlling terminal.
#pragma once

#include "textio/io_error.h"
#include "textio/screen.h"
#include "textio/text_stream.h"

namespace textio {

// Opens the console streams on the controlling terminal. Without one the run ends here, with a
// sentence on standard error and runtime error 152.
void OpenConsole();

TextStream& ConsoleInput();
TextStream& ConsoleOutput();

void ClearScreen();
// Ignored when the cell lies outside the screen.
void MoveCursor(uint8_t column, uint8_t row);

// Puts the console output waiting in its buffer on the screen and draws the screen.
void DrawConsoleOutput();
// Types one line into the console input's buffer, which then holds it as pending input.
void ReadConsoleLine(TextStream& input);
// The end of a statement: its output is drawn and Ctrl-Break is acted on, a Ctrl-C typed ahead
// included.
void EndStatement();
// After a file operation's system call failed: true when a signal interrupted it, and the call is
// to be made again. A Ctrl-Break (SIGINT) noticed then ends the run with status 255 and no message.
bool RetryInterruptedFileCall();

[[noreturn]] void EndRun();
[[noreturn]] void EndRunWithError(const RuntimeErrorMessage& message);

// The screen model, for tests of the program's logic that run without a terminal.
const Screen& ConsoleScreen();

}  // namespace textio
