/*
 * Runs a repeating callback on a scheduler backend that is created at the first start. Changes of
 * interval or enabling go through Restart, which starts or stops the backend or, while paused,
 * only notes a full period for Resume. Expire hands OnTimer to the application's dispatcher.
 */
#include "toolkit/TTimer.h"

#include <algorithm>

#include "toolkit/Application.h"

TTimer::TTimer(std::function<void()> onTimer, int intervalMs, bool enabled)
    : OnTimer(std::move(onTimer)), interval_(intervalMs), enabled_(enabled) {
  Restart();
}

// Defined here because destroying backend_ needs the complete TimerBackend, which the header only
// declares.
TTimer::~TTimer() = default;

void TTimer::SetInterval(int intervalMs) {
  if (intervalMs == interval_) return;
  interval_ = intervalMs;
  Restart();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::Pause() {
  if (paused_) return;
  paused_ = true;
  leftWhenPaused_ = -1;
  if (enabled_ && interval_ > 0 && backend_) {
    leftWhenPaused_ = backend_->RemainingMs();
    backend_->Stop();
  }
}

void TTimer::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (leftWhenPaused_ < 0 || !enabled_ || interval_ <= 0) return;
  // A full period, as Restart notes during a pause, needs no shortened run. With 400 of 1000 ms
  // left, the backend starts at 400 and Expire sets it back to 1000.
  if (leftWhenPaused_ >= interval_) {
    Restart();
    return;
  }
  // At least a millisecond: a countdown of 0 would be due again at once.
  backend_->Start(std::max(1, leftWhenPaused_));
  shortenedRun_ = true;
}

void TTimer::Restart() {
  shortenedRun_ = false;
  if (paused_) {
    leftWhenPaused_ = enabled_ && interval_ > 0 ? interval_ : -1;
    if (backend_) backend_->Stop();
    return;
  }
  if (!enabled_ || interval_ <= 0) {
    if (backend_) backend_->Stop();
    return;
  }
  if (!backend_) backend_ = App().GetScheduler().CreateTimer([this] { Expire(); });
  backend_->Start(interval_);
}

void TTimer::Expire() {
  // The handler may destroy this timer, so it runs from a copy and nothing is touched after it.
  if (shortenedRun_) {
    shortenedRun_ = false;
    backend_->Start(interval_);
  }
  std::function<void()> handler = OnTimer;
  if (handler) App().Dispatch(handler);
}
