#include "draws/command_line.h"

#include <algorithm>

#include "textio/program.h"

namespace draws {
namespace {

// LOTTO_MANUAL has to be a string literal, as it is joined to its neighbours at compile time.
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

using TextWriter = bool (*)(std::string_view text);

// Stops at the first piece that fails, so no later piece follows a gap.
bool WritePieces(TextWriter write, const CommandLineAnswer& answer) {
  for (const std::string_view piece : answer.pieces) {
    if (!write(piece)) return false;
  }
  return true;
}

// Why the usage or the version is not shown: one line, in one write.
void TellOutputUnwritable() {
  constexpr std::string_view kLead = "lotto: standard output: ";
  char line[160];
  // The reason is cut to 135 bytes: 160 less the 24 of the lead and one for the newline.
  const std::string_view reason =
      std::string_view(textio::StandardTextFailure()).substr(0, sizeof line - kLead.size() - 1);
  char* end = std::copy(kLead.begin(), kLead.end(), line);
  end = std::copy(reason.begin(), reason.end(), end);
  *end++ = '\n';
  textio::WriteStandardErrorText({line, static_cast<size_t>(end - line)});
}

// The arguments as the utility syntax guidelines read them: one option may come first, and a `--`
// after it, or alone, ends the options; the program takes no operands.
struct ReadArguments {
  std::string_view option;  // "--help", "--version", or empty for none
  const char* unexpected;   // the first argument not taken, or null
};

// "--help -- x" gives option "--help" and unexpected "x"; "-- --help" gives no option and
// unexpected "--help", because options are looked for only before the "--".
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

std::optional<CommandLineAnswer> AnswerArguments(std::span<const char* const> arguments) {
  const ReadArguments read = Read(arguments);
  if (read.unexpected != nullptr) {
    return CommandLineAnswer{
        true,
        {"lotto: unexpected argument '", read.unexpected, "' (see lotto --help)\n"},
        kUsageError};
  }
  if (read.option.empty()) return std::nullopt;
  return CommandLineAnswer{false, {read.option == "--help" ? kUsage : kVersion}, 0};
}

int WriteAnswer(const CommandLineAnswer& answer) {
  if (answer.toStandardError) {
    WritePieces(textio::WriteStandardErrorText, answer);
    return answer.status;
  }
  if (WritePieces(textio::WriteStandardOutputText, answer)) return answer.status;
  TellOutputUnwritable();
  return kOutputUnwritable;
}

}  // namespace draws
