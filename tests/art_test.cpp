// The generated pictures and sounds: the layout the game relies on, and that each one
// shows or sounds like its occasion.
#include "assets/Art.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "assets/BuiltPictures.h"
#include "assets/Catalogue.h"

namespace {

// The folder written once by the generator for the whole suite.
class Written : public testing::Environment {
 public:
  // The path lies two levels below the temporary directory, so neither "out" nor "assets" exists
  // until the generator makes them. It reads folder_, so call it from a running test, not while
  // tests are being registered: before SetUp the pointer is still null.
  static QString Folder() { return folder_->path() + QStringLiteral("/out/assets"); }
  void SetUp() override {
    folder_ = new QTemporaryDir;
    QString error;
    // A fatal failure here makes GoogleTest skip the tests themselves, so a generator that cannot
    // write gives one clear message instead of a failure in each test that loads a file.
    ASSERT_TRUE(art::WriteAll(Folder(), &error)) << error.toStdString();
  }
  // Destroying the QTemporaryDir also removes the directory and the files in it, as its
  // auto-remove is on by default.
  void TearDown() override { delete folder_; }

 private:
  // Static because helpers such as LoadedStrip and WaveOf reach the folder without an instance of
  // the environment.
  static inline QTemporaryDir* folder_ = nullptr;
};
// The variable exists so that the registration runs during static initialisation, ahead of
// RUN_ALL_TESTS. GoogleTest takes ownership of the environment, so nothing here may delete it.
const auto* const kWritten = testing::AddGlobalTestEnvironment(new Written);

QString Suffix(int scale) { return scale == 2 ? QStringLiteral("@2x") : QStringLiteral(""); }

// Converting to RGB32 gives the colour tests and the image comparisons one format to work on,
// whatever the BMP reader chose. A missing or unreadable file comes back as a null image, which
// callers must check for themselves.
QImage LoadedStrip(Picture picture, int scale) {
  return QImage(QDir(Written::Folder())
                    .filePath(QString::number(Number(picture)) + Suffix(scale) + QStringLiteral(".bmp")))
      .convertToFormat(QImage::Format_RGB32);
}

// Frames are squares laid side by side, so the strip's height is also the frame's width and the
// scale need not be passed. At scale 2 the height is 210, and frame 3 starts at column 630.
QImage FrameOf(const QImage& strip, int frame) {
  const int side = strip.height();
  return strip.copy(frame * side, 0, side, side);
}

// The mask drops the alpha byte, which pixel() reports as 0xff for RGB32. The match is exact: a
// colour one step away counts as drawn.
bool IsFuchsia(QRgb c) { return (c & 0xffffff) == 0xff00ff; }

// A blend of fuchsia with a drawn colour: strongly red and blue, little green.
bool IsFringe(QRgb c) { return !IsFuchsia(c) && qRed(c) > 200 && qBlue(c) > 200 && qGreen(c) < 80; }

// The bounds are exclusive, so green runs from 201 to 234 and blue from 171 to 199. (255, 218,
// 185) passes, while white fails on green and blue. The range leaves room for slightly different
// shades, unlike the exact matches below.
bool IsSkin(QRgb c) { return qRed(c) > 240 && qGreen(c) > 200 && qGreen(c) < 235 && qBlue(c) > 170 && qBlue(c) < 200; }

// Pixels blended along the pupil's rim do not match, so the count covers the solid part of the
// eye.
bool IsPupil(QRgb c) { return (c & 0xffffff) == 0x281e3c; }  // the dark of an open eye

// An exact match on (130, 195, 255); shaded or blended pixels of the same garment are not counted.
bool IsSuit(QRgb c) { return (c & 0xffffff) == 0x82c3ff; }

// The test is a plain function pointer, and its bool result adds 0 or 1 to the sum. An image
// without pixels gives 0.
int Count(const QImage& image, bool (*test)(QRgb)) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += test(image.pixel(x, y));
  return count;
}

// The mean column of all skin pixels, which moves sideways when the visible face does. Ears, hands
// or feet in the skin colour pull on it as well. With no skin at all the result is -1, which is no
// column of the frame.
double SkinCentreX(const QImage& frame) {
  double sum = 0, count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (IsSkin(frame.pixel(x, y))) sum += x, ++count;
  return count ? sum / count : -1;
}

// Share of pixels whose colours differ by less than a small tolerance.
double Likeness(const QImage& a, const QImage& b) {
  // The loops follow the size of a, so b must be at least as large. Both are read through pixel(),
  // which resolves palettes, so the two may differ in format.
  int same = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // The comparison with 30 applies to the sum over the three channels: differences of 10, 10
      // and 9 count as the same, 10, 10 and 10 do not. Small rounding and smoothing differences
      // are forgiven that way.
      same += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) < 30;
    }
  // The cast comes before the division to keep the fraction. Two images without pixels give 0/0, a
  // NaN, which fails a less-than check as well as a greater-than one.
  return double(same) / (a.width() * a.height());
}

// ---- picture strips ----

class StripTest : public testing::TestWithParam<std::tuple<Picture, int>> {
 protected:
  Picture Strip() const { return std::get<0>(GetParam()); }
  int Scale() const { return std::get<1>(GetParam()); }
  QImage Loaded() const { return LoadedStrip(Strip(), Scale()); }
};

TEST_P(StripTest, LoadsBackAsFourFramesOnFuchsia) {
  const QImage strip = Loaded();
  // Fatal, because a null strip has height 0 and the frame checks below would then measure empty
  // images.
  ASSERT_FALSE(strip.isNull());
  ASSERT_EQ(strip.size(), QSize(420, 105) * Scale());
  for (int frame = 0; frame < 4; ++frame) {
    const QImage image = FrameOf(strip, frame);
    // At scale 1 a frame has 11025 pixels, so more than 551 must be background and more than 1837
    // drawn. Both limits are fractions of the area and therefore hold at scale 2 unchanged.
    const int area = image.width() * image.height(), background = Count(image, IsFuchsia);
    EXPECT_GT(background, area / 20) << "frame " << frame << " has almost no background";
    EXPECT_GT(area - background, area / 6) << "frame " << frame << " shows almost nothing";
    // Smoothing an outline against fuchsia leaves mixed pixels that no longer equal the key
    // colour. A viewer that leaves out exact fuchsia would show them as a pink rim, so not a
    // single one is allowed.
    EXPECT_EQ(Count(image, IsFringe), 0) << "frame " << frame << " has pink fringes";
  }
}

TEST_P(StripTest, EveryFrameMoves) {
  // Each step of the loop, 3 back to 0 included, visibly changes the picture.
  const QImage strip = Loaded();
  for (int frame = 0; frame < 4; ++frame) {
    // The share of pixels that differ clearly between a frame and its successor. Above 0.05 means
    // more than 551 of the 11025 pixels at scale 1, so a shifted dot or a flickering edge is not
    // enough.
    const double changed = 1 - Likeness(FrameOf(strip, frame), FrameOf(strip, (frame + 1) % 4));
    // The measured value goes into the XML or JSON test report even when the test passes, which
    // shows how close a picture or sound is to its limit. Other tests here do the same.
    RecordProperty("step" + std::to_string(frame), std::to_string(changed));
    EXPECT_GT(changed, 0.05) << "frame " << frame << " to " << (frame + 1) % 4 << " barely moves";
  }
}

TEST_P(StripTest, FileHoldsWhatIsDrawnAndDrawingRepeats) {
  // The file was read as RGB32, and QImage equality needs equal formats, hence the conversion of
  // the drawn side. The second call to DrawStrip must match the first, so drawing may not depend
  // on random state or on what was drawn before.
  const QImage drawn = art::DrawStrip(Strip(), Scale());
  EXPECT_EQ(Loaded(), drawn.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(art::DrawStrip(Strip(), Scale()), drawn);
}

// Combine pairs each of the 22 strips with both scales, which gives 44 instances of every
// StripTest.
INSTANTIATE_TEST_SUITE_P(AllStrips, StripTest, testing::Combine(testing::ValuesIn(kPictures), testing::Values(1, 2)),
                         [](const auto& info) {
                           // GoogleTest wants unique names made of letters, digits and
                           // underscores, so the scale is spelled "at2x" here and not "@2x" as in
                           // the file names.
                           return std::to_string(Number(std::get<0>(info.param))) +
                                  (std::get<1>(info.param) == 2 ? "at2x" : "");
                         });

// Comparing whole lists checks the order as well as the members, so a swapped, doubled or missing
// entry in kPictures fails. The neighbours just outside the range, 4000 and 4023, and the scales 0
// and 3 must yield a null image.
TEST(Strips, AreExactlyTheTwentyTwoTheGameReads) {
  QList<int> expected, numbers;
  for (int n = 4001; n <= 4022; ++n) expected << n;
  for (Picture picture : kPictures) numbers << Number(picture);
  EXPECT_EQ(numbers, expected);
  EXPECT_TRUE(art::DrawStrip(static_cast<Picture>(4000)).isNull());
  EXPECT_TRUE(art::DrawStrip(static_cast<Picture>(4023)).isNull());
  EXPECT_TRUE(art::DrawStrip(Picture::Hugged, 0).isNull());
  EXPECT_TRUE(art::DrawStrip(Picture::Hugged, 3).isNull());
}

TEST(Strips, TwiceTheSizeIsDrawnAfreshNotEnlarged) {
  for (Picture picture : kPictures) {
    const int number = Number(picture);
    const QImage small = art::DrawStrip(picture), large = art::DrawStrip(picture, 2);
    // Enlarging the 1x picture pixel by pixel gives stair steps that the 2x one does not have...
    const QImage blocky = small.scaled(small.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The two differ along outlines while flat areas match, so the limit sits close to 1. A 2x
    // strip made by doubling pixels would score exactly 1 and fail.
    EXPECT_LT(Likeness(blocky, large), 0.985) << number;
    // ...while it still is the same picture.
    const QImage reduced = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Smooth scaling averages the large picture down, so outlines may differ somewhat. Four fifths
    // of the pixels must still agree, which a 2x picture with another pose or layout would miss.
    EXPECT_GT(Likeness(reduced.convertToFormat(QImage::Format_RGB32), small), 0.8) << number;
  }
}

class GameStripTest : public testing::TestWithParam<int> {};

TEST_P(GameStripTest, HeadTurnsLeftOnFramesZeroAndTwoRightOnOneAndThree) {
  const int scale = GetParam();
  const QImage strip = LoadedStrip(Picture::LookingAround, scale);
  // The smiling face looks straight ahead, so its skin centre serves as the reference. Measuring
  // against it, and not against the frame's middle, cancels any constant offset in how the head is
  // placed.
  const double front = SkinCentreX(FrameOf(LoadedStrip(Picture::Smiling, scale), 0));
  for (int frame = 0; frame < 4; ++frame) {
    // Left means a smaller x. The centre must move by more than 3 pixels at scale 1 and 6 at scale
    // 2, so the same turn is demanded at both sizes.
    const double centre = SkinCentreX(FrameOf(strip, frame));
    if (frame % 2 == 0)
      EXPECT_LT(centre, front - 3 * scale) << "frame " << frame << " should turn to the left";
    else
      EXPECT_GT(centre, front + 3 * scale) << "frame " << frame << " should turn to the right";
  }
}

TEST_P(GameStripTest, PictureGameShowsTheFrontFaceOnFrameZeroOnly) {
  const int scale = GetParam();
  const QImage strip = LoadedStrip(Picture::Playing, scale);
  const QImage winning = FrameOf(strip, 0);
  const int area = winning.width() * winning.height();
  // Areas grow with the square of the scale, so the limit is 60 pixels at scale 1 and 240 at scale
  // 2. Distances, as in the next check, grow with the scale itself.
  EXPECT_GT(Count(winning, IsPupil), 60 * scale * scale) << "two open eyes look at the player";
  // Frames are square, so half the strip's height is also the middle column of a frame: 52.5 at
  // scale 1, with 3 pixels allowed to either side.
  EXPECT_NEAR(SkinCentreX(winning), strip.height() / 2.0, 3.0 * scale) << "the face looks straight ahead";
  for (int frame = 0; frame < 4; ++frame) {
    const QImage image = FrameOf(strip, frame);
    EXPECT_GT(Count(image, IsSuit), area / 25) << "frame " << frame << " shows the baby playing";
    // Frame 0 is the one with the face, so it must skip the checks below, which demand no pupils
    // and a clear difference from that very frame.
    if (frame == 0) continue;
    EXPECT_EQ(Count(image, IsPupil), 0) << "frame " << frame << " shows a face";
    EXPECT_LT(Likeness(image, winning), 0.85) << "frame " << frame << " looks like the winning one";
    // Starting at 1 and stopping below frame compares each pair of the three other frames once: 2
    // with 1, then 3 with 1 and 2. They must differ from one another too, though by less than from
    // frame 0.
    for (int other = 1; other < frame; ++other)
      EXPECT_LT(Likeness(image, FrameOf(strip, other)), 0.9) << "frames " << other << " and " << frame;
  }
}

// An exact match on (150, 90, 40), so blended strands at the edge of the hair are left out of the
// count.
bool IsHair(QRgb c) { return (c & 0xffffff) == 0x965a28; }

TEST_P(GameStripTest, PictureGameShowsOneHeadFrontAndBack) {
  // From behind it is the same baby: the back of its head covered in its soft hair, its ears
  // and nape still showing, not a bald ball.
  const int scale = GetParam();
  const QImage strip = LoadedStrip(Picture::Playing, scale);
  // Frame 0 of the same strip is the yardstick, so the limits follow the drawing and the scale
  // without fixed pixel counts. If the front shows 1000 skin and 100 hair pixels, each back view
  // needs more than 500 and more than 300.
  const int front = Count(FrameOf(strip, 0), IsSkin), frontHair = Count(FrameOf(strip, 0), IsHair);
  for (int frame = 1; frame < 4; ++frame) {
    const QImage image = FrameOf(strip, frame);
    EXPECT_GT(Count(image, IsSkin), front / 2) << "frame " << frame;
    EXPECT_GT(Count(image, IsHair), 3 * frontHair) << "frame " << frame << ": a hairless back of the head";
  }
}

INSTANTIATE_TEST_SUITE_P(BothScales, GameStripTest, testing::Values(1, 2),
                         [](const auto& info) { return info.param == 2 ? "at2x" : "at1x"; });

// ---- what single strips must show ----

bool IsInk(QRgb c) { return (c & 0xffffff) == 0x2d2328; }
bool IsWhite(QRgb c) { return (c & 0xffffff) == 0xffffff; }

struct ClearEdges {
  Picture strip;
  // True means the bottom row must be clear as well; false exempts it. The two bottom corners are
  // checked in either case, because the left and right columns are tested over their full height.
  bool bottom;  // a figure may rise from the bottom edge, as a bust does
};

class FrameEdgeTest : public testing::TestWithParam<std::tuple<ClearEdges, int>> {};

TEST_P(FrameEdgeTest, NothingIsCutByTheFramesEdge) {
  const auto [edges, scale] = GetParam();
  const QImage strip = LoadedStrip(edges.strip, scale);
  for (int frame = 0; frame < 4; ++frame) {
    const QImage image = FrameOf(strip, frame);
    // One index serves for rows and columns because the frame is square.
    const int last = image.width() - 1;
    for (int i = 0; i <= last; ++i) {
      // The assertions are fatal, so a figure that is cut off is reported once with its first
      // offending pixel instead of once for each pixel along the edge.
      ASSERT_TRUE(IsFuchsia(image.pixel(i, 0))) << "frame " << frame << " top at " << i;
      ASSERT_TRUE(IsFuchsia(image.pixel(0, i))) << "frame " << frame << " left at " << i;
      ASSERT_TRUE(IsFuchsia(image.pixel(last, i))) << "frame " << frame << " right at " << i;
      if (edges.bottom) {
        ASSERT_TRUE(IsFuchsia(image.pixel(i, last))) << "frame " << frame << " bottom at " << i;
      }
    }
  }
}

// Thirteen strips at two scales give 26 instances. The four with false are drawn down to the lower
// edge; a strip missing from this list has no edge check at all.
INSTANTIATE_TEST_SUITE_P(
    Figures, FrameEdgeTest,
    testing::Combine(testing::Values(ClearEdges{Picture::Hugged, false}, ClearEdges{Picture::CryingHard, true},
                                     ClearEdges{Picture::Bottle, true}, ClearEdges{Picture::Doctor, false},
                                     ClearEdges{Picture::Stork, true}, ClearEdges{Picture::LookingAround, true},
                                     ClearEdges{Picture::Playing, true}, ClearEdges{Picture::VeryHappy, true},
                                     ClearEdges{Picture::Staring, true}, ClearEdges{Picture::Thinking, true},
                                     ClearEdges{Picture::Newborn, true}, ClearEdges{Picture::Smiling, false},
                                     ClearEdges{Picture::Unwell, false}),
                     testing::Values(1, 2)),
    [](const auto& info) {
      return std::to_string(Number(std::get<0>(info.param).strip)) + (std::get<1>(info.param) == 2 ? "at2x" : "");
    });

TEST(Strips, StaringDotsAppearOneByOneBigEnoughToRead) {
  for (int scale : {1, 2}) {
    const QImage strip = LoadedStrip(Picture::Staring, scale);
    int before = -1;
    for (int frame = 0; frame < 4; ++frame) {
      // The dots are looked for in the top 30 rows at scale 1, or 60 at scale 2, so dark outlines
      // lower in the picture do not count as dots.
      const QImage sky = FrameOf(strip, frame).copy(0, 0, 105 * scale, 30 * scale);
      const int ink = Count(sky, IsInk);
      if (frame == 0) {
        EXPECT_EQ(ink, 0);
      } else {
        // Ink is compared with the frame before, so earlier dots must stay while a new one is
        // added. At scale 1 the counts 0, 25, 50, 75 just pass; at scale 2 each step needs 100.
        // Frame 0 sets the starting value, so the initial -1 does not enter the comparison.
        EXPECT_GE(ink - before, 25 * scale * scale) << "dot " << frame << " is a speck";
      }
      before = ink;
    }
  }
}

TEST(Strips, CheeringShowsACleanDiaperAndNotTheChangingPose) {
  for (int scale : {1, 2}) {
    const QImage cheer = LoadedStrip(Picture::VeryHappy, scale), changed = LoadedStrip(Picture::Diaper, scale);
    for (int frame = 0; frame < 4; ++frame) {
      const QImage image = FrameOf(cheer, frame);
      // One hundredth of the frame is 110 pixels at scale 1 and 441 at scale 2. Pure white alone
      // is counted.
      EXPECT_GT(Count(image, IsWhite), image.width() * image.height() / 100) << "frame " << frame << " shows no diaper";
      EXPECT_EQ(Count(image, IsSuit), 0) << "frame " << frame << " is dressed";
      // Comparing with all four changing frames, and not just the one of the same number, also
      // catches a pose that is reused at another point of the loop.
      for (int other = 0; other < 4; ++other)
        EXPECT_LT(Likeness(image, FrameOf(changed, other)), 0.8)
            << "frame " << frame << " repeats the changing frame " << other;
    }
  }
}

// ---- button glyphs ----

struct GlyphCase {
  const char* name;
  // A plain function pointer lets the numbered buttons and the two separately drawn glyphs share
  // one table and one set of tests.
  QImage (*draw)(int scale);
  int hue;         // of the normal background, degrees
  // It differs from the normal hue for Left and Right alone, which trade colours when pressed: 260
  // becomes 335 and 335 becomes 260.
  int pressedHue;  // of the pressed background
};

// Binds the button number at compile time. DrawButtonGlyph takes a number and a scale, while the
// table needs functions of the scale alone, so ButtonN<9> is a distinct function that draws button
// 9.
template <int N>
QImage ButtonN(int scale) {
  return art::DrawButtonGlyph(N, scale);
}

const GlyphCase kGlyphs[] = {
    {"Feed", ButtonN<1>, 125, 125},
    {"Diaper", ButtonN<2>, 220, 220},
    {"Clothes", ButtonN<3>, 30, 30},
    {"Pacifier", ButtonN<4>, 52, 52},
    {"Status", ButtonN<5>, 30, 30},
    {"Hug", ButtonN<6>, 280, 280},
    {"Doctor", ButtonN<7>, 0, 0},
    {"Look", ButtonN<8>, 45, 45},
    {"Left", ButtonN<9>, 260, 335},
    {"Play", ButtonN<10>, 305, 305},
    {"Right", ButtonN<11>, 335, 260},
    {"PlayFile", art::DrawPlayGlyph, 305, 305},
    {"StopFile", art::DrawStopGlyph, 305, 305},
};

class GlyphTest : public testing::TestWithParam<std::tuple<GlyphCase, int>> {
 protected:
  int Scale() const { return std::get<1>(GetParam()); }
  // Draws afresh on each call, so the tests hold no shared image and one test cannot alter what
  // another sees.
  QImage Drawn() const { return std::get<0>(GetParam()).draw(Scale()); }
  // Cuts one square look out of the row: 0 is normal, 1 disabled, 2 pressed. At scale 2 a look is
  // 70 pixels wide, so the pressed one starts at column 140.
  QImage Look(int index) const {
    const int side = 35 * Scale();
    return Drawn().copy(index * side, 0, side, side).convertToFormat(QImage::Format_RGB32);
  }
};

// Hue is an angle, so the shorter way round counts. For 350 and 10 the plain difference is 340,
// and the result is 20.
int HueDistance(int a, int b) {
  const int d = std::abs(a - b) % 360;
  return std::min(d, 360 - d);
}

TEST_P(GlyphTest, ThreeFramedLooksWithAnEmptyDisabledOne) {
  const int scale = Scale(), side = 35 * scale;
  ASSERT_EQ(Drawn().size(), QSize(105, 35) * scale);
  for (int look = 0; look < 3; ++look) {
    const QImage image = Look(look);
    for (int i = 0; i < side; ++i)
      for (int depth = 0; depth < scale; ++depth)
        for (QPoint edge :
             {QPoint(i, depth), QPoint(i, side - 1 - depth), QPoint(depth, i), QPoint(side - 1 - depth, i)})
          ASSERT_EQ(image.pixel(edge) & 0xffffff, 0u) << "look " << look << " frame at " << edge.x() << "," << edge.y();
  }
  const QImage normal = Look(0), disabled = Look(1), pressed = Look(2);
  // The first pixel diagonally inside the frame. If it were black, the frame would be thicker than
  // the scale; otherwise its colour stands for the background in the checks that follow.
  const QRgb background = normal.pixel(scale, scale);
  EXPECT_NE(background & 0xffffff, 0u) << "the frame is " << scale << " pixels wide, no more";
  // The disabled look must be the bare background over its whole inside, in the same colour as the
  // normal look, with no greyed picture left in it.
  for (int y = scale; y < side - scale; ++y)
    for (int x = scale; x < side - scale; ++x) ASSERT_EQ(disabled.pixel(x, y), background) << x << "," << y;
  EXPECT_NE(normal, pressed);
  EXPECT_NE(normal, disabled) << "the normal look shows a picture";
}

TEST_P(GlyphTest, BackgroundsHaveTheButtonsColour) {
  // Samples the same inner corner as the framing test, so the glyph's picture must leave that
  // pixel free. Twenty degrees of tolerance allow shading without letting green pass for blue.
  EXPECT_LE(HueDistance(QColor(Look(0).pixel(Scale(), Scale())).hue(), std::get<0>(GetParam()).hue), 20);
  EXPECT_LE(HueDistance(QColor(Look(2).pixel(Scale(), Scale())).hue(), std::get<0>(GetParam()).pressedHue), 20);
}

// Thirteen table rows at two scales give 26 instances; the names in the table become part of the
// test names and must stay unique.
INSTANTIATE_TEST_SUITE_P(AllGlyphs, GlyphTest, testing::Combine(testing::ValuesIn(kGlyphs), testing::Values(1, 2)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == 2 ? "At2x" : "");
                         });

class GlyphAt2xTest : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphAt2xTest, ShowsTheSamePictureDrawnAfresh) {
  const GlyphCase& glyph = GetParam();
  const QImage small = glyph.draw(1).convertToFormat(QImage::Format_RGB32);
  const QImage large = glyph.draw(2).convertToFormat(QImage::Format_RGB32);
  const QImage reduced = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Reduced to scale 1, the large glyph must agree with the small one in over four fifths of the
  // pixels, so both show the same picture.
  EXPECT_GT(Likeness(reduced, small), 0.8);
  const QImage blocky = small.scaled(large.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // At scale 2 the three looks hold 14700 pixels, so more than 147 must differ from plain
  // doubling. Glyphs are mostly flat colour, and the differences sit on the outlines.
  EXPECT_LT(Likeness(blocky, large), 0.99) << "enlarged pixel by pixel";
}

INSTANTIATE_TEST_SUITE_P(AllGlyphs, GlyphAt2xTest, testing::ValuesIn(kGlyphs),
                         [](const auto& info) { return std::string(info.param.name); });

// The column where the white arrow is tallest is its head's base, on the side it points to.
int TallestWhiteColumn(const QImage& look) {
  // Starting from -1 makes the first column win even with a count of 0. The strict comparison then
  // keeps the leftmost of equally tall columns: counts 5, 9, 9 give the second. The outermost rows
  // and columns belong to the frame and are left out.
  int best = 0, bestCount = -1;
  for (int x = 1; x < look.width() - 1; ++x) {
    int count = 0;
    for (int y = 1; y < look.height() - 1; ++y) count += look.pixel(x, y) == qRgb(255, 255, 255);
    if (count > bestCount) best = x, bestCount = count;
  }
  return best;
}

TEST(Glyphs, ArrowsPointTheirWay) {
  for (int scale : {1, 2}) {
    const int side = 35 * scale;
    // Look 1 is the disabled one and has no arrow, so the normal and the pressed look are the two
    // that can be measured.
    for (int look : {0, 2}) {
      auto part = [&](int button) {
        return art::DrawButtonGlyph(button, scale)
            .copy(look * side, 0, side, side)
            .convertToFormat(QImage::Format_RGB32);
      };
      // Button 9 points left and button 11 right, so the base of the head must lie on that side of
      // the middle, column 17 at scale 1 and 35 at scale 2.
      EXPECT_LT(TallestWhiteColumn(part(9)), side / 2) << "scale " << scale;
      EXPECT_GT(TallestWhiteColumn(part(11)), side / 2) << "scale " << scale;
    }
  }
}

TEST(Glyphs, StatusButtonIsTrueColourTheOthersUse256Colours) {
  for (int scale : {1, 2}) {
    // The format is part of what the built glyphs are compared on, so button 5 has to stay RGB32
    // while the other ten keep a palette of one byte per pixel.
    EXPECT_EQ(art::DrawButtonGlyph(5, scale).format(), QImage::Format_RGB32);
    for (int n : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}) {
      EXPECT_EQ(art::DrawButtonGlyph(n, scale).format(), QImage::Format_Indexed8) << "button " << n;
      EXPECT_LE(art::DrawButtonGlyph(n, scale).colorCount(), 256);
    }
  }
  // Numbers just outside 1 to 11, and scales other than 1 and 2, give a null image and no fallback
  // picture.
  EXPECT_TRUE(art::DrawButtonGlyph(0).isNull());
  EXPECT_TRUE(art::DrawButtonGlyph(12).isNull());
  EXPECT_TRUE(art::DrawButtonGlyph(1, 3).isNull());
  EXPECT_TRUE(art::DrawPlayGlyph(0).isNull());
}

TEST(Glyphs, PlayFileLooksLikeThePlayButtonsOwnGlyph) {
  // The play button reloads its glyph from the file after every game; it must not change look.
  for (int scale : {1, 2}) {
    const QImage own = art::DrawButtonGlyph(10, scale).convertToFormat(QImage::Format_RGB32);
    // The file B5.bmp has to equal button 10 pixel for pixel. Both sides become RGB32 first,
    // because a palette image read from disk may come back in another format or with its palette
    // arranged differently.
    EXPECT_EQ(QImage(Written::Folder() + QStringLiteral("/B5") + Suffix(scale) + QStringLiteral(".bmp"))
                  .convertToFormat(QImage::Format_RGB32),
              own);
    const QImage stop = QImage(Written::Folder() + QStringLiteral("/BStop") + Suffix(scale) + QStringLiteral(".bmp"))
                            .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(stop, art::DrawStopGlyph(scale).convertToFormat(QImage::Format_RGB32));
    // Guards against both files being written from the same glyph, which the two equality checks
    // alone would not rule out if the drawings were alike.
    EXPECT_NE(stop, own);
  }
}

// The game shows the glyphs and icons compiled into it; they must be what the drawing gives
// now, byte for byte, or a change to the drawing has not reached the game.
void ExpectSamePicture(const QImage& built, const QImage& drawn) {
  // Without this, two null images would agree in format, size and rows, and a glyph absent on both
  // sides would pass.
  ASSERT_FALSE(drawn.isNull());
  ASSERT_EQ(built.format(), drawn.format());
  ASSERT_EQ(built.size(), drawn.size());
  // For palette images the rows hold indices, so equal bytes mean equal colours only if the tables
  // match as well.
  EXPECT_EQ(built.colorTable(), drawn.colorTable());
  // The pixel ratio has to be compared on its own, as neither the rows nor the size reflect it; a
  // wrong one would change the size at which the picture is shown.
  EXPECT_EQ(built.devicePixelRatio(), drawn.devicePixelRatio());
  // Compares the pixels without the padding that QImage adds to reach a multiple of four bytes. A
  // palette row 105 pixels wide uses 105 of its 108 bytes, and the last three carry no defined
  // content.
  const int rowBytes = drawn.width() * drawn.depth() / 8;
  for (int y = 0; y < drawn.height(); ++y)
    ASSERT_EQ(std::memcmp(built.constScanLine(y), drawn.constScanLine(y), rowBytes), 0) << "row " << y;
}

TEST(BuiltPictures, EveryButtonGlyphIsTheDrawnOne) {
  for (int scale : {1, 2})
    for (int button = 1; button <= 11; ++button) {
      // Failures are reported inside the helper, so the trace adds which button and scale were
      // being compared. A fatal assertion there leaves the helper alone, and the loop goes on with
      // the next glyph.
      SCOPED_TRACE(testing::Message() << "button " << button << " at scale " << scale);
      ExpectSamePicture(art::BuiltButtonGlyph(button, scale), art::DrawButtonGlyph(button, scale));
    }
  EXPECT_TRUE(art::BuiltButtonGlyph(0).isNull());
  EXPECT_TRUE(art::BuiltButtonGlyph(12).isNull());
  EXPECT_TRUE(art::BuiltButtonGlyph(1, 3).isNull());
}

TEST(BuiltPictures, EveryWindowIconSizeIsTheDrawnOne) {
  // Walks the same list of sizes the code under test publishes, so a size added there is checked
  // without a change here. Size 20 stands for one that is not built and must give a null icon.
  for (int size : art::kWindowIconSizes) {
    SCOPED_TRACE(testing::Message() << "icon " << size);
    ExpectSamePicture(art::BuiltAppIcon(size), art::DrawAppIcon(size));
  }
  EXPECT_TRUE(art::BuiltAppIcon(20).isNull());
}

TEST(BuiltPictures, AChangedCopyLeavesTheBuiltPictureAlone) {
  QImage glyph = art::BuiltButtonGlyph(1);
  // On a palette image setPixel takes an index, here entry 0, and the next call recolours that
  // entry. Pixels and palette are thus both written, so each has to be detached from the built
  // data before it changes.
  glyph.setPixel(5, 5, 0);
  glyph.setColor(0, qRgb(1, 2, 3));
  EXPECT_EQ(art::BuiltButtonGlyph(1), art::DrawButtonGlyph(1));
  // Shows that the edits really took effect; without it, writes that did nothing would let the
  // check above pass.
  EXPECT_NE(glyph, art::BuiltButtonGlyph(1));
}

TEST(Glyphs, StopGlyphShowsARedSign) {
  for (int scale : {1, 2}) {
    const int side = 35 * scale;
    const QImage normal = art::DrawStopGlyph(scale).copy(0, 0, side, side);
    int red = 0;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const QColor c(normal.pixel(x, y));
        // Pixel() resolves the palette, so no conversion is needed. The loose bounds accept
        // several strong reds, and more than a fifth of the look must match: 245 pixels at scale
        // 1, 980 at scale 2.
        red += c.red() > 180 && c.green() < 60 && c.blue() < 80;
      }
    EXPECT_GT(red, side * side / 5);
  }
}

// ---- sounds ----

struct Wave {
  int rate = 0, channels = 0, bits = 0, format = 0;
  std::vector<double> samples;  // -1 .. 1
  // Empty when parsing met no objection; otherwise it names the first check that failed, and the
  // samples stay empty.
  QString problem;
  // Counts stored samples, which equals the duration for one channel; the sounds are required to
  // be mono.
  double Seconds() const { return double(samples.size()) / rate; }
};

// Accepts just the plain layout: a 12-byte RIFF header, a 16-byte fmt chunk and a data chunk that
// starts at byte 36 and runs to the end. Extra chunks are rejected, which keeps the fixed offsets
// below valid.
Wave Parse(const QByteArray& bytes) {
  Wave wave;
  // Both readers decode little-endian on any host but do not check bounds, so the length test has
  // to come before their first use.
  auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
  auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
  if (bytes.size() < 44) return wave.problem = QStringLiteral("too short"), wave;
  if (bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE") return wave.problem = QStringLiteral("not RIFF/WAVE"), wave;
  // The RIFF size leaves out the first 8 bytes, the data size the whole 44-byte header. With 1000
  // bytes of samples the file has 1044 bytes, and the two fields hold 1036 and 1000.
  if (u32(4) != quint32(bytes.size() - 8)) return wave.problem = QStringLiteral("RIFF size"), wave;
  if (bytes.mid(12, 4) != "fmt " || u32(16) != 16) return wave.problem = QStringLiteral("fmt chunk"), wave;
  wave.format = u16(20), wave.channels = u16(22), wave.rate = int(u32(24)), wave.bits = u16(34);
  // These two fields follow from the others: 44100 Hz, one channel and 16 bits give 88200 bytes a
  // second and 2 bytes a frame.
  if (u32(28) != quint32(wave.rate * wave.channels * wave.bits / 8) || u16(32) != wave.channels * wave.bits / 8)
    return wave.problem = QStringLiteral("byte rate or block align"), wave;
  if (bytes.mid(36, 4) != "data" || u32(40) != quint32(bytes.size() - 44))
    return wave.problem = QStringLiteral("data chunk"), wave;
  // Reading as unsigned and casting to qint16 restores the sign. Dividing by 32768 maps the lowest
  // value to exactly -1 and the highest, 32767, to just under 1.
  for (int at = 44; at + 1 < bytes.size(); at += 2) wave.samples.push_back(qint16(u16(at)) / 32768.0);
  return wave;
}

Wave WaveOf(Sound sound) {
  QFile file(QDir(Written::Folder()).filePath(QString::number(Number(sound)) + QStringLiteral(".wav")));
  // A file that cannot be opened gives a default Wave, with rate 0 and no samples.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return Parse(file.readAll());
}

// Measured straight with libebur128, as a loudness meter would.
struct Meter {
  // Minus infinity means not measured. It remains if the meter cannot be set up or refuses the
  // samples.
  double lufs = -HUGE_VAL, truePeakDbtp = -HUGE_VAL;
};

Meter Measure(const Wave& wave) {
  Meter meter;
  // Set up for one channel, so the number of frames passed below equals the number of samples.
  ebur128_state* state = ebur128_init(1, unsigned(wave.rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!state) return meter;
  double peak = 0;
  if (ebur128_add_frames_double(state, wave.samples.data(), wave.samples.size()) == EBUR128_SUCCESS) {
    ebur128_loudness_global(state, &meter.lufs);
    // The library returns the true peak as a linear amplitude: 1.0 becomes 0 dB and 0.5 about -6
    // dB. The peak is estimated between samples too, so it can exceed the largest stored sample.
    if (ebur128_true_peak(state, 0, &peak) == EBUR128_SUCCESS) meter.truePeakDbtp = 20 * std::log10(peak);
  }
  ebur128_destroy(&state);
  return meter;
}

// In-place radix-2 FFT; a.size() is a power of two.
void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  // Reorders the input by reversed index bits, with j counting in reverse by carrying from the top
  // bit down. For eight values, 1 swaps with 4 and 3 with 6. Swapping only when i is below j keeps
  // a pair from being swapped back.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Merges transforms of length 1 into 2, 4 and so on up to n, in place; u and v must both be read
  // before either slot is overwritten. Nothing is divided by n, so results grow with the length
  // and callers compare ratios or scale them.
  for (size_t len = 2; len <= n; len <<= 1) {
    const auto step = std::polar(1.0, -2 * std::numbers::pi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v, a[i + k + len / 2] = u - v;
      }
    }
  }
}

// Power spectrum of samples [from, to) seconds, zero-padded to a power of two.
std::vector<double> Spectrum(const Wave& wave, double from, double to, size_t* size) {
  // The default end of 1e9 seconds is cut to the last sample, so it means the whole sound. The
  // start has to lie before that end, as the difference below is unsigned.
  const size_t first = size_t(from * wave.rate), last = std::min(wave.samples.size(), size_t(to * wave.rate));
  size_t n = 1;
  while (n < 2 * (last - first) || n < 8192) n <<= 1;
  std::vector<std::complex<double>> a(n);
  for (size_t i = first; i < last; ++i) a[i - first] = wave.samples[i];
  Fft(a);
  std::vector<double> power(n / 2);
  // The upper half of a real signal's transform mirrors the lower, so n / 2 bins hold what is
  // needed, up to just under half the rate.
  for (size_t i = 0; i < n / 2; ++i) power[i] = std::norm(a[i]);
  *size = n;
  return power;
}

// Average magnitude spectrum up to 16 kHz: 4096-sample Hann windows, half overlapping.
std::vector<double> AverageSpectrum(const Wave& wave) {
  constexpr size_t kWindow = 4096;
  // At 44100 Hz a bin is about 10.8 Hz wide, and 16 kHz is reached after 1486 bins.
  const size_t bins = size_t(16000.0 * kWindow / wave.rate);
  std::vector<double> sum(bins, 0.0);
  // The last window may hang over the end by up to half its length; the missing samples stay zero.
  // A tail shorter than half a window was already covered by the window before.
  for (size_t at = 0; at + kWindow <= wave.samples.size() + kWindow / 2; at += kWindow / 2) {
    std::vector<std::complex<double>> a(kWindow);
    for (size_t i = 0; i < kWindow && at + i < wave.samples.size(); ++i)
      a[i] = wave.samples[at + i] * 0.5 * (1 - std::cos(2 * std::numbers::pi * double(i) / kWindow));
    Fft(a);
    for (size_t i = 0; i < bins; ++i) sum[i] += std::abs(a[i]);
  }
  // The sum is not divided by the number of windows. Its users correlate it, normalise it or set a
  // floor relative to its maximum, so a constant factor makes no difference to them.
  return sum;
}

// The same averaged spectrum as third-octave band levels in dB from 50 Hz to 16 kHz, floored
// 60 dB below the loudest band: the shape of the sound's colour, whatever its pitch.
std::vector<double> BandLevels(const Wave& wave) {
  const std::vector<double> magnitude = AverageSpectrum(wave);
  const double binHz = double(wave.rate) / 4096;
  std::vector<double> levels;
  // Each band is a cube root of two wider than the last, so three make an octave: 50, 63, 79 Hz
  // and on to 12800, 25 bands in all. Bands include their lower limit and exclude the upper, so a
  // bin is counted once.
  for (double low = 50; low < 16000; low *= std::pow(2.0, 1.0 / 3)) {
    const double high = low * std::pow(2.0, 1.0 / 3);
    double power = 1e-12;
    for (size_t i = size_t(std::ceil(low / binHz)); i < magnitude.size() && double(i) * binHz < high; ++i)
      power += magnitude[i] * magnitude[i];
    levels.push_back(10 * std::log10(power));
  }
  const double loudest = *std::max_element(levels.begin(), levels.end());
  // Without the floor, bands that are nearly empty would spread over a wide range of meaningless
  // dB values and dominate the correlation.
  for (double& level : levels) level = std::max(level, loudest - 60);
  return levels;
}

// Pearson correlation over the common length. Subtracting the means makes it blind to a constant
// offset, so with dB levels a change of volume does not matter. A constant input gives 0/0, and
// the NaN fails the comparison it is used in.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const size_t n = std::min(a.size(), b.size());
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
  ma /= double(n), mb /= double(n);
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < n; ++i)
    ab += (a[i] - ma) * (b[i] - mb), aa += (a[i] - ma) * (a[i] - ma), bb += (b[i] - mb) * (b[i] - mb);
  return ab / std::sqrt(aa * bb);
}

// Long-term third-octave levels in dB on the standard centres from 50 Hz to 16 kHz, with no
// floor: bands a sound leaves empty count as much as the ones it fills. Each bin's power is
// averaged over 4096-sample Hann windows, half overlapping.
std::vector<double> ThirdOctaveLevels(const Wave& wave) {
  constexpr size_t kWindow = 4096;
  std::vector<double> power(kWindow / 2, 0.0);
  // Goes on to the last sample, so even a short tail gets its own zero-padded window. The
  // transform's whole lower half is kept, since the top band reaches beyond 16 kHz.
  for (size_t at = 0; at < wave.samples.size(); at += kWindow / 2) {
    std::vector<std::complex<double>> a(kWindow);
    for (size_t i = 0; i < kWindow && at + i < wave.samples.size(); ++i)
      a[i] = wave.samples[at + i] * 0.5 * (1 - std::cos(2 * std::numbers::pi * double(i) / kWindow));
    Fft(a);
    for (size_t i = 0; i < kWindow / 2; ++i) power[i] += std::norm(a[i]);
  }
  const double binHz = double(wave.rate) / kWindow;
  std::vector<double> levels;
  // Step -13 is about 49.6 Hz, step 0 is 1000 Hz and step 12 is 16 kHz: 26 bands. Limits a sixth
  // of an octave to either side make the upper limit of one band the lower limit of the next.
  for (int k = -13; k <= 12; ++k) {
    const double centre = 1000 * std::pow(2.0, k / 3.0);
    const double low = centre * std::pow(2.0, -1.0 / 6), high = centre * std::pow(2.0, 1.0 / 6);
    // Tiny enough to leave real levels alone; it just keeps an empty band from taking the
    // logarithm of zero.
    double band = 1e-30;
    for (size_t i = size_t(std::ceil(low / binHz)); i < power.size() && double(i) * binHz < high; ++i) band += power[i];
    levels.push_back(10 * std::log10(band));
  }
  return levels;
}

// Mean mel-frequency cepstrum: 25 ms Hamming frames every 10 ms, 26 mel filters up to half the
// rate, log energies, orthonormal DCT-II. Coefficients 1 to 12 only: the zeroth is the level,
// which the loudness rule makes alike on purpose, and its size depends only on the scale.
std::vector<double> MeanCepstrum(const Wave& wave) {
  constexpr int kFilters = 26, kCoefficients = 13;
  constexpr size_t kFft = 2048;
  // At 44100 Hz a frame is 1102 samples and the hop 441. The frame must fit into the 2048-point
  // transform, and the rest stays zero.
  const size_t length = size_t(0.025 * wave.rate), hop = size_t(0.010 * wave.rate);
  auto mel = [](double hz) { return 2595 * std::log10(1 + hz / 700); };
  auto hz = [](double m) { return 700 * (std::pow(10.0, m / 2595) - 1); };
  std::vector<double> edges;
  // Filters need one more edge on either side, hence 28 values. They are evenly spaced in mel and
  // so grow wider in Hz towards the top.
  for (int i = 0; i < kFilters + 2; ++i) edges.push_back(hz(mel(wave.rate / 2.0) * i / (kFilters + 1)));
  std::vector<double> sum(kCoefficients, 0.0);
  int frames = 0;
  for (size_t at = 0; at + length <= wave.samples.size(); at += hop, ++frames) {
    std::vector<std::complex<double>> a(kFft);
    for (size_t i = 0; i < length; ++i)
      a[i] = wave.samples[at + i] * (0.54 - 0.46 * std::cos(2 * std::numbers::pi * double(i) / double(length - 1)));
    Fft(a);
    double logEnergy[kFilters];
    for (int m = 0; m < kFilters; ++m) {
      double energy = 0;
      for (size_t i = 0; i <= kFft / 2; ++i) {
        const double f = double(i) * wave.rate / double(kFft);
        // The smaller of the rising and the falling slope forms a triangle that peaks at 1 on the
        // middle edge. With edges at 100, 200 and 300 Hz, 150 Hz and 250 Hz both weigh 0.5, while
        // 350 Hz comes out negative and is skipped.
        const double weight =
            std::min((f - edges[m]) / (edges[m + 1] - edges[m]), (edges[m + 2] - f) / (edges[m + 2] - edges[m + 1]));
        if (weight > 0) energy += weight * std::norm(a[i]) / double(kFft);
      }
      // The floor gives silent bands a fixed low logarithm, which keeps infinities out of the
      // cosine transform.
      logEnergy[m] = std::log(std::max(energy, 1e-10));
    }
    for (int k = 0; k < kCoefficients; ++k) {
      double c = 0;
      for (int m = 0; m < kFilters; ++m) c += logEnergy[m] * std::cos(std::numbers::pi * k * (m + 0.5) / kFilters);
      // This scaling makes the transform orthonormal, so distances between coefficient sets match
      // distances between the log energies they came from. The zeroth coefficient needs its own
      // factor.
      sum[k] += c * std::sqrt((k == 0 ? 1.0 : 2.0) / kFilters);
    }
  }
  std::vector<double> mean;
  // Starting at 1 drops the level and leaves 12 values. The sound must hold at least one full
  // frame, or the division is 0/0.
  for (int k = 1; k < kCoefficients; ++k) mean.push_back(sum[k] / frames);
  return mean;
}

// Compares directions from the origin, without removing the mean as Correlation does, so the sign
// and size of the coefficients themselves count. Both inputs must have the same length.
double Cosine(const std::vector<double>& a, const std::vector<double>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
  return ab / std::sqrt(aa * bb);
}

double BandShare(const Wave& wave, double low, double high, double from = 0, double to = 1e9) {
  size_t n = 0;
  const std::vector<double> power = Spectrum(wave, from, to, &n);
  double band = 0, total = 0;
  // Bin 0 is the constant offset, not sound, and is left out of both sums. The lower limit belongs
  // to the band and the upper does not, so neighbouring bands such as 60 to 150 and 150 to 400
  // share nothing.
  for (size_t i = 1; i < power.size(); ++i) {
    const double hz = double(i) * wave.rate / double(n);
    total += power[i];
    if (hz >= low && hz < high) band += power[i];
  }
  return band / total;
}

double StrongestHz(const Wave& wave, double from, double to) {
  size_t n = 0;
  const std::vector<double> power = Spectrum(wave, from, to, &n);
  // Skips the constant offset, then takes the loudest single bin. That is the strongest partial,
  // which need not be the fundamental. For a quarter of a second at 44100 Hz the answer comes in
  // steps of about 1.35 Hz.
  const size_t peak = size_t(std::max_element(power.begin() + 1, power.end()) - power.begin());
  return double(peak) * wave.rate / double(n);
}

double RmsDbfs(const std::vector<double>& samples) {
  double sum = 0;
  for (double s : samples) sum += s * s;
  // Ten times the logarithm of the mean square equals twenty times that of the RMS. A sine of full
  // amplitude reads about -3 dB, a full square wave 0.
  return 10 * std::log10(sum / double(samples.size()));
}

// A fourth-order Butterworth high-pass, as steep as the bass roll-off of a laptop's speakers.
std::vector<double> HighPassed(const Wave& wave, double cutoff) {
  std::vector<double> out = wave.samples;
  // Two second-order sections in series, with these two Q values, make one fourth-order
  // Butterworth filter that falls by 24 dB an octave below the cutoff.
  for (double q : {0.5412, 1.3066}) {
    const double w = 2 * std::numbers::pi * cutoff / wave.rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    // All coefficients are already divided by a0. The third feed-forward coefficient equals the
    // first, which is why b0 appears twice in the filter line.
    const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& s : out) {
      const double y = b0 * s + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      // The old input has to be saved before s is overwritten with the output. Writing back in
      // place hands the first section's result to the second.
      x2 = x1, x1 = s, y2 = y1, y1 = y, s = y;
    }
  }
  return out;
}

// Where separate bursts of sound begin, in seconds, found on a 10 ms loudness envelope.
std::vector<double> BurstOnsets(const Wave& wave) {
  const size_t window = size_t(wave.rate / 100);
  std::vector<double> loudness;
  for (size_t at = 0; at + window <= wave.samples.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += wave.samples[i] * wave.samples[i];
    loudness.push_back(std::sqrt(sum / double(window)));
  }
  const double loudest = *std::max_element(loudness.begin(), loudness.end());
  std::vector<double> onsets;
  bool on = false;
  for (size_t i = 0; i < loudness.size(); ++i) {
    // Two thresholds keep a wavering sound in one piece: a burst starts above 30% of the loudest
    // window and ends below 10%. Relative levels 0.5, 0.2, 0.4, 0.05, 0.4 give two onsets, at 0.00
    // and 0.04 s.
    if (!on && loudness[i] > 0.3 * loudest) onsets.push_back(double(i) / 100), on = true;
    if (on && loudness[i] < 0.1 * loudest) on = false;
  }
  return onsets;
}

int Bursts(const Wave& wave) { return int(BurstOnsets(wave).size()); }

// 10 ms RMS envelope in dB full scale.
std::vector<double> EnvelopeDb(const Wave& wave, double from = 0, double to = 1e9) {
  const size_t window = size_t(wave.rate / 100);
  const size_t first = size_t(from * wave.rate), last = std::min(wave.samples.size(), size_t(to * wave.rate));
  std::vector<double> levels;
  for (size_t at = first; at + window <= last; at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += wave.samples[i] * wave.samples[i];
    // The floor puts digital silence at -120 dB. Entries count in steps of 10 ms from the chosen
    // start, not from the start of the sound.
    levels.push_back(10 * std::log10(std::max(sum / double(window), 1e-12)));
  }
  return levels;
}

// The loudest 10 ms stretch within the range, which must hold at least one full window.
double PeakDb(const Wave& wave, double from, double to) {
  const std::vector<double> levels = EnvelopeDb(wave, from, to);
  return *std::max_element(levels.begin(), levels.end());
}

// The pitch every 10 ms by normalised autocorrelation over 40 ms, searched from 150 to 1500 Hz;
// 0 where the frame is unvoiced or more than 30 dB under the loudest.
std::vector<double> PitchTrack(const Wave& wave, double from = 0, double to = 1e9) {
  const size_t length = size_t(0.04 * wave.rate), hop = size_t(0.01 * wave.rate);
  // Integer divisions: at 44100 Hz the lags run from 29 to 294 samples, so a shorter lag means a
  // higher pitch.
  const size_t minLag = size_t(wave.rate / 1500), maxLag = size_t(wave.rate / 150);
  const size_t first = size_t(from * wave.rate), last = std::min(wave.samples.size(), size_t(to * wave.rate));
  // Taken over the whole sound even when a part is asked for, so a quiet excerpt is judged against
  // the loudest moment and is not amplified into a voice.
  double loudest = 0;
  for (size_t at = 0; at + length <= wave.samples.size(); at += hop) {
    double energy = 0;
    for (size_t i = at; i < at + length; ++i) energy += wave.samples[i] * wave.samples[i];
    loudest = std::max(loudest, energy);
  }
  std::vector<double> track;
  // A frame needs its own 40 ms plus the longest lag, so the track stops about 47 ms before the
  // end of the range. An excerpt must be longer than that to give any pitch.
  for (size_t at = first; at + length + maxLag <= last; at += hop) {
    const double* x = wave.samples.data() + at;
    double energy = 0;
    for (size_t i = 0; i < length; ++i) energy += x[i] * x[i];
    // A thousandth of the energy is 30 dB. Quiet frames still enter the track as 0, which keeps
    // the index equal to time.
    if (energy < loudest * 1e-3) {
      track.push_back(0);
      continue;
    }
    std::vector<double> r(maxLag + 2, 0.0);
    // One lag more on either side than is searched, because the peak test and the interpolation
    // both look at the neighbours.
    for (size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
      double ab = 0, bb = 0;
      for (size_t i = 0; i < length; ++i) ab += x[i] * x[i + lag], bb += x[i + lag] * x[i + lag];
      r[lag] = ab / std::sqrt(energy * bb + 1e-20);
    }
    // the first lag that comes close to the best one: the period, not a multiple of it
    double best = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
    size_t chosen = 0;
    // A tone with a period of 100 samples matches almost as well at 200 and 300. Taking the first
    // local peak within 90% of the best yields 100 and avoids reading the pitch an octave too low.
    for (size_t lag = minLag; lag <= maxLag && !chosen; ++lag)
      if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) chosen = lag;
    if (best < 0.5 || !chosen) {
      track.push_back(0);
      continue;
    }
    const double a = r[chosen - 1], b = r[chosen], c = r[chosen + 1], denominator = a - 2 * b + c;
    // Fits a parabola through the peak and its neighbours to find the period between samples. With
    // 0.8, 1.0 and 0.9 around lag 100 the shift is about 0.17, and 441 Hz becomes about 440.3 Hz.
    // A flat top has no curvature and keeps the whole lag.
    const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
    track.push_back(wave.rate / (double(chosen) + shift));
  }
  return track;
}

// Takes a copy, so the caller's track keeps its order. Unvoiced zeros are removed first, or a
// sound with many pauses would have a median of 0. With an even count the upper of the two middle
// values is returned; no voiced frame gives 0.
double Median(std::vector<double> values) {
  std::erase(values, 0.0);
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// How much the pitch wanders around its own smooth contour: the RMS, in cents, of the voiced
// track less its 90 ms running mean; octave slips are left out.
double PitchJitterCents(const std::vector<double>& track) {
  double sum = 0;
  int count = 0;
  // The running mean spans nine frames, so the first and last four have no full neighbourhood and
  // are passed over.
  for (size_t i = 4; i + 4 < track.size(); ++i) {
    double mean = 0;
    bool voiced = true;
    // Averages logarithms, since equal musical steps are equal differences there. A single
    // unvoiced frame among the nine rules out the whole neighbourhood, so onsets and ends of a
    // voice do not count as wavering.
    for (size_t k = i - 4; k <= i + 4; ++k)
      voiced = voiced && track[k] > 0, mean += track[k] > 0 ? std::log2(track[k]) : 0;
    if (!voiced) continue;
    // The frame itself is part of the mean: one that lies 10 cents above eight steady neighbours
    // reads as 8.9 cents.
    const double cents = 1200 * (std::log2(track[i]) - mean / 9);
    // A frame read an octave off deviates by about 1067 cents from its mean and would drown the
    // real wavering.
    if (std::abs(cents) > 300) continue;
    sum += cents * cents, ++count;
  }
  return count ? std::sqrt(sum / count) : 0;
}

// Mel-frequency cepstra frame by frame (as MeanCepstrum), coefficients 1 to 12, leaving out
// frames more than 40 dB under the loudest: the sound as it unfolds, not its silence.
std::vector<std::vector<double>> CepstrumSequence(const Wave& wave) {
  constexpr int kFilters = 26, kCoefficients = 13;
  constexpr size_t kFft = 2048;
  const size_t length = size_t(0.025 * wave.rate), hop = size_t(0.010 * wave.rate);
  auto mel = [](double hz) { return 2595 * std::log10(1 + hz / 700); };
  auto hz = [](double m) { return 700 * (std::pow(10.0, m / 2595) - 1); };
  std::vector<double> edges;
  for (int i = 0; i < kFilters + 2; ++i) edges.push_back(hz(mel(wave.rate / 2.0) * i / (kFilters + 1)));
  std::vector<std::vector<double>> frames;
  std::vector<double> energies;
  for (size_t at = 0; at + length <= wave.samples.size(); at += hop) {
    std::vector<std::complex<double>> a(kFft);
    double energy = 1e-20;
    for (size_t i = 0; i < length; ++i) {
      a[i] = wave.samples[at + i] * (0.54 - 0.46 * std::cos(2 * std::numbers::pi * double(i) / double(length - 1)));
      // Summed before the transform overwrites the array in place. The Hamming window is already
      // applied, so this is the energy of the weighted frame.
      energy += std::norm(a[i]);
    }
    Fft(a);
    double logEnergy[kFilters];
    for (int m = 0; m < kFilters; ++m) {
      double band = 0;
      for (size_t i = 0; i <= kFft / 2; ++i) {
        const double f = double(i) * wave.rate / double(kFft);
        const double weight =
            std::min((f - edges[m]) / (edges[m + 1] - edges[m]), (edges[m + 2] - f) / (edges[m + 2] - edges[m + 1]));
        if (weight > 0) band += weight * std::norm(a[i]) / double(kFft);
      }
      logEnergy[m] = std::log(std::max(band, 1e-10));
    }
    std::vector<double> c;
    for (int k = 1; k < kCoefficients; ++k) {
      double sum = 0;
      for (int m = 0; m < kFilters; ++m) sum += logEnergy[m] * std::cos(std::numbers::pi * k * (m + 0.5) / kFilters);
      c.push_back(sum * std::sqrt(2.0 / kFilters));
    }
    frames.push_back(c);
    energies.push_back(energy);
  }
  const double loudest = *std::max_element(energies.begin(), energies.end());
  std::vector<std::vector<double>> kept;
  for (size_t i = 0; i < frames.size(); ++i)
    if (energies[i] > loudest * 1e-4) kept.push_back(frames[i]);
  return kept;
}

// Dynamic time warping of two cepstrum sequences: the mean Euclidean distance between the
// frames along the cheapest monotone alignment (steps right, down and diagonal), normalised by
// the path's length. 0 for a sound and itself; two sounds that unfold alike stay close.
double WarpedDistance(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  const size_t n = a.size(), m = b.size();
  constexpr double kFar = 1e300;
  // The table has an extra row and column set to a huge cost, with zero at the corner alone. Each
  // path is thereby forced to begin with the first frame of both sequences.
  std::vector<double> cost((n + 1) * (m + 1), kFar);
  std::vector<int> steps((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) { return i * (m + 1) + j; };
  cost[at(0, 0)] = 0;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j) {
      double d = 0;
      for (size_t k = 0; k < a[i - 1].size(); ++k) d += (a[i - 1][k] - b[j - 1][k]) * (a[i - 1][k] - b[j - 1][k]);
      d = std::sqrt(d);
      // The diagonal is tried first and replaced only by a strictly cheaper neighbour, so ties go
      // to the shorter path. One frame against two copies of it costs 0 over 2 steps, which is how
      // a slower version can match.
      size_t from = at(i - 1, j - 1);
      if (cost[at(i - 1, j)] < cost[from]) from = at(i - 1, j);
      if (cost[at(i, j - 1)] < cost[from]) from = at(i, j - 1);
      cost[at(i, j)] = cost[from] + d;
      // The length of the chosen path is carried along with its cost. The path is picked by total
      // cost, and the mean is taken at the end.
      steps[at(i, j)] = steps[from] + 1;
    }
  return cost[at(n, m)] / steps[at(n, m)];
}

// Energy in each of the twelve pitch classes (C = 0), from the average spectrum's bins between
// 200 Hz and 5 kHz, normalised to sum 1.
std::vector<double> Chroma(const Wave& wave) {
  const std::vector<double> magnitude = AverageSpectrum(wave);
  const double binHz = double(wave.rate) / 4096;
  std::vector<double> chroma(12, 0.0);
  for (size_t i = 1; i < magnitude.size(); ++i) {
    const double hz = double(i) * binHz;
    // At 200 Hz a semitone is about 11.9 Hz, just more than one 10.8 Hz bin. Further down a bin
    // would soon cover more than one note and blur the classes.
    if (hz < 200 || hz > 5000) continue;
    // Converts to semitones with 440 Hz as note 69, then folds the octaves: 440 Hz falls into
    // class 9, and 261.6 Hz is note 60, class 0.
    const int pitchClass = int(std::lround(12 * std::log2(hz / 440) + 69)) % 12;
    chroma[size_t(pitchClass)] += magnitude[i] * magnitude[i];
  }
  double total = 0;
  for (double c : chroma) total += c;
  for (double& c : chroma) c /= total;
  return chroma;
}

class SoundTest : public testing::TestWithParam<Sound> {};

TEST_P(SoundTest, IsShortMonoPcmWithoutClippingOrClicks) {
  const Wave wave = WaveOf(GetParam());
  ASSERT_TRUE(wave.problem.isEmpty()) << wave.problem.toStdString();
  EXPECT_EQ(wave.format, 1);
  EXPECT_EQ(wave.channels, 1);
  EXPECT_EQ(wave.bits, 16);
  EXPECT_EQ(wave.rate, 44100);
  EXPECT_GE(wave.Seconds(), 0.45) << "long enough for a loudness meter's 400 ms blocks";
  EXPECT_LE(wave.Seconds(), 2.5);
  double peak = 0;
  for (double s : wave.samples) peak = std::max(peak, std::abs(s));
  EXPECT_LT(peak, 0.99) << "clipped";
  // -1.3 dB corresponds to an amplitude of about 0.86. This looks between the samples, so it is
  // stricter than the check of the stored peak above.
  EXPECT_LE(Measure(wave).truePeakDbtp, -1.3) << "headroom for the sound card's own filters";
  // A sound that starts or stops far from zero jumps there at once, which is heard as a click. One
  // hundredth of full scale is 40 dB down.
  EXPECT_LT(std::abs(wave.samples.front()), 0.01);
  EXPECT_LT(std::abs(wave.samples.back()), 0.01);
}

// Each side is synthesised separately, so noise in a sound has to come from a repeatable source
// and no state may carry over between calls.
TEST_P(SoundTest, SameBytesOnEveryRun) { EXPECT_EQ(art::SynthesiseWave(GetParam()), art::SynthesiseWave(GetParam())); }

INSTANTIATE_TEST_SUITE_P(AllSounds, SoundTest, testing::ValuesIn(kSounds));

// Every sound but crying hard, which is meant to stand out, and the soft coo (see below).
class EvenSoundTest : public testing::TestWithParam<Sound> {};

TEST_P(EvenSoundTest, IsAsLoudAsTheOthers) {
  const double lufs = Measure(WaveOf(GetParam())).lufs;
  RecordProperty("lufs", std::to_string(lufs));
  // All twelve sounds lie within 0.4 of the same level, so no two of them differ by more than 0.8
  // LU.
  EXPECT_NEAR(lufs, -16.0, 0.4);
}

INSTANTIATE_TEST_SUITE_P(AllButCryingHard, EvenSoundTest,
                         testing::Values(Sound::WrongGuess, Sound::Sneeze, Sound::Farewell, Sound::Thump,
                                         Sound::RightGuess, Sound::Crying, Sound::Rattle, Sound::Giggle,
                                         Sound::MusicBox, Sound::Heartbeat, Sound::SlideWhistle, Sound::Birth));

TEST(Sounds, AreTheFourteenTheGameReads) {
  QList<int> expected, numbers;
  for (int n = 1101; n <= 1113; ++n) expected << n;
  expected << 1116;
  // The order counts too. The numbers skip from 1113 to 1116, and 1114, which lies in the gap,
  // must give no bytes.
  for (Sound sound : kSounds) numbers << Number(sound);
  EXPECT_EQ(numbers, expected);
  EXPECT_TRUE(art::SynthesiseWave(static_cast<Sound>(1114)).isEmpty());
}

TEST(Sounds, CryingHardIsThreeToFiveLuLouderThanCrying) {
  const double crying = Measure(WaveOf(Sound::Crying)).lufs, hard = Measure(WaveOf(Sound::CryingHard)).lufs;
  RecordProperty("difference", std::to_string(hard - crying));
  // Together with the level required of crying, -16 within 0.4, this already places the difference
  // between 3.2 and 4.8 LU. The relative checks state the aim itself and would still hold if both
  // targets were moved together.
  EXPECT_NEAR(hard, -12.0, 0.4);
  EXPECT_GE(hard - crying, 3.0);
  EXPECT_LE(hard - crying, 5.0);
}

// With crying held at -16 within 0.4, the coo ends up between -21.4 and -18.6 LUFS. This is the
// one test that fixes its level, since it is not among the even sounds.
TEST(Sounds, CooIsThreeToFiveLuUnderTheCry) {
  const double crying = Measure(WaveOf(Sound::Crying)).lufs, coo = Measure(WaveOf(Sound::Coo)).lufs;
  RecordProperty("difference", std::to_string(crying - coo));
  EXPECT_GE(crying - coo, 3.0);
  EXPECT_LE(crying - coo, 5.0);
}

TEST(Sounds, NoTwoShareTheirAverageSpectrum) {
  // Compared both bin by bin (shared pitches) and band by band in dB (shared colour).
  struct Spectra {
    int number;
    std::vector<double> fine, bands;
  };
  std::vector<Spectra> all;
  for (Sound sound : kSounds) {
    const Wave wave = WaveOf(sound);
    // The measures are computed once for each sound and then compared, as 14 sounds make 91 pairs
    // and the transforms are the slow part.
    all.push_back({Number(sound), AverageSpectrum(wave), BandLevels(wave)});
  }
  for (size_t a = 0; a < all.size(); ++a)
    for (size_t b = a + 1; b < all.size(); ++b) {
      // The pair is part of the property's name because a later value under the same name would
      // replace the earlier one.
      const std::string pair = std::to_string(all[a].number) + "_" + std::to_string(all[b].number);
      const double fine = Correlation(all[a].fine, all[b].fine), bands = Correlation(all[a].bands, all[b].bands);
      RecordProperty(pair, std::to_string(fine) + " " + std::to_string(bands));
      EXPECT_LE(fine, 0.9) << pair << " share their pitches";
      EXPECT_LE(bands, 0.9) << pair << " share their colour";
    }
}

TEST(Sounds, NoTwoAlikeByThirdOctavesOrCepstrum) {
  // Two measures that share nothing: the long-term colour band by band, and the timbre as the
  // ear's cepstrum sees it. Every pair, none left out.
  struct Measures {
    int number;
    std::vector<double> bands, cepstrum;
  };
  std::vector<Measures> all;
  for (Sound sound : kSounds) {
    const Wave wave = WaveOf(sound);
    ASSERT_TRUE(wave.problem.isEmpty()) << Number(sound);
    all.push_back({Number(sound), ThirdOctaveLevels(wave), MeanCepstrum(wave)});
  }
  for (size_t a = 0; a < all.size(); ++a)
    for (size_t b = a + 1; b < all.size(); ++b) {
      const std::string pair = std::to_string(all[a].number) + "_" + std::to_string(all[b].number);
      // Levels are correlated, since an overall volume should not count; cepstra are compared by
      // angle, as their level term has already been removed.
      const double bands = Correlation(all[a].bands, all[b].bands), timbre = Cosine(all[a].cepstrum, all[b].cepstrum);
      RecordProperty("thirds_mfcc_" + pair, std::to_string(bands) + " " + std::to_string(timbre));
      EXPECT_LE(bands, 0.9) << pair << " third-octave spectra";
      EXPECT_LE(timbre, 0.9) << pair << " cepstra";
    }
}

TEST(Sounds, NoTwoUnfoldAlikeFrameByFrame) {
  // The two measures above average over the whole sound; this one follows it in time: the
  // cepstra frame by frame, aligned by dynamic time warping. Two voices that share a timbre but
  // not a shape in time (a coo's long vowel, a sneeze's breaths and burst) stay apart.
  std::vector<std::vector<std::vector<double>>> sequences;
  // Stored in the order of kSounds, so one index serves for the sequence and for the sound's
  // number.
  for (Sound sound : kSounds) sequences.push_back(CepstrumSequence(WaveOf(sound)));
  for (size_t a = 0; a < kSounds.size(); ++a)
    for (size_t b = a + 1; b < kSounds.size(); ++b) {
      const std::string pair = std::to_string(Number(kSounds[a])) + "_" + std::to_string(Number(kSounds[b]));
      const double distance = WarpedDistance(sequences[a], sequences[b]);
      RecordProperty("dtw_" + pair, std::to_string(distance));
      // The limit lies between the reference values tested below, where a slowed copy stays under
      // 3 and a tone against noise exceeds 10.
      EXPECT_GE(distance, 6.5) << pair << " unfold alike";
    }
}

TEST(Sounds, WarpingMeetsACopyLaterOrSlowerAndKeepsAToneFromNoise) {
  // The values are rate, channels, bits and format. The copies are made while the sample lists are
  // still empty, so each starts from nothing.
  Wave hum{44100, 1, 16, 1, {}, {}}, hiss = hum, slower = hum;
  std::uint32_t state = 12345;
  double phase = 0;
  for (int i = 0; i < 44100; ++i) {
    // The phase is summed step by step because the frequency changes. Multiplying the current
    // frequency by the elapsed time instead would make the glide end at 660 Hz, not 440.
    phase += (220 + 220.0 * i / 44100) / 44100.0;  // a glide up an octave
    hum.samples.push_back(0.3 * std::sin(2 * std::numbers::pi * phase));
    // A small generator with a fixed seed, wrapping at 32 bits, yields the same noise on each run
    // and platform. The next line maps it to the range from -0.3 to 0.3.
    state = state * 1664525u + 1013904223u;
    hiss.samples.push_back(0.6 * (double(state) / 4294967296.0 - 0.5));
  }
  phase = 0;
  for (int i = 0; i < 66150; ++i) {  // the same glide over one and a half times as long
    phase += (220 + 220.0 * i / 66150) / 44100.0;
    slower.samples.push_back(0.3 * std::sin(2 * std::numbers::pi * phase));
  }
  Wave later = hum;
  // A tenth of a second of silence, exactly ten hops of 441 samples, so the frames of both
  // versions fall on the same samples. The silent ones are left out by CepstrumSequence.
  later.samples.insert(later.samples.begin(), 4410, 0.0);
  const auto tone = CepstrumSequence(hum);
  EXPECT_NEAR(WarpedDistance(tone, tone), 0.0, 1e-9);
  EXPECT_LT(WarpedDistance(tone, CepstrumSequence(later)), 1.0);
  EXPECT_LT(WarpedDistance(tone, CepstrumSequence(slower)), 3.0);
  EXPECT_GT(WarpedDistance(tone, CepstrumSequence(hiss)), 10.0);
}

TEST(Sounds, TheMeasuresTellAToneFromItsCopyAndFromNoise) {
  // The two measures themselves: a sound is like itself and a shifted copy of itself, and a
  // low hum is unlike a hiss.
  Wave hum{44100, 1, 16, 1, {}, {}}, hiss = hum;
  std::uint32_t state = 12345;
  for (int i = 0; i < 44100; ++i) {
    hum.samples.push_back(0.3 * std::sin(2 * std::numbers::pi * 220 * i / 44100.0));
    state = state * 1664525u + 1013904223u;
    hiss.samples.push_back(0.6 * (double(state) / 4294967296.0 - 0.5));
  }
  Wave later = hum;
  // 2000 samples, about 45 ms, are a multiple of neither the 441-sample hop nor the 2048-sample
  // half window, so the copy is cut into different frames and the averages have to cope with that.
  later.samples.insert(later.samples.begin(), 2000, 0.0);
  EXPECT_GT(Correlation(ThirdOctaveLevels(hum), ThirdOctaveLevels(later)), 0.99);
  EXPECT_GT(Cosine(MeanCepstrum(hum), MeanCepstrum(later)), 0.99);
  EXPECT_LT(Correlation(ThirdOctaveLevels(hum), ThirdOctaveLevels(hiss)), 0.5);
  EXPECT_LT(Cosine(MeanCepstrum(hum), MeanCepstrum(hiss)), 0.5);
}

TEST(Sounds, ThumpKeepsItsBodyOnSmallSpeakers) {
  const Wave thump = WaveOf(Sound::Thump);
  // The share must be the largest of the three bands compared and nearly half of the whole on its
  // own.
  const double weight = BandShare(thump, 60, 150);
  RecordProperty("share_60_150", std::to_string(weight));
  EXPECT_GT(weight, 0.45) << "a body's weight is low";
  EXPECT_GT(weight, BandShare(thump, 150, 400));
  EXPECT_GT(weight, BandShare(thump, 400, 22050));
  const double full = RmsDbfs(thump.samples), highPassed = RmsDbfs(HighPassed(thump, 200));
  RecordProperty("full_dbfs", std::to_string(full));
  RecordProperty("high_passed_dbfs", std::to_string(highPassed));
  // 6 dB is half the amplitude: with everything below 200 Hz filtered away, at least half of the
  // RMS level must be left to hear.
  EXPECT_GE(highPassed, full - 6) << "a 200 Hz high-pass leaves it silent";
  EXPECT_EQ(Bursts(thump), 1);
}

TEST(Sounds, ThumpFallsTwentyDbWithinEightyMs) {
  const std::vector<double> levels = EnvelopeDb(WaveOf(Sound::Thump));
  const size_t loudest = size_t(std::max_element(levels.begin(), levels.end()) - levels.begin());
  // The list's size stands for "not found yet", and the loop ends as soon as a window lies 20 dB
  // below the peak. Windows are 10 ms apart, so 80 ms allows eight of them.
  size_t fallen = levels.size();
  for (size_t i = loudest; i < levels.size() && fallen == levels.size(); ++i)
    if (levels[i] <= levels[loudest] - 20) fallen = i;
  RecordProperty("ms_to_fall_20_db", std::to_string(10 * (fallen - loudest)));
  EXPECT_LE(10 * (fallen - loudest), 80u) << "a crash that rings on, not a thud";
  // Falling once is not enough: from 80 ms after the peak to the end, each window has to stay 20
  // dB down, which rules out a rebound or an echo.
  for (size_t i = loudest + 8; i < levels.size(); ++i)
    EXPECT_LE(levels[i], levels[loudest] - 20) << "it comes back at " << 10 * i << " ms";
}

TEST(Sounds, ThumpIsAShortUnpitchedFall) {
  const Wave thump = WaveOf(Sound::Thump);
  // A drum's tone piles its power into a few bins; a body's thud spreads it over the band.
  size_t n = 0;
  // 0.3 s are padded to 32768 points, so the range from 100 to 800 Hz holds about 520 bins. An
  // even spread gives each some 0.2% of the power, against the 5% at which a tone is suspected.
  const std::vector<double> power = Spectrum(thump, 0, 0.3, &n);
  double band = 0, strongest = 0;
  for (size_t i = 1; i < power.size(); ++i) {
    const double hz = double(i) * thump.rate / double(n);
    if (hz < 100 || hz >= 800) continue;
    band += power[i], strongest = std::max(strongest, power[i]);
  }
  RecordProperty("strongest_bin_share", std::to_string(strongest / band));
  EXPECT_LT(strongest / band, 0.05) << "a pitched tone";
  double early = 0, total = 0;
  for (size_t i = 0; i < thump.samples.size(); ++i) {
    const double energy = thump.samples[i] * thump.samples[i];
    total += energy;
    // Counts energy within the first 0.3 s; at most a twentieth may come later.
    if (double(i) < 0.3 * thump.rate) early += energy;
  }
  EXPECT_GT(early / total, 0.95) << "it rings on";
}

TEST(Sounds, DoctorIsAHeartbeatThatCarries) {
  const Wave doctor = WaveOf(Sound::Heartbeat);
  const double low = BandShare(doctor, 0, 1000), beep = BandShare(doctor, 1000, 1100);
  RecordProperty("share_below_1k", std::to_string(low));
  RecordProperty("beep_under_heart_db", std::to_string(10 * std::log10(low / beep)));
  EXPECT_GT(low, 0.85) << "the heart, not the monitor";
  // 12 dB means that everything below 1 kHz carries about 16 times the power of the 100 Hz band
  // around the beep.
  EXPECT_GE(10 * std::log10(low / beep), 12) << "the monitor's beep drowns the heart";
  const double full = RmsDbfs(doctor.samples), highPassed = RmsDbfs(HighPassed(doctor, 200));
  RecordProperty("high_passed_under_full_db", std::to_string(full - highPassed));
  EXPECT_GE(highPassed, full - 6) << "gone on small speakers";
  // lub-dub, lub-dub: onsets in pairs, close within a beat and far apart between beats
  const std::vector<double> onsets = BurstOnsets(doctor);
  ASSERT_GE(onsets.size(), 4u);
  // An even count is needed for the pairing below, where even indices are gaps within a beat and
  // odd ones the pauses between beats.
  ASSERT_EQ(onsets.size() % 2, 0u);
  for (size_t i = 0; i + 1 < onsets.size(); ++i) {
    const double gap = onsets[i + 1] - onsets[i];
    if (i % 2 == 0)
      EXPECT_LT(gap, 0.2) << "lub to dub at " << onsets[i];
    else
      EXPECT_GT(gap, 0.25) << "dub to the next lub at " << onsets[i];
  }
}

TEST(Sounds, ChimesAreHigh) {
  for (Sound chime : {Sound::RightGuess, Sound::MusicBox, Sound::Birth})
    EXPECT_GT(BandShare(WaveOf(chime), 400, 22050), 0.85) << Number(chime);
}

TEST(Sounds, VoicesSitInTheVoiceBand) {
  for (Sound voice : {Sound::Coo, Sound::Crying, Sound::CryingHard, Sound::Giggle}) {
    EXPECT_GT(BandShare(WaveOf(voice), 250, 4000), 0.85) << Number(voice);
    // Low rumble is limited separately, because the first check would still let up to 15% of the
    // power sit below the band.
    EXPECT_LT(BandShare(WaveOf(voice), 0, 200), 0.05) << Number(voice);
  }
}

TEST(Sounds, RattleIsBrightNoise) { EXPECT_GT(BandShare(WaveOf(Sound::Rattle), 2000, 22050), 0.8); }

TEST(Sounds, GiggleIsABabysLaughBreathyAndQuick) {
  const Wave giggle = WaveOf(Sound::Giggle);
  // Unvoiced frames count as 0 and are left out by Median, so the breaths between the laughs do
  // not pull the pitch down.
  const double pitch = Median(PitchTrack(giggle));
  RecordProperty("median_pitch_hz", std::to_string(pitch));
  EXPECT_GE(pitch, 400) << "a baby's laugh";
  EXPECT_LE(pitch, 620) << "squeaky";
  EXPECT_GT(BandShare(giggle, 2000, 8000), 0.01) << "breath between the hees";
  EXPECT_GE(Bursts(giggle), 6);
}

TEST(Sounds, CryingIsLongWailsCryingHardSobsBetweenUnevenWails) {
  EXPECT_LE(Bursts(WaveOf(Sound::Crying)), 3);
  EXPECT_GE(Bursts(WaveOf(Sound::Crying)), 2);
  const Wave hard = WaveOf(Sound::CryingHard);
  const std::vector<double> onsets = BurstOnsets(hard);
  // Six onsets or more give at least five gaps to compare. It is fatal because the rhythm check
  // means little without them.
  ASSERT_GT(onsets.size(), 5u) << "wails with sobs between them";
  double shortest = 1e9, longest = 0;
  for (size_t i = 1; i < onsets.size(); ++i) {
    shortest = std::min(shortest, onsets[i] - onsets[i - 1]);
    longest = std::max(longest, onsets[i] - onsets[i - 1]);
  }
  EXPECT_GT(longest, 3 * shortest) << "the rhythm is uneven";
  // The three wails peak at different pitches.
  const double first = StrongestHz(hard, 0.1, 0.6), second = StrongestHz(hard, 1.0, 1.4),
               third = StrongestHz(hard, 1.7, 2.2);
  // The highest of the three must exceed the lowest by more than 4%, about 68 cents, so equal
  // wails fail. The times above pick one stretch out of each wail and have to follow the sound if
  // its timing changes.
  EXPECT_GT(std::max({first, second, third}) / std::min({first, second, third}), 1.04)
      << first << " " << second << " " << third;
}

TEST(Sounds, SneezeIsAhAhThenANoisyChoo) {
  const Wave sneeze = WaveOf(Sound::Sneeze);
  const double end = sneeze.Seconds();
  // Shares are relative to each part's own power, so this says that the end is hissier, not that
  // it is louder. Loudness is checked separately below.
  EXPECT_GT(BandShare(sneeze, 2000, 22050, end - 0.5, end), 2 * BandShare(sneeze, 2000, 22050, 0, 0.65));
  EXPECT_LT(StrongestHz(sneeze, 0, 0.65), 1500) << "the voiced ah";
  EXPECT_GE(Bursts(sneeze), 3) << "ah, ah, choo";
  // The windows separate the three events: the first ah before 0.3 s, the second up to 0.68 s, the
  // burst from 0.7 s on. The burst is measured against the louder of the two ahs.
  const double first = PeakDb(sneeze, 0, 0.3), second = PeakDb(sneeze, 0.3, 0.68), choo = PeakDb(sneeze, 0.7, end);
  RecordProperty("choo_over_ahs_db", std::to_string(choo - std::max(first, second)));
  EXPECT_GE(choo - std::max(first, second), 6) << "the choo is no louder than the ahs";
}

TEST(Sounds, CryingSwellsInEachWaaWithAWaveringPitchAndABreathBetween) {
  const Wave crying = WaveOf(Sound::Crying);
  struct Waa {
    double start, end;
  };
  // The start and end of the two cries in seconds; the pause from 0.70 to 0.98 holds the breath
  // checked further down.
  for (const Waa waa : {Waa{0.0, 0.70}, Waa{0.98, 1.74}}) {
    const double length = waa.end - waa.start;
    // The first 60 ms are left out as the attack. For the first cry this compares 0.06 to 0.175 s
    // with 0.385 to 0.60 s, so the level must still be growing after the middle.
    const double opening = PeakDb(crying, waa.start + 0.06, waa.start + 0.25 * length);
    const double full = PeakDb(crying, waa.start + 0.55 * length, waa.end - 0.1);
    RecordProperty("swell_db_at_" + std::to_string(int(waa.start * 100)), std::to_string(full - opening));
    EXPECT_GE(full - opening, 5) << "a flat waa at " << waa.start;
    // Deviation is measured from the smoothed contour, so the slow rise and fall of the cry does
    // not count, just the quick wavering.
    const double jitter = PitchJitterCents(PitchTrack(crying, waa.start, waa.end));
    RecordProperty("jitter_cents_at_" + std::to_string(int(waa.start * 100)), std::to_string(jitter));
    EXPECT_GE(jitter, 18) << "an organ's steady pitch at " << waa.start;
  }
  // the breath in: heard, but well under the cries, and noisy
  const double loudest = PeakDb(crying, 0, crying.Seconds()), breath = PeakDb(crying, 0.77, 0.92);
  RecordProperty("breath_under_cry_db", std::to_string(loudest - breath));
  // Bounded on both sides: less than 10 dB under the cry it would sound like a third cry, more
  // than 30 dB under it would go unheard.
  EXPECT_GE(loudest - breath, 10);
  EXPECT_LE(loudest - breath, 30) << "no breath between the cries";
  EXPECT_GT(BandShare(crying, 1000, 8000, 0.77, 0.92), 0.5) << "a breath is air, not voice";
}

TEST(Sounds, CooIsLowSoftAndMuffledRisingThenFalling) {
  const Wave coo = WaveOf(Sound::Coo);
  const double cooPitch = Median(PitchTrack(coo)), cryPitch = Median(PitchTrack(WaveOf(Sound::Crying)));
  RecordProperty("median_pitch_hz", std::to_string(cooPitch));
  RecordProperty("cry_median_pitch_hz", std::to_string(cryPitch));
  // A factor of 1.25 is nearly four semitones.
  EXPECT_GE(cryPitch / cooPitch, 1.25) << "at the cry's pitch";
  const double hiss = BandShare(coo, 4000, 22050);
  RecordProperty("share_above_4k", std::to_string(hiss));
  EXPECT_LT(hiss, 0.02) << "a hiss";
  // Three excerpts give the contour: the beginning, the top and the tail. The shortest spans 150
  // ms, of which PitchTrack needs about 47 for its last frame, leaving 11 frames for the median.
  const double start = Median(PitchTrack(coo, 0.25, 0.4)), top = Median(PitchTrack(coo, 0.42, 0.6)),
               end = Median(PitchTrack(coo, 0.85, 1.0));
  RecordProperty("contour_hz", std::to_string(start) + " " + std::to_string(top) + " " + std::to_string(end));
  // The tail must sink further than the beginning rises. From 300 Hz the top has to pass 324 Hz,
  // and a top of 324 Hz needs an end below 270 Hz.
  EXPECT_GT(top, start * 1.08) << "it does not rise";
  EXPECT_LT(end, top / 1.2) << "it does not sink";
}

TEST(Sounds, BirthHasATuneOfItsOwn) {
  // Not the right guess's notes (C, E, G), not the music box's tune or bell.
  const std::vector<double> birth = Chroma(WaveOf(Sound::Birth));
  // Classes 0, 4 and 7 are C, E and G. Energy spread evenly over the twelve would put a quarter of
  // it there, so 0.15 asks for a tune that avoids these notes.
  const double chime = birth[0] + birth[4] + birth[7];
  RecordProperty("share_on_c_e_g", std::to_string(chime));
  EXPECT_LT(chime, 0.15);
  for (Sound other : {Sound::RightGuess, Sound::MusicBox}) {
    // The twelve shares are correlated class by class without trying transpositions, so the same
    // tune in another key counts as different.
    const double alike = Correlation(birth, Chroma(WaveOf(other)));
    RecordProperty("chroma_with_" + std::to_string(Number(other)), std::to_string(alike));
    EXPECT_LT(alike, 0.5) << Number(other);
  }
}

TEST(Sounds, WrongGuessIsGentle) {
  // A raw square wave buzzes with strong high harmonics; a soft tone has almost none.
  EXPECT_LT(BandShare(WaveOf(Sound::WrongGuess), 2000, 22050), 0.01);
}

struct Contour {
  Sound sound;
  // Two time windows in seconds; the strongest frequency in the late one is compared with that in
  // the early one.
  double earlyFrom, earlyTo, lateFrom, lateTo;
  bool rises;
};

class PitchTest : public testing::TestWithParam<Contour> {};

TEST_P(PitchTest, MovesTheRightWay) {
  const Contour c = GetParam();
  const Wave wave = WaveOf(c.sound);
  const double early = StrongestHz(wave, c.earlyFrom, c.earlyTo), late = StrongestHz(wave, c.lateFrom, c.lateTo);
  // The factor of 1.2 is a little over three semitones in either direction, far more than the
  // spacing of the spectrum's bins, so a steady tone fails both ways.
  if (c.rises)
    EXPECT_GT(late, early * 1.2) << early << " -> " << late;
  else
    EXPECT_LT(late, early / 1.2) << early << " -> " << late;
}

INSTANTIATE_TEST_SUITE_P(Melodies, PitchTest,
                         testing::Values(Contour{Sound::WrongGuess, 0.0, 0.25, 0.32, 0.6, false},  // wrong guess falls
                                         Contour{Sound::RightGuess, 0.0, 0.08, 0.3, 0.6, true},    // right guess rises
                                         Contour{Sound::Farewell, 0.0, 0.3, 1.0, 1.6, false},      // farewell falls
                                         Contour{Sound::SlideWhistle, 0.0, 0.12, 0.4, 0.52,
                                                 true}));  // game choice rises

// ---- writing ----

TEST(WriteAll, CreatesTheFolderAndEveryFile) {
  QStringList names{QStringLiteral("B5.bmp"), QStringLiteral("BStop.bmp"), QStringLiteral("B5@2x.bmp"),
                    QStringLiteral("BStop@2x.bmp")};
  for (int n = 4001; n <= 4022; ++n)
    names << QString::number(n) + QStringLiteral(".bmp") << QString::number(n) + QStringLiteral("@2x.bmp");
  for (int n = 1101; n <= 1113; ++n) names << QString::number(n) + QStringLiteral(".wav");
  names << QStringLiteral("1116.wav");
  const QDir folder(Written::Folder());
  for (const QString& name : names) EXPECT_TRUE(folder.exists(name)) << name.toStdString();
  // The loop proves that the 62 expected files exist, and the equal count proves that there are no
  // others. Tests must therefore not write into the shared folder.
  EXPECT_EQ(folder.entryList(QDir::Files).size(), names.size());
}

TEST(WriteAll, ReportsAFolderThatCannotBeMade) {
  QTemporaryDir scratch;
  // An ordinary file takes the place where a parent folder is needed, so creating "taken/assets"
  // fails without relying on access rights, which an administrator account would bypass.
  QFile blocker(scratch.filePath(QStringLiteral("taken")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_FALSE(art::WriteAll(scratch.filePath(QStringLiteral("taken/assets")), &error));
  // The caller has to receive a reason along with the false result; the wording is left open.
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
