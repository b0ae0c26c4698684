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
  // Holds the countdown where it is: nothing fires until Resume, which goes on with the time that
  // was left and then with the period as before. Interval and Enabled still take changes meanwhile,
  // under the rules above, as if the countdown were restarted at Resume.
  void Pause();
  void Resume();
  bool Paused() const { return paused_; }

  std::function<void()> OnTimer;

 private:
  void Restart();
  void Expire();

  int interval_;
  bool enabled_;
  bool paused_ = false;
  int leftWhenPaused_ = -1;    // -1: nothing was counting down
  bool shortenedRun_ = false;  // the backend counts down the rest of a paused period
  std::unique_ptr<TimerBackend> backend_;
};
