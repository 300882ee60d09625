// The second screen: how often each number was drawn in the year, and the primes never drawn.
#pragma once

#include <initializer_list>

#include "draws/draws.h"

namespace draws {

// A set of the numbers 0 to 255, a bit each.
class NumberSet {
 public:
  constexpr NumberSet(std::initializer_list<int> members) {
    for (const int member : members) bits_[member / 64] |= uint64_t{1} << (member % 64);
  }
  constexpr bool Contains(int number) const {
    return number >= 0 && number < 256 && (bits_[number / 64] >> (number % 64) & 1) != 0;
  }

 private:
  uint64_t bits_[4] = {};
};

// The primes below 90.
inline constexpr NumberSet PrimeSet{2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                                    41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89};

// Reads "lotto52.ki" into `scratch` and counts each number from 1 to 90 into `frequencies`. The
// table read into is the operation's own copy, thrown away with it: the run's table stays as it
// was saved, and only the counters come back.
void CountYearFrequencies(DrawTable scratch, FrequencyTable& frequencies);
// The 90 counts, 15 a row, on rows 7 to 17.
void ShowFrequencyGrid(FrequencyTable frequencies);
// The undrawn primes at the cursor, each followed by three blanks.
void ShowUndrawnPrimes(FrequencyTable frequencies);
// The whole second screen, to the two closing waits for Enter.
void ShowFrequencyReport(RunState& state);

}  // namespace draws
