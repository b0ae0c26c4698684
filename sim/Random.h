#pragma once
#include <functional>

// Draws the quiet tick's event, uniformly from the everyday events (game/EverydayEvents.h). Tests may replace it to
// pick the event.
extern std::function<int()> DrawEventNumber;
// Seeds the default source once, from the time, at program start.
void SeedRandomSource();
