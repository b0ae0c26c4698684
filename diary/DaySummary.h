#pragma once
// What the diary window shows of one day of a baby's life.
#include <array>
#include <cstdint>

namespace diary {

// One need over a day's ticks, each value as the game shows it (0 to 100).
struct NeedDay {
  std::int16_t min = 0;
  std::int16_t max = 0;
  float mean = 0;
  friend bool operator==(const NeedDay&, const NeedDay&) = default;
};

struct DaySummary {
  std::int32_t day = 0;          // the baby's day of life, 0 for its first; goes on past AgeTicks' ceiling
  std::array<NeedDay, 4> needs;  // health, food, comfort, satisfaction
  std::uint16_t ticks = 0, cries = 0, hardCries = 0, feeds = 0, doctorVisits = 0, gamesWon = 0, gamesLost = 0;
  std::int32_t days = 1;   // the days it stands for: a long life's are merged 2, 4, 8 .. days to one
  std::uint16_t gaps = 0;  // stretches the diary never got (a kill between the save and the diary), ending here
  friend bool operator==(const DaySummary&, const DaySummary&) = default;
};

// A value as the game shows it.
inline int Shown(int value) { return value < 0 ? 0 : value > 100 ? 100 : value; }

}  // namespace diary
