#pragma once
// A timer on the application's scheduler.
//  - a different interval restarts the countdown from that moment; the same interval changes nothing;
//  - enabling a stopped timer starts a full period; enabling a running one changes nothing;
//  - disabling stops it; interval 0 never fires;
//  - a handler may stop, change or even destroy its own timer.
#include <functional>
#include <memory>

class TimerBackend;

class TTimer {
 public:
  explicit TTimer(std::function<void()> onTimer = {}, int intervalMs = 1000, bool enabled = true);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  void SetInterval(int intervalMs);
  int Interval() const { return interval_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }

  std::function<void()> OnTimer;

 private:
  void Restart();
  void Expire();

  int interval_;
  bool enabled_;
  std::unique_ptr<TimerBackend> backend_;
};
