#pragma once
// A scheduler driven by hand: Advance moves time forward and fires every due timer in time order,
// one handler at a time. A handler may advance the clock itself (a modal box kept open while time passes).
// Watched descriptors are served only when a test asks, waiting real time for them, since what
// they wait for (another process) runs in real time.
#include <cstdint>
#include <functional>
#include <vector>

#include "toolkit/Application.h"

class ManualTimer;
class ManualWatch;

class ManualClock : public Scheduler {
 public:
  ~ManualClock() override;
  std::unique_ptr<TimerBackend> CreateTimer(std::function<void()> onExpiry) override;
  std::unique_ptr<DescriptorWatch> WatchReadable(int fd, std::function<void()> onReadable) override;

  std::int64_t Now() const { return now_; }
  void Advance(std::int64_t ms);
  // Milliseconds until the next expiry of any timer, or -1 when none is running.
  std::int64_t NextExpiryIn() const;

  // Runs the handler of every watched descriptor that is readable, waiting up to realMs of real
  // time for the first; the number of handlers run.
  int ServeDescriptors(int realMs = 0);
  // Serves descriptors until done() holds, for at most realMs of real time; whether it held.
  bool ServeUntil(const std::function<bool()>& done, int realMs = 10000);
  int Watches() const { return static_cast<int>(watches_.size()); }

 private:
  friend class ManualTimer;
  friend class ManualWatch;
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
  std::vector<ManualWatch*> watches_;
};
