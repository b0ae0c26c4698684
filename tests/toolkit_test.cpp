#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QtMath>
#include <QMouseEvent>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <future>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "tests/Fixtures.h"
#include "audio/AudioProtocol.h"
#include "files/Errors.h"
#include "toolkit/QtPlatform.h"
#include "toolkit/RegionalFormats.h"
#include "audio/SoundPlayer.h"
#include "toolkit/TBanner.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TForm.h"
#include "toolkit/TMediaPlayer.h"
#include "toolkit/TOutline.h"
#include "toolkit/TTimer.h"
#include "toolkit/Text.h"

namespace {

// The player in the application as the game runs it: its scheduler, event loop and report.
SoundPlayerHost AppHost() {
  return {[]() -> Scheduler& { return App().GetScheduler(); },
          [](const std::function<void()>& handler) { App().Dispatch(handler); },
          [](const Exception& error) { App().ReportMissingAudioDevice(error); }};
}

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App().SetScheduler(&clock);
    App().SetDialogs(&dialogs);
  }
  void TearDown() override {
    App().SetScheduler(nullptr);
    App().SetDialogs(nullptr);
  }
  ManualClock clock;
  ScriptedDialogs dialogs;
};

// Records the clock's time at every expiry.
struct FiringLog {
  explicit FiringLog(ManualClock& clock) : clock(clock) {}
  std::function<void()> Recorder() {
    return [this] { times.push_back(clock.Now()); };
  }
  ManualClock& clock;
  std::vector<std::int64_t> times;
};

TEST_F(ToolkitTest, TimerFiresOnePeriodApartAndStopsWhenDisabled) {
  FiringLog log(clock);
  TTimer timer(log.Recorder(), 100, true);
  clock.Advance(350);
  timer.SetEnabled(false);
  clock.Advance(1000);
  EXPECT_EQ(log.times, (std::vector<std::int64_t>{100, 200, 300}));
}

TEST_F(ToolkitTest, TimerIntervalRules) {
  struct Case {
    const char* what;
    std::function<void(TTimer&)> at50;
    std::vector<std::int64_t> expected;  // expiries within the first 400 ms
  };
  const std::vector<Case> cases = {
      {"same interval changes nothing", [](TTimer& t) { t.SetInterval(100); }, {100, 200, 300, 400}},
      {"a different interval restarts the countdown now", [](TTimer& t) { t.SetInterval(150); }, {200, 350}},
      {"enabling a running timer changes nothing", [](TTimer& t) { t.SetEnabled(true); }, {100, 200, 300, 400}},
      {"re-enabling a stopped timer starts a full period",
       [](TTimer& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
       },
       {150, 250, 350}},
      {"interval 0 never fires", [](TTimer& t) { t.SetInterval(0); }, {}},
  };
  for (const Case& c : cases) {
    ManualClock local;
    App().SetScheduler(&local);
    FiringLog log(local);
    TTimer timer(log.Recorder(), 100, true);
    local.Advance(50);
    c.at50(timer);
    local.Advance(350);
    EXPECT_EQ(log.times, c.expected) << c.what;
  }
  App().SetScheduler(&clock);
}

TEST_F(ToolkitTest, APausedTimerGoesOnWithTheTimeThatWasLeft) {
  // Paused at 130 (70 ms left of its 100 ms period), resumed at 1000.
  struct Case {
    const char* what;
    std::function<void(TTimer&)> whilePaused;
    std::vector<std::int64_t> expected;  // expiries up to 1300
  };
  const std::vector<Case> cases = {
      {"the rest of the period, then the period", [](TTimer&) {}, {100, 1070, 1170, 1270}},
      {"the same interval changes nothing", [](TTimer& t) { t.SetInterval(100); }, {100, 1070, 1170, 1270}},
      {"a different interval restarts the countdown at the resume",
       [](TTimer& t) { t.SetInterval(150); },
       {100, 1150, 1300}},
      {"disabled meanwhile, it stays stopped", [](TTimer& t) { t.SetEnabled(false); }, {100}},
      {"stopped and enabled again, a full period from the resume",
       [](TTimer& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
       },
       {100, 1100, 1200, 1300}},
  };
  for (const Case& c : cases) {
    ManualClock local;
    App().SetScheduler(&local);
    FiringLog log(local);
    TTimer timer(log.Recorder(), 100, true);
    local.Advance(130);
    timer.Pause();
    EXPECT_TRUE(timer.Paused());
    c.whilePaused(timer);
    local.Advance(870);
    timer.Resume();
    local.Advance(300);
    EXPECT_EQ(log.times, c.expected) << c.what;
  }
  App().SetScheduler(&clock);
}

TEST_F(ToolkitTest, APausedStoppedTimerStaysStoppedAndAPauseIsTakenOnce) {
  FiringLog log(clock);
  TTimer stopped(log.Recorder(), 100, false);
  stopped.Pause();
  clock.Advance(500);
  stopped.Resume();
  clock.Advance(500);
  EXPECT_TRUE(log.times.empty());

  TTimer running(log.Recorder(), 100, true);  // from 1000
  clock.Advance(40);
  running.Pause();
  clock.Advance(100);
  running.Pause();  // a second pause keeps the time that was left at the first
  clock.Advance(100);
  running.Resume();  // at 1240, 60 ms left
  running.Resume();
  clock.Advance(200);
  EXPECT_EQ(log.times, (std::vector<std::int64_t>{1300, 1400}));
}

TEST_F(ToolkitTest, StoppedTimerOnlyRecordsItsIntervalUntilEnabled) {
  FiringLog log(clock);
  TTimer timer(log.Recorder(), 100, false);
  clock.Advance(50);
  timer.SetInterval(300);
  clock.Advance(500);
  EXPECT_TRUE(log.times.empty());
  timer.SetEnabled(true);
  clock.Advance(300);
  EXPECT_EQ(log.times, (std::vector<std::int64_t>{850}));
}

TEST_F(ToolkitTest, HandlerMayStopChangeOrDestroyItsOwnTimer) {
  int fired = 0;
  TTimer stopsItself(nullptr, 100, true);
  stopsItself.OnTimer = [&] {
    ++fired;
    stopsItself.SetEnabled(false);
  };
  auto destroysItself = std::make_unique<TTimer>(nullptr, 100, true);
  destroysItself->OnTimer = [&] {
    ++fired;
    destroysItself.reset();
  };
  FiringLog log(clock);
  TTimer stretches(nullptr, 100, true);
  stretches.OnTimer = [&] {
    log.times.push_back(clock.Now());
    stretches.SetInterval(250);
  };
  clock.Advance(1000);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(destroysItself, nullptr);
  EXPECT_EQ(log.times, (std::vector<std::int64_t>{100, 350, 600, 850}));
}

TEST_F(ToolkitTest, ErrorLeavingAHandlerIsReportedAndTheTimerGoesOn) {
  int fired = 0;
  TTimer timer(
      [&] {
        ++fired;
        throw EFOpenError("Cannot open file /x/4013.bmp");
      },
      100, true);
  clock.Advance(200);
  EXPECT_EQ(fired, 2);
  ASSERT_EQ(dialogs.boxes.size(), 2u);
  EXPECT_EQ(dialogs.boxes[0].text, "Cannot open file /x/4013.bmp.");
  EXPECT_EQ(dialogs.boxes[0].caption, "Lumio");
  EXPECT_EQ(dialogs.boxes[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(dialogs.boxes[0].icon, MsgIcon::Stop);
}

TEST(ApplicationTitle, DerivedFromTheExecutableName) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {
      {"/usr/games/Lumio", "Lumio"},
      {"./LUMIO.EXE", "Lumio"},
      {"lumio", "lumio"},
      {"/opt/x/BabyGame", "Babygame"},
  };
  for (const Case& c : cases) {
    App().SetTitleFromExecutable(c.path);
    EXPECT_EQ(App().Title(), c.title) << c.path;
  }
  App().SetTitleFromExecutable(std::string(100, 'A'));
  EXPECT_EQ(App().Title().size(), 63u);
  App().SetTitleFromExecutable("/usr/games/Lumio");
}

// What the program's boxes need and the main window does not (the application font) is made
// ready once, before the first of Qt's boxes, also one that comes before the window shows; a
// test's own boxes never run it. In a fresh process, since Qt's boxes are made once a run.
TEST(ApplicationBoxes, ThePreparationForTheFirstBoxRunsOnceBeforeIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int runs = 0;
        ScriptedDialogs scripted;
        App().SetDialogs(&scripted);
        App().BeforeFirstBox([&runs] { ++runs; });
        App().GetDialogs();
        const bool notForTestBoxes = runs == 0;
        App().SetDialogs(nullptr);
        App().GetDialogs();
        App().GetDialogs();
        std::exit(notForTestBoxes && runs == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A key held down when a box appears (an auto-repeated Return meant for another window) never
// answers it: only a key pressed while it is up. Through the real boxes, on the window system's path.
TEST(ApplicationBoxes, AKeyHeldDownWhenABoxAppearsNeverAnswersIt) {
  struct Case {
    const char* what;
    MsgButtons buttons;
    Qt::Key key;
    ModalResult freshAnswer;
  };
  const Case cases[] = {
      {"Return on OK", MsgButtons::Ok, Qt::Key_Return, ModalResult::Ok},
      {"Return on OK and Cancel", MsgButtons::OkCancel, Qt::Key_Return, ModalResult::Ok},
      {"Space on the focused OK", MsgButtons::OkCancel, Qt::Key_Space, ModalResult::Ok},
      {"Escape on OK and Cancel", MsgButtons::OkCancel, Qt::Key_Escape, ModalResult::Cancel},
  };
  QtDialogs boxes;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const QString text = test.key == Qt::Key_Space    ? QStringLiteral(" ")
                         : test.key == Qt::Key_Escape ? QString(QChar(27))
                                                      : QStringLiteral("\r");
    bool upAfterHeldKey = false;
    bool closedByFreshKey = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box || !box->windowHandle()) return;
      QWindow* window = box->windowHandle();
      // Repeats of a key that went down before the box, then its release.
      for (int repeat = 0; repeat < 3; ++repeat) QTest::simulateEvent(window, true, test.key, {}, text, true);
      QTest::simulateEvent(window, false, test.key, {}, text, false);
      QCoreApplication::processEvents();
      upAfterHeldKey = box->isVisible();
      // Pressed now: it answers.
      QTest::simulateEvent(window, true, test.key, {}, text, false);
      QTest::simulateEvent(window, false, test.key, {}, text, false);
      QCoreApplication::processEvents();
      closedByFreshKey = !box->isVisible();
      if (box->isVisible()) static_cast<QDialog*>(box)->done(QMessageBox::Close);
    });
    const ModalResult answer =
        boxes.MessageBox(QStringLiteral("Held?"), QStringLiteral("Lumio"), test.buttons, MsgIcon::None);
    EXPECT_TRUE(upAfterHeldKey) << "a key held down answered the box";
    EXPECT_TRUE(closedByFreshKey) << "a key pressed while the box was up did not answer it";
    if (closedByFreshKey) {
      EXPECT_EQ(answer, test.freshAnswer);
    }
  }
}

// A fixed form resized from outside (a window manager that grants a resize request despite the
// size hints) asks for its fixed size again.
TEST(FixedForm, ResizedFromOutsideTakesItsSizeBack) {
  TForm form;
  form.SetClientSize(175, 160);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.windowHandle()->resize(600, 500);
  QCoreApplication::processEvents();
  for (int i = 0; i < 5 && form.size() != QSize(175, 160); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(form.size(), QSize(175, 160));
  EXPECT_EQ(form.windowHandle()->size(), QSize(175, 160));
}

TEST(InOutError, MessagesFollowTheCode) {
  EXPECT_EQ(EInOutError(5).Message(), "File access denied");
  EXPECT_EQ(EInOutError(3).Message(), "Invalid filename");
  EXPECT_EQ(EInOutError(15).Message(), "Invalid drive");
  EXPECT_EQ(EInOutError(101).Message(), "Disk full");
  EXPECT_EQ(EInOutError(28).Message(), "I/O error 28");
}

TEST(Big5Text, ConvertsWithTheCodePageAndCutsAt255Bytes) {
  EXPECT_EQ(Big5("寶寶").Bytes(), "\xC4\x5F\xC4\x5F");
  EXPECT_EQ(Big5("€").Bytes(), "\xA3\xE1");
  EXPECT_EQ(Utf8FromBig5("\xF9\xFE"), "▓");
  // A character with no Big5 form becomes "?"; the rest is kept.
  EXPECT_EQ(Big5("a😀b").Bytes(), "a?b");
  // A name cut after a lead byte shows nothing for the lone byte.
  EXPECT_EQ(Utf8FromBig5("Ab\xC4"), "Ab");
  EXPECT_EQ(Utf8FromBig5("\xC4\x5F"
                         "cd"),
            "寶cd");
  Text longText(std::string(300, 'x'));
  EXPECT_EQ(longText.Length(), 255u);
  EXPECT_EQ((longText + Text("y")).Length(), 255u);
}

TEST(LineList, ReadsWithDepthTabsAndRejectsIndexesPastTheEnd) {
  TOutline list{"a", "b"};
  list.Add(Text("nested"), 3);
  EXPECT_EQ(list.Line(3).Bytes(), "\t\tnested");
  list.SetLine(3, Text("deep"));
  EXPECT_EQ(list.Line(3).Bytes(), "\t\tdeep");
  EXPECT_EQ(list.ItemAt(3).depth, 3);
  list.Add(Text(std::string(255, 'z')), 2);
  EXPECT_EQ(list.Line(4).Length(), 255u);
  EXPECT_EQ(list.Line(4).Bytes().front(), '\t');
  for (int bad : {0, 5, 99}) {
    try {
      list.Line(bad);
      ADD_FAILURE() << "line " << bad << " was read";
    } catch (const EOutlineError& error) {
      EXPECT_EQ(error.Message(), "Outline index not found");
    }
    EXPECT_THROW(list.SetLine(bad, Text("x")), EOutlineError);
  }
}

TEST_F(ToolkitTest, BannerScrollsOnePixelEvery20msAndRestartsWhenTextIsSet) {
  TForm form;
  TBanner banner(&form);
  banner.setGeometry(0, 0, 177, 20);
  banner.SetScrollText(Text("hello"));
  EXPECT_EQ(banner.TextLeft(), 177);  // enters at the right edge
  clock.Advance(200);
  EXPECT_EQ(banner.ScrollOffset(), 10);
  EXPECT_EQ(banner.TextLeft(), 167);
  banner.SetScrollText(Text("hello"));  // the same text restarts too
  EXPECT_EQ(banner.ScrollOffset(), 0);
  EXPECT_EQ(banner.TextLeft(), 177);
}

TEST_F(ToolkitTest, BannerRepeatsTheTextWithNoGap) {
  TForm form;
  TBanner banner(&form);
  banner.setGeometry(0, 0, 100, 20);
  banner.SetScrollText(Text("repeat me  "));
  const int textWidth = banner.TextWidth();
  ASSERT_GT(textWidth, 10);
  // After the whole text has passed the left edge, the copy behind it starts exactly there.
  clock.Advance(20 * (100 + textWidth));
  EXPECT_EQ(banner.TextLeft(), 0);
  clock.Advance(20 * 3);
  EXPECT_EQ(banner.TextLeft(), -3);
}

// The window's making sets the band's colour, font, text and size while it is hidden: it is
// drawn when it shows, with what was set last.
TEST_F(ToolkitTest, BannerSetWhileHiddenShowsItsLastText) {
  TForm form;
  form.resize(100, 20);
  TBanner banner(&form);
  banner.setGeometry(0, 0, 100, 20);
  // White text on the blue band: anything with red in it is text.
  const auto textPixels = [&] {
    const QImage band = banner.grab().toImage();
    int count = 0;
    for (int y = 0; y < band.height(); ++y) {
      for (int x = 0; x < band.width(); ++x) count += qRed(band.pixel(x, y)) > 128;
    }
    return count;
  };
  banner.SetScrollText(Text("WWWW"));
  form.show();
  clock.Advance(20 * 100);  // the text has reached the left edge
  EXPECT_GT(textPixels(), 20);
  form.hide();
  banner.SetScrollText(Text(""));
  form.show();
  clock.Advance(20 * 100);
  EXPECT_EQ(textPixels(), 0) << "the text set while hidden was not the one shown";
}

// The banner's first text is drawn on a thread while the window is made: it must be the very
// strip this thread would draw.
TEST(BannerStrip, DrawnOnAnotherThreadIsTheSameAsHere) {
  QFont font;
  font.setFamilies(
      {QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")});
  font.setPixelSize(16);
  font.setBold(true);
  for (const qreal ratio : {1.0, 2.0}) {
    const TBanner::StripLook look{
        Big5("幸福的母親,正準備迎接新生命的來臨......    "), font, clBlue, clWhite, 20, ratio};
    const TBanner::Strip there = std::async(std::launch::async, [&] { return TBanner::DrawStripFor(look); }).get();
    const TBanner::Strip here = TBanner::DrawStripFor(look);
    SCOPED_TRACE(testing::Message() << "ratio " << ratio);
    EXPECT_GT(here.width, 200);
    EXPECT_EQ(there.width, here.width);
    ASSERT_EQ(here.image.size(), QSize(qCeil(here.width * ratio), qCeil(20 * ratio)));
    EXPECT_EQ(there.image.format(), here.image.format());
    EXPECT_EQ(there.image.devicePixelRatio(), ratio);
    EXPECT_EQ(there.image, here.image);
    int white = 0;
    for (int y = 0; y < here.image.height(); ++y)
      for (int x = 0; x < here.image.width(); ++x) white += here.image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 100 * ratio * ratio) << "no text was drawn";
  }
}

// The marked strip offered, ready, for a look.
TBanner::StripLook OfferMarkedStrip(const char* text, const QFont& font) {
  const TBanner::StripLook look{Big5(text), font, clBlue, clWhite, 20, 1.0};
  std::promise<TBanner::Strip> strip;
  strip.set_value(MarkedStrip(look));
  TBanner::OfferStrip(look, strip.get_future().share());
  return look;
}

struct OfferCase {
  const char* name;
  std::function<void(TBanner::StripLook&)> change;  // from the offered look to the band's
  bool taken;
};

// Sets the band up, hidden, to show look.
void ShowLook(TBanner& banner, const TBanner::StripLook& look) {
  banner.setGeometry(0, 0, 100, look.height);
  banner.SetColor(look.color);
  banner.SetTextFont(look.font, look.fontColor);
  banner.SetScrollText(look.text);
}

class BannerOfferTest : public ToolkitTest, public testing::WithParamInterface<OfferCase> {
 protected:
  void TearDown() override {
    TBanner::WithdrawStrip();
    ToolkitTest::TearDown();
  }
};

TEST_P(BannerOfferTest, IsTakenOnlyByABandOfExactlyItsLook) {
  QFont font;
  font.setPixelSize(16);
  TBanner::StripLook look = OfferMarkedStrip("offered", font);
  GetParam().change(look);
  TForm form;
  form.resize(100, 20);
  TBanner banner(&form);
  ShowLook(banner, look);
  // Taken while hidden: the band is measured by the offered strip's width.
  EXPECT_EQ(banner.TextWidth() == 7, GetParam().taken);
  EXPECT_EQ(TBanner::StripOnOffer(), !GetParam().taken);
  form.show();
  clock.Advance(20 * 100);  // the text has reached the left edge
  const QImage band = banner.grab().toImage();
  EXPECT_EQ(band.pixel(10, 10) == qRgb(0, 255, 0), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, BannerOfferTest,
    testing::Values(OfferCase{"SameLook", [](TBanner::StripLook&) {}, true},
                    OfferCase{"OtherText", [](TBanner::StripLook& look) { look.text = Big5("other"); }, false},
                    OfferCase{"OtherFont", [](TBanner::StripLook& look) { look.font.setBold(true); }, false},
                    OfferCase{"OtherTextColour", [](TBanner::StripLook& look) { look.fontColor = clFuchsia; }, false},
                    OfferCase{"OtherBandColour", [](TBanner::StripLook& look) { look.color = clGreen; }, false},
                    OfferCase{"OtherHeight", [](TBanner::StripLook& look) { look.height = 21; }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, AnOfferedStripIsTakenOnceAndAWithdrawnOneNever) {
  QFont font;
  font.setPixelSize(16);
  TForm form;
  TBanner first(&form), second(&form), third(&form);
  const TBanner::StripLook look = OfferMarkedStrip("offered", font);
  ShowLook(first, look);
  ShowLook(second, look);
  EXPECT_EQ(first.TextWidth(), 7);
  EXPECT_GT(second.TextWidth(), 7) << "the second band took the strip the first one holds";
  OfferMarkedStrip("offered", font);
  TBanner::WithdrawStrip();
  EXPECT_FALSE(TBanner::StripOnOffer());
  ShowLook(third, look);
  EXPECT_GT(third.TextWidth(), 7);
}

// The strip is drawn once the hidden band has been made and set up.
TEST_F(ToolkitTest, AHiddenBandDoesNotWaitForAStripStillBeingDrawnAndShowsItAsIfItHadItAtOnce) {
  QFont font;
  font.setPixelSize(16);
  TForm form;
  form.resize(100, 40);
  TBanner atOnce(&form), later(&form);
  const TBanner::StripLook look = OfferMarkedStrip("offered", font);
  ShowLook(atOnce, look);
  StripDrawnLater strip(look);
  ShowLook(later, look);
  EXPECT_FALSE(TBanner::StripOnOffer());
  // Both scroll while hidden, past the point where the text's first copy has left the band.
  clock.Advance(20 * 150);
  strip.Go();
  form.show();
  EXPECT_FALSE(strip.GaveUpWaiting()) << "making the hidden band waited for the strip";
  EXPECT_EQ(later.TextWidth(), 7);
  EXPECT_EQ(later.ScrollOffset(), atOnce.ScrollOffset());
  EXPECT_EQ(later.TextLeft(), atOnce.TextLeft());
  EXPECT_EQ(later.grab().toImage(), atOnce.grab().toImage());
  clock.Advance(20 * 3);
  EXPECT_EQ(later.ScrollOffset(), atOnce.ScrollOffset());
}

TEST_F(ToolkitTest, BannerClickReachesItsHandler) {
  TForm form;
  TBanner banner(&form);
  banner.setGeometry(0, 0, 100, 20);
  int clicks = 0;
  banner.OnClick = [&] { ++clicks; };
  QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ToolkitTest, PictureButtonShowsTheImageOfItsState) {
  QImage glyph(105, 35, QImage::Format_RGB32);
  glyph.fill(Qt::red);
  for (int y = 0; y < 35; ++y) {
    for (int x = 35; x < 70; ++x) glyph.setPixel(x, y, qRgb(0, 255, 0));
    for (int x = 70; x < 105; ++x) glyph.setPixel(x, y, qRgb(0, 0, 255));
  }
  TForm form;
  TBitBtn button(&form);
  button.setGeometry(0, 0, 35, 35);
  button.SetGlyph(glyph);
  auto centre = [&] { return button.grab().toImage().pixel(17, 17); };
  EXPECT_EQ(centre(), qRgb(255, 0, 0));
  button.setDown(true);
  EXPECT_EQ(centre(), qRgb(0, 0, 255));
  button.setDown(false);
  button.SetEnabled(false);
  EXPECT_EQ(centre(), qRgb(0, 255, 0));
}

TEST_F(ToolkitTest, DisablingTheFocusedButtonHandsOnTheFocusFrameOnlyIfItHadOne) {
  QImage glyph(105, 35, QImage::Format_RGB32);
  glyph.fill(Qt::red);
  for (const Qt::FocusReason reason : {Qt::MouseFocusReason, Qt::TabFocusReason}) {
    const bool byKeyboard = reason == Qt::TabFocusReason;
    SCOPED_TRACE(byKeyboard ? "focus by Tab" : "focus by the mouse");
    TForm form;
    TBitBtn first(&form);
    TBitBtn second(&form);
    for (TBitBtn* button : {&first, &second}) {
      button->setGeometry(button == &first ? 0 : 35, 0, 35, 35);
      button->SetGlyph(glyph);
    }
    form.show();
    QApplication::setActiveWindow(&form);  // gives the first button the focus on activation
    second.setFocus(Qt::OtherFocusReason);
    first.setFocus(reason);
    first.SetEnabled(false);
    ASSERT_TRUE(second.hasFocus());
    // The dotted frame runs along x = 2.
    int white = 0;
    const QImage shown = second.grab().toImage();
    for (int y = 2; y < 33; ++y) white += shown.pixel(2, y) == qRgb(255, 255, 255);
    EXPECT_EQ(white > 0, byKeyboard);
  }
}

TEST_F(ToolkitTest, PictureButtonGlyphErrorsKeepTheOldGlyph) {
  TForm form;
  TBitBtn button(&form);
  QImage glyph(105, 35, QImage::Format_RGB32);
  glyph.fill(Qt::red);
  button.SetGlyph(glyph);
  try {
    button.LoadGlyph("/nonexistent/B5.bmp");
    ADD_FAILURE() << "a missing glyph loaded";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Message(), "Cannot open file /nonexistent/B5.bmp");
  }
  EXPECT_EQ(button.Glyph(), glyph);
}

TEST_F(ToolkitTest, StayOnTopChangesTheLevelInPlace) {
  TForm form;
  form.SetClientSize(50, 50);
  form.SetPosition(30, 0);
  form.show();
  const WId native = form.winId();
  form.SetStayOnTop(false);  // already a normal window
  EXPECT_FALSE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  form.SetStayOnTop(true);
  EXPECT_TRUE(form.StayOnTop());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  form.SetStayOnTop(false);
  EXPECT_FALSE(form.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  // The same native window all along: shown, where it was.
  EXPECT_EQ(form.winId(), native);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.pos(), QPoint(30, 0));
}

// A shown, active form with key preview whose one button has the focus.
struct PreviewForm {
  PreviewForm() {
    form.SetKeyPreview(true);
    form.show();
    QApplication::setActiveWindow(&form);
    button.setFocus();
  }
  TForm form;
  TBitBtn button{&form};
};

TEST_F(ToolkitTest, KeyPreviewSeesAKeyOnceBeforeTheFocusedControl) {
  PreviewForm preview;
  TForm& form = preview.form;
  TBitBtn& button = preview.button;
  ASSERT_EQ(QApplication::focusWidget(), &button);
  std::vector<std::pair<int, TShiftState>> keys;
  form.OnKeyDown = [&](int key, TShiftState shift) { keys.emplace_back(key, shift); };
  QTest::keyClick(form.windowHandle(), Qt::Key_F10, Qt::AltModifier);
  // The Alt key itself arrives first, then F10 with Alt held; each exactly once, as virtual keys.
  const TShiftState alt{.Alt = true};
  const std::vector<std::pair<int, TShiftState>> expected = {{18, alt}, {vkF10, alt}};
  EXPECT_EQ(keys, expected);
}

TEST_F(ToolkitTest, KeyPreviewLeavesTheKeyToTheFocusedControl) {
  PreviewForm preview;
  TForm& form = preview.form;
  TBitBtn& button = preview.button;
  std::vector<std::string> seen;
  form.OnKeyDown = [&](int key, TShiftState) {
    if (key == 32) seen.push_back("form");
  };
  button.OnClick = [&] { seen.push_back("button"); };
  QTest::keyClick(form.windowHandle(), Qt::Key_Space);
  EXPECT_EQ(seen, (std::vector<std::string>{"form", "button"}));
}

TEST_F(ToolkitTest, KeyPreviewSeesAKeyOnceWhenItsHandlerMovesTheFocus) {
  PreviewForm preview;
  TForm& form = preview.form;
  int previews = 0;
  // As a modal box does: the focus leaves the form while the key is still on its way.
  form.OnKeyDown = [&](int, TShiftState) {
    ++previews;
    QApplication::setActiveWindow(nullptr);
  };
  QTest::keyPress(form.windowHandle(), Qt::Key_F10);
  EXPECT_EQ(previews, 1);
}

TEST_F(ToolkitTest, KeyPreviewReportsShiftAltAndCtrlOnly) {
  PreviewForm preview;
  TForm& form = preview.form;
  std::vector<std::pair<int, TShiftState>> keys;
  form.OnKeyDown = [&](int key, TShiftState shift) { keys.emplace_back(key, shift); };
  QTest::keyPress(form.windowHandle(), Qt::Key_A,
                  Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier | Qt::KeypadModifier);
  QTest::keyPress(form.windowHandle(), Qt::Key_VolumeUp, Qt::AltModifier);
  // The modifier keys come first, each a key of its own; Meta and Keypad count for nothing.
  const TShiftState shiftCtrl{.Shift = true, .Ctrl = true};
  const std::vector<std::pair<int, TShiftState>> expected = {
      {16, {.Shift = true}}, {17, shiftCtrl}, {0, shiftCtrl}, {65, shiftCtrl}, {18, {.Alt = true}}, {0, {.Alt = true}}};
  EXPECT_EQ(keys, expected);
}

struct ZoneCase {
  const char* format;
  const char* withoutZone;
};

class TimeFormatTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(TimeFormatTest, DropsTheTimeZoneAndItsBrackets) {
  EXPECT_EQ(WithoutTimeZone(QString::fromUtf8(GetParam().format)).toStdString(), GetParam().withoutZone);
}

INSTANTIATE_TEST_SUITE_P(Formats, TimeFormatTest,
                         ::testing::Values(ZoneCase{"HH:mm:ss t", "HH:mm:ss"}, ZoneCase{"t HH:mm:ss", "HH:mm:ss"},
                                           ZoneCase{"H:mm:ss (t)", "H:mm:ss"},
                                           ZoneCase{"h:mm:ss AP tttt", "h:mm:ss AP"}, ZoneCase{"HH:mm:ss", "HH:mm:ss"},
                                           // Qt writes no "B" day period; the morning/afternoon field does
                                           ZoneCase{"Bh:mm:ss [t]", "APh:mm:ss"},
                                           // quoted text is literal, its t and B too
                                           ZoneCase{"H 'at Bt' mm:ss t", "H 'at Bt' mm:ss"},
                                           ZoneCase{"HH'h'mm t ss", "HH'h'mm ss"},
                                           // each field on its own, a bracket only once, only ASCII spaces taken
                                           ZoneCase{"t t HH", "HH"}, ZoneCase{"BBhB", "APhAP"},
                                           ZoneCase{"mm[ t ]ss", "mm ss"}, ZoneCase{"mm ((t)) ss", "mm ( ) ss"},
                                           ZoneCase{"mm\u00a0t ss", "mm\u00a0 ss"}));

TEST(RegionalFormats, NoLocaleShowsATimeZoneOrALiteralB) {
  const QDateTime moment(QDate(2026, 12, 21), QTime(15, 4, 5), Qt::UTC);
  for (const QLocale& locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const RegionalFormats formats = RegionalFormats::FromLocale(locale);
    const QString shown = locale.toString(moment, formats.longTime);
    EXPECT_FALSE(shown.contains(QStringLiteral("UTC")) || shown.contains(QStringLiteral("GMT")))
        << locale.name().toStdString() << ": " << shown.toStdString();
    QString fields = formats.longTime;
    fields.remove(QRegularExpression(QStringLiteral("'[^']*'")));
    EXPECT_FALSE(fields.contains(u't') || fields.contains(u'B'))
        << locale.name().toStdString() << ": " << formats.longTime.toStdString();
    EXPECT_FALSE(formats.shortDate.isEmpty()) << locale.name().toStdString();
  }
}

// The sound helper built beside the tests.
const std::string kHelper = LUMIO_AUDIO_HELPER;
const std::string kNoDeviceLine = "無法開啟音效裝置，寶寶會安靜地陪你玩。\n";

// The processes this one has started and not yet reaped: a helper that was let go is not among
// them, neither running nor as a zombie.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream list(task.path() / "children");
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

// Whether libSDL2 is mapped into this process.
bool SdlMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libSDL2") != std::string::npos) return true;
  }
  return false;
}

// A folder of the test's own, removed with it.
struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumio-audio-test.XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

// A program in a temporary folder that takes the helper's place.
struct FakeHelper {
  explicit FakeHelper(const std::string& script, std::filesystem::perms perms = std::filesystem::perms::owner_all) {
    path = (folder.path / "lumio-audio").string();
    std::ofstream(path) << script;
    std::filesystem::permissions(path, perms);
  }
  TemporaryFolder folder;
  std::string path;
};

// Sets an environment variable for as long as it lives.
struct ScopedVariable {
  ScopedVariable(const char* name, const std::string& value) : name(name) {
    if (const char* before = std::getenv(name)) saved = before;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (saved) {
      setenv(name, saved->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  const char* name;
  std::optional<std::string> saved;
};

// Kills every child of this process if the test is still running after its time: a call that
// waited for a helper then returns, and the test fails on Fired() instead of hanging.
class Watchdog {
 public:
  explicit Watchdog(int seconds = 20) {
    thread_ = std::thread([this, seconds] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) return;
      fired_ = true;
      for (pid_t child : Children()) kill(child, SIGKILL);
    });
  }
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }
  bool Fired() const { return fired_; }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::atomic<bool> fired_ = false;
  std::thread thread_;
};

// The samples of a wave file of the generator's (16-bit mono) as the device plays them: stereo.
std::vector<std::int16_t> StereoSamples(const std::filesystem::path& wave) {
  const std::string bytes = ReadBytes(wave);
  const std::size_t data = bytes.find("data");
  std::vector<std::int16_t> stereo;
  for (std::size_t at = data + 8; at + 1 < bytes.size(); at += 2) {
    std::int16_t sample;
    std::memcpy(&sample, bytes.data() + at, 2);
    stereo.push_back(sample);
    stereo.push_back(sample);
  }
  return stereo;
}

// Where the first audible stretch of expected starts in heard, in samples; npos when it does not.
std::size_t Find(const std::vector<std::int16_t>& heard, const std::vector<std::int16_t>& expected) {
  auto audible = std::find_if(expected.begin(), expected.end(), [](std::int16_t sample) { return sample != 0; });
  if (std::distance(audible, expected.end()) < 64) return std::string::npos;
  const auto found = std::search(heard.begin(), heard.end(), audible, audible + 64);
  return found == heard.end() ? std::string::npos : static_cast<std::size_t>(found - heard.begin());
}

std::vector<std::int16_t> Heard(const std::filesystem::path& raw) {
  const std::string bytes = ReadBytes(raw);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  // Nothing written yet: an empty vector's data() may be null, which memcpy must not get.
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Sounds played through SDL's disk driver into a file of the test's own, with the manual clock
// and scripted boxes, and a main window on screen for the missing device's report.
class SoundTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    raw = folder.path / "heard.raw";
    driver.emplace("SDL_AUDIODRIVER", "disk");
    file.emplace("SDL_DISKAUDIOFILE", raw.string());
    window.SetClientSize(175, 160);
    App().SetMainForm(&window);
  }
  void TearDown() override {
    App().SetAudio(nullptr);
    ToolkitTest::TearDown();
  }
  void ShowWindow() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // Serves the helpers' answers until done holds, or fails after 10 s of real time.
  bool Until(const std::function<bool()>& done) { return clock.ServeUntil(done); }
  // The report boxes shown, after serving the event loop for a while of both clocks.
  std::vector<std::string> ReportsAfter(std::int64_t ms) {
    clock.ServeDescriptors(0);
    clock.Advance(ms);
    return dialogs.ErrorTexts();
  }
  bool HeardFrom(const std::vector<std::int16_t>& sound) {
    return Until([&] { return Find(Heard(raw), sound) != std::string::npos; });
  }

  TemporaryFolder folder;
  std::filesystem::path raw;
  std::optional<ScopedVariable> driver;
  std::optional<ScopedVariable> file;
  TForm window;
  const std::string startSound = (GeneratedAssets() / "1111.wav").string();
  const std::string shortSound = (GeneratedAssets() / "1106.wav").string();
};

// The file is checked here, before the handler goes on: what cannot be played fails at once,
// with the file's name and what is wrong, and nothing waits on what is not an ordinary file.
TEST(WaveCheck, FindsWhatIsWrongWithTheFileItself) {
  TemporaryFolder folder;
  const std::string valid = ReadBytes(GeneratedAssets() / "1106.wav");
  const std::size_t data = valid.find("data");
  auto withFormatTag = [&](std::uint16_t tag) {
    std::string changed = valid;
    changed[20] = static_cast<char>(tag & 0xFF);
    changed[21] = static_cast<char>(tag >> 8);
    return changed;
  };
  auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  // The same sound in an extensible format whose sub-format names realTag.
  auto extensible = [&](std::uint16_t realTag) {
    std::string format = le(0xFFFE, 2) + valid.substr(22, 14) + le(22, 2) + le(16, 2) + le(4, 4) + le(realTag, 2) +
                         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    std::string body =
        "WAVE" + std::string("fmt ") + le(static_cast<std::uint32_t>(format.size()), 4) + format + valid.substr(data);
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
  };
  std::string otherForm = valid;
  otherForm.replace(8, 4, "WAVX");
  const std::filesystem::path fifo = folder.path / "fifo.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path / "folder.wav");
  struct Case {
    std::string name;
    std::optional<std::string> bytes;  // none: made above, or missing
    std::string error;                 // after the path; empty when it plays
  };
  const std::vector<Case> cases = {
      {"good.wav", valid, ""},
      {"missing.wav", std::nullopt, ": No such file or directory"},
      {"fifo.wav", std::nullopt, " is not an ordinary file"},
      {"folder.wav", std::nullopt, " is not an ordinary file"},
      {"empty.wav", "", " is not a wave file"},
      {"picture.wav", ReadBytes(GeneratedAssets() / "4001.bmp"), " is not a wave file"},
      {"mp3.wav", withFormatTag(0x55), " holds sound in a form that cannot be played (format 85, 16 bits)"},
      {"cut.wav", valid.substr(0, 30), " has a broken wave format"},
      {"nodata.wav", valid.substr(0, data), " holds no sound"},
      {"otherform.wav", otherForm, " is not a wave file"},
      {"extensible.wav", extensible(1), ""},
      {"extensiblemp3.wav", extensible(0x55), " holds sound in a form that cannot be played (format 85, 16 bits)"},
  };
  ASSERT_EQ(valid.compare(12, 8, std::string("fmt \x10\x00\x00\x00", 8)), 0) << "the generator's format chunk changed";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder.path / c.name).string();
    if (c.bytes) WriteBytes(path, *c.bytes);
    if (c.error.empty()) {
      EXPECT_NO_THROW(SoundPlayer::CheckWave(path));
      continue;
    }
    try {
      SoundPlayer::CheckWave(path);
      ADD_FAILURE() << "played";
    } catch (const EMCIDeviceError& error) {
      const std::string expected = (c.name == "missing.wav" ? "Couldn't open " : "") + path + c.error;
      EXPECT_EQ(error.Message(), expected);
      EXPECT_EQ(dynamic_cast<const ENoAudioDevice*>(&error), nullptr) << "a bad file taken for a missing device";
    }
  }
}

// Play returns at once; the helper plays the sound, and SDL never enters this process.
TEST_F(SoundTest, PlaysInTheHelperAndNotHere) {
  Watchdog watchdog;
  SoundPlayer audio(AppHost(), kHelper);
  audio.Open(shortSound);
  audio.Play();
  EXPECT_TRUE(audio.AwaitingAnswer());
  ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 1; }));
  EXPECT_FALSE(audio.AwaitingAnswer());
  EXPECT_TRUE(HeardFrom(StereoSamples(shortSound))) << "the sound was not heard";
  EXPECT_EQ(Children(), std::vector<pid_t>{audio.HelperProcess()});
  EXPECT_FALSE(SdlMapped()) << "SDL loaded into the game instead of the helper";
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(watchdog.Fired());
}

// The next sound goes to the same helper, which cuts off what plays; once nothing has been
// heard for a while the helper is let go, and reaped from the event loop.
TEST_F(SoundTest, ASoundCutsTheOneThatPlaysAndTheHelperGoesAfterALinger) {
  Watchdog watchdog;
  SoundPlayer audio(AppHost(), kHelper, SoundPlayer::kAnswerTimeoutMs, 1000);
  audio.Open(startSound);
  audio.Play();
  ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 1; }));
  const pid_t helper = audio.HelperProcess();
  // Cut once it is heard: SDL's disk driver gives each device a write position of its own in the
  // one file, and a device whose first write is still to come would write over the next sound.
  ASSERT_TRUE(HeardFrom(StereoSamples(startSound)));
  audio.Open(shortSound);
  audio.Play();
  ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 2; }));
  EXPECT_EQ(audio.HelperProcess(), helper) << "the running helper was not used again";
  ASSERT_TRUE(HeardFrom(StereoSamples(shortSound)));
  const std::vector<std::int16_t> heard = Heard(raw);
  const std::size_t cutAt = Find(heard, StereoSamples(shortSound));
  EXPECT_LT(cutAt, StereoSamples(startSound).size()) << "the first sound was heard to its end";

  // 0.9 s of sound, then the linger: the helper stays until both have passed on the clock.
  clock.Advance(1800);
  EXPECT_EQ(audio.HelperProcess(), helper);
  clock.Advance(200);
  EXPECT_EQ(audio.HelperProcess(), 0);
  EXPECT_TRUE(Until([&] { return Children().empty() && audio.HelpersLeaving() == 0; })) << "the helper was not reaped";
  // Asked again, a new one plays.
  audio.Open(shortSound);
  audio.Play();
  EXPECT_TRUE(Until([&] { return audio.SoundsStarted() == 3; }));
  EXPECT_NE(audio.HelperProcess(), helper);
  EXPECT_FALSE(watchdog.Fired());
}

// A new sound never waits behind what a running device still has to write (up to two buffers
// of the sound it cuts, or of silence after one that has just ended): the first buffer written
// for it carries it. SDL's disk driver starts its file anew with each device it opens.
TEST_F(SoundTest, EachSoundIsInTheFirstBufferWrittenForIt) {
  Watchdog watchdog;
  constexpr std::size_t kOneBuffer = 1024 * 2;  // samples of both channels
  // Where sound begins in what was heard, its own leading silence left out; npos if not heard.
  // A device whose thread writes before the sound is queued (it opens paused) writes one buffer of
  // silence first; under load that happens, and costs the sound one buffer. Whole buffers of
  // silence at the file's start are therefore not counted: nothing audible may come before it.
  auto beginning = [&](const std::vector<std::int16_t>& sound) {
    const std::vector<std::int16_t> heard = Heard(raw);
    const std::size_t found = Find(heard, sound);
    if (found == std::string::npos) return found;
    const auto audible = std::find_if(sound.begin(), sound.end(), [](std::int16_t s) { return s != 0; });
    const std::size_t begins = found - static_cast<std::size_t>(audible - sound.begin());
    const auto firstSound = std::find_if(heard.begin(), heard.end(), [](std::int16_t s) { return s != 0; });
    const std::size_t silentBuffers = static_cast<std::size_t>(firstSound - heard.begin()) / kOneBuffer;
    return begins - std::min(begins, silentBuffers * kOneBuffer);
  };
  SoundPlayer audio(AppHost(), kHelper);
  const std::vector<std::int16_t> first = StereoSamples(startSound), cutting = StereoSamples(shortSound),
                                  following = StereoSamples(GeneratedAssets() / "1101.wav");
  audio.Open(startSound);
  audio.Play();
  ASSERT_TRUE(HeardFrom(first));

  audio.Open(shortSound);
  audio.Play();
  ASSERT_TRUE(HeardFrom(cutting));
  EXPECT_LT(beginning(cutting), kOneBuffer) << "the sound waited behind the one it cut";

  // Once all of it has been written, the next comes while its device is still open.
  ASSERT_TRUE(Until([&] { return Heard(raw).size() >= Find(Heard(raw), cutting) + cutting.size(); }));
  audio.Open((GeneratedAssets() / "1101.wav").string());
  audio.Play();
  ASSERT_TRUE(HeardFrom(following));
  EXPECT_LT(beginning(following), kOneBuffer) << "the sound waited behind the silence after the one before";
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_FALSE(watchdog.Fired());
}

// A sound that cannot be played fails its handler at once, through the standard error report,
// and the sound before it has been cut off; the helper goes on with the next sound.
TEST_F(SoundTest, AMissingWaveEndsItsHandlerAsBefore) {
  SoundPlayer audio(AppHost(), kHelper);
  App().SetAudio(&audio);
  TMediaPlayer player;
  player.FileName = startSound;
  player.Open();
  player.Play();
  ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 1; }));
  ASSERT_TRUE(HeardFrom(StereoSamples(startSound)));  // the next cuts a sound that plays
  const std::string missing = (folder.path / "nothing.wav").string();
  bool handlerWentOn = false;
  App().Dispatch([&] {
    player.FileName = missing;
    player.Open();
    handlerWentOn = true;
  });
  EXPECT_FALSE(handlerWentOn);
  EXPECT_EQ(dialogs.ErrorTexts(),
            std::vector<std::string>{"Couldn't open " + missing + ": No such file or directory."});
  player.FileName = shortSound;
  player.Open();
  player.Play();
  EXPECT_TRUE(Until([&] { return audio.SoundsStarted() == 2; }));
  EXPECT_TRUE(HeardFrom(StereoSamples(shortSound)));
  EXPECT_EQ(dialogs.ErrorTexts().size(), 1u);
}

// Whatever keeps the helper from starting or answering is a device that cannot be opened: the
// run goes on in silence, and the report comes once, from the event loop, only when the main
// window is on screen, in Chinese with the system's own text below. No process is left behind.
TEST_F(SoundTest, WithoutAWorkingHelperTheReportComesOnceOverTheWindow) {
  FakeHelper notExecutable("#!/bin/sh\nexit 0\n", std::filesystem::perms::owner_read);
  FakeHelper endsAtOnce("#!/bin/sh\nexit 3\n");
  FakeHelper neverAnswers("#!/bin/sh\nexec sleep 60\n");
  struct Case {
    std::string helper;
    std::string driver;
    std::string message;  // empty: the audio system's own text, whatever it is
  };
  const std::vector<Case> cases = {
      {"/nonexistent/lumio-audio", "disk", "Cannot start /nonexistent/lumio-audio: No such file or directory"},
      {notExecutable.path, "disk", "Cannot start " + notExecutable.path + ": Permission denied"},
      {"", "disk", "Cannot start lumio-audio: No such file or directory"},
      {endsAtOnce.path, "disk", "lumio-audio ended without an answer (exit status 3)"},
      {neverAnswers.path, "disk", "lumio-audio gave no answer within 300 ms"},
      {kHelper, "no-such-driver", ""},
  };
  bool shown = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helper + " " + c.driver);
    Watchdog watchdog;
    ScopedVariable driverNamed("SDL_AUDIODRIVER", c.driver);
    SoundPlayer audio(AppHost(), c.helper, 300);
    App().SetAudio(&audio);
    int ticks = 0;
    TTimer tick([&] { ++ticks; }, 100, true);
    const std::int64_t began = clock.Now();
    TMediaPlayer player;
    player.FileName = startSound;
    player.Open();
    player.Play();
    // Learnt later, not in the handler; until the window is up the report waits.
    EXPECT_TRUE(dialogs.boxes.empty());
    ASSERT_TRUE(Until([&] {
      clock.Advance(100);
      return App().AudioDeviceMissing();
    }));
    if (!shown) {
      EXPECT_TRUE(ReportsAfter(1000).empty()) << "reported before the window was on screen";
      ShowWindow();
      shown = true;
    }
    const std::vector<std::string> reports = ReportsAfter(100);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].rfind(kNoDeviceLine, 0), 0u) << reports[0];
    const std::string text = reports[0].substr(kNoDeviceLine.size());
    if (c.message.empty()) {
      EXPECT_GT(text.size(), 1u);
      EXPECT_EQ(text.find("Unknown error code"), std::string::npos);
    } else {
      EXPECT_EQ(text, c.message + ".");
    }
    // The run is silent from now on: no second report, no second try, and the ticks went on.
    player.Open();
    player.Play();
    EXPECT_EQ(ReportsAfter(1000).size(), 1u);
    EXPECT_EQ(ticks, (clock.Now() - began) / 100);
    EXPECT_TRUE(Until([&] {
      clock.Advance(100);
      return Children().empty();
    })) << "a helper left behind";
    EXPECT_FALSE(watchdog.Fired());
    dialogs.boxes.clear();
    App().SetAudio(nullptr);
  }
}

// A helper that answers after a while is waited for on the event loop only: the answer counts
// when it comes in time, and one that comes after the time allowed finds the helper killed.
TEST_F(SoundTest, AHelperThatAnswersLateHoldsNothing) {
  FakeHelper answersInOneSecond(
      "#!/usr/bin/python3\n"
      "import socket, time\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET, fileno=3)\n"
      "while True:\n"
      "    request = s.recv(65536)\n"
      "    if not request: break\n"
      "    if request[:1] == b'S':\n"
      "        time.sleep(1)\n"
      "        s.send(b'K176400 88200')\n");
  Watchdog watchdog;
  ShowWindow();
  SoundPlayer audio(AppHost(), answersInOneSecond.path, 2000);
  int ticks = 0;
  TTimer tick([&] { ++ticks; }, 100, true);
  audio.Open(shortSound);
  audio.Play();
  // The clock goes on while the helper sleeps; the answer comes within the 2 s allowed.
  clock.Advance(1500);
  EXPECT_EQ(ticks, 15);
  ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 1; }));
  EXPECT_TRUE(ReportsAfter(5000).empty());

  // Too late: the time allowed passes on the clock before the answer is read.
  audio.Play();
  clock.Advance(2000);
  EXPECT_EQ(audio.HelperProcess(), 0) << "a helper past its time was kept";
  EXPECT_TRUE(Until([&] { return Children().empty(); }));
  EXPECT_EQ(ReportsAfter(100), std::vector<std::string>{kNoDeviceLine + "lumio-audio gave no answer within 2000 ms."});
  EXPECT_FALSE(watchdog.Fired());
}

// A helper that crashes, is killed or stops takes only its sound with it: no report, the dead
// one is reaped from the event loop, and the next sound starts a new one.
TEST_F(SoundTest, AHelperThatDiesOrStopsMidSoundTakesOnlyItsSound) {
  Watchdog watchdog;
  // On screen, so that a report, if one came, would be shown.
  ShowWindow();
  for (int signal : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(signal);
    SoundPlayer audio(AppHost(), kHelper, 1000, 500);
    audio.Open(startSound);
    audio.Play();
    ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 1; }));
    const pid_t first = audio.HelperProcess();
    ASSERT_EQ(kill(first, signal), 0);
    if (signal == SIGKILL) {
      ASSERT_TRUE(Until([&] { return audio.HelperProcess() == 0; })) << "its end was not seen";
      EXPECT_TRUE(Children().empty()) << "left as a zombie";
    } else {
      // A stopped helper is let go after its sound and linger, and killed when it does not leave.
      clock.Advance(2200 + 500);
      EXPECT_EQ(audio.HelperProcess(), 0);
      clock.Advance(SoundPlayer::kLeaveMs);
      EXPECT_TRUE(Until([&] {
        clock.Advance(50);
        return Children().empty();
      })) << "the stopped helper was not killed and reaped";
    }
    audio.Open(shortSound);
    audio.Play();
    ASSERT_TRUE(Until([&] { return audio.SoundsStarted() == 2; }));
    EXPECT_NE(audio.HelperProcess(), first);
    EXPECT_TRUE(ReportsAfter(100).empty());
    EXPECT_FALSE(App().AudioDeviceMissing()) << "a helper's end taken for a missing device";
  }
  EXPECT_FALSE(watchdog.Fired());
}

// A helper's numbers are bounded before anything is computed from them: whatever it says, the
// helper is let go after the sound it tells of (no longer than an hour) and the linger.
TEST_F(SoundTest, AHelpersNumbersAreBoundedBeforeAnyArithmetic) {
  struct Case {
    std::string answer;
    std::int64_t soundMs;
  };
  const std::vector<Case> cases = {
      {"K176400 88200", 500},
      {"K1 2147483", 3'600'000},
      {"K0 88200", 3'600'000},
      {"K176400 99999999999999999999999999", 3'600'000},
      {"K1 18446744073709551615", 3'600'000},
      // 2^40 bytes at 2^32 a second at most: 256 s.
      {"K18446744073709551615 18446744073709551615", 256'000},
      {"K99999999999999999999 176400", 0},
      {"K176400", 0},
      {"K-5 -7", 0},
      {"Kabc def", 0},
  };
  constexpr int kLinger = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Watchdog watchdog;
    FakeHelper answers(
        "#!/usr/bin/python3\n"
        "import socket\n"
        "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET, fileno=3)\n"
        "while True:\n"
        "    request = s.recv(65536)\n"
        "    if not request: break\n"
        "    if request[:1] == b'S': s.send(b'" +
        c.answer + "')\n");
    SoundPlayer audio(AppHost(), answers.path, SoundPlayer::kAnswerTimeoutMs, kLinger);
    audio.Open(shortSound);
    audio.Play();
    ASSERT_TRUE(Until([&] { return !audio.AwaitingAnswer(); }));
    const pid_t helper = audio.HelperProcess();
    ASSERT_GT(helper, 0);
    clock.Advance(c.soundMs + kLinger - 1);
    EXPECT_EQ(audio.HelperProcess(), helper) << "let go before its sound and linger were over";
    clock.Advance(1);
    EXPECT_EQ(audio.HelperProcess(), 0) << "kept after its sound and linger";
    EXPECT_TRUE(Until([&] { return Children().empty(); }));
    EXPECT_FALSE(watchdog.Fired());
  }
}

// A helper that floods the game with answers gets a few read each time the event loop turns,
// and the rest at the next turns: the game's own events come in between.
TEST_F(SoundTest, AFloodOfAnswersIsReadAFewAtATime) {
  Watchdog watchdog;
  const std::filesystem::path sent = folder.path / "sent";
  FakeHelper floods(
      "#!/usr/bin/python3\n"
      "import socket, time\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET, fileno=3)\n"
      "s.recv(65536)\n"
      "for _ in range(100): s.send(b'K176400 88200')\n"
      "open('" +
      sent.string() +
      "', 'w').close()\n"
      "time.sleep(60)\n");
  SoundPlayer audio(AppHost(), floods.path);
  audio.Open(shortSound);
  audio.Play();
  // All of them wait on the socket before the first turn.
  for (int wait = 0; wait < 1000 && !std::filesystem::exists(sent); ++wait) usleep(10000);
  ASSERT_TRUE(std::filesystem::exists(sent));
  int turns = 0;
  int before = 0;
  while (audio.SoundsStarted() < 100 && turns < 1000) {
    ASSERT_EQ(clock.ServeDescriptors(1000), 1);
    ++turns;
    EXPECT_LE(audio.SoundsStarted() - before, SoundPlayer::kAnswersPerTurn);
    before = audio.SoundsStarted();
  }
  EXPECT_EQ(audio.SoundsStarted(), 100);
  EXPECT_GE(turns, 100 / SoundPlayer::kAnswersPerTurn);
  EXPECT_FALSE(watchdog.Fired());
}

// A prepared helper whose sound system hangs at the start (it never answers, or is stopped) is
// given the five seconds and no more: then it is killed, the report comes once over the window,
// and the game goes on in silence with no helper left.
TEST_F(SoundTest, APreparedHelperThatHangsIsKilledAfterFiveSeconds) {
  FakeHelper hangs("#!/bin/sh\nexec sleep 60\n");
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "silent");
    Watchdog watchdog;
    ShowWindow();
    SoundPlayer audio(AppHost(), hangs.path);
    App().SetAudio(&audio);
    const pid_t prepared = SoundPlayer::Prepare(hangs.path);
    ASSERT_GT(prepared, 0);
    if (stopped) {
      ASSERT_EQ(kill(prepared, SIGSTOP), 0);
    }
    TMediaPlayer player;
    player.FileName = startSound;
    player.Open();
    player.Play();
    ASSERT_EQ(audio.HelperProcess(), prepared);
    clock.Advance(SoundPlayer::kAnswerTimeoutMs - 1);
    EXPECT_EQ(audio.HelperProcess(), prepared);
    EXPECT_TRUE(ReportsAfter(0).empty());
    clock.Advance(1);
    EXPECT_EQ(audio.HelperProcess(), 0) << "a hanging helper was kept";
    EXPECT_EQ(ReportsAfter(100),
              std::vector<std::string>{kNoDeviceLine + "lumio-audio gave no answer within 5000 ms."});
    EXPECT_TRUE(Until([&] {
      clock.Advance(50);
      return Children().empty();
    })) << "the hanging helper was left behind";
    player.Open();
    player.Play();
    EXPECT_EQ(audio.HelperProcess(), 0) << "a silent run started another helper";
    EXPECT_EQ(ReportsAfter(SoundPlayer::kAnswerTimeoutMs * 2).size(), 1u);
    EXPECT_FALSE(watchdog.Fired());
    dialogs.boxes.clear();
    App().SetAudio(nullptr);
  }
}

// The start's helper is started before the event loop and taken over by the first sound.
TEST_F(SoundTest, ThePreparedHelperIsTakenOverByTheFirstSound) {
  {
    SoundPlayer audio(AppHost(), kHelper);
    const pid_t prepared = SoundPlayer::Prepare(kHelper);
    ASSERT_GT(prepared, 0);
    audio.Open(startSound);
    audio.Play();
    EXPECT_EQ(audio.HelperProcess(), prepared) << "the prepared helper was not taken over";
    EXPECT_TRUE(Until([&] { return audio.SoundsStarted() == 1; }));
    EXPECT_TRUE(HeardFrom(StereoSamples(startSound)));
  }
  EXPECT_TRUE(Children().empty()) << "the helper outlived the player";
  // Prepared and never used, it goes when the program ends.
  ASSERT_GT(SoundPlayer::Prepare(kHelper), 0);
  SoundPlayer::DropPrepared();
  EXPECT_TRUE(Children().empty());
}

// Qt's xcb plugin takes DESKTOP_STARTUP_ID out of the environment while the application object
// is made, on the main thread while others may read it: helpers get the copy kept before that.
// In a child process, since the kept copy lasts for the rest of the run.
TEST(SoundHelper, GetsTheEnvironmentKeptBeforeQtChangedIt) {
  EXPECT_EXIT(
      {
        setenv("DESKTOP_STARTUP_ID", "lumio-test_TIME0", 1);
        SoundHelperClient::KeepEnvironment();
        unsetenv("DESKTOP_STARTUP_ID");
        setenv("LUMIO_SET_LATER", "1", 1);
        SoundHelperClient helper;
        if (!helper.Start(kHelper).empty()) std::_Exit(3);
        // The parent goes on once the exec is past return, a moment before the new program's
        // environment is in place: until then the file reads empty.
        const std::string proc = "/proc/" + std::to_string(helper.Process()) + "/environ";
        std::string environment;
        for (int wait = 0; wait < 500 && (environment = ReadBytes(proc)).empty(); ++wait) usleep(10000);
        helper.Kill();
        const bool kept =
            environment.find(std::string("DESKTOP_STARTUP_ID=lumio-test_TIME0\0", 36)) != std::string::npos;
        const bool later = environment.find("LUMIO_SET_LATER=") != std::string::npos;
        std::_Exit(!kept ? 1 : later ? 2 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// The end of its socket stops the helper at once, while it plays: that is how closing the game,
// or the game crashing, silences it.
TEST(SoundHelper, LeavesByItselfWhenTheGameIsGone) {
  ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  SoundHelperClient helper;
  ASSERT_EQ(helper.Start(kHelper), "");
  ASSERT_TRUE(helper.Send("S" + (GeneratedAssets() / "1111.wav").string()));
  pollfd answer{helper.SocketFd(), POLLIN, 0};
  ASSERT_EQ(poll(&answer, 1, 10000), 1);
  std::string message;
  ASSERT_EQ(helper.Receive(message), SoundHelperClient::Received::Message);
  EXPECT_EQ(message.substr(0, 1), "K");
  helper.CloseSocket();
  pollfd ended{helper.ProcessFd(), POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, 10000), 1) << "still there 10 s after its socket closed";
  const int status = helper.Reap();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(Children(), std::vector<pid_t>{});
}

// Whether a process is there and not a zombie.
bool Lives(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t state = text.rfind(')');
  return state != std::string::npos && state + 2 < text.size() && text[state + 2] != 'Z';
}

// Waits up to 10 s of real time for what holds.
bool Eventually(const std::function<bool()>& done) {
  for (int wait = 0; wait < 1000; ++wait) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

// The numbers of a process's open descriptors.
std::vector<int> Descriptors(pid_t pid) {
  std::vector<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    fds.push_back(std::stoi(entry.path().filename().string()));
  }
  std::sort(fds.begin(), fds.end());
  return fds;
}

// The helper gets its socket and the standard streams, nothing else of the game's (a descriptor
// the game left open to programs it starts included), and its socket does not reach what it starts.
TEST(SoundHelper, GetsOnlyItsSocketAndKeepsItFromWhatItStarts) {
  ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  const int open = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(open, 0);
  ASSERT_EQ(dup2(open, 57), 57);
  close(open);
  SoundHelperClient helper;
  ASSERT_EQ(helper.Start(kHelper), "");
  close(57);
  ASSERT_TRUE(helper.Send("W"));
  pollfd answer{helper.SocketFd(), POLLIN, 0};
  ASSERT_EQ(poll(&answer, 1, 10000), 1);
  std::string message;
  ASSERT_EQ(helper.Receive(message), SoundHelperClient::Received::Message);
  EXPECT_EQ(Descriptors(helper.Process()), (std::vector<int>{0, 1, 2, 3}));
  const std::string flags = ReadBytes("/proc/" + std::to_string(helper.Process()) + "/fdinfo/3");
  const std::size_t at = flags.find("flags:");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(std::stoul(flags.substr(at + 6), nullptr, 8) & O_CLOEXEC, 0u) << "the helper's socket reaches its children";
  helper.Kill();
}

// The game's end of the socket never reaches another program it starts: such a program, still
// running, does not keep a helper alive whose socket the game has closed.
TEST(SoundHelper, AProgramStartedLaterDoesNotKeepTheHelperAlive) {
  ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  Watchdog watchdog;
  SoundHelperClient helper;
  ASSERT_EQ(helper.Start(kHelper), "");
  // Started as any program would be, with every descriptor that is not close-on-exec.
  pid_t other = 0;
  char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
  ASSERT_EQ(posix_spawnp(&other, "sleep", nullptr, nullptr, argv, environ), 0);
  helper.CloseSocket();
  pollfd ended{helper.ProcessFd(), POLLIN, 0};
  EXPECT_EQ(poll(&ended, 1, 10000), 1) << "the helper stayed while another program held the game's end";
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  helper.Kill();
  EXPECT_FALSE(watchdog.Fired());
}

// A helper that does not read (busy, or stuck in the sound system) fills its socket: a message
// that does not fit is dropped, and the helper is not taken for gone; one that has gone is.
TEST(SoundHelper, AFullSocketIsNotAHelperThatHasGone) {
  FakeHelper neverReads("#!/bin/sh\nexec sleep 60\n");
  SoundHelperClient helper;
  ASSERT_EQ(helper.Start(neverReads.path), "");
  const std::string large(60000, 'S');
  bool full = false;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(helper.Send(large)) << "message " << i;
    if (send(helper.SocketFd(), large.data(), large.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == EAGAIN) {
      full = true;
    }
  }
  ASSERT_TRUE(full) << "the socket never filled";
  ASSERT_EQ(kill(helper.Process(), SIGKILL), 0);
  pollfd ended{helper.ProcessFd(), POLLIN, 0};
  ASSERT_EQ(poll(&ended, 1, 10000), 1);
  EXPECT_FALSE(helper.Send("C")) << "a helper that has gone taken for one that is busy";
  helper.Kill();
}

// A helper leads a process group of its own, and what it started goes with it: when it is
// killed (also while stopped, which only SIGKILL ends at once) and when it ends by itself.
TEST(SoundHelper, WhatAHelperStartedGoesWithIt) {
  TemporaryFolder folder;
  const std::string childFile = (folder.path / "child").string();
  for (const bool endsByItself : {false, true}) {
    SCOPED_TRACE(endsByItself ? "ends by itself" : "killed while stopped");
    Watchdog watchdog;
    std::filesystem::remove(childFile);
    FakeHelper startsAChild("#!/bin/sh\nsleep 60 &\necho $! > " + childFile + ".new\nmv " + childFile + ".new " +
                            childFile + "\n" + (endsByItself ? "exit 0\n" : "exec sleep 61\n"));
    SoundHelperClient helper;
    ASSERT_EQ(helper.Start(startsAChild.path), "");
    ASSERT_TRUE(Eventually([&] { return std::filesystem::exists(childFile); }));
    const pid_t child = std::stoi(ReadBytes(childFile));
    ASSERT_TRUE(Lives(child));
    EXPECT_EQ(getpgid(child), helper.Process());
    EXPECT_EQ(getpgid(helper.Process()), helper.Process());
    if (endsByItself) {
      pollfd ended{helper.ProcessFd(), POLLIN, 0};
      ASSERT_EQ(poll(&ended, 1, 10000), 1);
      EXPECT_GE(helper.Reap(), 0);
    } else {
      ASSERT_EQ(kill(helper.Process(), SIGSTOP), 0);
      helper.Kill();
    }
    EXPECT_TRUE(Eventually([&] { return !Lives(child); })) << "the helper's child outlived it";
    if (Lives(child)) kill(child, SIGKILL);
    EXPECT_FALSE(watchdog.Fired());
  }
}

// The helper on the logging stand-in for libSDL2 (tests/FakeSdl.cpp): its calls, in order.
class SoundHelperOnFakeSdl : public ::testing::Test {
 protected:
  void Start() {
    ScopedVariable library("LD_LIBRARY_PATH", LUMIO_FAKE_SDL_FOLDER);
    ScopedVariable log("FAKE_SDL_LOG", logPath.string());
    ASSERT_EQ(helper.Start(kHelper), "");
  }
  // The answer to a request.
  std::string Ask(const std::string& request) {
    if (!helper.Send(request)) return "(not sent)";
    pollfd answer{helper.SocketFd(), POLLIN, 0};
    if (poll(&answer, 1, 10000) != 1) return "(no answer)";
    std::string message;
    if (helper.Receive(message) != SoundHelperClient::Received::Message) return "(gone)";
    return message;
  }
  struct Call {
    long long ms;
    std::string what;
  };
  std::vector<Call> Calls() const {
    std::vector<Call> calls;
    std::ifstream log(logPath);
    for (std::string line; std::getline(log, line);) {
      const std::size_t space = line.find(' ');
      calls.push_back({std::stoll(line.substr(0, space)), line.substr(space + 1)});
    }
    return calls;
  }
  // Where the first call that is what comes, or -1.
  int Index(const std::string& what) const {
    const std::vector<Call> calls = Calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].what == what) return static_cast<int>(i);
    }
    return -1;
  }
  std::string Trace() const {
    std::string all;
    for (const Call& call : Calls()) all += std::to_string(call.ms) + " " + call.what + "\n";
    return all;
  }

  TemporaryFolder folder;
  std::filesystem::path logPath = folder.path / "sdl.log";
  SoundHelperClient helper;
  Watchdog watchdog;
};

// Each sound gets a device of its own: what plays is silenced before the next sound is read,
// and its device is closed once the next one plays, so that one device at a time stays open.
TEST_F(SoundHelperOnFakeSdl, CutsWhatPlaysBeforeReadingTheNextAndClosesItsDevice) {
  Start();
  ASSERT_EQ(Ask("S/first.wav").substr(0, 1), "K");
  ASSERT_EQ(Ask("S/second.wav").substr(0, 1), "K");
  ASSERT_EQ(Ask("S/third.wav").substr(0, 1), "K");
  // The device before closes once the next plays, on the helper's own time: wait for it.
  ASSERT_TRUE(Eventually([&] { return Index("close 1") >= 0 && Index("close 2") >= 0; }))
      << "a device before was never closed\n"
      << Trace();
  const int cut = Index("clear 1"), paused = Index("pause 1 1"), read = Index("read /second.wav");
  const int opened = Index("open 2"), closed = Index("close 1");
  ASSERT_GE(read, 0) << Trace();
  EXPECT_GE(cut, 0) << Trace();
  EXPECT_LT(cut, read) << "the sound went on while the next was read\n" << Trace();
  EXPECT_GE(paused, 0) << Trace();
  EXPECT_LT(paused, read) << Trace();
  EXPECT_GT(closed, opened) << "the device before was not closed once the next played\n" << Trace();
  EXPECT_GT(Index("close 2"), Index("open 3")) << Trace();
  helper.Kill();
}

// Where the system allows one open device only, the one before is closed and the next sound
// gets a new one instead of no sound.
TEST_F(SoundHelperOnFakeSdl, ClosesTheDeviceBeforeWhereOnlyOneMayBeOpen) {
  ScopedVariable one("FAKE_SDL_ONE_DEVICE", "1");
  Start();
  ASSERT_EQ(Ask("S/first.wav").substr(0, 1), "K");
  EXPECT_EQ(Ask("S/second.wav").substr(0, 1), "K") << Trace();
  EXPECT_GE(Index("open refused"), 0) << Trace();
  EXPECT_LT(Index("close 1"), Index("open 2")) << Trace();
  EXPECT_GE(Index("queue 2 17640"), 0) << Trace();
  helper.Kill();
}

// A device stays open a while after its queue has run dry, so that what the sound system still
// holds is heard to its end; then it closes.
TEST_F(SoundHelperOnFakeSdl, KeepsTheDeviceOpenForTheTailOfASound) {
  Start();
  ASSERT_EQ(Ask("S/short.wav").substr(0, 1), "K");
  ASSERT_TRUE(Eventually([&] { return Index("close 1") >= 0; })) << "the device was never closed\n" << Trace();
  const std::vector<Call> calls = Calls();
  const long long drained = calls[Index("drained 1")].ms, closed = calls[Index("close 1")].ms;
  EXPECT_GE(closed - drained, 190) << "the tail was cut off\n" << Trace();
  helper.Kill();
}

// A request longer than the helper's buffer is refused as a whole, not played cut short.
TEST_F(SoundHelperOnFakeSdl, RefusesAMessageLongerThanItsBuffer) {
  Start();
  const std::string path = "/" + std::string(audio_protocol::kMaxMessage + 100, 'x');
  EXPECT_EQ(Ask("S" + path), "E" + std::string(std::strerror(ENAMETOOLONG)));
  EXPECT_EQ(Index("open 1"), -1) << Trace();
  EXPECT_EQ(Calls().size(), 0u) << Trace();
  // And it goes on with the next.
  EXPECT_EQ(Ask("S/next.wav").substr(0, 1), "K");
  helper.Kill();
}

// What the sound system's libraries write goes nowhere, unless LUMIO_AUDIO_DEBUG=1 asks for it:
// SDL's disk driver always says that it runs.
TEST(SoundHelper, KeepsItsLibrariesQuietUnlessAsked) {
  ScopedVariable driver("SDL_AUDIODRIVER", "disk");
  ScopedVariable file("SDL_DISKAUDIOFILE", "/dev/null");
  TemporaryFolder folder;
  for (const std::string debug : {"", "1"}) {
    SCOPED_TRACE(debug);
    ScopedVariable asked("LUMIO_AUDIO_DEBUG", debug);
    const std::filesystem::path written = folder.path / ("stderr" + debug);
    const int saved = dup(STDERR_FILENO);
    const int into = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(into, STDERR_FILENO);
    close(into);
    SoundHelperClient helper;
    const std::string started = helper.Start(kHelper);
    dup2(saved, STDERR_FILENO);
    close(saved);
    ASSERT_EQ(started, "");
    // The driver speaks when a device opens: for a sound.
    for (const std::string& request : {std::string("W"), "S" + (GeneratedAssets() / "1106.wav").string()}) {
      ASSERT_TRUE(helper.Send(request));
      pollfd answer{helper.SocketFd(), POLLIN, 0};
      ASSERT_EQ(poll(&answer, 1, 10000), 1);
      std::string message;
      ASSERT_EQ(helper.Receive(message), SoundHelperClient::Received::Message);
      EXPECT_EQ(message.substr(0, 1), "K") << request;
    }
    helper.CloseSocket();
    pollfd ended{helper.ProcessFd(), POLLIN, 0};
    ASSERT_EQ(poll(&ended, 1, 10000), 1);
    helper.Reap();
    const std::string text = ReadBytes(written);
    if (debug.empty()) {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find("disk"), std::string::npos) << text;
    }
  }
}

// A sound needs no session bus: the helper leaves it alone. The bus here takes connections but
// never answers, so a helper that tried it would also hang in the handshake and give no answer.
TEST(SoundHelper, DoesNotUseTheSessionBus) {
  ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  TemporaryFolder folder;
  const std::string path = (folder.path / "bus").string();
  const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(bus, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(bus, 4), 0);
  SoundHelperClient helper;
  {
    ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
    ASSERT_EQ(helper.Start(kHelper), "");
  }
  ASSERT_TRUE(helper.Send("S" + (GeneratedAssets() / "1111.wav").string()));
  pollfd answer{helper.SocketFd(), POLLIN, 0};
  ASSERT_EQ(poll(&answer, 1, 10000), 1) << "no answer";
  std::string message;
  ASSERT_EQ(helper.Receive(message), SoundHelperClient::Received::Message);
  EXPECT_EQ(message.substr(0, 1), "K");
  helper.Kill();
  EXPECT_LT(accept(bus, nullptr, nullptr), 0) << "the helper connected to the session bus";
  close(bus);
}

}  // namespace

namespace {

std::vector<std::string> Environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

}  // namespace

// Qt takes DESKTOP_STARTUP_ID out while fontconfig's thread reads the environment: with the entry
// last, the removal shifts no other entry under the reader.
TEST(StartupId, GoesLastSoThatItsRemovalMovesNoOtherEntry) {
  unsetenv("DESKTOP_STARTUP_ID");
  const std::vector<std::string> without = Environment();
  PutStartupIdLastInEnvironment();
  EXPECT_EQ(Environment(), without) << "no startup id: nothing changes";

  setenv("DESKTOP_STARTUP_ID", "menu-42_TIME1234", 1);
  setenv("LUMIO_SET_AFTER_THE_ID", "1", 1);
  PutStartupIdLastInEnvironment();
  std::vector<std::string> entries = Environment();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "DESKTOP_STARTUP_ID=menu-42_TIME1234");
  char** before = environ;
  std::vector<char*> pointers(environ, environ + entries.size() - 1);
  unsetenv("DESKTOP_STARTUP_ID");
  EXPECT_EQ(environ, before) << "removing the last entry keeps the array";
  EXPECT_EQ(std::vector<char*>(environ, environ + pointers.size()), pointers) << "and every other entry in its place";
  EXPECT_EQ(environ[pointers.size()], nullptr);
  unsetenv("LUMIO_SET_AFTER_THE_ID");
}
