// The program's arguments, looked at before the terminal is opened: the run itself takes none but
// the `--` that ends the options, and an argument only asks for the usage or the version, or is a
// mistake.
#pragma once

#include <span>
#include <string_view>

namespace draws {

constexpr int kUsageError = 64;        // EX_USAGE: no runtime-error code is 64
constexpr int kOutputUnwritable = 74;  // EX_IOERR: the usage or version could not be written

// What the program answers to its arguments: the text, in pieces, for standard output or standard
// error, and the exit status.
struct CommandLineAnswer {
  bool toStandardError;
  std::string_view pieces[3];
  int status;
};

// Whether the arguments, those after the program's name, leave the program to run: none at all,
// or the `--` that ends the options alone.
bool ArgumentsRunTheProgram(std::span<const char* const> arguments);

// The answer to arguments that do not run the program.
CommandLineAnswer AnswerArguments(std::span<const char* const> arguments);

// Writes the answer to the arguments and returns the exit status.
int AnswerCommandLine(int argc, const char* const* argv);

}  // namespace draws
