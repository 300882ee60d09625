/*
 * Checks how a new file beside a target gets its name: the target's directory, a dot, its own
 * name, then a dot and six X's, which ChooseNewLetters turns into letters and digits. The name is
 * built in the caller's buffer, whose size counts characters with the closing zero, and a name
 * that does not fit makes the call return false. Narrow and wide paths are held to the same rules.
 */
#include "textio/new_file_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cwctype>
#include <set>
#include <string>

namespace textio {
namespace {

struct NameCase {
  const char* target;
  const char* separators;
  const char* name;  // the letters are the X's until they are chosen
};

class NewFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NewFileNameTest, StartsWithADotBesideTheFileItReplaces) {
  const NameCase& c = GetParam();
  char name[64];
  ASSERT_TRUE(NameNewFileBeside(c.target, c.separators, name, sizeof name));
  EXPECT_STREQ(name, c.name);
}

// The last case passes "/" as the one separator, so its backslash is an ordinary character of the
// name and the dot goes before the "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, NewFileNameTest,
    testing::Values(NameCase{"lotto52.ki", "/", ".lotto52.ki.XXXXXX"},
                    NameCase{"keep/year.ki", "/", "keep/.year.ki.XXXXXX"},
                    NameCase{"/tmp/a/lotto52.ki", "/", "/tmp/a/.lotto52.ki.XXXXXX"},
                    NameCase{"C:\\years\\lotto52.ki", "/\\", "C:\\years\\.lotto52.ki.XXXXXX"},
                    NameCase{"C:\\years/lotto52.ki", "/\\", "C:\\years/.lotto52.ki.XXXXXX"},
                    NameCase{"a\\b.ki", "/", ".a\\b.ki.XXXXXX"}));

TEST(NewFileName, ALongOwnNameIsCutTo200Characters) {
  const std::string target = "dir/" + std::string(250, 'n');
  char name[300];
  ASSERT_TRUE(NameNewFileBeside(target.c_str(), "/", name, sizeof name));
  EXPECT_EQ(std::string(name), "dir/." + std::string(200, 'n') + ".XXXXXX");
}

TEST(NewFileName, ANameThatDoesNotFitIsRefused) {
  char name[19];  // ".lotto52.ki.XXXXXX" needs 19 with its zero
  EXPECT_TRUE(NameNewFileBeside("lotto52.ki", "/", name, sizeof name));
  EXPECT_FALSE(NameNewFileBeside("lotto52.ki", "/", name, sizeof name - 1));
  // The directory "d/" adds two characters, so this name would need 21.
  EXPECT_FALSE(NameNewFileBeside("d/lotto52.ki", "/", name, sizeof name));
}

TEST(NewFileName, EachTryChoosesOtherLettersAndDigitsInPlaceOfTheXs) {
  char name[64];
  ASSERT_TRUE(NameNewFileBeside("d/lotto52.ki", "/", name, sizeof name));
  // A fixed start value makes the hundred names the same in each run of the test.
  uint64_t state = 12345;
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    // After the first try the name no longer ends in the six X's, so the places to fill cannot be
    // found by looking for them.
    ChooseNewLetters(name, state);
    const std::string chosen(name);
    ASSERT_EQ(chosen.substr(0, 14), "d/.lotto52.ki.");
    ASSERT_EQ(chosen.size(), 20u);
    for (const char c : chosen.substr(14)) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    seen.insert(chosen);
  }
  EXPECT_EQ(seen.size(), 100u);
}

// The UTF-16 paths of Windows: the same name, its letters chosen as wide characters, and the
// same room counted in characters.
TEST(NewFileName, AWidePathNamesItsNewFileAlike) {
  wchar_t name[32];
  // The directory takes 6 characters and the new name 18, so 25 with the zero just fits and the 24
  // further down is refused.
  ASSERT_TRUE(NameNewFileBeside(L"C:\\\u62bd\u5956\\lotto52.ki", L"/\\", name, 25));
  EXPECT_EQ(std::wstring(name), L"C:\\\u62bd\u5956\\.lotto52.ki.XXXXXX");
  uint64_t state = 1;
  ChooseNewLetters(name, state);
  EXPECT_EQ(std::wstring(name).substr(0, 18), L"C:\\\u62bd\u5956\\.lotto52.ki.");
  for (const wchar_t c : std::wstring(name).substr(18)) EXPECT_TRUE(std::iswalnum(c));
  EXPECT_FALSE(NameNewFileBeside(L"C:\\\u62bd\u5956\\lotto52.ki", L"/\\", name, 24));
}

TEST(NewFileName, TheDirectoryPartEndsAtTheLastSeparator) {
  EXPECT_EQ(DirectoryLength("lotto52.ki", "/"), 0u);
  EXPECT_EQ(DirectoryLength("/lotto52.ki", "/"), 1u);
  EXPECT_EQ(DirectoryLength("a/b/c", "/"), 4u);
  EXPECT_EQ(DirectoryLength("a\\b/c\\d", "/\\"), 6u);
  EXPECT_EQ(DirectoryLength("dir/", "/"), 4u);
}

TEST(NewFileName, APathTakesWhatFitsWithItsZero) {
  char path[8] = "ab";
  size_t used = 2;
  // "ab" and "cdefg" make 7 characters and the zero takes the eighth place; the refused "h" leaves
  // the used length at 7.
  EXPECT_TRUE(AppendToPath(path, sizeof path, used, "cdefg"));
  EXPECT_STREQ(path, "abcdefg");
  EXPECT_FALSE(AppendToPath(path, sizeof path, used, "h"));
  EXPECT_EQ(used, 7u);
}

}  // namespace
}  // namespace textio
