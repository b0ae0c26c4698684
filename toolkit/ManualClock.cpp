/*
 * Keeps timers and descriptor watches in lists and runs their handlers on the caller's stack,
 * timers by virtual time and descriptors by poll. The lists hold raw pointers while the callers
 * own the objects: each object takes itself off when destroyed, and a clock destroyed first clears
 * their back pointers. Starting a timer adds an entry with its due time, which Advance moves on by
 * one period before firing.
 */
#include "toolkit/ManualClock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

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
  int RemainingMs() const override {
    if (!clock_) return 0;
    for (const ManualClock::Entry& entry : clock_->armed_) {
      if (entry.timer == this) return static_cast<int>(std::max<std::int64_t>(0, entry.due - clock_->now_));
    }
    return 0;
  }

  ManualClock* clock_;
  std::function<void()> onExpiry_;
  int period_ = 0;
};

class ManualWatch : public DescriptorWatch {
 public:
  ManualWatch(ManualClock& clock, int fd, std::function<void()> onReadable)
      : clock_(&clock), fd_(fd), onReadable_(std::move(onReadable)) {}
  ~ManualWatch() override {
    if (clock_) std::erase(clock_->watches_, this);
  }

  ManualClock* clock_;
  int fd_;
  std::function<void()> onReadable_;
};

ManualClock::~ManualClock() {
  for (ManualTimer* timer : timers_) timer->clock_ = nullptr;
  for (ManualWatch* watch : watches_) watch->clock_ = nullptr;
}

std::unique_ptr<DescriptorWatch> ManualClock::WatchReadable(int fd, std::function<void()> onReadable) {
  auto watch = std::make_unique<ManualWatch>(*this, fd, std::move(onReadable));
  watches_.push_back(watch.get());
  return watch;
}

int ManualClock::ServeDescriptors(int realMs) {
  if (watches_.empty()) return 0;
  std::vector<pollfd> fds;
  for (const ManualWatch* watch : watches_) fds.push_back({watch->fd_, POLLIN, 0});
  int ready;
  do {
    ready = poll(fds.data(), fds.size(), realMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return 0;
  // A handler may end any watch, its own too: each ready one is looked up again before it runs.
  std::vector<ManualWatch*> due;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // Hang-ups and errors count too: poll reports them although only POLLIN was asked for. Index i
    // still matches watches_ because no handler has run yet.
    if (fds[i].revents != 0) due.push_back(watches_[i]);
  }
  int served = 0;
  for (ManualWatch* watch : due) {
    if (std::find(watches_.begin(), watches_.end(), watch) == watches_.end()) continue;
    // Copied because the handler may destroy its watch, and with it the function being run.
    std::function<void()> handler = watch->onReadable_;
    handler();
    ++served;
  }
  return served;
}

bool ManualClock::ServeUntil(const std::function<bool()>& done, int realMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  for (;;) {
    // Tested before the deadline, so a condition that already holds succeeds even with realMs 0.
    if (done()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Polled in short slices: what is awaited may also end without any descriptor (a reaped child).
    ServeDescriptors(static_cast<int>(std::min<std::int64_t>(left.count(), 20)));
  }
}

std::unique_ptr<TimerBackend> ManualClock::CreateTimer(std::function<void()> onExpiry) {
  auto timer = std::make_unique<ManualTimer>(*this, std::move(onExpiry));
  timers_.push_back(timer.get());
  return timer;
}

void ManualClock::Arm(ManualTimer* timer, int periodMs) {
  // A restart replaces the old countdown, so a timer has at most one entry, and it queues behind
  // earlier ones due at the same time.
  Disarm(timer);
  armed_.push_back({timer, now_ + periodMs, nextOrder_++});
}

void ManualClock::Disarm(ManualTimer* timer) {
  std::erase_if(armed_, [timer](const Entry& entry) { return entry.timer == timer; });
}

std::int64_t ManualClock::NextExpiryIn() const {
  if (armed_.empty()) return -1;
  auto next =
      std::min_element(armed_.begin(), armed_.end(), [](const Entry& a, const Entry& b) { return a.due < b.due; });
  return next->due - now_;
}

void ManualClock::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + ms;
  for (;;) {
    // Searched afresh each round, since a handler may start, stop or destroy timers. With a period
    // of 30 started at 0, Advance(70) fires at 30 and 60 and leaves the next expiry at 90.
    auto next = std::min_element(armed_.begin(), armed_.end(), [](const Entry& a, const Entry& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (next == armed_.end() || next->due > target) break;
    now_ = std::max(now_, next->due);
    ManualTimer* timer = next->timer;
    // A running timer fires again one period after this expiry unless its handler changes it.
    next->due += timer->period_;
    // The entry is finished with before the handler runs, which may change armed_ and invalidate
    // next.
    next->order = nextOrder_++;
    std::function<void()> expire = timer->onExpiry_;
    expire();
  }
  // A handler's own Advance may have gone past target already; time never steps back.
  now_ = std::max(now_, target);
}
