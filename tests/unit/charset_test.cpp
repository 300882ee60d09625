/*
 * Checks the tables that turn code page 437 bytes into what a terminal shows, and typed bytes back
 * into code page 437, for a single-byte set, for ASCII and for UTF-8. CharsetFor builds a table
 * from a set's name. The parameterized tests below check where that name comes from:
 * LocaleCharsetName reads three environment variables, which the fixture saves before each case
 * and puts back after it.
 */
#include "textio/charset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace textio {
namespace {

std::string Glyph(const TerminalCharset& charset, int byte) {
  return std::string(charset.glyphs[byte].bytes, charset.glyphs[byte].length);
}

// The pairs are checked in both directions: é is 0x82 in code page 437 and 0xE9 in ISO-8859-2, so
// glyph 0x82 must be the single byte E9, and typedUpperHalf[0xE9 - 128], entry 105, must be 0x82.
TEST(CharsetTest, Iso88592HasEveryLetterOfTheScreenTextsBothWays) {
  const TerminalCharset latin2 = CharsetFor("ISO-8859-2");
  ASSERT_FALSE(latin2.utf8);
  const struct {
    uint8_t cp437;
    unsigned char latin2;
  } kLetters[] = {{0x82, 0xE9}, {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3},
                  {0xA3, 0xFA}, {0x93, 0xF4}, {0x94, 0xF6}, {0x81, 0xFC}};
  for (const auto [cp437, byte] : kLetters) {
    EXPECT_EQ(Glyph(latin2, cp437), std::string(1, static_cast<char>(byte))) << int{cp437};
    EXPECT_EQ(latin2.typedUpperHalf[byte - 128], cp437) << "typed " << int{byte};
  }
}

// A glyph that cannot be shown becomes a question mark, but byte 0 is a blank. In the typed
// direction -1 marks a byte without a code page 437 letter.
TEST(CharsetTest, WhatTheSetOrTheCodePageLacksIsVisiblyMissing) {
  const TerminalCharset latin2 = CharsetFor("ISO-8859-2");
  EXPECT_EQ(Glyph(latin2, 1), "?");     // a smiling face
  EXPECT_EQ(Glyph(latin2, 0xB0), "?");  // a shade block
  EXPECT_EQ(Glyph(latin2, 0xA4), "?");  // ñ
  EXPECT_EQ(Glyph(latin2, 'A'), "A");
  EXPECT_EQ(Glyph(latin2, 0), " ");
  EXPECT_EQ(latin2.typedUpperHalf[0xF5 - 128], -1);  // ő, which code page 437 has not
  EXPECT_EQ(latin2.typedUpperHalf[0xFB - 128], -1);  // ű

  const TerminalCharset ascii = CharsetFor("ANSI_X3.4-1968");  // the C locale's
  ASSERT_FALSE(ascii.utf8);
  EXPECT_EQ(Glyph(ascii, 0x82), "?");
  EXPECT_EQ(Glyph(ascii, '$'), "$");
}

// In UTF-16, UTF-32 and EBCDIC even plain letters are not their ASCII bytes, so these names get
// the UTF-8 table, as an unknown name does.
TEST(CharsetTest, Utf8UnderAnyOfItsNamesForAnUnknownSetAndForOneThatIsNotAscii) {
  for (const char* name :
       {"UTF-8", "utf8", "Utf-8", "no-such-character-set", "UTF-16", "UTF-32", "EBCDIC-US"}) {
    const TerminalCharset charset = CharsetFor(name);
    EXPECT_TRUE(charset.utf8) << name;
    EXPECT_EQ(Glyph(charset, 0x82), "\u00e9") << name;
    EXPECT_EQ(Glyph(charset, 1), "\u263a") << name;
  }
}

struct LocaleCase {
  const char* name;
  const char* lc_all;  // null: unset
  const char* lc_ctype;
  const char* lang;
  const char* charset;
};

// hu_HU.ISO-8859-2 and hu_HU need not be installed; C and C.UTF-8 always are.
const LocaleCase kLocaleCases[] = {
    {"NothingSet", nullptr, nullptr, nullptr, "UTF-8"},
    {"LangNamesTheSet", nullptr, nullptr, "hu_HU.ISO-8859-2", "ISO-8859-2"},
    {"LcCtypeBeforeLang", nullptr, "C.UTF-8", "hu_HU.ISO-8859-2", "UTF-8"},
    {"LcAllBeforeTheOthers", "hu_HU.ISO-8859-2", "C.UTF-8", "C.UTF-8", "ISO-8859-2"},
    {"AnEmptyValueCountsAsUnset", "", nullptr, "hu_HU.ISO-8859-2", "ISO-8859-2"},
    {"AModifierIsNotPartOfTheSet", "hu_HU.ISO-8859-2@euro", nullptr, nullptr, "ISO-8859-2"},
    {"AnInstalledLocaleTellsItsOwnSet", "C", nullptr, "hu_HU.ISO-8859-2", "ANSI_X3.4-1968"},
    {"AMissingLocaleWithoutASetInItsName", nullptr, nullptr, "hu_HU", "UTF-8"},
};

class LocaleCharsetTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

  // The values are copied because a later setenv or unsetenv may invalidate what getenv returned.
  // They are pushed in the order of kVariables, and TearDown pairs them by index.
  void SetUp() override {
    for (const char* variable : kVariables) {
      const char* value = std::getenv(variable);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kVariables); ++i) Set(kVariables[i], saved_[i]);
  }
  static void Set(const char* variable, const std::optional<std::string>& value) {
    if (value) {
      setenv(variable, value->c_str(), 1);
    } else {
      unsetenv(variable);
    }
  }
  static std::optional<std::string> Value(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
  }

  std::vector<std::optional<std::string>> saved_;
};

// All three variables are set or unset before the call, or an LC_ALL from the caller's environment
// would win over a case that sets only LANG.
TEST_P(LocaleCharsetTest, NamesTheSetOfTheFirstVariableSet) {
  const LocaleCase& c = GetParam();
  Set("LC_ALL", Value(c.lc_all));
  Set("LC_CTYPE", Value(c.lc_ctype));
  Set("LANG", Value(c.lang));
  EXPECT_EQ(LocaleCharsetName().View(), c.charset);
}

INSTANTIATE_TEST_SUITE_P(Cases, LocaleCharsetTest, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace textio
