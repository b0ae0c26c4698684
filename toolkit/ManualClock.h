#pragma once
// A scheduler driven by hand: Advance moves time forward and fires every due timer in time order,
// one handler at a time. A handler may advance the clock itself (a modal box kept open while time passes).
#include <cstdint>
#include <vector>

#include "toolkit/Application.h"

class ManualTimer;

class ManualClock : public Scheduler {
 public:
  ~ManualClock() override;
  std::unique_ptr<TimerBackend> CreateTimer(std::function<void()> onExpiry) override;

  std::int64_t Now() const { return now_; }
  void Advance(std::int64_t ms);
  // Milliseconds until the next expiry of any timer, or -1 when none is running.
  std::int64_t NextExpiryIn() const;

 private:
  friend class ManualTimer;
  struct Entry {
    ManualTimer* timer;
    std::int64_t due;
    std::uint64_t order;  // ties fire in the order the countdowns were started
  };
  void Arm(ManualTimer* timer, int periodMs);
  void Disarm(ManualTimer* timer);

  std::int64_t now_ = 0;
  std::uint64_t nextOrder_ = 0;
  std::vector<Entry> armed_;
  std::vector<ManualTimer*> timers_;
};
