/*
 * Runs an animated picture-strip control on a hand-advanced clock and checks its frame number,
 * play state and painted pixels. The fixture installs the clock and the scripted dialogs before it
 * makes the control and withdraws them only after deleting it. A test then moves time with the
 * clock and reads the result from the control, from a fresh rendering of it or from the screen.
 * Every frame of the test strip has its own colour, so one pixel tells which frame was painted.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>
#include <vector>

#include "tests/Fixtures.h"
#include "files/Errors.h"
#include "toolkit/TForm.h"
#include "widgets/Animate.h"

namespace {

constexpr QRgb kFuchsia = 0xffff00ff;

// A strip of 10 x 10 frames: frame k is filled with kFrameColours[k] and has a fuchsia corner pixel.
const QRgb kFrameColours[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};

QImage TestStrip(int frames = 4) {
  // RGB32 pixels read back with full alpha, just as qRgb makes them, so the tests can compare the
  // two directly.
  QImage strip(10 * frames, 10, QImage::Format_RGB32);
  for (int k = 0; k < frames; ++k) {
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) strip.setPixel(10 * k + x, y, kFrameColours[k % 4]);
    }
    // Set after the fill, which would otherwise paint over it.
    strip.setPixel(10 * k, 0, kFuchsia);
  }
  return strip;
}

class AnimatedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App().SetScheduler(&clock);
    App().SetDialogs(&dialogs);
    form.SetColor(clGreen);
    animated = new TAnimated(&form);
    animated->SetBounds(0, 0, 10, 10);
    animated->SetFrameCount(4);
    animated->SetBitMap(TestStrip());
    form.show();
  }
  void TearDown() override {
    // The control goes while its clock is still installed, so it never outlives the scheduler it
    // steps by.
    delete animated;
    App().SetScheduler(nullptr);
    App().SetDialogs(nullptr);
  }
  // On a control that already plays at this interval neither call restarts the countdown, so stop
  // it first when a full interval is needed.
  void StartPlaying(std::int16_t interval) {
    animated->SetInterval(interval);
    animated->SetPlay(true);
  }
  // The frames shown after each of `steps` intervals.
  std::vector<int> FramesOver(int steps, int interval) {
    std::vector<int> frames;
    // Moves one interval at a time, because a single long advance would show only the last frame.
    for (int i = 0; i < steps; ++i) {
      clock.Advance(interval);
      frames.push_back(animated->Frame());
    }
    return frames;
  }
  // Renders the control afresh in its own coordinates, so this can't tell whether a step reached
  // the screen by itself.
  QRgb PaintedPixel(int x, int y) { return animated->grab().toImage().pixel(x, y); }

  ManualClock clock;
  ScriptedDialogs dialogs;
  TForm form;
  TAnimated* animated = nullptr;
};

TEST_F(AnimatedTest, StepsThroughFramesByLoopAndReverse) {
  struct Case {
    bool loop;
    bool reverse;
    std::int16_t start;
    std::vector<int> frames;  // after each of five steps
    bool playingAfter;
  };
  // Without looping, play ends on arriving at the last frame, not on starting from it: from 3 the
  // first step wraps to 0, then 1, 2 and 3 follow and it stops. In reverse the end is frame 0, so
  // a start from 0 goes 3, 2, 1, 0 and rests there.
  const Case cases[] = {
      {true, false, 0, {1, 2, 3, 0, 1}, true},   {false, false, 0, {1, 2, 3, 3, 3}, false},
      {false, false, 3, {0, 1, 2, 3, 3}, false}, {true, true, 0, {3, 2, 1, 0, 3}, true},
      {false, true, 0, {3, 2, 1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    // A looping case leaves the control playing; stopping it gives the next case a countdown of
    // its own.
    animated->SetPlay(false);
    animated->SetFrame(c.start);
    animated->SetLoop(c.loop);
    animated->SetReverse(c.reverse);
    StartPlaying(300);
    EXPECT_EQ(FramesOver(5, 300), c.frames) << "loop " << c.loop << " reverse " << c.reverse << " from " << c.start;
    EXPECT_EQ(animated->Play(), c.playingAfter);
    EXPECT_EQ(animated->Stepping(), c.playingAfter);
  }
}

TEST_F(AnimatedTest, SingleFrameStripStopsOnItsFirstStepWhenNotLooping) {
  animated->SetFrameCount(1);
  animated->SetLoop(false);
  StartPlaying(100);
  clock.Advance(100);
  EXPECT_EQ(animated->Frame(), 0);
  EXPECT_FALSE(animated->Play());
}

// With four frames 6 becomes 2 and -1 becomes 3. The last two calls both mean frame 3, which is
// already shown, so the count stays at 2.
TEST_F(AnimatedTest, SetFrameWrapsAndNotifiesOnlyOnChange) {
  int notifications = 0;
  animated->SetOnChangeFrame([&](TAnimated* sender) {
    EXPECT_EQ(sender, animated);
    ++notifications;
  });
  animated->SetFrame(6);
  EXPECT_EQ(animated->Frame(), 2);
  animated->SetFrame(-1);
  EXPECT_EQ(animated->Frame(), 3);
  animated->SetFrame(3);
  animated->SetFrame(7);
  EXPECT_EQ(notifications, 2);
}

TEST_F(AnimatedTest, IntervalRules) {
  StartPlaying(300);
  clock.Advance(200);
  animated->SetInterval(300);  // same value: the countdown runs on
  clock.Advance(100);
  EXPECT_EQ(animated->Frame(), 1);
  clock.Advance(100);
  // 100 ms of the old countdown have passed by now. They don't count towards the new one, or the
  // step would come after 100 ms instead of 200.
  animated->SetInterval(200);  // a new pace from this moment
  clock.Advance(199);
  EXPECT_EQ(animated->Frame(), 1);
  clock.Advance(1);
  EXPECT_EQ(animated->Frame(), 2);
  animated->SetInterval(0);  // stops stepping but stays playing
  clock.Advance(5000);
  EXPECT_EQ(animated->Frame(), 2);
  EXPECT_TRUE(animated->Play());
  // Stepping resumes without another SetPlay, and with a full interval to wait.
  animated->SetInterval(300);
  clock.Advance(299);
  EXPECT_EQ(animated->Frame(), 2);
  clock.Advance(1);
  EXPECT_EQ(animated->Frame(), 3);
}

TEST_F(AnimatedTest, PlayRules) {
  animated->SetInterval(0);
  animated->SetPlay(true);  // armed: nothing moves without an interval
  EXPECT_FALSE(animated->Stepping());
  animated->SetInterval(300);
  clock.Advance(250);
  animated->SetPlay(true);  // already playing: the countdown is not restarted
  // 250 + 50 completes the first interval; a countdown restarted at 250 would still show frame 0.
  clock.Advance(50);
  EXPECT_EQ(animated->Frame(), 1);
  clock.Advance(300);
  animated->SetPlay(false);
  EXPECT_EQ(animated->Frame(), 2);
  clock.Advance(3000);
  EXPECT_EQ(animated->Frame(), 2);
  EXPECT_EQ(PaintedPixel(5, 5), kFrameColours[2]);
  animated->SetPlay(true);  // starts again from the frame it stopped on
  clock.Advance(300);
  EXPECT_EQ(animated->Frame(), 3);
}

// What the platform shows for the control now, read back from the window's screen; no event is
// processed in between, so a repaint that was only scheduled would still show the old frame.
TEST_F(AnimatedTest, EveryFrameStepIsOnScreenBeforeAnyOtherEventIsServed) {
  // Lets the window's first showing finish, so that the loop sees only what the steps themselves
  // draw.
  QCoreApplication::processEvents();
  StartPlaying(50);
  for (int step = 1; step <= 6; ++step) {
    clock.Advance(50);
    // The control sits at the form's origin, so (5, 5) in the window lies inside the frame, clear
    // of its fuchsia corner.
    const QImage shown = form.screen()->grabWindow(form.winId(), 5, 5, 1, 1).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(0, 0), kFrameColours[animated->Frame()]) << "step " << step;
  }
}

TEST_F(AnimatedTest, PictureLoadedInPlaceShowsFromTheNextStep) {
  StartPlaying(300);
  clock.Advance(600);
  ASSERT_EQ(animated->Frame(), 2);
  QImage replacement(40, 10, QImage::Format_RGB32);
  replacement.fill(qRgb(9, 9, 9));
  // Column 35 is column 5 of frame 3, which covers 30 to 39. The rest of the picture is (9, 9, 9),
  // so reading (1, 2, 3) at (5, 5) proves that frame 3 of the new picture was painted.
  for (int y = 0; y < 10; ++y) replacement.setPixel(35, y, qRgb(1, 2, 3));
  animated->BitMap() = replacement;
  EXPECT_EQ(animated->Frame(), 2);
  EXPECT_EQ(animated->Height(), 10);
  clock.Advance(300);
  EXPECT_EQ(animated->Frame(), 3);
  EXPECT_EQ(PaintedPixel(5, 5), qRgb(1, 2, 3));
}

TEST_F(AnimatedTest, SetBitMapTakesThePicturesHeight) {
  QImage tall(40, 25, QImage::Format_RGB32);
  tall.fill(Qt::black);
  animated->SetBitMap(tall);
  EXPECT_EQ(animated->Height(), 25);
  // An empty picture has no height to give; the control goes to 30 instead of keeping 25 or
  // shrinking to nothing.
  animated->SetBitMap(QImage());
  EXPECT_EQ(animated->Height(), 30);
}

TEST_F(AnimatedTest, PaintsTheFrameAtControlWidthWithTransparentPixelsInTheBackgroundColour) {
  animated->SetFrame(1);
  animated->SetTransparentColor(clFuchsia);
  EXPECT_EQ(PaintedPixel(5, 5), kFrameColours[1]);
  EXPECT_EQ(PaintedPixel(0, 0), qRgb(0, 128, 0));  // the form's green shows through
  // -1 turns transparency off, so the corner shows its own fuchsia again.
  animated->SetTransparentColor(-1);
  EXPECT_EQ(PaintedPixel(0, 0), kFuchsia);
  EXPECT_EQ(PaintedPixel(5, 5), kFrameColours[1]);
}

// White covers the control even though the form behind it is green.
TEST_F(AnimatedTest, NoPictureFillsTheControlWithWhite) {
  animated->SetBitMap(QImage());
  EXPECT_EQ(PaintedPixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(PaintedPixel(9, 9), qRgb(255, 255, 255));
}

TEST_F(AnimatedTest, ErrorInAFrameNotificationIsReportedAndSteppingGoesOn) {
  animated->SetOnChangeFrame([](TAnimated*) { throw EInvalidGraphic("Bitmap image is not valid"); });
  StartPlaying(100);
  // Three steps, each throwing from the handler: the frame moves on all the same, and each error
  // becomes a report of its own, with a full stop added to the message.
  clock.Advance(300);
  EXPECT_EQ(animated->Frame(), 3);
  ASSERT_EQ(dialogs.ErrorTexts().size(), 3u);
  EXPECT_EQ(dialogs.ErrorTexts()[0], "Bitmap image is not valid.");
}

}  // namespace
