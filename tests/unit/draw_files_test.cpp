/*
 * Checks reading the draw file and writing the year file, byte for byte. Load and Save run the
 * code under test on a console of its own in a scratch directory, so a runtime error ends only
 * that run and shows as its status and output. Load brings the filled table back, and Save brings
 * back the bytes of the file written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw_tables.h"
#include "draws/draws.h"
#include "unit_support.h"

namespace draws {
namespace {

using unit::RunOnConsole;
using unit::ScratchDir;
using unit::TableOf;

const WeekDraw kWeek52{9, 8, 7, 6, 5};

// 255 entries running through 1 to 90 in a scrambled order.
std::vector<int> SampleEntries() {
  // As 37 and 90 share no factor, the first 90 entries hold each number once: 1, 38, 75, 22 and so
  // on. Neighbours differ, so entries stored in the wrong place show up.
  std::vector<int> entries;
  for (int i = 0; i < 255; ++i) entries.push_back((i * 37) % 90 + 1);
  return entries;
}

// Every perLine-th entry is followed by lineEnd instead of `between`, the last entry included: 1,
// 2, 3 with two a line gives "1 2", a line end, then "3 ".
std::string Joined(const std::vector<int>& entries, int perLine, const std::string& between,
                   const std::string& lineEnd) {
  std::string text;
  for (size_t i = 0; i < entries.size(); ++i) {
    text += std::to_string(entries[i]);
    text += (i + 1) % static_cast<size_t>(perLine) == 0 ? lineEnd : between;
  }
  return text;
}

// Loads "lottosz.dat" holding the given bytes into a table whose every entry was 77 and whose
// week 52 was kWeek52.
unit::TableRun<DrawTable> Load(const std::string& lottoszDat) {
  return unit::RunWithFile<DrawTable>("lottosz.dat", lottoszDat, [] {
    DrawTable table;
    // 77 is neither 0 nor an expected leftover, so an entry that the loader fails to clear after a
    // short file is noticed.
    for (WeekDraw& week : table.items) week = WeekDraw{77, 77, 77, 77, 77};
    table[52] = kWeek52;
    LoadDrawFile(table);
    return table;
  });
}

struct LoadCase {
  const char* name;
  std::string lottoszDat;
  std::vector<int> entries;  // weeks 1 to 51 in order; the rest read as 0
};

std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
  return out << c.name;
}

class LoadDrawFileTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadDrawFileTest, FillsWeeks1To51AndLeavesWeek52) {
  const auto loaded = Load(GetParam().lottoszDat);
  // After a failed run the table is all zeros, so comparing it would only hide the cause.
  ASSERT_EQ(loaded.run.status, 0) << loaded.run.output;
  EXPECT_EQ(loaded.table, TableOf(GetParam().entries, kWeek52));
}

// The length 3 keeps the zero byte inside the separator string. The junk after the 255th number
// holds tokens such as "5a", which would end the run with code 106 if they were read.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LoadDrawFileTest,
    testing::Values(
        LoadCase{"OneWeekALine", Joined(SampleEntries(), 5, " ", "\r\n"), SampleEntries()},
        LoadCase{"AllOnOneLine", Joined(SampleEntries(), 255, " ", ""), SampleEntries()},
        LoadCase{"TabsBlankLinesAndSeveralBlanks",
                 "\n\n" + Joined(SampleEntries(), 5, " \t  ", "\n\n\t\r\n"), SampleEntries()},
        LoadCase{"ControlBytesSeparate",
                 Joined(SampleEntries(), 3, std::string("\x01\x00\x1f", 3), "\f\v"),
                 SampleEntries()},
        LoadCase{"AnythingAfterThe255thIsIgnored",
                 Joined(SampleEntries(), 5, " ", "\r\n") + "junk 5a $ -\r\n1 2 3",
                 SampleEntries()}));

// Only the low byte is stored: 300 - 256 = 44, -1 becomes 255, and 256, -256 and $100 become 0.
INSTANTIATE_TEST_SUITE_P(
    Values, LoadDrawFileTest,
    testing::Values(LoadCase{"StoredModulo256",
                             "$1F -1 300 256 $FF -$1 +90 0090 -256 $100",
                             {31, 255, 44, 0, 255, 255, 90, 90, 0, 0}},
                    LoadCase{"Empty", "", {}}, LoadCase{"OnlySeparators", " \r\n\t\r\n", {}},
                    LoadCase{
                        "ShortReadsTheRestAsZero", "1 2 3 4 5\r\n6 7\r\n", {1, 2, 3, 4, 5, 6, 7}},
                    LoadCase{"CtrlZEndsTheData", "11 12\x1a 13 14", {11, 12}}));

TEST(LoadDrawFileErrorTest, AMissingFileEndsTheRunWithCode2) {
  ScratchDir dir;
  const unit::ConsoleRun run = RunOnConsole(dir.path(), [] {
    DrawTable table{};
    LoadDrawFile(table);
    return std::string("loaded");
  });
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.output.rfind("Runtime error 002 at 0002:", 0), 0u) << run.output;
}

// The bad token stands seventh, after valid numbers. "$100000000" needs 33 bits and 2147483648 is
// one above the largest int32_t, so overflow counts as malformed. The digits after the colon are
// not compared.
TEST(LoadDrawFileErrorTest, AMalformedTokenEndsTheRunWithCode106) {
  for (const std::string bad : {"5a", "+", "$", "$100000000", "2147483648", "x"}) {
    SCOPED_TRACE(bad);
    const auto loaded = Load("1 2 3 4 5\r\n6 " + bad + " 8 9 10\r\n");
    EXPECT_EQ(loaded.run.status, 106);
    EXPECT_EQ(loaded.run.output.rfind("Runtime error 106 at 0002:", 0), 0u) << loaded.run.output;
  }
}

// Saves the table as "lotto52.ki" in `dir` and returns the file's bytes.
std::string Save(const ScratchDir& dir, const DrawTable& table) {
  const unit::ConsoleRun run = RunOnConsole(dir.path(), [&] {
    SaveYearFile(table);
    return std::string();
  });
  EXPECT_EQ(run.status, 0) << run.output;
  return dir.Read("lotto52.ki");
}

TEST(SaveYearFileTest, WritesFiftyTwoLinesOfFiveNumbersEachFollowedByABlank) {
  ScratchDir dir;
  const DrawTable table = TableOf({4, 17, 33, 58, 90, 0, 255, 1, 10, 100}, WeekDraw{1, 2, 3, 4, 5});
  std::string expected = "4 17 33 58 90 \r\n0 255 1 10 100 \r\n";
  for (int week = 3; week <= 51; ++week) expected += "0 0 0 0 0 \r\n";
  expected += "1 2 3 4 5 \r\n";
  EXPECT_EQ(Save(dir, table), expected);
}

// A line of zeros is ten characters and CR LF, 12 bytes, so the file must shrink from 5000 bytes
// to 624.
TEST(SaveYearFileTest, ReplacesALongerFileWhole) {
  ScratchDir dir;
  dir.Write("lotto52.ki", std::string(5000, '9'));
  const std::string written = Save(dir, TableOf({}));
  EXPECT_EQ(written.size(), 52u * 12u);
  EXPECT_EQ(written.substr(written.size() - 12), "0 0 0 0 0 \r\n");
}

// The file holds 260 numbers but the loader stops after 255; week 52 matches because Load presets
// it to the same kWeek52.
TEST(SaveYearFileTest, WhatItWritesReadsBackTheSame) {
  ScratchDir dir;
  const DrawTable table = TableOf(SampleEntries(), kWeek52);
  const std::string written = Save(dir, table);
  const auto loaded = Load(written);
  ASSERT_EQ(loaded.run.status, 0) << loaded.run.output;
  EXPECT_EQ(loaded.table, table);
}

}  // namespace
}  // namespace draws
