// Runs that stop with the runtime-error message: the code on standard output and as exit status,
// the terminal restored, the screen kept as it was, and the files left as the stop found them.
#include <filesystem>

#include "support/lotto_run.h"

namespace e2e {
namespace {

const std::vector<std::string> kEntry = {"1 2 3 4 5", "1"};
const FirstScreen kUpToN = {
    {"1 2 3 4 5", "", "", "", ""}, "1  2  3  4  5", "1", "", Reached::kWeekAsked};

TEST(RuntimeError, MissingYearFileKeepsTheScreenUpToN) {
  LottoRun s({}, {.lottosz = std::nullopt});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 2);
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(kUpToN)));
  EXPECT_EQ(s.Cursor(), (Position{1, 16}));
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
}

struct BadYearCase {
  const char* name;
  friend void PrintTo(const BadYearCase& c, std::ostream* out) { *out << c.name; }
  std::string lottosz;
};

std::string FixtureWithLastToken(const std::string& token) {
  std::string text = YearText(FixtureYear());
  text.resize(text.rfind(' ') + 1);  // drop week 51's last number and the line end
  return text + token + "\n";
}

const BadYearCase kBadYearCases[] = {
    {"FirstToken", "1x 2 3 4 5\n"},
    {"LoneSignMidYear", "1 2 3 4 5\n6 + 8 9 10\n"},
    {"LoneDollar", "$ 2 3 4 5\n"},
    {"Overflow", "2147483648 2 3 4 5\n"},
    {"The255thToken", FixtureWithLastToken("71a")},
};

class MalformedYearFileTest : public ::testing::TestWithParam<BadYearCase> {};

TEST_P(MalformedYearFileTest, StopsWith106AndWritesNoYearFile) {
  LottoRun s({}, {.lottosz = GetParam().lottosz});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, 106);
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(kUpToN)));
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedYearFileTest, ::testing::ValuesIn(kBadYearCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "lotto52.ki" cannot be written: the week is shown, the completion message never is.
struct UnwritableCase {
  const char* name;
  friend void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }
  void (*prepare)(const WorkDir& dir);
  int code;
};

const UnwritableCase kUnwritableCases[] = {
    {"ExistingDirectory",
     [](const WorkDir& dir) { std::filesystem::create_directory(dir / "lotto52.ki"); }, 5},
    {"DiskFull",
     [](const WorkDir& dir) { std::filesystem::create_symlink("/dev/full", dir / "lotto52.ki"); },
     101},
};

class UnwritableYearFileTest : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableYearFileTest, StopsWithTheSystemCode) {
  LottoRun s({}, {.prepare = GetParam().prepare});
  ASSERT_TRUE(TypeLines(s, kEntry));
  ExpectRuntimeErrorStop(s, GetParam().code);
  FirstScreen shown = kUpToN;
  shown.week = "31  1  40  11  21";
  shown.reached = Reached::kWeekShown;
  EXPECT_TRUE(ScreenIs(s, FirstScreenRows(shown)));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableYearFileTest, ::testing::ValuesIn(kUnwritableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A malformed number typed at a prompt stops the run at once, right after its line's Enter.
struct TypedCase {
  const char* name;
  friend void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }
  std::vector<std::string> lines;
  std::vector<std::string> screen;
  Position cursor;
};

const TypedCase kTypedCases[] = {
    {"DigitThenLetter",
     {"7", "4x"},
     ScreenWith(
         {{1, AtColumn10(kTitle)}, {3, "         1. szám = 7"}, {5, "         2. szám = 4x"}}),
     {1, 6}},
    {"LoneSignAfterFourNumbersOnALine",
     {"1 2 3 4 +"},
     ScreenWith({{1, AtColumn10(kTitle)},
                 {3, "         1. szám = 1 2 3 4 +"},
                 {5, "         2. szám ="},
                 {7, "         3. szám ="},
                 {9, "         4. szám ="},
                 {11, "         5. szám ="}}),
     {20, 11}},
    // A letter of code page 437 is stored and echoed as itself, and is no digit.
    {"AccentedLetter",
     {"1é"},
     ScreenWith({{1, AtColumn10(kTitle)}, {3, "         1. szám = 1é"}}),
     {1, 4}},
    // The no-break space is code page 437's byte 255: stored and echoed, and no separator.
    {"NoBreakSpaceBetweenDigits",
     {"1\u00A02"},
     ScreenWith({{1, AtColumn10(kTitle)}, {3, "         1. szám = 1\u00A02"}}),
     {1, 4}},
    {"LetterAtTheWeekPrompt",
     {"1 2 3 4 5", "x"},
     [] {
       FirstScreen upToN = kUpToN;
       upToN.n = "x";
       return FirstScreenRows(upToN);
     }(),
     {1, 16}},
};

class MalformedTypedNumberTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(MalformedTypedNumberTest, StopsWith106) {
  LottoRun s;
  ASSERT_TRUE(TypeLines(s, GetParam().lines));
  ExpectRuntimeErrorStop(s, 106);
  EXPECT_TRUE(ScreenIs(s, GetParam().screen));
  EXPECT_EQ(s.Cursor(), GetParam().cursor);
  EXPECT_FALSE(s.Dir().Exists("lotto52.ki"));
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedTypedNumberTest, ::testing::ValuesIn(kTypedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
