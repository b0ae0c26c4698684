/*
 * Folds a list of diary entries into one summary per day of the baby's age. Ticks feed the
 * minimum, maximum and sum of the four needs as well as the cry counters, while care and games
 * only raise counters. The means are worked out last, from the sums. Days come out in ascending
 * order, and a day without entries has no summary.
 */
#include "diary/DaySummarise.h"

#include <algorithm>
#include <array>
#include <map>

namespace diary {

namespace {

// Stops at 65535 instead of wrapping to 0.
void Count(std::uint16_t& counter) {
  if (counter < UINT16_MAX) ++counter;
}

}  // namespace

std::vector<DaySummary> SummariseDays(const std::vector<Entry>& entries) {
  struct Sums {
    DaySummary day;
    std::array<long long, 4> sums{};
  };
  // Entries come in the order they happened, but a resumed baby may go back to an earlier age.
  std::map<int, Sums> days;
  for (const Entry& entry : entries) {
    // A negative age counts as day 0; age kTicksPerDay - 1 is still day 0, and kTicksPerDay itself
    // begins day 1.
    const int number = std::max<int>(entry.age, 0) / kTicksPerDay;
    Sums& at = days[number];
    DaySummary& day = at.day;
    day.day = number;
    switch (entry.kind) {
      case Kind::Tick: {
        const std::array<int, 4> values = {Shown(entry.needs.health), Shown(entry.needs.food),
                                           Shown(entry.needs.comfort), Shown(entry.needs.satisfaction)};
        for (std::size_t need = 0; need < 4; ++need) {
          NeedDay& shown = day.needs[need];
          const auto value = static_cast<std::int16_t>(values[need]);
          // The first tick sets both bounds, so ticks must be counted after this loop. Values 60,
          // 40 and 80 give min 40, max 80 and, below, a mean of 180 / 3 = 60.
          shown.min = day.ticks == 0 ? value : std::min(shown.min, value);
          shown.max = day.ticks == 0 ? value : std::max(shown.max, value);
          at.sums[need] += values[need];
        }
        Count(day.ticks);
        if (entry.what == kCried) Count(day.cries);
        if (entry.what == kCriedHard) Count(day.hardCries);
        break;
      }
      case Kind::Care:
        if (entry.what == static_cast<std::uint8_t>(Care::Feed)) Count(day.feeds);
        if (entry.what == static_cast<std::uint8_t>(Care::Doctor)) Count(day.doctorVisits);
        break;
      case Kind::Game: Count(entry.flag ? day.gamesWon : day.gamesLost); break;
    }
  }
  std::vector<DaySummary> summaries;
  summaries.reserve(days.size());
  for (auto& [number, at] : days) {
    for (std::size_t need = 0; need < 4; ++need) {
      // A day with only care or games has no ticks: its means keep their defaults and nothing is
      // divided by zero.
      if (at.day.ticks > 0) at.day.needs[need].mean = static_cast<float>(at.sums[need]) / at.day.ticks;
    }
    summaries.push_back(at.day);
  }
  return summaries;
}

}  // namespace diary
