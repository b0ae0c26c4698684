// The X server's drawing of the banner and the baby against Qt's painting of them: the same
// program, the same moments on the manual clock, the same pixels. Runs on xcb (under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <cstdlib>
#include <QtMath>
#include <thread>
#include <future>
#include <set>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "sim/Random.h"
#include "store/NewBabyDialog.h"
#include "tests/Fixtures.h"
#include "files/Errors.h"
#include "toolkit/ServerSurface.h"
#include "toolkit/TBanner.h"
#include "widgets/Animate.h"

namespace {

class DrawingTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    DrawEventNumber = [] { return 7; };
  }
  void TearDown() override {
    ServerSurface::Allow(true);
    GameTest::TearDown();
  }

  // Paints what is due at once, lets the X server catch up, then grabs the window.
  QImage Grab() {
    QApplication::processEvents();
    Form1->repaint();
    QApplication::sync();
    ServerSurface::Sync();
    return Form1->screen()->grabWindow(Form1->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  }

  // One session: the saved baby resumed at 4 s, then a tick, the window's level changed half way;
  // a shot of the window at each moment.
  std::vector<QImage> Session(bool serverDrawn, const std::vector<int>& moments) {
    ServerSurface::Allow(serverDrawn);
    WriteSave({"1", "55", "55", "55", "55", "小明", "Normal"});
    BabyState = TBabyState{};
    StartProgram();
    EXPECT_TRUE(WaitExposed());
    std::vector<QImage> shots;
    int now = 0;
    for (int moment : moments) {
      Advance(moment - now);
      now = moment;
      shots.push_back(Grab());
      // Changing the window's level hides and shows it again, half way through.
      if (moment == moments[moments.size() / 2]) {
        Form1->SetStayOnTop(false);
        EXPECT_TRUE(WaitExposed());
      }
    }
    delete Form2;
    Form2 = nullptr;
    delete Form1;
    Form1 = nullptr;
    return shots;
  }

  // Waits for the X server to show the window (not a timing of our own: Xvfb may be slow).
  bool WaitExposed() { return QTest::qWaitForWindowExposed(Form1); }
};

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int different = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) different += a.pixel(x, y) != b.pixel(x, y);
  }
  return different;
}

TEST_F(DrawingTest, TheServerShowsTheSamePixelsAsPaintingAtTheSameMoments) {
  // Entering, half way, the resumed baby's tick (new strip and text), the text wrapping round,
  // and moments between two banner steps and two frame steps.
  const std::vector<int> moments = {0, 20, 1230, 3990, 4001, 4310, 9015, 12020, 19000, 19310};
  std::vector<QImage> painted = Session(false, moments);
  std::vector<QImage> drawn = Session(true, moments);
  ASSERT_EQ(painted.size(), drawn.size());
  const char* shots = std::getenv("LUMIO_DRAWING_SHOTS");
  for (std::size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE("at " + std::to_string(moments[i]) + " ms");
    ASSERT_EQ(painted[i].size(), QSize(175, 160) * qRound(qApp->devicePixelRatio()));
    EXPECT_EQ(DifferentPixels(painted[i], drawn[i]), 0);
    if (shots) {
      std::string stem = std::string(shots) + "/" + std::to_string(moments[i]);
      painted[i].save(QString::fromStdString(stem + "-painted.png"));
      drawn[i].save(QString::fromStdString(stem + "-server.png"));
    }
  }
  // The shots really differ from moment to moment: the banner moved and the baby stepped.
  EXPECT_GT(DifferentPixels(drawn[2], drawn[3]), 0);
  EXPECT_GT(DifferentPixels(drawn[4], drawn[5]), 0);
}

TEST_F(DrawingTest, SayRestartsTheBannerOnScreenAtOnce) {
  ServerSurface::Allow(true);
  StartProgram();
  ASSERT_TRUE(WaitExposed());
  const QImage entering = Grab();
  Advance(2000);
  ASSERT_GT(DifferentPixels(entering, Grab()), 0);
  Form1->Banner1->SetScrollText(Form1->Banner1->ScrollText());
  // Only the banner counts: the baby stepped meanwhile.
  const int ratio = qRound(qApp->devicePixelRatio());
  const QRect band(0, 140 * ratio, 175 * ratio, 20 * ratio);
  EXPECT_EQ(DifferentPixels(entering.copy(band), Grab().copy(band)), 0);
}

// The baby's frames stepped by the drawing thread, as in the running program: real time, so the
// waits are for what the thread does, bounded, never for a length of time.
class DrawingThreadTest : public ::testing::Test {
 protected:
  static constexpr QRgb kFrameColours[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};

  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    App().SetScheduler(nullptr);
    App().SetDialogs(&dialogs);
    form.SetClientSize(40, 40);
    animated = new TAnimated(&form);
    animated->SetBounds(10, 10, 10, 10);
    animated->SetFrameCount(4);
    QImage strip(40, 10, QImage::Format_RGB32);
    for (int k = 0; k < 4; ++k) {
      for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) strip.setPixel(10 * k + x, y, kFrameColours[k]);
      }
    }
    animated->SetBitMap(strip);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  void TearDown() override {
    delete animated;
    App().SetDialogs(nullptr);
  }
  // The pixel in the middle of the control, as the X server shows it.
  QRgb Shown() {
    ServerSurface::Sync();
    const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    const int ratio = qRound(form.devicePixelRatioF());
    return shot.pixel(15 * ratio, 15 * ratio) | 0xff000000;
  }
  bool WaitFor(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

  ScriptedDialogs dialogs;
  TForm form;
  TAnimated* animated = nullptr;
};

TEST_F(DrawingThreadTest, FramesAreSteppedWithoutTheEventLoopAndFrameIsTheOneOnScreen) {
  std::set<int> seen;
  bool onEventLoop = true;
  animated->SetOnChangeFrame([&](TAnimated* sender) {
    seen.insert(sender->Frame());
    onEventLoop = onEventLoop && QThread::currentThread() == qApp->thread();
  });
  animated->SetInterval(20);
  animated->SetPlay(true);
  ASSERT_TRUE(animated->Stepping());
  EXPECT_TRUE(WaitFor([&] { return seen.size() == 4; })) << "frames seen: " << seen.size();
  EXPECT_TRUE(onEventLoop);
  animated->SetPlay(false);
  EXPECT_FALSE(animated->Stepping());
  const int stopped = animated->Frame();
  EXPECT_EQ(Shown(), kFrameColours[stopped] | 0xff000000);
  // Stopped means stopped: ten intervals on, the frame on the screen is still the same.
  EXPECT_FALSE(WaitFor([&] { return animated->Frame() != stopped; }, 200));
  EXPECT_EQ(Shown(), kFrameColours[stopped] | 0xff000000);
}

TEST_F(DrawingThreadTest, APlayThatDoesNotLoopEndsOnItsLastFrame) {
  animated->SetLoop(false);
  animated->SetInterval(20);
  animated->SetPlay(true);
  EXPECT_TRUE(WaitFor([&] { return !animated->Stepping(); }));
  EXPECT_FALSE(animated->Play());
  EXPECT_EQ(animated->Frame(), 3);
  EXPECT_EQ(Shown(), kFrameColours[3] | 0xff000000);
}

TEST_F(DrawingThreadTest, APictureLoadedInPlaceIsShownByALaterStep) {
  animated->SetInterval(20);
  animated->SetPlay(true);
  QImage grey(40, 10, QImage::Format_RGB32);
  grey.fill(qRgb(90, 90, 90));
  animated->BitMap() = grey;
  EXPECT_TRUE(WaitFor([&] { return Shown() == qRgb(90, 90, 90); }));
  animated->SetPlay(false);
}

TEST_F(DrawingThreadTest, TheFormsNewColourShowsThroughTheTransparentPixels) {
  QImage fuchsia(40, 10, QImage::Format_RGB32);
  fuchsia.fill(qRgb(255, 0, 255));
  animated->SetBitMap(fuchsia);
  animated->SetTransparentColor(clFuchsia);
  form.SetColor(clBlue);
  animated->SetInterval(20);
  animated->SetPlay(true);
  EXPECT_TRUE(WaitFor([&] { return Shown() == qRgb(0, 0, 255); }));
  form.SetColor(clGreen);
  EXPECT_TRUE(WaitFor([&] { return Shown() == qRgb(0, 128, 0); }));
  animated->SetPlay(false);
}

TEST_F(DrawingThreadTest, AnErrorInAFrameNotificationIsReportedAndSteppingGoesOn) {
  animated->SetOnChangeFrame([](TAnimated*) { throw EInvalidGraphic("Bitmap image is not valid"); });
  animated->SetInterval(20);
  animated->SetPlay(true);
  EXPECT_TRUE(WaitFor([&] { return dialogs.ErrorTexts().size() >= 2; }));
  EXPECT_TRUE(animated->Stepping());
  animated->SetPlay(false);
  EXPECT_EQ(dialogs.ErrorTexts()[0], "Bitmap image is not valid.");
}

// As at program start: the band's first strip is still being drawn on another thread when the
// window shows; it is drawn once the window is up.
TEST_F(DrawingThreadTest, ABandShowsBeforeItsStripIsDrawnAndTakesItOnceItIs) {
  TForm bandForm;
  bandForm.SetClientSize(100, 20);
  auto* band = new TBanner(&bandForm);
  band->setGeometry(0, 0, 100, 20);
  const qreal ratio = bandForm.devicePixelRatioF();
  QFont font;
  font.setPixelSize(16);
  const TBanner::StripLook look{Big5("offered"), font, clBlue, clWhite, 20, ratio};
  StripDrawnLater strip(look);
  band->SetColor(look.color);
  band->SetTextFont(look.font, look.fontColor);
  band->SetScrollText(look.text);
  bandForm.show();
  strip.Go();
  const bool exposed = QTest::qWaitForWindowExposed(&bandForm);
  EXPECT_FALSE(strip.GaveUpWaiting()) << "showing the band waited for its strip";
  ASSERT_TRUE(exposed);
  EXPECT_FALSE(TBanner::StripOnOffer());
  // The text enters at the right edge: green there once the band has its strip.
  const auto rightEdge = [&] {
    ServerSurface::Sync();
    const QImage shot = bandForm.screen()->grabWindow(bandForm.winId()).toImage();
    return shot.pixel(qFloor(97 * ratio), qFloor(10 * ratio)) | 0xff000000;
  };
  EXPECT_TRUE(WaitFor([&] { return rightEdge() == qRgb(0, 255, 0); }));
  EXPECT_EQ(band->TextWidth(), 7);
}

// In a process of its own (drawing_end_test), since the thread does not start again: the program
// ends while the thread draws. The thread finishes the step it is in, is joined, and only then do
// the widgets and the connection go.
TEST(DrawingEnd, TheThreadEndsAfterItsStepAndBeforeTheWidgetsAndTheConnectionGo) {
  if (!ServerSurface::Available()) GTEST_SKIP() << "needs an X display";
  auto widget = std::make_unique<QWidget>();
  widget->resize(20, 20);
  widget->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
  auto surface = std::make_unique<ServerSurface>(widget.get());
  QImage picture(20, 20, QImage::Format_RGB32);
  picture.fill(Qt::red);
  surface->Show(picture, [] { return QRect(0, 0, 20, 20); });
  surface->Follow();

  std::promise<void> drawing;
  std::promise<void> stepEnded;
  std::atomic<bool> started{false};
  std::atomic<bool> stopReturned{false};
  std::atomic<bool> returnedWhileDrawing{false};
  std::atomic<bool> stepAfterStop{false};
  surface->SetSteps(1, [&] {
    if (!started.exchange(true)) {
      drawing.set_value();
      // Still drawing when the end is asked for, and for a while after: the end must wait.
      while (!ServerSurface::Stopping()) std::this_thread::yield();
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!stopReturned && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      returnedWhileDrawing = stopReturned.load();
      stepEnded.set_value();
    } else if (ServerSurface::Stopping()) {
      stepAfterStop = true;
    }
    return QRect(0, 0, 20, 20);
  });
  drawing.get_future().wait();
  ASSERT_TRUE(ServerSurface::Drawing());

  ServerSurface::StopDrawing();
  stopReturned = true;
  ASSERT_EQ(stepEnded.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_FALSE(returnedWhileDrawing) << "the end came back while the thread was still drawing";
  EXPECT_FALSE(ServerSurface::Drawing()) << "the thread was joined";
  EXPECT_FALSE(stepAfterStop);
  EXPECT_FALSE(ServerSurface::Available()) << "no surface is made after the end";

  const auto openDescriptors = [] {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
  };
  const int before = openDescriptors();
  surface.reset();
  widget.reset();
  EXPECT_EQ(openDescriptors(), before - 2) << "the last surface took the connection and its wake-up with it";
}

}  // namespace
