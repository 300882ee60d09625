#include "draws/command_line.h"

#include <algorithm>

#include "textio/process.h"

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

using TextWriter = bool (*)(std::string_view text);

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
  const std::string_view reason =
      std::string_view(textio::StandardTextFailure()).substr(0, sizeof line - kLead.size() - 1);
  char* end = std::copy(kLead.begin(), kLead.end(), line);
  end = std::copy(reason.begin(), reason.end(), end);
  *end++ = '\n';
  textio::WriteStandardErrorText({line, static_cast<size_t>(end - line)});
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
    WritePieces(textio::WriteStandardErrorText, answer);
    return answer.status;
  }
  if (WritePieces(textio::WriteStandardOutputText, answer)) return answer.status;
  TellOutputUnwritable();
  return kOutputUnwritable;
}

}  // namespace draws
