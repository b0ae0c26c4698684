// How punctually the baby animation's 50 ms game frames reach the screen, with the banner
// scrolling beside them as in the game, next to a bare precise Qt timer of the same period in the
// same event loop.
//
// A window like the main window holds the real TAnimated with the head-turn strip and the real
// TBanner scrolling its first text every 20 ms. GAMES games are played one after the other: each
// spins the strip at 50 ms a frame for its share of the seconds, then the strip rests at 300 ms a
// frame for a second, as between two games, so that every game starts its frames at another
// moment of the banner's steps. A bare QTimer (Qt::PreciseTimer, 50 ms, an empty handler) runs
// beside it, started half a period later so that the two never fall due together. The bare timer's step is taken
// when its event has been handled; the animation's when the drawing thread showed the frame on
// the display, as the notice of the new frame tells the event loop. A step's due time follows the precise timer's own
// rule: one period after the previous due time, or one period after the previous step when that came a whole period
// late.
//
// Usage: frame_timing [seconds] [aim] [games]    (defaults 60, 1.2 and 4; the display is the
// environment's)
// Prints, for each game and for all together, the median and 99th percentile of the deviation
// from the due times, the 99th percentile of how far each picture's time on screen was from 50 ms,
// the share of the time each side of the head showed (frames 0 and 2 turn it left, 1 and 3
// right), and the ratio of the 99th percentiles to the bare timer's. Exit status 0
// when every game is within the aim, 1 when not, 2 when the set-up fails.
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/Catalogue.h"
#include "toolkit/Bitmap.h"
#include "files/Errors.h"
#include "toolkit/TBanner.h"
#include "toolkit/TForm.h"
#include "toolkit/Text.h"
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
  std::string name;
  Clock::time_point start;
  std::vector<Clock::time_point> steps;
  std::vector<int> frames;  // the frame each step showed
  Clock::time_point end;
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

  // How far each step's time on screen, until the next step, was from one period, in ms.
  std::vector<double> ShownOffPeriod() const {
    std::vector<double> off;
    for (std::size_t i = 1; i < steps.size(); ++i) {
      off.push_back(std::abs(std::chrono::duration<double, std::milli>(steps[i] - steps[i - 1]).count() - kPeriodMs));
    }
    return off;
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

  const int games = argc > 3 ? std::atoi(argv[3]) : 4;
  if (games <= 0 || seconds < games) {
    std::fprintf(stderr, "usage: frame_timing [seconds] [aim] [games]\n");
    return 2;
  }
  QImage strip;
  const std::string stripPath =
      QCoreApplication::applicationDirPath().toStdString() + "/" + FileName(Picture::LookingAround);
  try {
    strip = LoadBitmapFile(stripPath);
  } catch (const Exception& error) {
    std::fprintf(stderr, "frame_timing: %s\n", error.what());
    return 2;
  }

  TForm form;
  form.SetCaption(QStringLiteral("frame timing"));
  form.SetClientSize(175, 160);
  form.SetColor(clFuchsia);
  auto* animated = new TAnimated(&form);
  animated->SetBounds(35, 35, 105, 105);
  animated->SetFrameCount(4);
  animated->SetLoop(true);
  animated->SetTransparentColor(clFuchsia);
  animated->BitMap() = strip;
  auto* banner = new TBanner(&form);
  banner->setGeometry(0, 140, 177, 20);
  banner->SetColor(clBlue);
  QFont font;
  font.setFamilies(
      {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")});
  font.setPixelSize(16);
  font.setBold(true);
  banner->SetTextFont(font, clWhite);
  banner->SetScrollText(Big5("幸福的母親,正準備迎接新生命的來臨......    "));
  banner->SetScrollInterval(20);
  banner->SetScrollPixels(1);
  form.show();

  std::vector<Series> played;
  Series* playing = nullptr;
  Series bare{"bare timer", {}, {}, {}, {}};
  // The drawing thread shows a frame and then tells the event loop: the step is the moment it
  // showed it, which the notice carries (the event loop may hear of it later).
  animated->SetOnChangeFrame([&](TAnimated* sender) {
    if (!playing) return;
    playing->steps.push_back(sender->FrameShownAt());
    playing->frames.push_back(sender->Frame());
  });
  QTimer bareTimer;
  bareTimer.setTimerType(Qt::PreciseTimer);
  bareTimer.setInterval(kPeriodMs);
  QObject::connect(&bareTimer, &QTimer::timeout, [&] { bare.pending = true; });
  app.afterTimerEvent = [&] {
    const Clock::time_point now = Clock::now();
    if (bare.pending) bare.steps.push_back(now);
    bare.pending = false;
  };

  const int gameMs = seconds * 1000 / games;
  played.reserve(static_cast<std::size_t>(games));
  std::function<void(int)> playGame = [&](int game) {
    if (game == games) {
      bare.end = Clock::now();
      app.quit();
      return;
    }
    played.push_back({"game " + std::to_string(game + 1), {}, {}, {}, {}});
    playing = &played.back();
    animated->SetInterval(kPeriodMs);
    playing->start = Clock::now();
    animated->SetPlay(true);
    QTimer::singleShot(gameMs, Qt::PreciseTimer, [&, game] {
      playing->end = Clock::now();
      playing = nullptr;
      // At rest between two games: the baby's own pace.
      animated->SetInterval(300);
      QTimer::singleShot(1000, Qt::PreciseTimer, [&, game] { playGame(game + 1); });
    });
  };
  // Let the window come up before the clock starts.
  QTimer::singleShot(1000, [&] {
    playGame(0);
    QTimer::singleShot(kPeriodMs / 2, Qt::PreciseTimer, [&] {
      bare.start = Clock::now();
      bareTimer.start();
    });
  });
  app.exec();
  animated->SetPlay(false);
  bareTimer.stop();

  std::printf("%d games of %d ms at %d ms a frame, the banner scrolling, one event loop\n\n", games, gameMs, kPeriodMs);
  std::printf("%-12s %7s %11s %9s %9s %9s %11s %8s %8s %7s\n", "", "steps", "median ms", "p99 ms", "max ms", "overruns",
              "shown p99", "left %", "right %", "p99 /");
  int overruns = 0;
  const double bareP99 = Percentile(bare.Deviations(&overruns), 0.99);
  bool met = true;
  bool enough = true;
  std::vector<double> all;
  auto row = [&](const Series& series, double p99Bare) {
    int late = 0;
    const std::vector<double> deviations = series.Deviations(&late);
    all.insert(all.end(), deviations.begin(), deviations.end());
    // Each frame shows until the next one; the last until the game ends.
    double shown[2] = {0, 0};
    for (std::size_t i = 0; i < series.steps.size(); ++i) {
      const Clock::time_point until = i + 1 < series.steps.size() ? series.steps[i + 1] : series.end;
      shown[series.frames[i] % 2] += std::chrono::duration<double, std::milli>(until - series.steps[i]).count();
    }
    const double total = shown[0] + shown[1];
    const double p99 = Percentile(deviations, 0.99);
    const double ratio = p99Bare > 0 ? p99 / p99Bare : INFINITY;
    met = met && ratio <= aim;
    enough = enough && series.steps.size() + 2 >= static_cast<std::size_t>(gameMs / kPeriodMs);
    std::printf("%-12s %7zu %11.3f %9.3f %9.3f %9d %11.3f %8.2f %8.2f %7.2f\n", series.name.c_str(), deviations.size(),
                Percentile(deviations, 0.5), p99, Percentile(deviations, 1.0), late,
                Percentile(series.ShownOffPeriod(), 0.99), total > 0 ? 100 * shown[0] / total : 0,
                total > 0 ? 100 * shown[1] / total : 0, ratio);
  };
  for (const Series& series : played) row(series, bareP99);
  {
    int late = 0;
    const std::vector<double> deviations = bare.Deviations(&late);
    std::printf("%-12s %7zu %11.3f %9.3f %9.3f %9d %11.3f %8s %8s %7s\n", bare.name.c_str(), deviations.size(),
                Percentile(deviations, 0.5), bareP99, Percentile(deviations, 1.0), late,
                Percentile(bare.ShownOffPeriod(), 0.99), "", "", "1.00");
  }
  if (!enough || bare.steps.size() + 2 * games < static_cast<std::size_t>(seconds * 1000 / kPeriodMs)) {
    std::fprintf(stderr, "frame_timing: too few steps\n");
    return 2;
  }
  std::printf("\nall games: p99 %.3f ms, %.2f times the bare timer's (aim <= %.2f in every game)\n",
              Percentile(all, 0.99), bareP99 > 0 ? Percentile(all, 0.99) / bareP99 : INFINITY, aim);
  std::printf("result: %s\n", met ? "aim met" : "aim missed");
  return met ? 0 : 1;
}
