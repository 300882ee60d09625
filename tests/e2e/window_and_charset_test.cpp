// The screen stays the model's on other terminals: a window resized during the run shows the
// model's screen clipped to it (the model keeps its start size), and a terminal with another
// character set shows the same texts.
#include <cctype>
#include <cstdlib>

#include "support/lotto_run.h"

namespace e2e {
namespace {

constexpr char kResetScrollRegion[] = "\0337\033[r\0338";  // ESC 7, CSI r, ESC 8
constexpr char kScrollRegionOf25Rows[] = "\x1b[1;25r";

// The first `columns` characters of a UTF-8 row, trailing blanks trimmed as rows are read back.
std::string FirstCharacters(const std::string& row, int columns) {
  size_t end = 0;
  for (int characters = 0; end < row.size(); ++end) {
    const bool startsCharacter = (static_cast<unsigned char>(row[end]) & 0xC0) != 0x80;
    if (startsCharacter && characters++ == columns) break;
  }
  std::string cut = row.substr(0, end);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

// A screen as a window of another size shows it from the top left: cut, or padded with empty rows.
std::vector<std::string> Fitted(const std::vector<std::string>& screen, int columns, int rows) {
  std::vector<std::string> fitted(static_cast<size_t>(rows));
  for (size_t row = 0; row < fitted.size() && row < screen.size(); ++row) {
    fitted[row] = FirstCharacters(screen[row], columns);
  }
  return fitted;
}

Position Clamped(Position cursor, int columns, int rows) {
  return {std::min(cursor.column, columns), std::min(cursor.row, rows)};
}

struct Step {
  std::string line;  // typed with Enter once the program waits for keys
  int columns = 0;   // when not 0, the variant's window gets this size before the line is typed
  int rows = 0;
};

std::vector<Step> EmptyLines(int count) {
  return std::vector<Step>(static_cast<size_t>(count));
}

std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Whenever both wait for keys, and at their end, the variant's screen and cursor are the
// reference's as the variant's window shows them.
void ExpectSameScreen(const PtySession& reference, const PtySession& variant,
                      const std::string& when) {
  EXPECT_TRUE(ScreenIs(variant, Fitted(reference.Screen(), variant.Columns(), variant.Rows())))
      << when;
  EXPECT_EQ(variant.Cursor(), Clamped(reference.Cursor(), variant.Columns(), variant.Rows()))
      << when;
}

// Types the same lines into both sessions, then Enter at every wait until both end.
void ExpectSameRun(PtySession& reference, PtySession& variant, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    ASSERT_TRUE(reference.WaitForInput());
    ASSERT_TRUE(variant.WaitForInput());
    const std::string when = "before line " + std::to_string(i + 1) + " \"" + step.line + "\"";
    if (step.columns != 0) {
      variant.Resize(step.columns, step.rows);
      ASSERT_TRUE(variant.WaitForInput()) << "after the resize " << when;
    }
    ExpectSameScreen(reference, variant, when);
    reference.Type(step.line + "\r");
    variant.Type(step.line + "\r");
  }
  for (int enters = 0;; ++enters) {
    const bool referenceWaits = reference.WaitForInputOrExit();
    ASSERT_EQ(variant.WaitForInputOrExit(), referenceWaits);
    ExpectSameScreen(reference, variant, "after " + std::to_string(enters) + " more Enters");
    if (!referenceWaits || enters == 5) break;
    reference.Type("\r");
    variant.Type("\r");
  }
  EXPECT_EQ(variant.WaitForExit(), reference.WaitForExit());
}

struct ResizeCase {
  const char* name;
  std::vector<Step> steps;
  bool scrollRegion;  // the window grew taller than the screen
};

const ResizeCase kResizeCases[] = {
    {"SmallerDuringTheWeekEntryThenBack",
     {{"17"}, {"5", 30, 8}, {"33 1"}, {""}, {""}, {"2"}, {"4", 80, 25}},
     false},
    // Empty lines at the first prompt: the cursor reaches the bottom row and the screen scrolls.
    {"ShorterAndNarrowerWhileTheScreenScrolls",
     Joined({{{"", 40, 10}}, EmptyLines(24), {{"1 2 3 4 5"}, {"3"}}}), false},
    {"TallerAndWiderWhileTheScreenScrolls",
     Joined({{{"", 100, 30}}, EmptyLines(24), {{"1 2 3 4 5"}, {"3"}}}), true},
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTest, TheWindowShowsTheModelsScreenClippedAndTypingGoesOn) {
  const ResizeCase& c = GetParam();
  LottoRun reference;
  LottoRun variant;
  ExpectSameRun(reference, variant, c.steps);
  EXPECT_EQ(variant.Dir().Read("lotto52.ki"), reference.Dir().Read("lotto52.ki"));
  EXPECT_TRUE(
      SameTerminalSettings(variant.InitialTerminalSettings(), variant.FinalTerminalSettings()));
  // A scroll region set for a taller window is reset before the program leaves, and only then
  // is anything written after the last statement.
  const std::string& output = variant.Output();
  EXPECT_EQ(output.find(kScrollRegionOf25Rows) != std::string::npos, c.scrollRegion);
  EXPECT_EQ(output.ends_with(kResetScrollRegion), c.scrollRegion);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResizeTest, ::testing::ValuesIn(kResizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A terminal in ISO-8859-2, as a Hungarian user's may be ----

// The locale need not be installed: its name tells the character set.
const SessionOptions kLatin2Terminal = {.environment = {"LC_ALL=hu_HU.ISO-8859-2"},
                                        .charset = "ISO-8859-2"};

TEST(Charset, AnIso88592TerminalShowsTheSameScreensAsAUtf8One) {
  LottoRun reference;
  LottoRun variant(kLatin2Terminal);
  ExpectSameRun(reference, variant, {{"1 2 3 4 5"}, {"1"}});
  // "hét lottószámait", each letter one ISO-8859-2 byte.
  EXPECT_NE(variant.Output().find("h\xE9t lott\xF3sz\xE1mait"), std::string::npos);
  EXPECT_EQ(variant.Output().find("\xC3\xA9"), std::string::npos) << "no UTF-8 é";
}

TEST(Charset, LettersTypedInIso88592AreEchoedWhenCodePage437HasThem) {
  LottoRun s(kLatin2Terminal);
  ASSERT_TRUE(TypeLines(s, {"1 2 3 4 5", "1"}));
  ASSERT_TRUE(s.WaitForInput());
  s.Type("őéáíóúöôű");  // code page 437 has no ő or ű
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(24), "éáíóúöô");
  EXPECT_EQ(s.Cursor(), (Position{8, 24}));
  EXPECT_EQ(FinishRun(s), 0);
}

// ---- Terminals in a multibyte set other than UTF-8 ----

// A locale without the set in its name, made for the test in a scratch directory (LOCPATH) when
// the system can make it: the machine's locales stay as they are.
class MadeLocale {
 public:
  MadeLocale(const std::string& source, const std::string& charmap) {
    const std::string made = (dir_ / source).string();
    const std::string command =
        "localedef -i " + source + " -f " + charmap + " '" + made + "' >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  bool Made() const { return made_; }
  std::string Path() const { return "LOCPATH=" + dir_.Path().string(); }

 private:
  WorkDir dir_;
  bool made_ = false;
};

struct MultibyteCase {
  const char* name;
  friend void PrintTo(const MultibyteCase& c, std::ostream* out) { *out << c.name; }
  std::string locale;   // LC_ALL
  std::string charset;  // the terminal's, as iconv names it
  std::string lacked;   // characters that code page 437 lacks, more than one byte each in the set
  std::string held;     // characters that it holds, more than one byte each in the set
  std::string hetInTheSet;  // "hét" as the screen's title is written
  bool madeLocale = false;  // `locale` is made for the test
};

const MultibyteCase kMultibyteCases[] = {
    // Four bytes, 81 30 93 32, of which two are the digits 0 and 2.
    {"Gb18030", "zh_CN.GB18030", "GB18030", "ő", "éα", "h\xA8\xA6t"},
    // Second bytes that are a backslash: 許 is B3 5C, α A3 5C. Big5 has no é.
    {"Big5", "zh_TW.BIG5", "BIG5", "許", "α°", "h?t"},
    {"EucJp", "ja_JP.EUC-JP", "EUC-JP", "丂", "éα", "h\x8F\xAB\xB1t"},
    {"Big5NamedByTheLocaleOnly", "zh_TW", "BIG5", "許", "α°", "h?t", true},
};

class MultibyteTest : public ::testing::TestWithParam<MultibyteCase> {};

// A character typed that code page 437 lacks is ignored whole, its bytes taken for no digit or
// other key; one that it holds is taken; the texts are written in the set.
TEST_P(MultibyteTest, ACharacterTypedIsTakenWholeOrIgnoredWhole) {
  const MultibyteCase& c = GetParam();
  MadeLocale made("zh_TW", "BIG5");
  std::vector<std::string> environment = {"LC_ALL=" + c.locale};
  if (c.madeLocale) {
    if (!made.Made()) GTEST_SKIP() << "localedef could not make zh_TW in BIG5";
    environment.push_back(made.Path());
  }
  LottoRun s({.environment = environment, .charset = c.charset});
  ASSERT_TRUE(TypeLines(s, {"1" + c.lacked + " 2 3 4 5", "1"}));
  ASSERT_TRUE(s.WaitForInput());
  const std::string firstRow = s.Row(3);  // "1. szám = ", the á a "?" where the set lacks it
  EXPECT_EQ(firstRow.substr(firstRow.find(" = ")), " = 1 2 3 4 5");
  s.Type(c.held + c.lacked);
  ASSERT_TRUE(s.WaitForInput());
  EXPECT_EQ(s.Row(24), c.held);
  EXPECT_EQ(FinishRun(s), 0);
  EXPECT_EQ(s.Dir().Read("lotto52.ki"), YearFile(FixtureYear(), {1, 2, 3, 4, 5}));
  EXPECT_NE(s.Output().find(c.hetInTheSet + " lott"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, MultibyteTest, ::testing::ValuesIn(kMultibyteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A locale naming a set whose printable bytes are not ASCII's: the screen is drawn in UTF-8, since
// the escape sequences are ASCII whatever the set.
class NotAsciiCharsetTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NotAsciiCharsetTest, DrawsInUtf8) {
  LottoRun reference;
  LottoRun variant({.environment = {std::string("LC_ALL=") + GetParam()}});
  ExpectSameRun(reference, variant, {{"1 2 3 4 5"}, {"1"}});
  EXPECT_EQ(variant.Output(), reference.Output());
  EXPECT_EQ(variant.Dir().Read("lotto52.ki"), reference.Dir().Read("lotto52.ki"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NotAsciiCharsetTest,
                         ::testing::Values("x.UTF-16", "x.UTF-32", "x.EBCDIC-US"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase_if(name, [](char c) { return !std::isalnum(c); });
                           return name;
                         });

}  // namespace
}  // namespace e2e
