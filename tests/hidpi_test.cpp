// On a screen of pixel ratio 2 the banner's text and the pictures are drawn at the screen's own
// resolution. Runs with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include "assets/Art.h"
#include "diary/AboutBox.h"
#include "diary/DiaryChart.h"
#include "diary/DiaryWindow.h"
#include "tests/Fixtures.h"
#include "toolkit/Bitmap.h"
#include "toolkit/TBanner.h"
#include "toolkit/TBitBtn.h"
#include "toolkit/TForm.h"
#include "widgets/Animate.h"

namespace {

class HiDpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App().SetScheduler(&clock);
    form.SetColor(clFuchsia);
  }
  void TearDown() override { App().SetScheduler(nullptr); }

  std::string Path(const QString& name) const { return folder.filePath(name).toStdString(); }
  void Save(const QImage& image, const QString& name) const { ASSERT_TRUE(image.save(folder.filePath(name), "BMP")); }

  ManualClock clock;
  TForm form;
  QTemporaryDir folder;
};

QImage Grab(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// A twice-as-large version of a picture that is not the picture doubled: every other column of
// each doubled pixel is darkened.
QImage FineVersion(const QImage& picture) {
  QImage large = picture.scaled(picture.size() * 2).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < large.height(); ++y) {
    for (int x = 1; x < large.width(); x += 2) large.setPixel(x, y, QColor(large.pixel(x, y)).darker(150).rgb());
  }
  return large;
}

// Whether every 2 x 2 block of device pixels is one colour, as when a 1x picture is doubled.
bool PixelDoubled(const QImage& image) {
  for (int y = 0; y + 1 < image.height(); y += 2) {
    for (int x = 0; x + 1 < image.width(); x += 2) {
      const QRgb p = image.pixel(x, y);
      if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p || image.pixel(x + 1, y + 1) != p) return false;
    }
  }
  return true;
}

TEST_F(HiDpiTest, TheScreenIsHiDpi) { ASSERT_EQ(form.devicePixelRatioF(), 2.0); }

TEST_F(HiDpiTest, BannerTextIsDrawnAtTheScreensResolution) {
  TBanner banner(&form);
  banner.setGeometry(0, 140, 177, 20);
  QFont font;
  font.setFamilies({QStringLiteral("AR PL UMing TW"), QStringLiteral("Noto Serif CJK TC")});
  font.setPixelSize(16);
  font.setBold(true);
  banner.SetTextFont(font, clWhite);
  banner.SetScrollText(Big5("幸福的母親,正準備迎接新生命的來臨......    "));
  clock.Advance(3000);  // well into the band
  const QImage shown = Grab(banner);
  ASSERT_EQ(shown.size(), QSize(354, 40));
  EXPECT_FALSE(PixelDoubled(shown));
  EXPECT_EQ(banner.TextLeft(), 177 - 150) << "positions stay in the band's own pixels";
}

struct StripCase {
  const char* name;
  int largeScale;  // 0: no large version; 2: a fine one; 3: one of the wrong size
  bool fine;       // the fine version is what shows
};

class StripOnHiDpi : public HiDpiTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(StripOnHiDpi, ShowsTheDoubleSizeVersionOnlyWhenItFits) {
  const StripCase& row = GetParam();
  const QImage strip = LoadBitmapFile((GeneratedAssets() / "4001.bmp").string());
  Save(strip, QStringLiteral("4001.bmp"));
  const QImage fine = FineVersion(strip);
  if (row.largeScale == 2) Save(fine, QStringLiteral("4001@2x.bmp"));
  if (row.largeScale == 3) Save(strip.scaled(strip.size() * 3), QStringLiteral("4001@2x.bmp"));

  TAnimated animated(&form);
  animated.SetBounds(35, 35, 105, 105);
  animated.SetFrameCount(4);
  animated.SetTransparentColor(clFuchsia);
  animated.BitMap() = LoadBitmapFile(Path(QStringLiteral("4001.bmp")));
  animated.SetFrame(2);
  const QImage shown = Grab(animated);
  ASSERT_EQ(shown.size(), QSize(210, 210));
  if (row.fine) {
    EXPECT_EQ(shown, fine.copy(2 * 210, 0, 210, 210));
  } else {
    EXPECT_TRUE(PixelDoubled(shown));
    EXPECT_EQ(shown, strip.copy(2 * 105, 0, 105, 105).scaled(210, 210));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StripOnHiDpi,
                         ::testing::Values(StripCase{"NoLargeVersion", 0, false}, StripCase{"FineVersion", 2, true},
                                           StripCase{"WrongSize", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HiDpiTest, GlyphFileShowsItsDoubleSizeVersion) {
  QImage glyph(105, 35, QImage::Format_RGB32);
  glyph.fill(Qt::darkGreen);
  Save(glyph, QStringLiteral("B5.bmp"));
  const QImage fine = FineVersion(glyph);
  Save(fine, QStringLiteral("B5@2x.bmp"));
  TBitBtn button(&form);
  button.setGeometry(70, 0, 35, 35);
  button.LoadGlyph(Path(QStringLiteral("B5.bmp")));
  EXPECT_EQ(Grab(button), fine.copy(0, 0, 70, 70));
  // A glyph given with its large version shows that, one without it the glyph doubled.
  button.SetGlyph(glyph);
  EXPECT_TRUE(PixelDoubled(Grab(button)));
  button.SetGlyph(glyph, fine);
  EXPECT_EQ(Grab(button), fine.copy(0, 0, 70, 70));
}

}  // namespace

namespace {

TEST_F(HiDpiTest, TheAboutBoxAndTheDiaryDrawTheirPicturesAtTheScreensResolution) {
  diary::AboutBox* box = diary::ShowAbout(&form);
  QWidget* icon = box->Icon();
  ASSERT_EQ(icon->size(), QSize(64, 64));
  const QImage shown = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(shown.size(), QSize(128, 128));
  // Where the icon is opaque, the box shows its 128-pixel drawing, not the 64-pixel one enlarged.
  const QImage drawn = art::DrawAppIcon(128).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage enlarged = art::DrawAppIcon(64)
                              .scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int differing = 0, differingEnlarged = 0, opaque = 0;
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (qAlpha(drawn.pixel(x, y)) != 255) continue;
      ++opaque;
      differing += shown.pixel(x, y) != drawn.pixel(x, y);
      differingEnlarged += enlarged.pixel(x, y) != drawn.pixel(x, y);
    }
  }
  EXPECT_GT(opaque, 128 * 128 / 2);
  EXPECT_EQ(differing, 0);
  EXPECT_GT(differingEnlarged, opaque / 10) << "the test tells them apart";
  box->close();

  // The chart's tiles of the buttons are the 2x glyphs, not the 1x ones doubled.
  diary::DiaryChart chart;
  chart.resize(600, 340);
  diary::DaySummary day;
  day.ticks = 16;
  day.feeds = 2;
  chart.SetDays({day});
  const QImage whole = Grab(chart);
  ASSERT_EQ(whole.size(), QSize(1200, 680));
  const QRectF row = chart.MarkRow(diary::DiaryChart::kFeeds);
  const QImage tile = whole.copy(QRect(int(row.left() - 22) * 2, int(row.top()) * 2, 32, 32));
  EXPECT_FALSE(PixelDoubled(tile));
}

}  // namespace
