// How punctually the baby animation's 50 ms game frames reach the screen, next to a bare
// precise Qt timer of the same period in the same event loop.
//
// A window like the main window holds the real TAnimated with the picture-game strip, spinning at
// 50 ms a frame; a bare QTimer (Qt::PreciseTimer, 50 ms, an empty handler) runs beside it, started
// half a period later so that the two never fall due together. The bare timer's step is taken
// when its event has been handled; the animation's when the event loop hears of the new frame,
// which the drawing thread has shown on the display before it tells. A step's due time follows the precise timer's own rule: one period after
// the previous due time, or one period after the previous step when that came a whole period late.
//
// Usage: frame_timing [seconds] [aim]    (defaults 60 and 1.2; the display is the environment's)
// Prints the median and 99th percentile of the deviation from the due times for both, and the
// ratio of the 99th percentiles. Exit status 0 when the ratio is within the aim, 1 when not,
// 2 when the set-up fails.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/Errors.h"
#include "toolkit/TForm.h"
#include "widgets/Animate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPeriodMs = 50;

// Sees every event's end, so a timer's step is timed after its handler has done all it does.
class TimingApplication : public QApplication {
 public:
  using QApplication::QApplication;
  std::function<void()> afterTimerEvent;

  bool notify(QObject* receiver, QEvent* event) override {
    const bool timerEvent = event->type() == QEvent::Timer;
    const bool result = QApplication::notify(receiver, event);
    if (timerEvent && afterTimerEvent) afterTimerEvent();
    return result;
  }
};

struct Series {
  const char* name;
  Clock::time_point start;
  std::vector<Clock::time_point> steps;
  bool pending = false;  // a step happened in the event being handled

  // Deviations from the due times in milliseconds, and how many steps came a whole period late.
  std::vector<double> Deviations(int* overruns) const {
    std::vector<double> deviations;
    const auto period = std::chrono::milliseconds(kPeriodMs);
    Clock::time_point due = start + period;
    *overruns = 0;
    for (const Clock::time_point& step : steps) {
      deviations.push_back(std::abs(std::chrono::duration<double, std::milli>(step - due).count()));
      due += period;
      if (due < step) {
        ++*overruns;
        due = step + period;
      }
    }
    return deviations;
  }
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t index = static_cast<std::size_t>(std::ceil(fraction * values.size())) - 1;
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const double aim = argc > 2 ? std::atof(argv[2]) : 1.2;
  if (seconds <= 0 || aim <= 0) {
    std::fprintf(stderr, "usage: frame_timing [seconds] [aim]\n");
    return 2;
  }
  // The program itself flushes without shared memory; measure it as it runs.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  TimingApplication app(argc, argv);

  QImage strip;
  const std::string stripPath = QCoreApplication::applicationDirPath().toStdString() + "/4016.bmp";
  try {
    strip = LoadBitmapFile(stripPath);
  } catch (const Exception& error) {
    std::fprintf(stderr, "frame_timing: %s\n", error.what());
    return 2;
  }

  TForm form;
  form.SetCaption("frame timing");
  form.SetClientSize(175, 160);
  form.SetColor(clFuchsia);
  auto* animated = new TAnimated(&form);
  animated->SetBounds(35, 35, 105, 105);
  animated->SetFrameCount(4);
  animated->SetLoop(true);
  animated->SetTransparentColor(clFuchsia);
  animated->BitMap() = strip;
  form.show();

  Series animation{"animation", {}, {}};
  Series bare{"bare timer", {}, {}};
  // The drawing thread shows a frame and then tells the event loop: the notice's handling is
  // the latest moment the frame can have reached the screen.
  animated->SetOnChangeFrame([&](TAnimated*) { animation.steps.push_back(Clock::now()); });
  QTimer bareTimer;
  bareTimer.setTimerType(Qt::PreciseTimer);
  bareTimer.setInterval(kPeriodMs);
  QObject::connect(&bareTimer, &QTimer::timeout, [&] { bare.pending = true; });
  app.afterTimerEvent = [&] {
    const Clock::time_point now = Clock::now();
    if (bare.pending) bare.steps.push_back(now);
    bare.pending = false;
  };

  // Let the window come up before the clock starts.
  QTimer::singleShot(1000, [&] {
    animated->SetInterval(kPeriodMs);
    animation.start = Clock::now();
    animated->SetPlay(true);
    QTimer::singleShot(kPeriodMs / 2, Qt::PreciseTimer, [&] {
      bare.start = Clock::now();
      bareTimer.start();
    });
    QTimer::singleShot(seconds * 1000 + kPeriodMs / 2, Qt::PreciseTimer, [&] { app.quit(); });
  });
  app.exec();
  animated->SetPlay(false);
  bareTimer.stop();

  std::printf("%d s at %d ms a frame, one event loop\n\n", seconds, kPeriodMs);
  std::printf("%-12s %7s %12s %12s %12s %9s\n", "", "steps", "median ms", "p99 ms", "max ms", "overruns");
  double p99[2] = {0, 0};
  int row = 0;
  for (const Series* series : {&animation, &bare}) {
    int overruns = 0;
    const std::vector<double> deviations = series->Deviations(&overruns);
    p99[row++] = Percentile(deviations, 0.99);
    std::printf("%-12s %7zu %12.3f %12.3f %12.3f %9d\n", series->name, deviations.size(),
                Percentile(deviations, 0.5), Percentile(deviations, 0.99), Percentile(deviations, 1.0), overruns);
  }
  const std::size_t expected = static_cast<std::size_t>(seconds) * 1000 / kPeriodMs;
  if (animation.steps.size() + 2 < expected || bare.steps.size() + 2 < expected) {
    std::fprintf(stderr, "frame_timing: too few steps (expected about %zu)\n", expected);
    return 2;
  }
  const double ratio = p99[1] > 0 ? p99[0] / p99[1] : INFINITY;
  std::printf("\np99 ratio animation / bare timer: %.2f (aim <= %.2f)\n", ratio, aim);
  std::printf("result: %s\n", ratio <= aim ? "aim met" : "aim missed");
  return ratio <= aim ? 0 : 1;
}
