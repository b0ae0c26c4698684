/*
 * Serves everyday-event numbers from one shared generator, which starts from the library's fixed
 * default seed until SeedRandomSource reseeds it from the clock.
 */
#include "sim/Random.h"

#include <chrono>
#include <random>

#include "game/EverydayEvents.h"

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}
}  // namespace

std::function<int()> DrawEventNumber = [] {
  return std::uniform_int_distribution<int>(0, kEverydayEventCount - 1)(Generator());
};

void SeedRandomSource() {
  Generator().seed(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
}
