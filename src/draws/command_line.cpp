#include "draws/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace draws {
namespace {

constexpr std::string_view kUsage =
    "Usage: lotto\n"
    "       lotto --help | --version\n"
    "\n"
    "Assembles and analyses one year of a weekly 5-of-90 lottery on the terminal:\n"
    "reads the draws of weeks 1 to 51 from lottosz.dat, takes week 52 from the\n"
    "keyboard, writes the whole year to lotto52.ki, and shows which numbers were\n"
    "never drawn, how many odd numbers were drawn, how often each number was drawn\n"
    "and which primes never were. Both files are in the current directory.\n"
    "\n"
    "  --help     show this usage and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See " LOTTO_MANUAL ".\n";

constexpr std::string_view kVersion = "lotto " LOTTO_VERSION "\n";

bool WritePieces(std::FILE* stream, const CommandLineAnswer& answer) {
  for (const std::string_view piece : answer.pieces) {
    // An unused piece has no data at all, which fwrite may not be given.
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), stream) != piece.size()) {
      return false;
    }
  }
  return std::fflush(stream) == 0;
}

// The arguments as the utility syntax guidelines read them: one option may come first, and a `--`
// after it, or alone, ends the options; the program takes no operands.
struct ReadArguments {
  std::string_view option;  // "--help", "--version", or empty for none
  const char* unexpected;   // the first argument not taken, or null
};

ReadArguments Read(std::span<const char* const> arguments) {
  size_t next = 0;
  const auto nextIs = [&](std::string_view word) {
    return next < arguments.size() && arguments[next] == word;
  };
  std::string_view option;
  if (nextIs("--help") || nextIs("--version")) option = arguments[next++];
  if (nextIs("--")) ++next;
  return {option, next < arguments.size() ? arguments[next] : nullptr};
}

}  // namespace

bool ArgumentsRunTheProgram(std::span<const char* const> arguments) {
  const ReadArguments read = Read(arguments);
  return read.option.empty() && read.unexpected == nullptr;
}

CommandLineAnswer AnswerArguments(std::span<const char* const> arguments) {
  const ReadArguments read = Read(arguments);
  if (read.unexpected != nullptr) {
    return {true,
            {"lotto: unexpected argument '", read.unexpected, "' (see lotto --help)\n"},
            kUsageError};
  }
  return {false, {read.option == "--help" ? kUsage : kVersion}, 0};
}

int AnswerCommandLine(int argc, const char* const* argv) {
  const CommandLineAnswer answer =
      AnswerArguments(std::span(argv + 1, static_cast<size_t>(argc - 1)));
  if (answer.toStandardError) {
    WritePieces(stderr, answer);
    return answer.status;
  }
  if (WritePieces(stdout, answer)) return answer.status;
  std::fprintf(stderr, "lotto: standard output: %s\n", std::strerror(errno));
  return kOutputUnwritable;
}

}  // namespace draws
