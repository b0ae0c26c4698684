#pragma once
// The game's fixed numbers, each named once.

// Timer1, the tick.
inline constexpr int kTickMs = 15000;
// The one longer wait before the next tick after the status report, and before a new baby's first.
inline constexpr int kTickAfterStatusMs = 25000;
inline constexpr int kFirstTickOfNewBabyMs = 30000;
// Timer2: the start-up sequence after the window is made, and after a loss.
inline constexpr int kStartUpDelayMs = 4000;

// The baby's age in ticks.
inline constexpr int kTicksPerDay = 16;
inline constexpr int kTicksPerMonth = 480;

// A need as the game shows it, in per cent; the tick caps and floors it to these.
inline constexpr int kNeedMin = 0;
inline constexpr int kNeedMax = 100;
