// Arguments: the usage, the version and a usage error, answered before any terminal is opened, the
// same with a controlling terminal and without one; `--` alone, a run.
#include "support/lotto_run.h"

namespace e2e {
namespace {

struct ArgumentCase {
  const char* name;
  friend void PrintTo(const ArgumentCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::string> arguments;
  int status;
  std::string out;  // standard output: whole, or its first line for the usage
  std::string err;  // standard error
};

const std::string kUnexpected = "lotto: unexpected argument '";
const std::string kSeeHelp = "' (see lotto --help)\n";

const ArgumentCase kArgumentCases[] = {
    {"Help", {"--help"}, 0, "Usage: lotto\n", ""},
    {"Version", {"--version"}, 0, "lotto " LOTTO_VERSION "\n", ""},
    {"ShortHelpIsNotAnOption", {"-h"}, 64, "", kUnexpected + "-h" + kSeeHelp},
    {"UnknownWord", {"foo"}, 64, "", kUnexpected + "foo" + kSeeHelp},
    {"EmptyArgument", {""}, 64, "", kUnexpected + kSeeHelp},
    {"SecondArgumentAfterHelp", {"--help", "x"}, 64, "", kUnexpected + "x" + kSeeHelp},
    {"BothOptions", {"--version", "--help"}, 64, "", kUnexpected + "--help" + kSeeHelp},
    {"UnknownBeforeHelp", {"-x", "--help"}, 64, "", kUnexpected + "-x" + kSeeHelp},
    // `--` ends the options, and the program takes no operands.
    {"HelpThenEndOfOptions", {"--help", "--"}, 0, "Usage: lotto\n", ""},
    {"VersionThenEndOfOptions", {"--version", "--"}, 0, "lotto " LOTTO_VERSION "\n", ""},
    {"OptionAfterEndOfOptions", {"--", "--help"}, 64, "", kUnexpected + "--help" + kSeeHelp},
    {"SecondEndOfOptions", {"--", "--"}, 64, "", kUnexpected + "--" + kSeeHelp},
};

class ArgumentTest : public ::testing::TestWithParam<std::tuple<ArgumentCase, bool>> {};

TEST_P(ArgumentTest, AnsweredWithoutTouchingTheTerminalOrAFile) {
  const auto& [c, withTerminal] = GetParam();
  LottoRun s({.noTerminal = !withTerminal, .arguments = c.arguments});
  EXPECT_EQ(s.WaitForExit(), c.status) << s.Dump();
  if (c.out.starts_with("Usage")) {
    EXPECT_TRUE(s.Stdout().starts_with(c.out)) << s.Stdout();
  } else {
    EXPECT_EQ(s.Stdout(), c.out);
  }
  EXPECT_EQ(s.Stderr(), c.err);
  EXPECT_EQ(s.Output(), "") << "written to the terminal";
  if (withTerminal) {
    EXPECT_TRUE(SameTerminalSettings(s.InitialTerminalSettings(), s.FinalTerminalSettings()));
  }
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ArgumentTest,
                         ::testing::Combine(::testing::ValuesIn(kArgumentCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "OnATerminal" : "WithoutATerminal");
                         });

// `lotto --`: the end of the options and nothing after it is a run as without arguments.
TEST(EndOfOptions, AloneRunsTheProgram) {
  LottoRun s({.arguments = {"--"}});
  ASSERT_TRUE(s.WaitForInput()) << s.Dump();
  EXPECT_TRUE(ScreenIs(s, ScreenWith({{1, "         Adja meg az 52. hét lottószámait!"},
                                      {3, "         1. szám ="}})));
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  EXPECT_EQ(FinishRun(s), 0) << s.Dump();
  EXPECT_TRUE(s.Dir().Exists("lotto52.ki"));
  EXPECT_EQ(s.Stdout(), "");
  EXPECT_EQ(s.Stderr(), "");
}

// The terminal's type does not matter before the terminal is used.
TEST(Usage, ShownAlsoWhereTheTerminalIsDumb) {
  LottoRun s({.environment = {"TERM=dumb"}, .arguments = {"--help"}}, {.lottosz = std::nullopt});
  EXPECT_EQ(s.WaitForExit(), 0);
  EXPECT_TRUE(s.Stdout().starts_with("Usage: lotto\n")) << s.Dump();
  EXPECT_EQ(s.Stderr(), "");
}

// A reader that is gone is a failure to show the text, told on standard error: the status says
// that nothing was shown, as for a full disk.
TEST(Usage, IntoAPipeThatNobodyReadsEndsWith74AndSaysWhy) {
  for (const char* option : {"--version", "--help"}) {
    LottoRun s({.stdoutReaderGone = true, .arguments = {option}}, {.lottosz = std::nullopt});
    EXPECT_EQ(s.WaitForExit(), 74) << option;
    EXPECT_EQ(s.Stderr(), "lotto: standard output: Broken pipe\n") << option;
  }
}

// The usage says what the program does, names its files and the manual page, and fits a terminal
// of 80 columns.
TEST(Usage, NamesTheFilesAndTheManualPageInLinesOf80Columns) {
  LottoRun s({.arguments = {"--help"}}, {.lottosz = std::nullopt});
  ASSERT_EQ(s.WaitForExit(), 0);
  const std::string& usage = s.Stdout();
  for (const char* part : {"lottosz.dat", "lotto52.ki", "5-of-90", "--version"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part << " not in\n" << usage;
  }
  // The Windows build names the text of the manual that its zip holds; its C runtime ends the
  // lines with CR LF.
  const char* manual = s.UnderWine()
                           ? "\r\nSee lotto.txt, the manual that comes with lotto.exe.\r\n"
                           : "\nSee lotto(1).\n";
  EXPECT_TRUE(usage.ends_with(manual)) << usage;
  for (size_t start = 0, end; start < usage.size(); start = end + 1) {
    end = usage.find('\n', start);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
}

}  // namespace
}  // namespace e2e
