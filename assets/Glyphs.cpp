/*
 * Paints the faces of the main window's buttons from shapes, so each can be made at more than one
 * size. Each picture is a function that draws in a square of 35 units, and its flag picks the
 * variant, usually the pressed one. LookOf ties a button number to a picture and its colours;
 * ThreeLooks then lays the normal, disabled and pressed looks side by side in one strip.
 * DrawButtonGlyph passes that strip through ToIndexed except for button 5, while the play and stop
 * glyphs leave as 32-bit images. DrawButtonPicture skips the strip and paints the bare picture on
 * a transparent ground.
 */
#include <QPainter>
#include <QPainterPath>
#include <QHash>
#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <functional>

#include "Art.h"

namespace art {
namespace {

// The side of one look at scale 1. The pictures carry coordinates written for this size, such as
// 17.5 for the middle, so changing the number alone would leave them off centre.
constexpr int kSide = 35;

const QColor kGreen(60, 170, 70), kBlue(50, 110, 220), kOrange(245, 140, 30), kYellow(250, 220, 40),
    kSepia(150, 112, 74), kPurple(130, 60, 170), kRed(205, 40, 40), kGolden(225, 175, 15), kLavender(185, 160, 235),
    kMagenta(215, 40, 195), kPink(250, 150, 190);
const QColor kInk(40, 30, 30), kWhite(255, 255, 255), kSkin(255, 214, 178);

using Drawing = std::function<void(QPainter&, bool pressed)>;

// The button's colour inside a black frame one line (at 2x two pixels) wide.
void Background(QPainter& p, int left, const QColor& colour, int scale) {
  const int side = kSide * scale;
  p.fillRect(left, 0, side, side, Qt::black);
  p.fillRect(left + scale, scale, side - 2 * scale, side - 2 * scale, colour);
}

// Normal, disabled and pressed side by side; the disabled look is the empty background.
QImage ThreeLooks(const QColor& colour, const Drawing& picture, QColor pressedColour = {}, int scale = 1) {
  // An invalid colour, which is what a default QColor is, means the pressed look keeps the normal
  // background.
  if (!pressedColour.isValid()) pressedColour = colour;
  const int side = kSide * scale;
  // A new QImage holds undefined pixels; no fill is needed because the three backgrounds together
  // cover all of it. At scale 2 the strip is 210 x 70.
  QImage image(3 * side, side, QImage::Format_RGB32);
  QPainter p(&image);
  Background(p, 0, colour, scale);
  Background(p, side, colour, scale);
  Background(p, 2 * side, pressedColour, scale);
  // Only the first and third squares get a picture, at left = 0 and left = 2 * side; the middle
  // one stays empty.
  for (bool pressed : {false, true}) {
    // Pictures may move, rotate or mirror the painter without undoing it, so the state is saved
    // here and restored after each one.
    p.save();
    const int left = pressed ? 2 * side : 0;
    // Set before the translation and scaling, so the rectangle is in strip pixels. It keeps a
    // picture from painting over its frame or into the next look.
    p.setClipRect(QRect(left + scale, scale, side - 2 * scale, side - 2 * scale));
    p.translate(left, 0);
    p.scale(scale, scale);  // pictures are drawn in 35-pixel coordinates, afresh at each scale
    p.setRenderHint(QPainter::Antialiasing, true);
    picture(p, pressed);
    p.restore();
  }
  return image;
}

// The width is in picture units and grows with the painter's scale: 1.2 becomes 2.4 pixels at
// scale 2.
QPen Outline(double width = 1.2) { return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Moves the origin into the bottle and tilts it to the left, then draws it upright in its own
// coordinates. The transform is left in place for the caller to drop.
void Bottle(QPainter& p, bool empty) {
  p.translate(17.5, 18);
  p.rotate(-35);
  p.setPen(Outline());
  p.setBrush(QColor(170, 210, 240));
  p.drawRoundedRect(QRectF(-6, -6, 12, 20), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 252, 240));
  // Full or empty, the milk ends at the same level, 13.3: the full shape runs down from -1, the
  // empty one leaves a strip 1.8 high at the bottom.
  if (empty)
    p.drawRect(QRectF(-5.3, 11.5, 10.6, 1.8));
  else
    p.drawRoundedRect(QRectF(-5.3, -1, 10.6, 14.3), 2, 2);
  p.setPen(QPen(QColor(120, 150, 180), 0.8));
  for (int y = 0; y < 3; ++y) p.drawLine(QLineF(-5, 2 + 4 * y, -2, 2 + 4 * y));
  p.setPen(Outline());
  p.setBrush(QColor(70, 130, 230));
  p.drawRect(QRectF(-7, -9, 14, 3.5));
  p.setBrush(QColor(235, 175, 110));
  QPainterPath teat;
  teat.moveTo(-4, -9);
  teat.cubicTo(-4, -17, 4, -17, 4, -9);
  p.drawPath(teat);
}

void Diaper(QPainter& p, bool soiled) {
  QPainterPath shape;
  shape.moveTo(5, 9);
  shape.lineTo(30, 9);
  shape.lineTo(28, 17);
  shape.cubicTo(25, 27, 10, 27, 7, 17);
  shape.closeSubpath();
  p.setPen(Outline());
  p.setBrush(soiled ? QColor(240, 232, 200) : kWhite);
  p.drawPath(shape);
  p.setBrush(QColor(120, 200, 255));
  p.drawRect(QRectF(4, 8, 5, 4));
  p.drawRect(QRectF(26, 8, 5, 4));
  if (soiled) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 110, 30));
    p.drawEllipse(QRectF(12, 15, 11, 7));
    p.setPen(QPen(QColor(90, 120, 40), 1.2));
    p.setBrush(Qt::NoBrush);
    // The wisps start at x = 11, 17 and 23. Their control points lie on opposite sides, which
    // bends each into an S between y = 7 and y = 2, above the waistband at 9.
    for (int i = 0; i < 3; ++i) {
      QPainterPath wisp;
      wisp.moveTo(11 + 6 * i, 7);
      wisp.cubicTo(9 + 6 * i, 5, 13 + 6 * i, 4, 11 + 6 * i, 2);
      p.drawPath(wisp);
    }
  }
}

void Shirt(QPainter& p, bool worn) {
  QPainterPath shape;
  shape.moveTo(12, 6);
  shape.lineTo(4, 11);
  shape.lineTo(7, 17);
  shape.lineTo(10, 15);
  shape.lineTo(10, 29);
  shape.lineTo(25, 29);
  shape.lineTo(25, 15);
  shape.lineTo(28, 17);
  shape.lineTo(31, 11);
  shape.lineTo(23, 6);
  // This curve is the neckline and ends on the starting point, so the outline is complete without
  // closing the path.
  shape.cubicTo(21, 10, 14, 10, 12, 6);
  p.setPen(Outline());
  p.setBrush(worn ? QColor(225, 220, 205) : kWhite);
  p.drawPath(shape);
  if (worn) {
    p.setBrush(QColor(90, 160, 230));
    p.drawRect(QRectF(12, 19, 6, 6));
    p.setBrush(QColor(230, 80, 80));
    p.drawRect(QRectF(19, 12, 4, 5));
    p.setPen(QPen(kInk, 0.7, Qt::DotLine));
    p.drawLine(QLineF(6, 12, 8, 15));
  }
}

void Pacifier(QPainter& p, bool broken) {
  p.setPen(Outline());
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(230, 70, 120), 2.4));
  p.drawEllipse(QRectF(11, 3, 13, 11));
  p.setPen(Outline());
  p.setBrush(QColor(70, 190, 200));
  p.drawRoundedRect(QRectF(6, 13, 23, 8), 4, 4);
  p.setBrush(QColor(240, 190, 110));
  if (broken) {
    // The broken-off teat is turned in its own coordinates; restoring afterwards lets the two
    // crack lines use the upright ones again.
    p.save();
    p.translate(22, 28);
    p.rotate(35);
    p.drawRoundedRect(QRectF(-4, -4, 8, 9), 4, 4);
    p.restore();
    p.setPen(QPen(kInk, 0.8));
    p.drawLine(QLineF(13, 24, 11, 27));
    p.drawLine(QLineF(16, 25, 16, 28));
  } else {
    p.drawRoundedRect(QRectF(13.5, 20, 8, 10), 4, 4);
  }
}

// Saving: an arrow pointing into a diskette, at the round hub in its middle.
void ArrowIntoDiskette(QPainter& p, bool pressed) {
  // Only the diskette shifts when pressed. The arrow is drawn after the restore, so it stays put
  // and changes colour instead.
  const double shift = pressed ? 1 : 0;
  p.save();
  p.translate(shift, shift);
  QPainterPath disk;
  disk.moveTo(13, 6);
  disk.lineTo(29.5, 6);
  disk.lineTo(32, 8.5);
  disk.lineTo(32, 29);
  disk.lineTo(13, 29);
  disk.closeSubpath();
  p.setPen(Outline());
  p.setBrush(QColor(45, 70, 140));
  p.drawPath(disk);
  p.setBrush(QColor(205, 210, 220));
  p.drawRect(QRectF(17.5, 6, 10, 7.5));  // the metal shutter
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(45, 70, 140));
  p.drawRect(QRectF(23.5, 7.5, 2.5, 4.5));
  p.setPen(Outline());
  p.setBrush(QColor(205, 210, 220));
  p.drawEllipse(QPointF(22.5, 21.5), 4.6, 4.6);  // the hub
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(45, 70, 140));
  p.drawRect(QRectF(21.3, 20.3, 2.4, 2.4));
  p.restore();
  QPainterPath arrow;
  arrow.moveTo(2.5, 18.5);
  arrow.lineTo(8.5, 18.5);
  arrow.lineTo(8.5, 14.5);
  // The tip is level with the hub's centre at 21.5 and reaches 3 units past the diskette's left
  // edge at 13.
  arrow.lineTo(16, 21.5);
  arrow.lineTo(8.5, 28.5);
  arrow.lineTo(8.5, 24.5);
  arrow.lineTo(2.5, 24.5);
  arrow.closeSubpath();
  p.setPen(Outline(1.3));
  p.setBrush(pressed ? QColor(255, 225, 40) : QColor(255, 120, 180));
  p.drawPath(arrow);
}

// Hugging: two arms crossed round a swaddled baby, who beams; a heart above. Pressed, the arms
// hold tighter and the heart beats larger.
void Hug(QPainter& p, bool pressed) {
  const double squeeze = pressed ? 1 : 0;
  p.setPen(Outline());
  p.setBrush(QColor(150, 200, 255));
  // Moving the left edge by one squeeze and narrowing by two keeps the swaddle centred on 17.5:
  // 8.5 + 18 / 2 normally, 9.5 + 16 / 2 pressed.
  p.drawEllipse(QRectF(8.5 + squeeze, 16, 18 - 2 * squeeze, 16));  // the swaddle
  p.setBrush(kSkin);
  p.drawEllipse(QPointF(17.5, 13), 7.2, 7);
  p.setPen(QPen(kInk, 1.1, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // drawArc takes sixteenths of a degree, counter-clockwise from three o'clock. From 20 over 140
  // degrees is the top of the ellipse; the mouth's 200 over 140 is the bottom, a smile.
  for (double x : {14.5, 20.5}) p.drawArc(QRectF(x - 1.8, 11, 3.6, 3), 20 * 16, 140 * 16);  // eyes shut with joy
  p.drawArc(QRectF(15.3, 13.5, 4.4, 3.4), 200 * 16, 140 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 140, 150));
  for (double x : {12.7, 22.3}) p.drawEllipse(QPointF(x, 15.6), 1.5, 1);
  // The arms: one from either side, crossed over the baby's front, each ending in its hand.
  p.setBrush(Qt::NoBrush);
  struct Arm {
    QPointF shoulder, elbow, wrist, hand;
  };
  const Arm arms[] = {{{1.5, 15}, {5, 27}, {15, 28}, {24 + squeeze, 21.5}},
                      {{33.5, 15}, {30, 28.5}, {20, 30}, {11 - squeeze, 25}}};
  // Each arm is stroked twice along one path, ink 5.4 wide and then skin 3.4 wide, which leaves an
  // outline of 1 unit on either side. Finishing one arm before starting the next makes the second
  // pass visibly over the first.
  for (const Arm& arm : arms) {
    QPainterPath path(arm.shoulder);
    path.cubicTo(arm.elbow, arm.wrist, arm.hand);
    p.setPen(QPen(kInk, 5.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(QColor(250, 200, 160), 3.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
  }
  const double grow = pressed ? 1.25 : 1;
  // The heart is laid out round the origin, so scaling after the translation makes it grow about
  // its own place instead of sliding across the picture.
  QPainterPath heart;
  heart.moveTo(0, 2.6);
  heart.cubicTo(-4.2, -0.6, -2.4, -4.4, 0, -2);
  heart.cubicTo(2.4, -4.4, 4.2, -0.6, 0, 2.6);
  p.save();
  p.translate(28.5, 6.5);
  p.scale(grow, grow);
  p.setPen(QPen(kInk, 0.9));
  p.setBrush(QColor(235, 40, 80));
  p.drawPath(heart);
  p.restore();
}

void Syringe(QPainter& p, bool moved) {
  p.translate(17.5, 17.5);
  p.rotate(-45);
  p.setPen(Outline());
  p.setBrush(kWhite);
  p.drawRect(QRectF(-8, -3.5, 15, 7));
  p.setBrush(QColor(120, 200, 255));
  p.drawRect(QRectF(-2, -2.5, 8.5, 5));
  p.setPen(QPen(kInk, 0.7));
  for (int i = 0; i < 4; ++i) p.drawLine(QLineF(-6 + 3 * i, -3.5, -6 + 3 * i, -1.5));
  p.setPen(QPen(QColor(90, 90, 100), 1.3));
  p.drawLine(QLineF(7, 0, 14, 0));
  // Pressing pushes the plunger 3 units towards the needle. It is drawn last, so the part of the
  // rod that enters the barrel stays visible.
  const double push = moved ? 3 : 0;
  p.setPen(Outline());
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(-14 + push, -1, 6, 2));
  p.drawRect(QRectF(-15 + push, -4, 2, 8));
}

void Magnifier(QPainter& p, bool face) {
  p.setPen(QPen(QColor(90, 50, 20), 4.5, Qt::SolidLine, Qt::RoundCap));
  // The handle goes first so that the filled lens covers its rounded end.
  p.drawLine(QLineF(21, 21, 30, 30));
  p.setPen(QPen(kInk, 2.4));
  p.setBrush(face ? kSkin : QColor(200, 235, 255));
  p.drawEllipse(QPointF(14, 14), 9, 9);
  if (face) {
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(11, 12));
    p.drawPoint(QPointF(17, 12));
    p.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(10.5, 12, 7, 6), 200 * 16, 140 * 16);
  } else {
    p.setPen(QPen(kWhite, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(8, 8, 12, 12), 100 * 16, 70 * 16);
  }
}

// The shape is written pointing left. For the right, the painter is mirrored by x -> 35 - x, which
// takes the tip from 5 to 30. The flag here is a direction, not a pressed state.
void Arrow(QPainter& p, bool pointsLeft) {
  QPainterPath arrow;
  arrow.moveTo(5, 17.5);
  arrow.lineTo(16, 7);
  arrow.lineTo(16, 13);
  arrow.lineTo(29, 13);
  arrow.lineTo(29, 22);
  arrow.lineTo(16, 22);
  arrow.lineTo(16, 28);
  arrow.closeSubpath();
  if (!pointsLeft) {
    p.translate(35, 0);
    p.scale(-1, 1);
  }
  p.setPen(Outline(1.3));
  p.setBrush(kWhite);
  p.drawPath(arrow);
}

// Playing a game: a game pad, its cross on the left and two round buttons on the right. Pressed,
// a button is held down and lights yellow.
void GamePad(QPainter& p, bool pressed) {
  QPainterPath body;
  body.moveTo(9, 11);
  body.lineTo(26, 11);
  body.cubicTo(31, 11, 33.5, 17, 33, 23);
  body.cubicTo(32.5, 28, 28.5, 29.5, 26, 26);
  body.lineTo(23, 22.5);
  body.lineTo(12, 22.5);
  body.lineTo(9, 26);
  body.cubicTo(6.5, 29.5, 2.5, 28, 2, 23);
  // Ends where the path began, at (9, 11), so the outline has no gap.
  body.cubicTo(1.5, 17, 4, 11, 9, 11);
  p.setPen(Outline(1.3));
  p.setBrush(kWhite);
  p.drawPath(body);
  // The cross.
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawRoundedRect(QRectF(6, 15.2, 8, 2.8), 0.8, 0.8);
  p.drawRoundedRect(QRectF(8.6, 12.6, 2.8, 8), 0.8, 0.8);
  // The buttons: the lower one held down when pressed.
  p.setBrush(QColor(40, 120, 230));
  p.drawEllipse(QPointF(25.5, 14.6), 2, 2);
  p.setBrush(pressed ? QColor(255, 225, 40) : QColor(230, 40, 50));
  p.drawEllipse(QPointF(28.5, 18.4), pressed ? 1.7 : 2, pressed ? 1.7 : 2);
}

void StopSign(QPainter& p, bool pressed) {
  const double shift = pressed ? 1 : 0;
  QPolygonF octagon;
  for (int i = 0; i < 8; ++i) {
    // Starting at 22.5 degrees puts corners on both sides of each axis, giving flat sides. The
    // first and last corners, at 22.5 and 337.5 degrees, share x = 29.5 and form the upright right
    // edge.
    const double angle = (22.5 + 45 * i) * std::numbers::pi / 180;
    octagon << QPointF(17.5 + shift + 13 * std::cos(angle), 17.5 + shift + 13 * std::sin(angle));
  }
  p.setPen(QPen(kWhite, 2));
  p.setBrush(QColor(220, 20, 30));
  p.drawPolygon(octagon);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRect(QRectF(10 + shift, 15 + shift, 15, 5));
}

// Buttons other than 5 are stored as 256-colour images: the most used colours make the
// palette, so the flat backgrounds and frames stay exact and only edge blends move.
QImage ToIndexed(const QImage& image) {
  QHash<QRgb, int> uses;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++uses[image.pixel(x, y)];
  QList<QRgb> palette = uses.keys();
  // Hash keys come in no dependable order, so equally used colours are ordered by value; otherwise
  // the palette could differ from one run to the next.
  std::stable_sort(palette.begin(), palette.end(),
                   [&](QRgb a, QRgb b) { return uses[a] != uses[b] ? uses[a] > uses[b] : a < b; });
  // What falls off the end are the least used colours; their pixels take the nearest colour that
  // remains.
  if (palette.size() > 256) palette.resize(256);
  // Compares squared distances in red, green and blue. A colour still in the palette finds itself
  // at distance 0, and on a tie the earlier, more used entry wins.
  auto nearest = [&](QRgb c) {
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
      const int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]), db = qBlue(c) - qBlue(palette[i]);
      const int distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) best = i, bestDistance = distance;
    }
    return best;
  };
  QImage indexed(image.size(), QImage::Format_Indexed8);
  indexed.setColorTable(palette);
  // Remembers the answer for each colour, so the palette is searched once per distinct colour and
  // not once per pixel.
  QHash<QRgb, int> index;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      auto found = index.find(c);
      if (found == index.end()) found = index.insert(c, nearest(c));
      // In an indexed image setPixel takes a position in the colour table, not a colour.
      indexed.setPixel(x, y, uint(*found));
    }
  return indexed;
}

}  // namespace

QImage DrawPlayGlyph(int scale) {
  // Any scale but 1 or 2 gives a null image.
  return scale == 1 || scale == 2 ? ThreeLooks(kMagenta, GamePad, {}, scale) : QImage();
}

QImage DrawStopGlyph(int scale) {
  return scale == 1 || scale == 2 ? ThreeLooks(kMagenta, StopSign, {}, scale) : QImage();
}

namespace {

// An empty picture marks a number that has no button, and an invalid pressedColour means the same
// background in both states.
struct ButtonLook {
  QColor colour;
  Drawing picture;
  QColor pressedColour;
};

// The look of main-window button 1..11.
ButtonLook LookOf(int button) {
  switch (button) {
    case 1: return {kGreen, Bottle, {}};
    case 2: return {kBlue, Diaper, {}};
    case 3: return {kOrange, Shirt, {}};
    case 4: return {kYellow, Pacifier, {}};
    case 5: return {kSepia, ArrowIntoDiskette, {}};
    case 6: return {kPurple, Hug, {}};
    case 7: return {kRed, Syringe, {}};
    case 8: return {kGolden, Magnifier, {}};
    // Arrow's flag means direction, so the pressed state is dropped here and shown by the
    // background alone: buttons 9 and 11 swap lavender and pink.
    case 9: return {kLavender, [](QPainter& p, bool) { Arrow(p, true); }, kPink};
    case 10: return {kMagenta, GamePad, {}};
    case 11: return {kPink, [](QPainter& p, bool) { Arrow(p, false); }, kLavender};
  }
  return {};
}

}  // namespace

QImage DrawButtonGlyph(int button, int scale) {
  if (scale != 1 && scale != 2) return {};
  const ButtonLook look = LookOf(button);
  // Must come before ThreeLooks, because calling an empty std::function throws.
  if (!look.picture) return {};
  const QImage glyph = ThreeLooks(look.colour, look.picture, look.pressedColour, scale);
  // The save button's arrow keeps its blends exact.
  return button == 5 ? glyph : ToIndexed(glyph);
}

QImage DrawButtonPicture(int button, double side) {
  const ButtonLook look = LookOf(button);
  // Rounds to whole pixels, so 43.75 gives a 44-pixel image. A side that rounds to 0 or less gives
  // a null image.
  const int pixels = static_cast<int>(std::lround(side));
  if (!look.picture || pixels <= 0) return {};
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  // Nothing else covers the whole image here, as there is neither background nor frame, so it has
  // to be cleared first.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Scales by the rounded size so that the 35 units fill the image exactly: 44 pixels give a
  // factor of about 1.257.
  p.scale(pixels / double(kSide), pixels / double(kSide));
  look.picture(p, false);
  return image;
}

}  // namespace art
