#pragma once
// Until the store keeps its own day summaries, the window makes them from the entries it reads.
#include <vector>

#include "diary/DaySummary.h"
#include "diary/DiaryFile.h"

namespace diary {

// One summary per day that has an entry, in the order of the days. Needs are taken from the
// ticks only and held to 0..100, as the game shows them: a care's figures may stand above 100
// until the next tick caps them.
std::vector<DaySummary> SummariseDays(const std::vector<Entry>& entries);

}  // namespace diary
