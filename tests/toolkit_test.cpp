#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QtMath>
#include <QMouseEvent>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <future>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "tests/Fixtures.h"
#include "toolkit/Errors.h"
#include "toolkit/RegionalFormats.h"
#include "toolkit/SdlAudio.h"
#include "toolkit/TBanner.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TForm.h"
#include "toolkit/TMediaPlayer.h"
#include "toolkit/TOutline.h"
#include "toolkit/TTimer.h"
#include "toolkit/Text.h"

namespace {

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
  EXPECT_EQ(Utf8FromBig5("\xC4\x5F" "cd"), "寶cd");
  Text longText(std::string(300, 'x'));
  EXPECT_EQ(longText.Length(), 255u);
  EXPECT_EQ((longText + Text("y")).Length(), 255u);
}

TEST(LineList, ReadsWithDepthTabsAndRejectsIndexesPastTheEnd) {
  TOutline list{"a", "b"};
  list.Add("nested", 3);
  EXPECT_EQ(list.Line(3).Bytes(), "\t\tnested");
  list.SetLine(3, "deep");
  EXPECT_EQ(list.Line(3).Bytes(), "\t\tdeep");
  EXPECT_EQ(list.ItemAt(3).depth, 3);
  list.Add(std::string(255, 'z'), 2);
  EXPECT_EQ(list.Line(4).Length(), 255u);
  EXPECT_EQ(list.Line(4).Bytes().front(), '\t');
  for (int bad : {0, 5, 99}) {
    try {
      list.Line(bad);
      ADD_FAILURE() << "line " << bad << " was read";
    } catch (const EOutlineError& error) {
      EXPECT_EQ(error.Message(), "Outline index not found");
    }
    EXPECT_THROW(list.SetLine(bad, "x"), EOutlineError);
  }
}

TEST_F(ToolkitTest, BannerScrollsOnePixelEvery20msAndRestartsWhenTextIsSet) {
  TForm form;
  TBanner banner(&form);
  banner.setGeometry(0, 0, 177, 20);
  banner.SetScrollText("hello");
  EXPECT_EQ(banner.TextLeft(), 177);  // enters at the right edge
  clock.Advance(200);
  EXPECT_EQ(banner.ScrollOffset(), 10);
  EXPECT_EQ(banner.TextLeft(), 167);
  banner.SetScrollText("hello");  // the same text restarts too
  EXPECT_EQ(banner.ScrollOffset(), 0);
  EXPECT_EQ(banner.TextLeft(), 177);
}

TEST_F(ToolkitTest, BannerRepeatsTheTextWithNoGap) {
  TForm form;
  TBanner banner(&form);
  banner.setGeometry(0, 0, 100, 20);
  banner.SetScrollText("repeat me  ");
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
  banner.SetScrollText("WWWW");
  form.show();
  clock.Advance(20 * 100);  // the text has reached the left edge
  EXPECT_GT(textPixels(), 20);
  form.hide();
  banner.SetScrollText("");
  form.show();
  clock.Advance(20 * 100);
  EXPECT_EQ(textPixels(), 0) << "the text set while hidden was not the one shown";
}

// The banner's first text is drawn on a thread while the window is made: it must be the very
// strip this thread would draw.
TEST(BannerStrip, DrawnOnAnotherThreadIsTheSameAsHere) {
  QFont font;
  font.setFamilies({"AR PL UMing TW", "Noto Serif CJK TC", "Noto Sans CJK TC"});
  font.setPixelSize(16);
  font.setBold(true);
  for (const qreal ratio : {1.0, 2.0}) {
    const TBanner::StripLook look{Big5("幸福的母親,正準備迎接新生命的來臨......    "), font, clBlue, clWhite, 20, ratio};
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
  EXPECT_EQ(WithoutTimeZone(GetParam().format).toStdString(), GetParam().withoutZone);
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
    EXPECT_FALSE(shown.contains("UTC") || shown.contains("GMT"))
        << locale.name().toStdString() << ": " << shown.toStdString();
    QString fields = formats.longTime;
    fields.remove(QRegularExpression("'[^']*'"));
    EXPECT_FALSE(fields.contains('t') || fields.contains('B'))
        << locale.name().toStdString() << ": " << formats.longTime.toStdString();
    EXPECT_FALSE(formats.shortDate.isEmpty()) << locale.name().toStdString();
  }
}

// The sound helper built beside the tests.
const std::string kHelper = LUMIO_AUDIO_HELPER;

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

// Waits, without reaping it, until the process has ended.
void AwaitEnd(pid_t process) {
  siginfo_t info{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOWAIT), 0);
}

// A program in a temporary folder that takes the helper's place.
struct FakeHelper {
  explicit FakeHelper(const std::string& script, std::filesystem::perms perms = std::filesystem::perms::owner_all) {
    char pattern[] = "/tmp/lumio-fake-helper.XXXXXX";
    folder = mkdtemp(pattern);
    path = (folder / "lumio-audio").string();
    std::ofstream(path) << script;
    std::filesystem::permissions(path, perms);
  }
  ~FakeHelper() { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  std::string path;
};

TEST(WaveDevice, PlaysInTheBackgroundAndReportsSdlsOwnErrors) {
  // SDL's dummy driver consumes sound like a real card, with no card needed.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  SdlAudio audio(kHelper);
  const std::string wave = (GeneratedAssets() / "1111.wav").string();
  audio.Open(wave);
  EXPECT_EQ(audio.QueuedBytes(), 0u);  // opened, not yet started
  audio.Play();
  const std::size_t queued = audio.QueuedBytes();
  EXPECT_GT(queued, 22050u);  // about a second of sound, returned before it was heard
  audio.Open(wave);
  EXPECT_EQ(audio.QueuedBytes(), 0u) << "the earlier sound goes on";

  const std::string missing = (GeneratedAssets() / "nothing.wav").string();
  try {
    audio.Open(missing);
    ADD_FAILURE() << "a missing file opened";
  } catch (const EMCIDeviceError& error) {
    EXPECT_EQ(error.Message(), "Couldn't open " + missing);
    EXPECT_EQ(dynamic_cast<const ENoAudioDevice*>(&error), nullptr) << "a missing file taken for a missing device";
  }
  try {
    audio.Open((GeneratedAssets() / "4001.bmp").string());
    ADD_FAILURE() << "a picture opened as a sound";
  } catch (const EMCIDeviceError& error) {
    EXPECT_FALSE(error.Message().empty());
    EXPECT_NE(error.Message(), "Unknown error code");
    EXPECT_EQ(dynamic_cast<const ENoAudioDevice*>(&error), nullptr) << "a picture taken for a missing device";
  }
  EXPECT_FALSE(SdlMapped()) << "SDL loaded into the game instead of the helper";
}

TEST(WaveDevice, ADeviceThatCannotOpenIsToldApartFromABadFile) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string driver = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  SdlAudio audio(kHelper);
  try {
    audio.Open((GeneratedAssets() / "1111.wav").string());
    ADD_FAILURE() << "a device opened with no driver";
  } catch (const ENoAudioDevice& error) {
    EXPECT_FALSE(error.Message().empty());
    EXPECT_NE(error.Message(), "Unknown error code");
  }
  audio.Play();  // nothing to play, nothing to fail
  EXPECT_FALSE(audio.LibraryLoaded()) << "SDL kept after the device failed to open";
  EXPECT_EQ(Children(), std::vector<pid_t>{}) << "the helper stays after the device failed to open";
  if (driver.empty()) {
    unsetenv("SDL_AUDIODRIVER");
  } else {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  }
}

// An open SDL device keeps a thread running even in silence: the helper that holds it runs only
// for a sound, and SDL never enters this process at all.
TEST_F(ToolkitTest, WaveDeviceSleepsWhenNothingIsLeftToHear) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string wave = (GeneratedAssets() / "1111.wav").string();
  SdlAudio audio(kHelper);
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(Children(), std::vector<pid_t>{});

  // Opened and never played: asleep again a moment later, and the helper with SDL is gone.
  audio.Open(wave);
  EXPECT_TRUE(audio.DeviceOpen());
  EXPECT_EQ(Children(), std::vector<pid_t>{audio.HelperProcess()});
  EXPECT_FALSE(SdlMapped());
  clock.Advance(1000);
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_FALSE(audio.LibraryLoaded());
  EXPECT_EQ(Children(), std::vector<pid_t>{}) << "the helper left running or unreaped";
  // Played after it slept: woken in the sound's format and heard.
  audio.Play();
  EXPECT_TRUE(audio.DeviceOpen());
  EXPECT_GT(audio.QueuedBytes(), 22050u);

  // Awake as long as anything is left to hear, however long that takes.
  audio.Open(wave);
  audio.Play();
  for (int step = 0; step < 20 && audio.QueuedBytes() > 0; ++step) {
    clock.Advance(500);
    if (audio.QueuedBytes() > 0) {
      EXPECT_TRUE(audio.DeviceOpen()) << "asleep with sound left at step " << step;
    }
  }

  // Closing the player cuts the sound off and lets the device sleep at once.
  audio.Open(wave);
  audio.Play();
  audio.Close();
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(audio.QueuedBytes(), 0u);
  EXPECT_EQ(Children(), std::vector<pid_t>{}) << "the helper outlived Close";
  audio.Play();  // nothing open: nothing to hear
  EXPECT_FALSE(audio.DeviceOpen());

  // Asleep, the samples are let go and read again for the next Play; a file gone meanwhile
  // plays nothing and keeps the device asleep.
  const std::filesystem::path copy = std::filesystem::temp_directory_path() / "lumio-sleeping-sound.wav";
  std::filesystem::copy_file(wave, copy, std::filesystem::copy_options::overwrite_existing);
  audio.Open(copy.string());
  clock.Advance(1000);
  ASSERT_FALSE(audio.DeviceOpen());
  audio.Play();
  EXPECT_GT(audio.QueuedBytes(), 22050u);
  audio.Close();
  audio.Open(copy.string());
  clock.Advance(1000);
  std::filesystem::remove(copy);
  audio.Play();
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(Children(), std::vector<pid_t>{});

  // A missing file fails as before, and the device it opened for does not stay awake.
  EXPECT_THROW(audio.Open((GeneratedAssets() / "nothing.wav").string()), EMCIDeviceError);
  EXPECT_TRUE(audio.DeviceOpen());
  clock.Advance(1000);
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(Children(), std::vector<pid_t>{});
  EXPECT_FALSE(SdlMapped());
}

// A helper that crashes or is killed takes only its sound with it: the next sound starts a new
// one, and the dead one is reaped, whichever call finds it gone.
TEST_F(ToolkitTest, WaveDeviceOutlivesAHelperKilledMidSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string wave = (GeneratedAssets() / "1111.wav").string();
  enum class Finds { Open, Play, SilenceCheck };
  for (Finds finds : {Finds::Open, Finds::Play, Finds::SilenceCheck}) {
    SCOPED_TRACE(static_cast<int>(finds));
    SdlAudio audio(kHelper);
    audio.Open(wave);
    audio.Play();
    const pid_t killed = audio.HelperProcess();
    ASSERT_GT(killed, 0);
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    AwaitEnd(killed);
    switch (finds) {
      case Finds::Open:
        audio.Open(wave);
        EXPECT_TRUE(audio.DeviceOpen());
        audio.Play();
        EXPECT_GT(audio.QueuedBytes(), 22050u);
        EXPECT_EQ(Children(), std::vector<pid_t>{audio.HelperProcess()});
        break;
      case Finds::Play:
        // Still open on the sound: playing it again wakes a new helper for it.
        audio.Play();
        EXPECT_GT(audio.QueuedBytes(), 22050u);
        EXPECT_EQ(Children(), std::vector<pid_t>{audio.HelperProcess()});
        break;
      case Finds::SilenceCheck:
        clock.Advance(5000);
        EXPECT_FALSE(audio.DeviceOpen());
        EXPECT_EQ(Children(), std::vector<pid_t>{});
        break;
    }
    EXPECT_NE(audio.HelperProcess(), killed);
    audio.Close();
    EXPECT_EQ(Children(), std::vector<pid_t>{}) << "a zombie left";
  }
}

// Whatever keeps the helper from starting or answering is a device that cannot be opened: the
// game reports it once and plays on in silence, and no process is left behind.
TEST_F(ToolkitTest, WaveDeviceWithoutAWorkingHelperIsAMissingDevice) {
  const std::string wave = (GeneratedAssets() / "1111.wav").string();
  FakeHelper notExecutable("#!/bin/sh\nexit 0\n", std::filesystem::perms::owner_read);
  FakeHelper endsAtOnce("#!/bin/sh\nexit 3\n");
  FakeHelper neverAnswers("#!/bin/sh\nexec sleep 60\n");
  struct Case {
    std::string helper;
    int answerTimeoutMs;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/nonexistent/lumio-audio", 5000, "Cannot start /nonexistent/lumio-audio: No such file or directory"},
      {notExecutable.path, 5000, "Cannot start " + notExecutable.path + ": Permission denied"},
      {"", 5000, "Cannot start lumio-audio: No such file or directory"},
      {endsAtOnce.path, 5000, "lumio-audio ended without an answer (exit status 3)"},
      {neverAnswers.path, 300, "lumio-audio gave no answer within 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helper);
    SdlAudio audio(c.helper, c.answerTimeoutMs);
    App().SetAudio(&audio);
    TMediaPlayer player;
    player.FileName = wave;
    player.Open();
    player.Play();
    player.Open();  // the run is silent from now on: no second report, no second try
    player.Play();
    EXPECT_EQ(dialogs.ErrorTexts(), std::vector<std::string>{c.message + "."});
    EXPECT_FALSE(audio.DeviceOpen());
    EXPECT_EQ(Children(), std::vector<pid_t>{}) << "a helper left behind";
    dialogs.boxes.clear();
    App().SetAudio(nullptr);
  }
}

// A helper that hangs after opening the device (a sound server that stops answering) is killed
// at the next question instead of holding the game's event loop.
TEST_F(ToolkitTest, WaveDeviceLetsAHangingHelperGo) {
  FakeHelper opensThenHangs(
      "#!/usr/bin/python3\n"
      "import socket, time\n"
      "s = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET, fileno=3)\n"
      "s.recv(65536)\n"
      "s.send(b'K176400 88200')\n"
      "time.sleep(60)\n");
  SdlAudio audio(opensThenHangs.path, 2000);
  audio.Open((GeneratedAssets() / "1111.wav").string());
  EXPECT_TRUE(audio.DeviceOpen());
  audio.Play();  // half a second of sound, by the helper's word
  EXPECT_TRUE(audio.DeviceOpen());
  clock.Advance(1000);
  EXPECT_FALSE(audio.DeviceOpen());
  EXPECT_EQ(Children(), std::vector<pid_t>{});
}

// The end of its socket stops the helper at once, while it plays: that is how closing the game,
// or the game crashing, silences it.
TEST(WaveDevice, TheHelperLeavesByItselfWhenTheGameIsGone) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AudioHelper helper;
  ASSERT_EQ(helper.Start(kHelper), "");
  ASSERT_TRUE(helper.Send("O" + (GeneratedAssets() / "1111.wav").string()));
  bool timedOut = false;
  const std::optional<std::string> opened = helper.Receive(5000, timedOut);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->substr(0, 1), "K");
  ASSERT_TRUE(helper.Send("P"));
  ASSERT_TRUE(helper.Send("Q"));
  const std::optional<std::string> queued = helper.Receive(5000, timedOut);
  ASSERT_TRUE(queued);
  EXPECT_GT(std::stoul(queued->substr(1)), 22050u);
  // Given all the time it wants, it still leaves on its own, and cleanly.
  const int status = helper.Stop(10000);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
  EXPECT_EQ(Children(), std::vector<pid_t>{});
}

// A sound needs no session bus: the helper leaves it alone. The bus here takes connections but
// never answers, so a helper that tried it would also hang in the handshake and give no answer.
TEST(WaveDevice, TheHelperDoesNotUseTheSessionBus) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char pattern[] = "/tmp/lumio-bus.XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern);
  const std::string path = (folder / "bus").string();
  const int bus = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(bus, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(bus, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(bus, 4), 0);
  const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  AudioHelper helper;
  const std::string started = helper.Start(kHelper);
  if (saved) {
    setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
  } else {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ASSERT_EQ(started, "");
  ASSERT_TRUE(helper.Send("O" + (GeneratedAssets() / "1111.wav").string()));
  bool timedOut = false;
  const std::optional<std::string> opened = helper.Receive(5000, timedOut);
  ASSERT_TRUE(opened) << (timedOut ? "no answer" : "the helper ended");
  EXPECT_EQ(opened->substr(0, 1), "K");
  helper.Stop(5000);
  EXPECT_LT(accept(bus, nullptr, nullptr), 0) << "the helper connected to the session bus";
  close(bus);
  std::filesystem::remove_all(folder);
}

// The start sound's helper is started before anything else and taken over by the start's Open.
TEST_F(ToolkitTest, WaveDeviceTakesOverThePreparedStartSound) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string wave = (GeneratedAssets() / "1111.wav").string();
  const std::string other = (GeneratedAssets() / "1116.wav").string();
  const std::string missing = (GeneratedAssets() / "nothing.wav").string();
  {
    SdlAudio audio(kHelper);
    const pid_t prepared = SdlAudio::Prepare(wave, kHelper);
    ASSERT_GT(prepared, 0);
    audio.Open(wave);
    EXPECT_EQ(audio.HelperProcess(), prepared) << "the prepared helper was not taken over";
    EXPECT_TRUE(audio.DeviceOpen());
    // Taken over, it sleeps like any other when its sound is not played.
    clock.Advance(1000);
    EXPECT_FALSE(audio.DeviceOpen());
    EXPECT_EQ(Children(), std::vector<pid_t>{});
  }
  {
    // The error of a prepared sound comes at the Open, as it would have without preparing.
    SdlAudio audio(kHelper);
    const pid_t prepared = SdlAudio::Prepare(missing, kHelper);
    ASSERT_GT(prepared, 0);
    try {
      audio.Open(missing);
      ADD_FAILURE() << "a missing prepared file opened";
    } catch (const EMCIDeviceError& error) {
      EXPECT_EQ(error.Message(), "Couldn't open " + missing);
    }
    EXPECT_EQ(audio.HelperProcess(), prepared);
  }
  {
    // Another sound first: the prepared one is let go, and its answer is not taken for the other's.
    SdlAudio audio(kHelper);
    const pid_t prepared = SdlAudio::Prepare(missing, kHelper);
    ASSERT_GT(prepared, 0);
    audio.Open(other);
    const pid_t own = audio.HelperProcess();
    EXPECT_NE(own, prepared);
    EXPECT_EQ(Children(), std::vector<pid_t>{own}) << "the prepared helper left behind";
    // Only the first Open looks at it: the prepared path is now opened as any other.
    EXPECT_THROW(audio.Open(missing), EMCIDeviceError);
    EXPECT_EQ(audio.HelperProcess(), own);
  }
  {
    // Prepared and never used, it goes when the program ends.
    ASSERT_GT(SdlAudio::Prepare(wave, kHelper), 0);
    SdlAudio::DropPrepared();
    EXPECT_EQ(Children(), std::vector<pid_t>{});
  }
}

}  // namespace
