// The data of one run: a year of weekly draws of five numbers from 1 to 90.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace draws {

// A fixed array indexed from `First` to `Last`, as the program counts weeks, positions and numbers.
template <class T, int First, int Last>
struct IndexedArray {
  static constexpr int kFirst = First;
  static constexpr int kLast = Last;

  T& operator[](int index) {
    assert(index >= First && index <= Last);
    return items[index - First];
  }
  const T& operator[](int index) const {
    assert(index >= First && index <= Last);
    return items[index - First];
  }
  bool operator==(const IndexedArray&) const = default;

  T items[Last - First + 1];
};

constexpr int kNumbersPerWeek = 5;
constexpr int kWeeksInFile = 51;
constexpr int kWeeksInYear = 52;
constexpr int kHighestNumber = 90;

// One drawn number; anything read into one is kept modulo 256.
using DrawNumber = uint8_t;
using WeekDraw = IndexedArray<DrawNumber, 1, kNumbersPerWeek>;
using DrawTable = IndexedArray<WeekDraw, 1, kWeeksInYear>;
// Counter k counts the draws of number k, in 8 bits.
using FrequencyTable = IndexedArray<uint8_t, 1, kHighestNumber>;

struct RunState {
  WeekDraw enteredWeek;
  DrawTable table;
  uint8_t chosenWeek;
  FrequencyTable frequencies;
  bool undrawn;
};

// Stored modulo 256, as every number read from the keyboard or a file.
constexpr DrawNumber ToDrawNumber(int32_t value) {
  return static_cast<DrawNumber>(value);
}

// The program's source files, numbered from 1 in this order in the location of a runtime-error
// message; a file keeps its number from build to build.
inline constexpr std::string_view kSourceUnits[] = {
    "main_sequence.cpp",     // 0001
    "draw_files.cpp",        // 0002
    "draw_statistics.cpp",   // 0003
    "frequency_report.cpp",  // 0004
};

// The stages of the run.
void RunDrawStatistics();
// The whole run on the console in use, from the first screen to the end of the process.
void RunScreens(RunState& state);
void EnterLastWeek(WeekDraw& week);
void SortWeek(WeekDraw& week);
void ShowWeek(WeekDraw week);
void LoadDrawFile(DrawTable& table);
void SaveYearFile(DrawTable table);

}  // namespace draws
