#pragma once
// Day summaries made from entries one by one, a day by age: the plain account that the diary
// reader's own days (by life, from the file, merged for a long life) are held to in the tests.
#include <vector>

#include "diary/DaySummary.h"
#include "diary/DiaryFile.h"

namespace diary {

// One summary per day that has an entry, in the order of the days. Needs are taken from the
// ticks only and held to 0..100, as the game shows them: a care's figures may stand above 100
// until the next tick caps them.
std::vector<DaySummary> SummariseDays(const std::vector<Entry>& entries);

}  // namespace diary
