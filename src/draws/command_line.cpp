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
    "See lotto(1).\n";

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

}  // namespace

CommandLineAnswer AnswerArguments(std::span<const char* const> arguments) {
  const std::string_view first = arguments.front();
  const bool asksUsage = first == "--help";
  const bool asksVersion = first == "--version";
  if ((asksUsage || asksVersion) && arguments.size() == 1) {
    return {false, {asksUsage ? kUsage : kVersion}, 0};
  }
  // The first argument not taken: an unknown one, or the one after an option.
  const std::string_view unexpected = asksUsage || asksVersion ? arguments[1] : first;
  return {
      true, {"lotto: unexpected argument '", unexpected, "' (see lotto --help)\n"}, kUsageError};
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
