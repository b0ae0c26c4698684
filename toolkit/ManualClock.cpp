#include "toolkit/ManualClock.h"

#include <algorithm>

class ManualTimer : public TimerBackend {
 public:
  ManualTimer(ManualClock& clock, std::function<void()> onExpiry) : clock_(&clock), onExpiry_(std::move(onExpiry)) {}
  ~ManualTimer() override {
    if (clock_) {
      clock_->Disarm(this);
      std::erase(clock_->timers_, this);
    }
  }
  void Start(int periodMs) override {
    period_ = periodMs;
    if (clock_) clock_->Arm(this, periodMs);
  }
  void Stop() override {
    if (clock_) clock_->Disarm(this);
  }

  ManualClock* clock_;
  std::function<void()> onExpiry_;
  int period_ = 0;
};

ManualClock::~ManualClock() {
  for (ManualTimer* timer : timers_) timer->clock_ = nullptr;
}

std::unique_ptr<TimerBackend> ManualClock::CreateTimer(std::function<void()> onExpiry) {
  auto timer = std::make_unique<ManualTimer>(*this, std::move(onExpiry));
  timers_.push_back(timer.get());
  return timer;
}

void ManualClock::Arm(ManualTimer* timer, int periodMs) {
  Disarm(timer);
  armed_.push_back({timer, now_ + periodMs, nextOrder_++});
}

void ManualClock::Disarm(ManualTimer* timer) {
  std::erase_if(armed_, [timer](const Entry& entry) { return entry.timer == timer; });
}

std::int64_t ManualClock::NextExpiryIn() const {
  if (armed_.empty()) return -1;
  auto next = std::min_element(armed_.begin(), armed_.end(),
                               [](const Entry& a, const Entry& b) { return a.due < b.due; });
  return next->due - now_;
}

void ManualClock::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  for (;;) {
    auto next = std::min_element(armed_.begin(), armed_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == armed_.end() || next->due > target) break;
    now_ = std::max(now_, next->due);
    ManualTimer* timer = next->timer;
    // A running timer fires again one period after this expiry unless its handler changes it.
    next->due += timer->period_;
    next->order = nextOrder_++;
    std::function<void()> expire = timer->onExpiry_;
    expire();
  }
  now_ = std::max(now_, target);
}
