// The program's arguments, looked at before the terminal is opened: the run itself takes none but
// the `--` that ends the options, and an argument only asks for the usage or the version, or is a
// mistake.
#pragma once

#include <optional>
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

// The answer to the arguments, those after the program's name; none when they leave the program
// to run: none at all, or the `--` that ends the options alone.
std::optional<CommandLineAnswer> AnswerArguments(std::span<const char* const> arguments);

// Writes the answer and returns the exit status.
int WriteAnswer(const CommandLineAnswer& answer);

}  // namespace draws
