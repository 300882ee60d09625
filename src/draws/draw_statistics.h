// The statistics lines of the first screen.
#pragma once

#include "draws/draws.h"

namespace draws {

// Sets `undrawn` when some number from 1 to 90 occurs in none of weeks 1 to 51, else clears it.
// The table comes in as a copy and the flag goes out through a reference, into the run's state.
void HasUndrawnNumber(DrawTable table, bool& undrawn);
// The entries of weeks 1 to 51 that are odd, whatever their value.
int16_t CountOddDraws(DrawTable table);
// Rows 19 and 21: the undrawn-number line and the odd count.
void ShowDrawStatistics(RunState& state);

}  // namespace draws
