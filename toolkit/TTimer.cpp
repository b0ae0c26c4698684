#include "toolkit/TTimer.h"

#include "toolkit/Application.h"

TTimer::TTimer(std::function<void()> onTimer, int intervalMs, bool enabled)
    : OnTimer(std::move(onTimer)), interval_(intervalMs), enabled_(enabled) {
  Restart();
}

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

void TTimer::Restart() {
  if (!enabled_ || interval_ <= 0) {
    if (backend_) backend_->Stop();
    return;
  }
  if (!backend_) backend_ = App().GetScheduler().CreateTimer([this] { Expire(); });
  backend_->Start(interval_);
}

void TTimer::Expire() {
  // The handler may destroy this timer, so it runs from a copy and nothing is touched after it.
  std::function<void()> handler = OnTimer;
  if (handler) App().Dispatch(handler);
}
