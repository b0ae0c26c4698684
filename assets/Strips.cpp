/*
 * Draws small animated scenes around a baby, four frames side by side in one image. DrawStrip
 * looks up the scene function for a picture and runs it once per frame on a transparent layer with
 * a fresh painter; FlattenOnto then copies that layer into the strip with hard edges. A scene
 * fills in a Baby, passes it to the Draw functions and adds props built from small shapes such as
 * Blob, Stroke and Limb. No state passes from one frame to the next, and within a frame the order
 * of the calls alone decides what covers what.
 */
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

#include "Art.h"

namespace art {
namespace {

// Side of one frame in scene units. Positions throughout the scenes are written for this square,
// with y growing downward, so a change here would not move or resize the drawings.
constexpr int kFrame = 105;
// Many scenes index four-entry tables such as shake, bubble or kFanAngle directly with the frame
// number, and the looping motions are tuned to close after four steps. A larger count would read
// past those tables.
constexpr int kFrames = 4;
constexpr double kPi = std::numbers::pi;

const QColor kSkin(255, 220, 185), kSkinLine(170, 105, 75), kHair(150, 90, 40);
const QColor kEye(40, 30, 60), kCheek(255, 140, 150), kSuit(130, 195, 255), kSuitLine(60, 110, 170);
const QColor kMouth(170, 40, 60), kTongue(255, 125, 130), kTear(90, 175, 255), kTearLine(30, 110, 210);
const QColor kWhite(255, 255, 255), kInk(45, 35, 40), kGold(255, 210, 40), kRed(220, 40, 40);

// Blink is a flat line, Closed sags like a lowered lid, Happy arches upward. Eyes::Up differs from
// Open by its highlights alone; the pupil stays in the same place.
enum class Eyes { Open, Blink, Closed, Happy, Squeezed, Blank, Droopy, Up, Dizzy };
// None leaves the place free for something a scene puts there afterwards at MouthCentre: the
// pacifier, the bottle or the thermometer.
enum class Mouth { Smile, Grin, Cry, Wail, Flat, Small, Panting, Wavy, None };
// Wave raises the arm on the viewer's right and lowers the other. Chin bends the right arm up to
// the face. None draws no arms, for scenes that draw their own in a different order or position.
enum class Arms { Down, Up, Wave, Chin, None };

// The pose that the Draw functions read. Body, arms and facial features are placed from centre and
// radius, so a scene has to settle those two before it asks BodyCentre, EyeCentre or MouthCentre
// where to attach something.
struct Baby {
  QPointF centre{52.5, 42};  // of the head
  double radius = 26;
  double turn = 0;  // -1 .. 1: the face slides toward the viewer's left or right
  Eyes eyes = Eyes::Open;
  Mouth mouth = Mouth::Smile;
  Arms arms = Arms::Down;
  // Counts for raised arms alone. It is added to the height of the right hand and subtracted from
  // that of the left, so the hands move in opposite directions; with y downward, -3 lifts the
  // right hand by 3.
  double swing = 0;    // arm movement, in pixels
  // Widens the body by 4 percent of the radius per unit and leaves its height alone: at radius 26
  // the half width grows from 20.28 at 0 to 21.32 at 1.
  double breathe = 0;  // 0 .. 1, the tummy swells
  // Also used by Eyes::Droopy to paint over the upper part of the pupil, so a changed skin colour
  // carries through to the eyelids.
  QColor skin = kSkin;
  QColor suit = kSuit;
  bool cheeks = true;
  bool body = true;
  bool diaper = false;      // bare tummy and a fresh diaper instead of the suit
  bool back = false;        // seen from behind: no bib
  bool sleeveless = false;  // a summer vest: bare arms
};

QPen Line(const QColor& colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A width of 0 has to select NoPen explicitly, because a Qt pen of width 0 still draws a thin
// cosmetic line. The pen and brush set here stay on the painter, so a caller that goes on drawing
// by itself must set its own again.
void Blob(QPainter& p, QPointF centre, double rx, double ry, const QColor& fill, const QColor& outline,
          double width = 2) {
  p.setPen(width > 0 ? Line(outline, width) : QPen(Qt::NoPen));
  p.setBrush(fill);
  p.drawEllipse(centre, rx, ry);
}

// Clears the brush first, since drawPath would otherwise fill the area enclosed by an open curve
// with whatever colour the previous shape left behind.
void Stroke(QPainter& p, const QPainterPath& path, const QColor& colour, double width) {
  p.setPen(Line(colour, width));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// A limb: an outlined thick stroke so it reads against any background.
void Limb(QPainter& p, QPointF from, QPointF to, const QColor& colour, double width, QPointF bend) {
  // bend is the control point of the curve, not a point on it: the limb passes only halfway
  // towards it. The darker stroke is 3 wider than the coloured one on top, which leaves an edge of
  // 1.5 along both sides.
  QPainterPath path(from);
  path.quadTo(bend, to);
  Stroke(p, path, kSkinLine, width + 3);
  Stroke(p, path, colour, width);
}

void Drop(QPainter& p, QPointF tip, double size, const QColor& fill, const QColor& outline) {
  QPainterPath drop(tip);
  drop.cubicTo(tip + QPointF(size * 0.9, size * 1.2), tip + QPointF(size * 0.8, size * 2.2),
               tip + QPointF(0, size * 2.2));
  drop.cubicTo(tip + QPointF(-size * 0.8, size * 2.2), tip + QPointF(-size * 0.9, size * 1.2), tip);
  p.setPen(Line(outline, 1.2));
  p.setBrush(fill);
  p.drawPath(drop);
}

// Starts at the lower point, goes up the left lobe to the notch and comes back down the right one.
// The second curve repeats the first with x negated, so an edit to one must be mirrored in the
// other.
void Heart(QPainter& p, QPointF centre, double size, const QColor& fill) {
  QPainterPath heart(centre + QPointF(0, size * 0.9));
  heart.cubicTo(centre + QPointF(-size * 1.4, -size * 0.1), centre + QPointF(-size * 0.6, -size * 1.2),
                centre + QPointF(0, -size * 0.35));
  heart.cubicTo(centre + QPointF(size * 0.6, -size * 1.2), centre + QPointF(size * 1.4, -size * 0.1),
                centre + QPointF(0, size * 0.9));
  p.setPen(Line(QColor(150, 20, 40), 1.2));
  p.setBrush(fill);
  p.drawPath(heart);
}

// Four tips joined by curves whose control points lie close to the centre, at 0.22 of size, which
// pulls the sides inward into a thin sparkle. A larger factor would make it plumper.
void Sparkle(QPainter& p, QPointF centre, double size, const QColor& fill) {
  QPainterPath star(centre + QPointF(0, -size));
  const double w = size * 0.22;
  star.quadTo(centre + QPointF(w, -w), centre + QPointF(size, 0));
  star.quadTo(centre + QPointF(w, w), centre + QPointF(0, size));
  star.quadTo(centre + QPointF(-w, w), centre + QPointF(-size, 0));
  star.quadTo(centre + QPointF(-w, -w), centre + QPointF(0, -size));
  p.setPen(Line(QColor(200, 140, 0), 1));
  p.setBrush(fill);
  p.drawPath(star);
}

// Ten corners 36 degrees apart alternate between the full radius and 0.45 of it, giving five
// points. The -90 puts the first point straight up when angle is 0; a turn of 72 degrees gives the
// same star again.
void Star(QPainter& p, QPointF centre, double size, double angle = 0) {
  QPolygonF star;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? size * 0.45 : size;
    const double a = (angle + 36 * i - 90) * kPi / 180;
    star << centre + QPointF(r * std::cos(a), r * std::sin(a));
  }
  p.setPen(Line(QColor(190, 120, 0), 1.3));
  p.setBrush(kGold);
  p.drawPolygon(star);
}

// Drawn twice, first in white and 3 wider, so the letter keeps a light rim and stays readable over
// dark or busy parts of a picture.
void Zed(QPainter& p, QPointF topLeft, double size, const QColor& colour) {
  QPainterPath z(topLeft);
  z.lineTo(topLeft + QPointF(size, 0));
  z.lineTo(topLeft + QPointF(0, size));
  z.lineTo(topLeft + QPointF(size, size));
  Stroke(p, z, kWhite, size * 0.3 + 3);
  Stroke(p, z, colour, size * 0.3);
}

void Cloud(QPainter& p, QPointF centre, double size, const QColor& fill, const QColor& outline) {
  // Three puffs and a rounded bar are merged before drawing. With the default odd-even rule their
  // overlaps would count as holes, so the winding rule is set first; simplified then leaves one
  // outline without the inner edges.
  QPainterPath cloud;
  cloud.addEllipse(centre + QPointF(-size * 0.55, size * 0.1), size * 0.45, size * 0.35);
  cloud.addEllipse(centre + QPointF(0, -size * 0.15), size * 0.5, size * 0.45);
  cloud.addEllipse(centre + QPointF(size * 0.55, size * 0.1), size * 0.45, size * 0.35);
  cloud.addRoundedRect(QRectF(centre.x() - size * 0.8, centre.y() - size * 0.05, size * 1.6, size * 0.45), size * 0.2,
                       size * 0.2);
  cloud.setFillRule(Qt::WindingFill);
  const QPainterPath outlineShape = cloud.simplified();
  p.setPen(Line(outline, 1.8));
  p.setBrush(fill);
  p.drawPath(outlineShape);
}

// ---- the baby ----

// On a turned head the face slides to the side it turns to and the far eye comes nearer the
// near one, foreshortened.
double FarSide(const Baby& b, int side) { return std::max(0.0, side * b.turn); }

QPointF EyeCentre(const Baby& b, int side) {
  const double r = b.radius;
  const double spread = 0.38 * (1 - 0.3 * FarSide(b, side));
  return b.centre + QPointF(side * r * spread + b.turn * r * (0.36 + 0.1 * std::abs(b.turn)), r * 0.02);
}

// Slides a little further than the eyes do, 0.48 of the radius at full turn. Scenes use this point
// to place things held in the mouth, so moving the mouth here moves those along with it.
QPointF MouthCentre(const Baby& b) {
  return b.centre + QPointF(b.turn * b.radius * (0.38 + 0.1 * std::abs(b.turn)), b.radius * 0.5);
}

void DrawEyeShape(QPainter& p, const Baby& b, QPointF c, double s, int side);

void DrawEye(QPainter& p, const Baby& b, int side) {
  const QPointF c = EyeCentre(b, side);
  const double s = b.radius / 26;  // everything was designed at radius 26
  // Squashes the eye around its own centre, down to 0.65 of its width at full turn. The
  // translations before and after the scale are what keep it in place; a bare scale would also
  // drag it towards the frame's left edge.
  p.save();
  p.translate(c);
  p.scale(1 - 0.35 * FarSide(b, side), 1);
  p.translate(-c);
  DrawEyeShape(p, b, c, s, side);
  p.restore();
}

// The figures below are offsets from the eye's centre for a head of radius 26, and s brings them
// to the actual size. side matters for the shapes that must be mirrored, such as Squeezed and
// Dizzy.
void DrawEyeShape(QPainter& p, const Baby& b, QPointF c, double s, int side) {
  switch (b.eyes) {
    case Eyes::Open:
    case Eyes::Up: {
      Blob(p, c, 4.2 * s, 5.2 * s, kEye, kEye, 0);
      // The highlight has the same offset in both eyes, not a mirrored one, so the light seems to
      // come from one direction. For Up it moves higher and to the right, and a second small dot
      // is added below.
      const QPointF shine = b.eyes == Eyes::Up ? QPointF(1.2, -2.6) : QPointF(-1.4, -1.9);
      Blob(p, c + shine * s, 1.7 * s, 1.7 * s, kWhite, kWhite, 0);
      if (b.eyes == Eyes::Up) Blob(p, c + QPointF(-1.5, 1.5) * s, 0.9 * s, 0.9 * s, kWhite, kWhite, 0);
      break;
    }
    case Eyes::Blink:
      p.setPen(Line(kEye, 2.2 * s));
      p.drawLine(c + QPointF(-4.5, 0.5) * s, c + QPointF(4.5, 0.5) * s);
      break;
    case Eyes::Closed: {
      QPainterPath lid(c + QPointF(-5, -0.5) * s);
      lid.quadTo(c + QPointF(0, 4.5) * s, c + QPointF(5, -0.5) * s);
      Stroke(p, lid, kEye, 2.2 * s);
      break;
    }
    case Eyes::Happy: {
      QPainterPath arch(c + QPointF(-5, 2) * s);
      arch.quadTo(c + QPointF(0, -6) * s, c + QPointF(5, 2) * s);
      Stroke(p, arch, kEye, 2.6 * s);
      break;
    }
    case Eyes::Squeezed: {
      // Multiplying by side mirrors the angle between the two eyes, so that the tip points away
      // from the nose on both sides.
      QPainterPath chevron(c + QPointF(-side * 4.5, -4) * s);
      chevron.lineTo(c + QPointF(side * 3.5, 0) * s);
      chevron.lineTo(c + QPointF(-side * 4.5, 4) * s);
      Stroke(p, chevron, kEye, 2.5 * s);
      break;
    }
    case Eyes::Blank:
      Blob(p, c, 5.2 * s, 5.8 * s, kWhite, kEye, 1.6 * s);
      Blob(p, c + QPointF(0, 0.5) * s, 1.5 * s, 1.5 * s, kEye, kEye, 0);
      break;
    case Eyes::Droopy: {
      // A half-shut eye made by covering: the full pupil is drawn, a skin-coloured rectangle hides
      // everything above 0.2 below the centre, and a line on that edge becomes the lid. The three
      // steps work in this order only.
      Blob(p, c + QPointF(0, 1) * s, 4 * s, 4 * s, kEye, kEye, 0);
      p.setPen(Qt::NoPen);
      p.setBrush(b.skin);
      p.drawRect(QRectF(c.x() - 6 * s, c.y() - 5 * s, 12 * s, 5.2 * s));
      p.setPen(Line(kEye, 2 * s));
      p.drawLine(c + QPointF(-5, 0.2) * s, c + QPointF(5, 0.2) * s);
      break;
    }
    case Eyes::Dizzy: {
      QPainterPath spiral(c);
      // Twenty-four short segments wind outward for about 1.7 turns to a radius of 5.76 at normal
      // size. side reverses the direction, so the two eyes spiral as mirror images.
      for (int step = 1; step <= 24; ++step) {
        const double a = step * kPi / 7 * side, radius = step * 0.24 * s;
        spiral.lineTo(c + QPointF(radius * std::cos(a), radius * std::sin(a)));
      }
      Stroke(p, spiral, kEye, 1.6 * s);
      break;
    }
  }
}

// Works like the eyes: offsets are designed for radius 26 and multiplied by s. Where there is a
// tongue it comes after the mouth's opening, otherwise the opening would cover it.
void DrawMouth(QPainter& p, const Baby& b) {
  const QPointF c = MouthCentre(b);
  const double s = b.radius / 26;
  switch (b.mouth) {
    case Mouth::Smile: {
      QPainterPath smile(c + QPointF(-6, -2) * s);
      smile.quadTo(c + QPointF(0, 5) * s, c + QPointF(6, -2) * s);
      Stroke(p, smile, kMouth, 2.2 * s);
      break;
    }
    case Mouth::Grin: {
      QPainterPath grin(c + QPointF(-7, -3) * s);
      grin.lineTo(c + QPointF(7, -3) * s);
      // One curve closes the open mouth below the straight upper edge. Both control points lie 10
      // below that edge, and such a curve goes three quarters of the way, so the mouth is about
      // 7.5 deep at normal size.
      grin.cubicTo(c + QPointF(6, 7) * s, c + QPointF(-6, 7) * s, c + QPointF(-7, -3) * s);
      p.setPen(Line(kMouth, 1.6 * s));
      p.setBrush(kMouth);
      p.drawPath(grin);
      Blob(p, c + QPointF(0, 2.6) * s, 3.6 * s, 1.8 * s, kTongue, kTongue, 0);
      break;
    }
    case Mouth::Cry:
      Blob(p, c + QPointF(0, 1) * s, 6 * s, 5 * s, kMouth, kMouth, 1.2);
      Blob(p, c + QPointF(0, 3.5) * s, 3.5 * s, 1.8 * s, kTongue, kTongue, 0);
      break;
    case Mouth::Wail:
      Blob(p, c + QPointF(0, 2) * s, 9.5 * s, 8 * s, kMouth, QColor(120, 20, 40), 1.5);
      Blob(p, c + QPointF(0, 6.5) * s, 6 * s, 3 * s, kTongue, kTongue, 0);
      break;
    case Mouth::Flat:
      p.setPen(Line(kMouth, 2.2 * s));
      p.drawLine(c + QPointF(-4.5, 0) * s, c + QPointF(4.5, 0) * s);
      break;
    case Mouth::Small: Blob(p, c, 2.4 * s, 2.2 * s, kMouth, kMouth, 0); break;
    case Mouth::Panting:
      Blob(p, c, 5 * s, 4 * s, kMouth, kMouth, 1);
      Blob(p, c + QPointF(0, 4) * s, 3 * s, 3.5 * s, kTongue, kMouth, 1);
      break;
    case Mouth::Wavy: {
      QPainterPath wave(c + QPointF(-6, 0) * s);
      wave.quadTo(c + QPointF(-4.5, -3) * s, c + QPointF(-2, 0) * s);
      wave.quadTo(c + QPointF(0.5, 3) * s, c + QPointF(2, 0) * s);
      wave.quadTo(c + QPointF(4.5, -3) * s, c + QPointF(6, 0) * s);
      Stroke(p, wave, kMouth, 2 * s);
      break;
    }
    case Mouth::None: break;
  }
}

// Goes from back to front: ears, skull, near ear of a strongly turned head, hair, cheeks, eyes,
// nose, mouth. The face parts have no background of their own, so anything drawn before the skull
// would vanish under it.
void DrawHead(QPainter& p, const Baby& b) {
  const double r = b.radius, s = r / 26;
  const QPointF c = b.centre;
  // The ear on the far side hides behind the head when it turns.
  const bool threeQuarter = std::abs(b.turn) > 0.6;
  for (int side : {-1, 1}) {
    // Beyond 0.6 neither ear is drawn here, since the one still visible then lies on top of the
    // head and comes later. Between 0.5 and 0.6 just the ear on the near side remains, and at a
    // slight turn such as 0.25 both stay.
    if (b.turn * side > 0.5 || threeQuarter) continue;
    Blob(p, c + QPointF(side * r * 0.97 + b.turn * r * 0.15, r * 0.1), 6 * s, 7 * s, b.skin, kSkinLine);
  }
  // the cheek and chin bulge toward the side the face turns to
  QPainterPath head;
  head.addEllipse(c, r, r * 0.95);
  // The second ellipse reaches 1.04 of the radius at full turn and so pushes out past the round
  // skull. Merging the two avoids a line across the cheek where they overlap.
  if (b.turn != 0) {
    head.addEllipse(c + QPointF(b.turn * r * 0.3, r * 0.3), r * 0.74, r * 0.62);
    head.setFillRule(Qt::WindingFill);
    head = head.simplified();
  }
  p.setPen(Line(kSkinLine, 2.2));
  p.setBrush(b.skin);
  p.drawPath(head);
  if (threeQuarter) {
    // the near ear sits well back on the head
    const double back = b.turn > 0 ? -1 : 1;
    const QPointF ear = c + QPointF(back * r * 0.52, r * 0.08);
    Blob(p, ear, 4.6 * s, 6.2 * s, b.skin, kSkinLine, 1.8 * s);
    QPainterPath fold(ear + QPointF(back * 1.5, -3.5) * s);
    fold.quadTo(ear + QPointF(-back * 2.2, 0) * s, ear + QPointF(back * 1.2, 3.2) * s);
    Stroke(p, fold, kSkinLine, 1.3 * s);
  }
  // the tuft of hair
  const QPointF top = c + QPointF(b.turn * r * 0.25, -r * 0.93);
  QPainterPath curl(top + QPointF(-6, 2) * s);
  curl.cubicTo(top + QPointF(-6, -9) * s, top + QPointF(7, -11) * s, top + QPointF(6, -3) * s);
  curl.cubicTo(top + QPointF(5, 1) * s, top + QPointF(0, 0) * s, top + QPointF(1, -4) * s);
  Stroke(p, curl, kHair, 3.2 * s);
  QPainterPath lock(top + QPointF(-9, 3) * s);
  lock.quadTo(top + QPointF(-12, -4) * s, top + QPointF(-6, -6) * s);
  Stroke(p, lock, kHair, 2.6 * s);

  if (b.cheeks) {
    // At a full turn the cheek on the side turned to is left out, as it would land at 0.96 of the
    // radius and hang over the outline.
    for (int side : {-1, 1})
      if (FarSide(b, side) < 0.6)
        Blob(p, c + QPointF(side * r * 0.62 + b.turn * r * 0.34, r * 0.36), 5 * s, 3.4 * s, kCheek, kCheek, 0);
  }
  for (int side : {-1, 1}) DrawEye(p, b, side);
  // The nose moves furthest of the features near the middle line, 0.57 of the radius at full turn
  // against 0.48 for the mouth, which gives the face some depth.
  const double noseX = b.turn * r * (0.45 + 0.12 * std::abs(b.turn));
  QPainterPath nose(c + QPointF(noseX - 1.5 * s, r * 0.27));
  nose.quadTo(c + QPointF(noseX, r * 0.33), c + QPointF(noseX + 1.5 * s, r * 0.27));
  Stroke(p, nose, kSkinLine, 1.6 * s);
  DrawMouth(p, b);
}

// The body hangs 1.5 radii below the head's centre: for the default baby that is 42 + 39 = 81, and
// with a half height of 18.72 it ends just above the bottom edge of the frame.
QPointF BodyCentre(const Baby& b) { return b.centre + QPointF(0, b.radius * 1.5); }

// Draws one arm from the shoulder; side is -1 for the viewer's left and 1 for the right. The hand
// is a separate circle placed over the end of the sleeve, hence last.
void DrawArm(QPainter& p, const Baby& b, int side) {
  const double r = b.radius;
  const QPointF shoulder = BodyCentre(b) + QPointF(side * r * 0.55, -r * 0.35);
  QPointF hand, bend;
  Arms pose = b.arms;
  // Wave is turned into Up or Down before the switch, so the poses below need no case of their own
  // for it.
  if (pose == Arms::Wave) pose = side > 0 ? Arms::Up : Arms::Down;
  switch (pose) {
    case Arms::Down:
      hand = shoulder + QPointF(side * r * 0.38, r * 0.55);
      bend = shoulder + QPointF(side * r * 0.4, r * 0.15);
      break;
    case Arms::Up:
      // Raised hands are measured from the head and not from the shoulder, so they stay beside the
      // face. Playing repeats this formula to put the rattle into the hand; keep the two in step.
      hand = b.centre + QPointF(side * r * 1.35, -r * 0.45 + (side > 0 ? b.swing : -b.swing));
      bend = shoulder + QPointF(side * r * 0.7, -r * 0.05);
      break;
    case Arms::Chin:
      if (side < 0) {
        hand = shoulder + QPointF(-r * 0.38, r * 0.55);
        bend = shoulder + QPointF(-r * 0.4, r * 0.15);
      } else {
        // Also taken from the head's centre, 0.95 of the radius below it, so that the hand stays
        // at the chin when the head bobs.
        hand = b.centre + QPointF(r * 0.25, r * 0.95);
        bend = shoulder + QPointF(r * 0.55, r * 0.3);
      }
      break;
    // Arms::None ends here without drawing anything.
    default: return;
  }
  const QColor sleeve = b.diaper || b.sleeveless ? b.skin : b.suit;
  Limb(p, shoulder, hand, sleeve, r * 0.32, bend);
  Blob(p, hand, r * 0.2, r * 0.2, b.skin, kSkinLine, 1.6);
}

// Suit and diaper are alternatives. In the suited case the middle front, with its button and bib,
// follows a fifth of the radius towards the side the head turns to.
void DrawBody(QPainter& p, const Baby& b) {
  const double r = b.radius;
  const QPointF c = BodyCentre(b);
  const double rx = r * (0.78 + 0.04 * b.breathe), ry = r * 0.72;
  if (b.diaper) {
    Blob(p, c, rx, ry, b.skin, kSkinLine);
    Blob(p, c + QPointF(0, -r * 0.1), 1.5, 1.5, kSkinLine, kSkinLine, 0);  // belly button
    // The waistband is 2 percent wider than the tummy and the curve below sinks to 0.75 of the
    // radius, slightly past the tummy's own 0.72, so no skin shows under the diaper.
    QPainterPath diaper(c + QPointF(-rx * 1.02, r * 0.15));
    diaper.lineTo(c + QPointF(rx * 1.02, r * 0.15));
    diaper.cubicTo(c + QPointF(rx * 1.0, r * 0.95), c + QPointF(-rx * 1.0, r * 0.95),
                   c + QPointF(-rx * 1.02, r * 0.15));
    p.setPen(Line(QColor(120, 140, 170), 2));
    p.setBrush(kWhite);
    p.drawPath(diaper);
    for (int side : {-1, 1})
      Blob(p, c + QPointF(side * rx * 0.7, r * 0.25), 4, 3, QColor(120, 210, 255), QColor(60, 140, 200), 1);
  } else {
    Blob(p, c, rx, ry, b.suit, kSuitLine);
    // Seen from behind, the body is finished at this point; the button and the bib belong to the
    // front.
    if (b.back) return;
    const QPointF front = c + QPointF(b.turn * r * 0.2, 0);
    Blob(p, front + QPointF(0, -r * 0.35), 2.2, 2.2, kWhite, kSuitLine, 1);
    // the bib
    QPainterPath bib(front + QPointF(-r * 0.35, -r * 0.62));
    bib.quadTo(front + QPointF(0, -r * 0.05), front + QPointF(r * 0.35, -r * 0.62));
    p.setPen(Line(kSuitLine, 1.5));
    p.setBrush(kWhite);
    p.drawPath(bib);
  }
}

// Body and arms come before the head so that the head overlaps the shoulders. The arm that
// supports the chin is held back and drawn last, as the head would otherwise hide its hand.
void DrawBaby(QPainter& p, const Baby& b) {
  if (b.body) {
    DrawBody(p, b);
    for (int side : {-1, 1}) {
      if (b.arms != Arms::Chin || side < 0) DrawArm(p, b, side);
    }
  }
  DrawHead(p, b);
  if (b.body && b.arms == Arms::Chin) DrawArm(p, b, 1);
}

// A tear or sweat drop that falls from start and returns to it every four frames.
void FallingDrop(QPainter& p, QPointF start, int frame, double step, double size = 3.2) {
  // The remainder lets callers pass f + 1 or f + 2 to shift one drop against another. With step 6
  // the drop is 0, 6, 12 and 18 below start, then jumps back.
  Drop(p, start + QPointF(0, (frame % kFrames) * step), size, kTear, kTearLine);
}

// Every baby breathes: a gentle bob through the four frames.
double Bob(int f) {
  // Negative values lift the baby. The middle value occurs on the way up and on the way down, so
  // the fourth frame leads back to the first without a jump.
  constexpr double kBob[] = {0, -1.5, -3, -1.5};
  return kBob[f % kFrames];
}

// A child's sticking plaster as after a jab: a pink strip with a white pad and rows of holes.
void Plaster(QPainter& p, QPointF centre, double angle) {
  // The strip is laid out flat around the origin and then turned by angle, in degrees. The restore
  // keeps that turn from reaching whatever the caller draws next.
  p.save();
  p.translate(centre);
  p.rotate(angle);
  p.setPen(Line(QColor(170, 50, 90), 1.4));
  p.setBrush(QColor(255, 160, 190));
  p.drawRoundedRect(QRectF(-11, -4.5, 22, 9), 4.5, 4.5);
  p.setPen(Line(QColor(210, 120, 150), 1));
  p.setBrush(kWhite);
  p.drawRect(QRectF(-4, -3.2, 8, 6.4));
  for (double x : {-7.5, 7.5})
    for (double y : {-1.6, 1.6}) Blob(p, QPointF(x, y), 0.75, 0.75, QColor(200, 80, 120), QColor(200, 80, 120), 0);
  p.restore();
}

// A feeding bottle along the x axis from its teat at the origin; milk is the filled length (0 .. 32).
void FeedingBottle(QPainter& p, QPointF teat, double angle, double milk, int bubbles = -1) {
  p.save();
  p.translate(teat);
  p.rotate(angle);
  p.setPen(Line(kSkinLine, 1.5));
  p.setBrush(QColor(235, 175, 110));
  p.drawRoundedRect(QRectF(-2, -3.5, 10, 7), 3.5, 3.5);
  p.setBrush(QColor(80, 140, 235));
  p.drawRect(QRectF(7, -8, 5, 16));  // collar
  p.setPen(Line(QColor(90, 120, 160), 1.8));
  p.setBrush(QColor(215, 235, 250));
  p.drawRoundedRect(QRectF(12, -8, 34, 16), 4, 4);
  // An empty bottle skips the fill altogether, as even a rectangle of no width would go through
  // the painter with its rounded corners. Sleeping passes 0 to show a bottle that has been
  // emptied.
  if (milk > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 253, 240));
    p.drawRoundedRect(QRectF(13, -6.8, milk, 13.6), 3, 3);
  }
  // air bubbles rise through the milk while it is drunk
  for (int i = 0; bubbles >= 0 && i < 3; ++i) {
    // Bubbles wrap around inside the filled part. With milk 12 and bubbles 3 the span is 8, so the
    // first one sits at 16 + 21 mod 8 = 21, while the milk ends at 25. The lower bound of 4 keeps
    // the divisor above zero when little milk is left.
    const double along = 16 + std::fmod(bubbles * 7 + i * 9, std::max(4.0, milk - 4));
    Blob(p, QPointF(along, -3 + 3 * (i % 2)), 1.8, 1.8, QColor(215, 235, 250), QColor(150, 180, 210), 0.8);
  }
  p.setPen(Line(QColor(90, 120, 160), 1.2));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(20 + 8 * i, -8), QPointF(20 + 8 * i, -4));
  p.restore();
}

// A pacifier: the shield across the mouth at centre, its ring hanging below.
void PacifierShape(QPainter& p, QPointF m, double pull, double angle = 0) {
  // The ring is drawn before the shield so that the shield hides its upper edge. pull lowers the
  // ring alone, which makes it look tugged while the shield stays at the mouth.
  p.save();
  p.translate(m);
  p.rotate(angle);
  p.setPen(Line(QColor(200, 40, 100), 3));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(0, 7 + pull), 5, 4.5);
  p.setPen(Line(QColor(30, 120, 130), 1.6));
  p.setBrush(QColor(80, 200, 210));
  p.drawRoundedRect(QRectF(-10, -3.5, 20, 7), 3.5, 3.5);
  Blob(p, QPointF(0, 0), 2.5, 2.5, QColor(255, 200, 90), QColor(200, 140, 40), 1);
  p.restore();
}

// A grown-up's hand in a sleeve, reaching in from off the frame to grip at hand.
void GrownUpHand(QPainter& p, QPointF from, QPointF hand, const QColor& sleeve) {
  // The control point is the middle of the arm moved by (4, -4), which gives a slight bend. The
  // hand covers the arm's rounded end, and from should lie beyond the frame so that the other end
  // is not seen.
  QPainterPath arm(from);
  arm.quadTo((from + hand) / 2 + QPointF(4, -4), hand);
  Stroke(p, arm, QColor(120, 60, 50), 12);
  Stroke(p, arm, sleeve, 9);
  Blob(p, hand, 6, 5.5, QColor(250, 200, 165), kSkinLine, 1.6);
}

// ---- the pictures ----

void Hugged(QPainter& p, int f) {
  // A grown-up, whole head in the picture, presses a cheek to the baby's and wraps it in both
  // arms; they rock together.
  const double rock = f % 2 ? 1.5 : -1.5;
  // Turns the pair about the middle of the bottom edge, so the heads sway while the base hardly
  // moves. The hearts come after the restore and therefore rise straight up.
  p.save();
  p.translate(52.5, 105);
  p.rotate(rock);
  p.translate(-52.5, -105);
  const QColor skin(250, 200, 165), hair(95, 55, 35), hairLine(60, 30, 20), sleeve(250, 130, 90);
  // the grown-up's shoulders, rising from the bottom of the picture
  Blob(p, QPointF(80, 104), 22, 22, sleeve, QColor(170, 70, 50));
  Baby b;
  // The radius is smaller than usual and the centre lies left of the middle to make room for the
  // second head at (79, 40). That head is drawn after the baby, so it overlaps where the cheeks
  // meet.
  b.centre = QPointF(38, 46);
  b.radius = 23;
  b.eyes = Eyes::Happy;
  b.mouth = Mouth::Grin;
  b.arms = Arms::None;
  b.breathe = f % 2;
  DrawBaby(p, b);
  const QPointF face(79, 40);
  Blob(p, face + QPointF(2, -3), 20, 21, hair, hairLine);
  Blob(p, face + QPointF(-1, 2), 17, 18, skin, kSkinLine);
  QPainterPath fringe(face + QPointF(-18, -2));
  fringe.cubicTo(face + QPointF(-16, -24), face + QPointF(14, -26), face + QPointF(20, -6));
  fringe.lineTo(face + QPointF(2, -12));
  fringe.closeSubpath();
  p.setPen(Line(hairLine, 1.5));
  p.setBrush(hair);
  p.drawPath(fringe);
  QPainterPath eye(face + QPointF(-11, 0));
  eye.quadTo(face + QPointF(-7, -4), face + QPointF(-3, 0));
  Stroke(p, eye, kEye, 2);
  QPainterPath otherEye(face + QPointF(3, 0));
  otherEye.quadTo(face + QPointF(7, -4), face + QPointF(11, 0));
  Stroke(p, otherEye, kEye, 2);
  Blob(p, face + QPointF(-11, 8), 3.6, 2.4, kCheek, kCheek, 0);
  QPainterPath smile(face + QPointF(-7, 10));
  smile.quadTo(face + QPointF(-2, 14), face + QPointF(3, 10));
  Stroke(p, smile, kMouth, 1.8);
  // both arms wrap round the baby from the grown-up's shoulders
  const double squeeze = f % 2 ? 2 : 0;
  // Both arms come last, over baby and face alike, which is what makes them look wrapped around.
  // On odd frames squeeze shifts the curves by 2 and the hands move inward.
  QPainterPath lower(QPointF(66, 96));
  lower.cubicTo(QPointF(50, 100 - squeeze), QPointF(24, 98 - squeeze), QPointF(16 + squeeze, 82));
  QPainterPath upper(QPointF(70, 84));
  upper.cubicTo(QPointF(56, 76 - squeeze), QPointF(36, 66 + squeeze), QPointF(20 + squeeze, 68));
  for (const QPainterPath& arm : {lower, upper}) {
    Stroke(p, arm, QColor(170, 70, 50), 12);
    Stroke(p, arm, sleeve, 9);
    // currentPosition is the end of the curve, so the hand follows the arm when the squeeze
    // changes its end point.
    Blob(p, arm.currentPosition(), 6, 5.5, skin, kSkinLine, 1.6);
  }
  p.restore();
  for (int i = 0; i < 2; ++i) {
    // The two hearts run half a cycle apart. One goes from height 30 up to 12 and grows from 4 to
    // 6.7, and when it starts again the other is midway.
    const int phase = (f + 2 * i) % kFrames;
    Heart(p, QPointF(i ? 60 : 10, 30 - phase * 6), 4 + phase * 0.9, QColor(255, 70, 100));
  }
}

void Crying(QPainter& p, int f) {
  Baby b;
  b.centre += QPointF(f % 2 ? 1.5 : -1.5, 0);
  b.eyes = Eyes::Squeezed;
  b.mouth = Mouth::Cry;
  DrawBaby(p, b);
  for (int side : {-1, 1}) {
    // Taken from EyeCentre after the sideways shake, so the tears move with the head. The right
    // drop is two frames ahead, which leaves the two sides at different heights.
    const QPointF eye = EyeCentre(b, side) + QPointF(side * 2, 5);
    FallingDrop(p, eye, f + (side > 0 ? 2 : 0), 6);
  }
}

void CryingHard(QPainter& p, int f) {
  // Sobbing hard with tears streaming: it wails, then gulps and tries to be brave, eyes wet
  // and lip trembling, shaking with each sob. One arm flails, the other is held out stiff
  // with a fresh plaster on it, sting marks flashing around it: it has just had a jab.
  Baby b;
  // Both tables are read directly with the frame number, which must lie between 0 and 3. Vertical
  // and horizontal jerks do not follow the same rhythm, and that makes the sobs look uneven.
  const double shake[] = {-3, 2.5, 3, -2.5}, heave[] = {0, -3, -1, -3.5};
  b.centre += QPointF(shake[f], heave[f]);
  const bool wail = f % 2 == 0;
  b.eyes = wail ? Eyes::Squeezed : Eyes::Open;
  b.mouth = wail ? Mouth::Wail : Mouth::Wavy;
  b.arms = Arms::None;
  // Set before BodyCentre is asked below; with the default radius of 26 shoulders and arms would
  // be computed for a body slightly lower and larger than the one drawn.
  b.radius = 25;
  const double r = b.radius;
  const QPointF body = BodyCentre(b);
  // Body and head are drawn separately instead of through DrawBaby, so the two special arms can
  // come in between: over the suit, but under the face.
  DrawBody(p, b);
  // the flailing arm
  const QPointF leftShoulder = body + QPointF(-r * 0.55, -r * 0.35);
  const QPointF flail = b.centre + QPointF(-r * 1.2 + (f == 2 ? 3 : 0), -r * 0.4 + (f % 2 ? 9 : -6));
  Limb(p, leftShoulder, flail, b.suit, r * 0.32, leftShoulder + QPointF(-r * 0.65, -r * 0.05));
  Blob(p, flail, r * 0.2, r * 0.2, b.skin, kSkinLine, 1.6);
  // the hurt arm, sleeve rolled up, held out stiff
  const QPointF rightShoulder = body + QPointF(r * 0.6, -r * 0.4);
  // The hand is measured from the shoulder and nearly level with it, 1.05 radii to the side. The
  // control point lies close to the middle of that line, so the arm has almost no bend.
  const QPointF hand = rightShoulder + QPointF(r * 1.05, r * 0.05 + (f % 2 ? 1.5 : 0));
  Limb(p, rightShoulder, hand, b.skin, r * 0.36, (rightShoulder + hand) / 2 + QPointF(0, -1));
  Blob(p, rightShoulder + QPointF(1, 0), r * 0.24, r * 0.24, b.suit, kSuitLine, 1.4);  // rolled sleeve
  Blob(p, hand, r * 0.21, r * 0.21, b.skin, kSkinLine, 1.6);
  // The plaster sits 52 percent of the way along the arm and is turned to the arm's own direction,
  // so it stays flat on the skin when the hand moves on odd frames.
  const QPointF jab = rightShoulder + (hand - rightShoulder) * 0.52;
  Plaster(p, jab, std::atan2(hand.y() - rightShoulder.y(), hand.x() - rightShoulder.x()) * 180 / kPi);
  p.setPen(Line(kRed, 1.8));
  for (int i = 0; i < 3; ++i) {
    // Three rays at -125, -90 and -55 degrees fan out above the plaster, with straight up in the
    // middle. Odd frames turn them by 8 degrees and move them 2 outward, so they flicker.
    const double a = (-125 + i * 35 + (f % 2 ? 8 : 0)) * kPi / 180, from = 9 + (f % 2) * 2;
    p.drawLine(jab + QPointF(from * std::cos(a), from * std::sin(a)),
               jab + QPointF((from + 5) * std::cos(a), (from + 5) * std::sin(a)));
  }
  DrawHead(p, b);
  for (int side : {-1, 1}) {
    const QPointF eye = EyeCentre(b, side) + QPointF(side * 1, 4);
    QPainterPath stream(eye);
    stream.cubicTo(eye + QPointF(side * 4, 10), eye + QPointF(side * 6, 22), eye + QPointF(side * 5, 40));
    // As in Limb, the wide dark stroke goes under the narrower light one. The streams are drawn
    // after the head, since they run down across the cheeks.
    Stroke(p, stream, kTearLine, 7.5);
    Stroke(p, stream, kTear, 5);
    for (int k = 0; k < 2; ++k) {
      // The two drops on each side are two frames apart. From phase 0 to 3 a drop moves outward
      // from 12 to 24 and sinks by 18, so it seems thrown off to the side.
      const int phase = (f + k * 2) % kFrames;
      const QPointF spray = eye + QPointF(side * (12 + phase * 4), -8 + phase * 6 + k * 3);
      if (side > 0 && spray.y() > 50) continue;  // not over the hurt arm
      Drop(p, spray, 2.6, kTear, kTearLine);
    }
  }
}

// The sun over a fine day: a disc with rays that turn a little every frame.
void Sun(QPainter& p, QPointF centre, double size, int f) {
  p.setPen(Line(QColor(230, 150, 0), 2.2));
  for (int i = 0; i < 8; ++i) {
    // Eight rays stand 45 degrees apart and advance by 11 a frame. Four frames make 44 degrees, so
    // the first frame follows the last with a slip of one degree that is hardly visible.
    const double a = (i * 45 + f * 11) * kPi / 180;
    p.drawLine(centre + QPointF(std::cos(a), std::sin(a)) * size * 1.25,
               centre + QPointF(std::cos(a), std::sin(a)) * size * 1.7);
  }
  Blob(p, centre, size, size, kGold, QColor(230, 150, 0), 1.6);
}

void Smiling(QPainter& p, int f) {
  // A happy baby in a light sleeveless summer romper, the sun out: a fine day, no more clothes needed.
  Sun(p, QPointF(90, 16), 7, f);
  Baby b;
  b.centre += QPointF(0, f % 2 ? -1 : 0);
  b.eyes = f == 3 ? Eyes::Blink : Eyes::Open;
  b.mouth = f == 1 ? Mouth::Grin : Mouth::Smile;
  b.breathe = f % 2;
  b.suit = QColor(255, 236, 120);
  b.sleeveless = true;
  // swing has an effect in the single waving frame; lowered arms ignore it. There the right hand
  // is raised by another 3.
  b.arms = f == 1 ? Arms::Wave : Arms::Down;
  b.swing = -3;
  DrawBaby(p, b);
  // a little flower on the romper's front
  Blob(p, BodyCentre(b) + QPointF(0, 6), 3, 3, QColor(255, 120, 150), QColor(200, 60, 100), 1);
}

void Sleeping(QPainter& p, int f) {
  // Fed and done with the pacifier: both lie beside the sleeper, whose full tummy rises and falls.
  FeedingBottle(p, QPointF(9, 56), 68, 0);
  PacifierShape(p, QPointF(94, 88), 0, -25);
  Baby b;
  b.centre = QPointF(60, 36 - Bob(f) * 0.7);  // sinks deeper with each breath out
  b.radius = 24;
  b.eyes = Eyes::Closed;
  b.mouth = Mouth::Small;
  // Goes through 2.5, 3.5, 4.5, 3.5. The body's half width thus swings between 0.88 and 0.96 of
  // the radius, clearly rounder than in the waking scenes, and is widest when the head is lowest.
  b.breathe = 2.5 + 2 * std::abs(Bob(f)) / 3;
  // Tilts the sleeper by 10 degrees about a point near its seat. The Z letters are drawn after the
  // restore, so they stand upright and drift on their own path.
  p.save();
  p.translate(60, 96);
  p.rotate(-10);
  p.translate(-60, -96);
  DrawBaby(p, b);
  p.restore();
  const QColor blue(50, 80, 190);
  Zed(p, QPointF(82, 24 - f * 3), 9, blue);
  Zed(p, QPointF(94, 10 - f * 2), 6.5, blue);
}

void SoundAsleep(QPainter& p, int f) {
  // pillow, the sleeper, then the blanket over it
  Blob(p, QPointF(44, 58), 38, 20, kWhite, QColor(150, 160, 190));
  Baby b;
  b.centre = QPointF(42, 52);
  b.radius = 24;
  b.eyes = Eyes::Closed;
  b.mouth = Mouth::Small;
  b.body = false;
  p.save();
  p.translate(b.centre);
  // Turns the head about its own centre, so it leans on the pillow without moving off it.
  p.rotate(-20);
  p.translate(-b.centre);
  DrawHead(p, b);
  p.restore();
  const double rise = f % 2 ? -2 : 0;
  // Covers everything below, which is why the head is enough here and no body is drawn. The upper
  // edge and the dots share rise, so the pattern moves with the cloth.
  QPainterPath blanket(QPointF(0, 80 + rise));
  blanket.cubicTo(QPointF(30, 68 + rise), QPointF(70, 66 + rise), QPointF(105, 74 + rise));
  blanket.lineTo(105, 105);
  blanket.lineTo(0, 105);
  blanket.closeSubpath();
  p.setPen(Line(QColor(200, 150, 40), 2));
  p.setBrush(QColor(255, 225, 120));
  p.drawPath(blanket);
  for (int i = 0; i < 5; ++i)
    Blob(p, QPointF(12 + 20 * i, 92 - (i % 2) * 6 + rise), 3, 3, QColor(255, 160, 60), QColor(255, 160, 60), 0);
  // the bubble at the nose swells and shrinks with each breath
  const double bubble[] = {3, 6, 9, 6};
  // The centre moves right by exactly the radius, which pins the bubble's left edge at x = 62 by
  // the nose. At radius 9 the centre is at 71 and the edge still at 62.
  Blob(p, QPointF(62, 60) + QPointF(bubble[f], -bubble[f] * 0.3), bubble[f], bubble[f], QColor(200, 235, 255),
       QColor(90, 150, 220), 1.4);
  // moon and a drifting Z
  QPainterPath moon;
  moon.addEllipse(QPointF(88, 16), 11, 11);
  QPainterPath bite;
  bite.addEllipse(QPointF(94, 12), 9, 9);
  p.setPen(Line(QColor(200, 150, 0), 1.5));
  p.setBrush(kGold);
  // The crescent is one disc minus a smaller one, so the cut-out stays transparent instead of
  // being painted in some background colour.
  p.drawPath(moon.subtracted(bite));
  Zed(p, QPointF(66 + f * 2, 26 - f * 4), 10, QColor(50, 80, 190));
  Star(p, QPointF(14 + (f % 2), 14), f % 2 ? 5 : 3.5);
}

void Pacifier(QPainter& p, int f) {
  Baby b;
  b.centre += QPointF(0, Bob(f));
  b.eyes = f == 2 ? Eyes::Blink : Eyes::Open;
  b.mouth = Mouth::None;
  b.breathe = f % 2;
  DrawBaby(p, b);
  const double pull = f % 2 ? 2.5 : 0;  // sucking pulls the ring
  // MouthCentre already includes the bob, so the shield rises and falls with the head. The ring
  // gets its own extra pull on odd frames.
  PacifierShape(p, MouthCentre(b) + QPointF(0, f % 2 ? 1 : 0), pull);
}

void Bottle(QPainter& p, int f) {
  // Blissful, eyes shut, it drinks from a bottle it holds up to the right; the milk goes down
  // and bubbles rise with each gulp, and the free hand pats its tummy.
  Baby b;
  const bool gulp = f % 2;
  // The body stands left of the middle to leave space for the bottle, which extends to the right
  // from the mouth.
  b.centre = QPointF(44 + (gulp ? -1 : 0), 42 + Bob(f) * 0.6);
  b.eyes = Eyes::Closed;
  b.mouth = Mouth::None;
  // The arms are left out because both hands belong in front: one on the tummy, the other over the
  // bottle. They are drawn below with the same shoulder offsets as in DrawArm.
  b.arms = Arms::None;
  b.breathe = f % 2;
  DrawBaby(p, b);
  const QPointF body = BodyCentre(b);
  const QPointF pat = body + QPointF(-4, 4 + (gulp ? 0 : -2));
  Limb(p, body + QPointF(-b.radius * 0.55, -b.radius * 0.35), pat, kSuit, b.radius * 0.32, body + QPointF(-22, 2));
  Blob(p, pat, b.radius * 0.2, b.radius * 0.2, kSkin, kSkinLine, 1.6);
  const QPointF m = MouthCentre(b) + QPointF(1.5, gulp ? 0.5 : 0);
  const double angle = gulp ? -10 : -6, scale = 0.85;
  p.save();
  p.translate(m);
  p.scale(scale, scale);
  // Milk falls from 30 over 24 and 18 to 12, then starts full again. The scale is set around the
  // mouth, so the teat remains at m whatever the bottle's size.
  FeedingBottle(p, QPointF(0, 0), angle, 30 - f * 6, f);
  p.restore();
  if (gulp) {  // a swallow: little marks at the cheek
    p.setPen(Line(kSkinLine, 1.4));
    p.drawLine(m + QPointF(-12, -3), m + QPointF(-16, -5));
    p.drawLine(m + QPointF(-12, 1), m + QPointF(-16.5, 1));
  }
  // the other hand holds the bottle from below
  const double a = angle * kPi / 180, d = 30 * scale, below = 8 * scale;
  // Turns the point 30 along and 8 below the bottle's axis by the bottle's angle, with both
  // lengths scaled by 0.85 as the bottle is. At -10 degrees this gives about (26.3, 2.3) from the
  // mouth, on the underside of the bottle.
  const QPointF hold = m + QPointF(d * std::cos(a) - below * std::sin(a), d * std::sin(a) + below * std::cos(a));
  Limb(p, body + QPointF(b.radius * 0.55, -b.radius * 0.35), hold + QPointF(0, 2), kSuit, b.radius * 0.32,
       body + QPointF(b.radius * 1.05, -b.radius * 0.2));
  Blob(p, hold + QPointF(0, 1.5), b.radius * 0.2, b.radius * 0.2, kSkin, kSkinLine, 1.6);
  // contentment: a small heart drifts up
  Heart(p, QPointF(14, 30 - f * 4), 3 + f * 0.6, QColor(255, 110, 140));
}

// A round paper fan on a stick, its face toward the viewer.
void HandFan(QPainter& p, QPointF grip, double angle) {
  // The lower end of the stick is the origin, so turning swings the disc around the gripping hand.
  // The ribs share one starting point and end slightly lower towards the sides to stay within the
  // round edge.
  p.save();
  p.translate(grip);
  p.rotate(angle);
  p.setPen(Line(QColor(120, 70, 30), 2.4));
  p.drawLine(QPointF(0, 0), QPointF(0, -9));
  p.setPen(Line(QColor(200, 60, 40), 1.6));
  p.setBrush(QColor(255, 120, 90));
  p.drawEllipse(QPointF(0, -18), 11, 11);
  p.setPen(Line(QColor(255, 220, 200), 1.2));
  for (int i = -2; i <= 2; ++i) p.drawLine(QPointF(0, -10), QPointF(i * 4.5, -26 + std::abs(i) * 1.5));
  p.restore();
}

void HotSun(QPainter& p, int f) {
  // The sun blazes and pulses, the air shimmers, and the panting baby fans itself hard.
  const QPointF sun(18, 18);
  const double glow = f % 2 ? 2.5 : 0;
  p.setPen(Line(QColor(255, 140, 0), 3));
  for (int i = 0; i < 10; ++i) {
    // Long and short rays alternate every 36 degrees. A step of 18 a frame adds up to 72 after
    // four frames, two rays further on, so long rays land on long ones and the loop closes.
    const double a = (i * 36 + f * 18) * kPi / 180;
    const double reach = (i % 2 ? 19 : 23) + glow * 1.6;
    p.drawLine(sun + QPointF(15 * std::cos(a), 15 * std::sin(a)),
               sun + QPointF(reach * std::cos(a), reach * std::sin(a)));
  }
  Blob(p, sun, 12.5 + glow * 0.6, 12.5 + glow * 0.6, QColor(255, 200, 30), QColor(235, 120, 0), 2);
  // heat shimmer rising
  for (int i = 0; i < 3; ++i) {
    const double x = 7 + i * 8, y = 52 + ((f + i) % 2) * 5;
    QPainterPath wave(QPointF(x, y));
    for (int k = 0; k < 3; ++k)
      wave.quadTo(QPointF(x + ((k + f) % 2 ? 3 : -3), y + 5 + k * 10), QPointF(x, y + 10 + k * 10));
    Stroke(p, wave, QColor(255, 120, 30), 2);
  }
  Baby b;
  b.centre = QPointF(53 + (f % 2 ? 1.5 : -1.5), 46);
  b.radius = 25;
  b.skin = QColor(255, 190, 160);
  b.eyes = Eyes::Droopy;
  b.mouth = Mouth::Panting;
  b.suit = QColor(255, 240, 150);
  b.arms = Arms::None;
  DrawBaby(p, b);
  // one arm hangs limp, the other swings the fan up and down in front of the face
  const double r = b.radius;
  const QPointF body = BodyCentre(b);
  DrawArm(p, b, -1);
  const QPointF shoulder = body + QPointF(r * 0.55, -r * 0.35);
  constexpr double kFanAngle[] = {-30, -8, 12, -8};
  constexpr double kGripRise[] = {-16, -8, 0, -8};
  // The grip's height and the fan's angle come from tables that go the same way out and back, so
  // the fan at the highest grip tilts furthest left and the stroke repeats smoothly.
  const QPointF grip = shoulder + QPointF(r * 0.85, kGripRise[f]);
  Limb(p, shoulder, grip, b.suit, r * 0.32, shoulder + QPointF(r * 0.55, r * 0.15));
  HandFan(p, grip, kFanAngle[f]);
  // The hand is drawn after the fan so that the fingers close over the stick.
  Blob(p, grip, r * 0.2, r * 0.2, b.skin, kSkinLine, 1.6);
  // swish of air from the fan
  p.setPen(Line(QColor(255, 255, 255), 1.6));
  for (int i = 0; i < 2; ++i) {
    const QPointF at = grip + QPointF(-14 - i * 5, -16 + i * 8 + (f % 2) * 3);
    p.drawLine(at, at + QPointF(-6, 2));
  }
  // The two drops start at different phases and fall at different speeds, 5 and 3 a frame, so they
  // do not move as a pair.
  FallingDrop(p, b.centre + QPointF(-23, -6), f + 2, 5, 2.8);
  FallingDrop(p, b.centre + QPointF(4, -22), f + 1, 3, 2.4);
}

void Rain(QPainter& p, int f) {
  Cloud(p, QPointF(24, 12), 22, QColor(150, 160, 180), QColor(90, 100, 120));
  Cloud(p, QPointF(82, 10), 20, QColor(170, 178, 195), QColor(90, 100, 120));
  p.setPen(Line(QColor(40, 120, 230), 2.2));
  for (int column = 0; column < 8; ++column) {
    const double x = 6 + column * 13;
    for (int k = 0; k < 3; ++k) {
      // Three streaks per column lie 28 apart, a third of the 84 they wrap within. Column 1 with k
      // = 1 is at 61, 82, 103 and 40 in the four frames, and the next step brings it back to 61.
      const double y = 22 + std::fmod(column * 11 + k * 28 + f * 21, 84);  // 4 x 21: a seamless loop
      p.drawLine(QPointF(x, y), QPointF(x - 2.5, y + 7));
    }
  }
  Baby b;
  b.centre = QPointF(52.5, 56 + Bob(f));
  b.radius = 23;
  b.eyes = f == 2 ? Eyes::Blink : Eyes::Up;
  b.mouth = Mouth::Small;
  b.suit = QColor(255, 220, 60);  // a yellow raincoat
  // The baby covers the rain behind it, and the umbrella, drawn next, covers the top of the hair.
  // The umbrella does not bob, so the head moves up and down beneath it.
  DrawBaby(p, b);
  // the umbrella
  const QPointF tip(52.5, 22);
  p.setPen(Line(QColor(90, 60, 30), 2.5));
  p.drawLine(tip, QPointF(52.5, 28));
  QPainterPath canopy(QPointF(14, 36));
  canopy.cubicTo(QPointF(16, 14), QPointF(89, 14), QPointF(91, 36));
  // Runs back from right to left in four scallops of 19.25, together the 77 between 14 and 91. The
  // last one ends where the canopy began, so the path is closed without an extra line.
  for (int i = 3; i >= 0; --i) canopy.quadTo(QPointF(14 + 19.25 * i + 9.6, 30), QPointF(14 + 19.25 * i, 36));
  p.setPen(Line(QColor(150, 20, 30), 2));
  p.setBrush(QColor(230, 50, 60));
  p.drawPath(canopy);
  p.setPen(Line(QColor(150, 20, 30), 1.4));
  // The ribs end at the points where the scallops meet: 33.25, 52.5 and 71.75. They use the same
  // 19.25, so a change in the number of scallops has to be made here as well.
  for (int i = 1; i < 4; ++i) p.drawLine(tip + QPointF(0, 2), QPointF(14 + 19.25 * i, 35));
  Blob(p, tip + QPointF(0, -1), 2.5, 2.5, QColor(90, 60, 30), QColor(90, 60, 30), 0);
  // splashes on the canopy
  for (int i = 0; i < 2; ++i) {
    const QPointF at(28 + 48 * i + (f % 2) * 4, 22);
    p.setPen(Line(QColor(40, 120, 230), 1.5));
    p.drawLine(at, at + QPointF(-3, -3));
    p.drawLine(at, at + QPointF(3, -3));
  }
}

// size is half the side of the white square. Each bar is 1.5 times size long and half of size
// thick, which leaves a white margin of a quarter of size at its ends.
void RedCross(QPainter& p, QPointF centre, double size) {
  p.setPen(Line(QColor(160, 160, 170), 1.5));
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(centre.x() - size, centre.y() - size, 2 * size, 2 * size), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawRect(QRectF(centre.x() - size * 0.25, centre.y() - size * 0.75, size * 0.5, size * 1.5));
  p.drawRect(QRectF(centre.x() - size * 0.75, centre.y() - size * 0.25, size * 1.5, size * 0.5));
}

void Doctor(QPainter& p, int f) {
  // the doctor leans in from the right: white coat, head mirror, a kind smile
  const QColor coatLine(140, 150, 170), skin(250, 200, 165);
  const QPointF face(86, 27);
  // The scene is layered: the doctor first, then the baby in front, and finally the tube, hand and
  // disc over the baby's chest. Drawing the hand with the rest of the doctor would put it behind
  // the baby.
  QPainterPath coat(QPointF(70, 106));
  coat.lineTo(QPointF(71, 60));
  coat.cubicTo(QPointF(72, 50), QPointF(80, 47), QPointF(86, 47));
  coat.cubicTo(QPointF(92, 47), QPointF(101, 50), QPointF(102, 60));
  coat.lineTo(QPointF(103, 106));
  coat.closeSubpath();
  p.setPen(Line(coatLine, 2));
  p.setBrush(kWhite);
  p.drawPath(coat);
  QPainterPath lapel(QPointF(79, 48));
  lapel.lineTo(QPointF(86, 64));
  lapel.lineTo(QPointF(93, 48));
  Stroke(p, lapel, coatLine, 1.6);
  RedCross(p, QPointF(93, 84), 5);
  for (int side : {-1, 1}) Blob(p, face + QPointF(side * 13, 2), 3, 4, skin, kSkinLine, 1.4);  // ears
  Blob(p, face, 13, 14, skin, kSkinLine);
  QPainterPath hair(face + QPointF(-14, -2));
  hair.cubicTo(face + QPointF(-14, -20), face + QPointF(14, -20), face + QPointF(14, -2));
  hair.quadTo(face + QPointF(2, -10), face + QPointF(-14, -2));
  p.setPen(Line(QColor(60, 40, 30), 1.4));
  p.setBrush(QColor(90, 60, 40));
  p.drawPath(hair);
  p.setPen(Line(QColor(110, 110, 120), 1.6));
  p.drawLine(face + QPointF(-13, -7), face + QPointF(4, -11));  // the mirror's band
  Blob(p, face + QPointF(-6, -10), 5, 5, QColor(225, 230, 240), QColor(110, 110, 120), 1.5);
  Blob(p, face + QPointF(-6, -10), 1.6, 1.6, kInk, kInk, 0);
  // Eyes and smile are centred 3 to the left of the face's middle, so the doctor looks towards the
  // baby.
  for (int side : {-1, 1}) Blob(p, face + QPointF(-3 + side * 5, 1), 1.6, 1.8, kEye, kEye, 0);
  QPainterPath smile(face + QPointF(-8, 7));
  smile.quadTo(face + QPointF(-3, 11), face + QPointF(2, 7));
  Stroke(p, smile, kMouth, 1.6);

  Baby b;
  b.centre = QPointF(40, 44 + Bob(f) * 0.5);
  b.radius = 24;
  b.eyes = f == 2 ? Eyes::Blink : Eyes::Blank;
  b.mouth = Mouth::Small;
  DrawBaby(p, b);
  // the doctor's hand listens at the chest, moving the stethoscope from place to place
  const QPointF disc = BodyCentre(b) + QPointF(-4 + f * 3, -2 + (f % 2) * 3);
  QPainterPath tube(face + QPointF(-2, 14));
  tube.cubicTo(QPointF(78, 60), QPointF(70, 92), disc + QPointF(6, 6));
  tube.lineTo(disc);
  Stroke(p, tube, QColor(40, 40, 50), 3.5);
  Stroke(p, tube, QColor(90, 90, 110), 2);
  GrownUpHand(p, QPointF(80, 108), disc + QPointF(7, 4), QColor(232, 238, 248));
  Blob(p, disc, 5.5, 5.5, QColor(210, 215, 225), QColor(80, 80, 95), 2);
  Blob(p, disc, 2.5, 2.5, QColor(160, 165, 180), QColor(160, 165, 180), 0);
  // Heart and pulse line are visible in every second frame, which makes them blink like a beat.
  if (f % 2) {
    Heart(p, QPointF(14, 14), 5, QColor(255, 70, 100));
    QPainterPath beat(QPointF(4, 30));
    beat.lineTo(9, 30);
    beat.lineTo(12, 23);
    beat.lineTo(16, 36);
    beat.lineTo(19, 30);
    beat.lineTo(26, 30);
    Stroke(p, beat, kRed, 1.8);
  }
}

void Diaper(QPainter& p, int f) {
  Baby b;
  b.diaper = true;
  b.eyes = f == 2 ? Eyes::Blink : Eyes::Happy;
  b.mouth = Mouth::Grin;
  b.arms = f % 2 ? Arms::Up : Arms::Down;
  // Takes effect on the odd frames, when the arms are up; the lowered arms of the even frames do
  // not read it.
  b.swing = -4;
  DrawBaby(p, b);
  const QPointF places[] = {{16, 78}, {90, 70}, {22, 98}, {86, 96}};
  for (int i = 0; i < 4; ++i) {
    // Neighbouring sparkles have opposite sizes and swap them each frame, so there are two large
    // ones at any moment.
    const double size = (i + f) % 2 ? 7 : 3.5;
    Sparkle(p, places[i], size, QColor(255, 240, 120));
  }
}

void Stork(QPainter& p, int f) {
  Cloud(p, QPointF(80 - f * 4, 86), 17, kWhite, QColor(150, 170, 200));
  Cloud(p, QPointF(40 - f * 3, 94), 11, kWhite, QColor(150, 170, 200));
  // Shifts the bird and its bundle but not the clouds above. No restore is needed, because the
  // painter is made anew for each frame and nothing is drawn after this scene.
  p.translate(3, 6);
  // the bundle swings from the beak
  const QPointF beakTip(12, 36);
  // The lower end of the cord moves while beakTip stays fixed, so bundle, knot and heart swing as
  // one piece from the beak.
  const QPointF bundle(17 + (f % 2 ? 3 : -1), 68);
  p.setPen(Line(QColor(200, 90, 130), 2));
  p.drawLine(beakTip + QPointF(3, 0), bundle + QPointF(0, -14));
  Blob(p, bundle, 15, 13, QColor(255, 170, 200), QColor(200, 90, 130), 2);
  for (int side : {-1, 1}) {
    QPainterPath flap(bundle + QPointF(0, -13));
    flap.lineTo(bundle + QPointF(side * 9, -20));
    flap.lineTo(bundle + QPointF(side * 6, -10));
    flap.closeSubpath();
    p.setPen(Line(QColor(200, 90, 130), 1.5));
    p.setBrush(QColor(255, 140, 180));
    p.drawPath(flap);
  }
  Blob(p, bundle + QPointF(0, -13), 3.5, 3, QColor(255, 140, 180), QColor(200, 90, 130), 1.5);
  Heart(p, bundle + QPointF(0, 2), 4, QColor(255, 90, 130));
  // legs trailing
  p.setPen(Line(QColor(240, 120, 40), 2.4));
  p.drawLine(QPointF(76, 44), QPointF(98, 52));
  p.drawLine(QPointF(74, 46), QPointF(96, 57));
  const double flap[] = {-28, -5, 14, -5};
  const QPointF shoulder(60, 34);
  // Wing and dark tip are drawn around the shoulder joint, so the rotation beats the wing about
  // that point. lift is added to the beat angle and sets the two wings apart.
  auto wing = [&](double lift, const QColor& fill) {
    p.save();
    p.translate(shoulder);
    p.rotate(flap[f] + lift);
    p.scale(0.78, 0.78);
    QPainterPath w(QPointF(-10, 2));
    w.cubicTo(QPointF(-6, -20), QPointF(18, -30), QPointF(42, -28));
    w.cubicTo(QPointF(34, -18), QPointF(22, -6), QPointF(12, 4));
    w.closeSubpath();
    QPainterPath tip(QPointF(26, -27));
    tip.cubicTo(QPointF(32, -29), QPointF(38, -29), QPointF(42, -28));
    tip.cubicTo(QPointF(38, -22), QPointF(33, -17), QPointF(28, -13));
    tip.closeSubpath();
    p.setPen(Line(QColor(120, 130, 150), 1.8));
    p.setBrush(fill);
    p.drawPath(w);
    p.setBrush(kInk);
    p.drawPath(tip);  // black flight feathers
    p.restore();
  };
  // The far wing goes before the body and is greyer and 12 degrees further up; the near wing comes
  // at the very end. The body between them gives the bird its depth.
  wing(-12, QColor(225, 230, 240));
  // body, neck and head
  Blob(p, QPointF(60, 40), 19, 10, kWhite, QColor(120, 130, 150));
  QPainterPath neck(QPointF(45, 36));
  neck.quadTo(QPointF(36, 26), QPointF(28, 30));
  Stroke(p, neck, QColor(120, 130, 150), 9);
  Stroke(p, neck, kWhite, 6);
  Blob(p, QPointF(26, 29), 7, 6, kWhite, QColor(120, 130, 150));
  QPainterPath beak(QPointF(21, 27));
  beak.lineTo(beakTip);
  beak.lineTo(QPointF(21, 32));
  beak.closeSubpath();
  p.setPen(Line(QColor(200, 90, 20), 1.2));
  p.setBrush(QColor(250, 140, 40));
  p.drawPath(beak);
  Blob(p, QPointF(25, 27), 1.6, 1.6, kInk, kInk, 0);
  wing(0, kWhite);
}

void Newborn(QPainter& p, int f) {
  const QPointF sparkles[] = {{14, 18}, {92, 16}, {10, 64}, {96, 62}, {84, 92}, {18, 96}};
  // Placed before the translation below, so the sparkles stay where they are while the baby bobs.
  for (int i = 0; i < 6; ++i) Sparkle(p, sparkles[i], (i + f) % 3 == 0 ? 8 : 4.5, QColor(255, 240, 110));
  Baby b;
  b.centre = QPointF(52.5, 40);
  b.radius = 24;
  b.eyes = f == 2 ? Eyes::Happy : Eyes::Open;
  b.mouth = Mouth::Grin;
  b.body = false;
  p.save();
  // Wrap, head and waving hand bob together through this one translation, which is why the head's
  // centre is a fixed point here.
  p.translate(0, Bob(f));
  // the swaddle
  QPainterPath wrap(QPointF(24, 52));
  wrap.cubicTo(QPointF(18, 78), QPointF(34, 99), QPointF(52.5, 99));
  wrap.cubicTo(QPointF(71, 99), QPointF(87, 78), QPointF(81, 52));
  wrap.closeSubpath();
  p.setPen(Line(QColor(200, 150, 40), 2));
  p.setBrush(QColor(255, 230, 140));
  p.drawPath(wrap);
  QPainterPath fold(QPointF(28, 62));
  fold.quadTo(QPointF(52, 84), QPointF(78, 60));
  fold.lineTo(QPointF(72, 86));
  fold.quadTo(QPointF(52, 77), QPointF(32, 86));
  fold.closeSubpath();
  // Changes the fill alone; the edge of the fold is drawn with the pen set for the wrap.
  p.setBrush(QColor(255, 190, 200));
  p.drawPath(fold);
  DrawHead(p, b);
  // a tiny hand waves hello
  const double wave = f % 2 ? -5 : 3;
  // The sleeve has the wrap's colour, so the arm seems to come out of the cloth. Its end and the
  // hand below use the same expression and have to be changed together.
  Limb(p, QPointF(70, 70), QPointF(86 + wave * 0.4, 50 + wave), QColor(255, 230, 140), 7, QPointF(84, 68));
  Blob(p, QPointF(86 + wave * 0.4, 50 + wave), 5, 5, kSkin, kSkinLine, 1.6);
  p.restore();
}

void LookingAround(QPainter& p, int f) {
  // The whole head turns: to the viewer's left on frames 0 and 2, to the right on 1 and 3,
  // glancing up on the second look each way.
  Baby b;
  const double side = f % 2 ? 1 : -1;
  // A full turn of -1 or 1 selects the three-quarter head: one ear on top of the skull, one cheek,
  // and the narrowed eye on the side looked to.
  b.turn = side;
  b.centre += QPointF(side * 5, f >= 2 ? -1.5 : 0);
  b.eyes = f >= 2 ? Eyes::Up : Eyes::Open;
  b.mouth = f >= 2 ? Mouth::Small : Mouth::Smile;
  DrawBaby(p, b);
  // swish lines behind the turning head
  for (int i = 0; i < 3; ++i) {
    // Lies 9 beyond the head's edge on the side opposite to the turn, so the lines trail behind
    // the movement. They start from the shifted centre and move with it.
    const QPointF at = b.centre + QPointF(-side * (b.radius + 9), -10 + i * 10);
    QPainterPath swish(at);
    swish.quadTo(at + QPointF(-side * 4, 3), at + QPointF(-side * 9, 0));
    Stroke(p, swish, QColor(110, 110, 160), 2);
  }
}

// The baby seen from behind: the soft hair on the back of its head, ears and the nape of its
// neck, its suit, and its hands where they reach out to play; a hand held in front is hidden.
struct BackHands {
  // A point is read only if its flag is set; it is in frame coordinates, not relative to the baby.
  bool left = false, right = false;  // shown, reaching to the point below
  QPointF leftAt, rightAt;
};

// Takes the baby by value, so setting back here does not alter the caller's copy. The order is
// body, arms, ears, skull, hair, with each step covering the inner ends of the one before.
void DrawBack(QPainter& p, Baby b, const BackHands& hands) {
  b.back = true;
  DrawBody(p, b);
  const double r = b.radius, s = r / 26;
  const QPointF c = b.centre;
  for (int side : {-1, 1}) {
    const QPointF shoulder = BodyCentre(b) + QPointF(side * r * 0.55, -r * 0.35);
    const bool shown = side < 0 ? hands.left : hands.right;
    if (shown) {
      const QPointF hand = side < 0 ? hands.leftAt : hands.rightAt;
      // The bend lies in the middle between shoulder and hand, pushed outward by a fifth of the
      // radius, so the elbow points away from the body wherever the hand is.
      Limb(p, shoulder, hand, b.suit, r * 0.32, (shoulder + hand) / 2 + QPointF(side * r * 0.2, -r * 0.05));
      Blob(p, hand, r * 0.2, r * 0.2, b.skin, kSkinLine, 1.6);
    } else {  // the arm runs forward along the side, the hand out of sight in front
      Limb(p, shoulder, shoulder + QPointF(side * r * 0.3, r * 0.45), b.suit, r * 0.32,
           shoulder + QPointF(side * r * 0.35, r * 0.1));
    }
  }
  for (int side : {-1, 1}) {
    const QPointF ear = c + QPointF(side * r * 0.97, r * 0.1);
    Blob(p, ear, 6 * s, 7 * s, kSkin, kSkinLine);
    QPainterPath fold(ear + QPointF(-side * 1, -4) * s);
    fold.quadTo(ear + QPointF(side * 2.5, 0) * s, ear + QPointF(-side * 1, 4) * s);
    Stroke(p, fold, kSkinLine, 1.3 * s);
  }
  Blob(p, c, r, r * 0.95, kSkin, kSkinLine, 2.2);
  // the hair: a soft cap over the crown and back, thinning toward the nape in little locks
  QPainterPath cap(c + QPointF(-r * 0.93, -r * 0.05));
  cap.cubicTo(c + QPointF(-r * 0.95, -r * 1.25), c + QPointF(r * 0.95, -r * 1.25), c + QPointF(r * 0.93, -r * 0.05));
  for (int i = 4; i >= 0; --i) {  // a scalloped lower edge
    // Five scallops of 0.372 radii make up the full width of 1.86. The first goes from 0.93 to
    // 0.558 and the last ends at -0.93, the point where the cap started.
    const double x0 = -r * 0.93 + r * 0.372 * (i + 1), x1 = x0 - r * 0.372;
    cap.quadTo(c + QPointF((x0 + x1) / 2, r * 0.18), c + QPointF(x1, -r * 0.05));
  }
  p.setPen(Line(QColor(110, 60, 25), 1.6 * s));
  p.setBrush(kHair);
  p.drawPath(cap);
  QPainterPath whorl(c + QPointF(2, -r * 0.62));
  whorl.cubicTo(c + QPointF(8, -r * 0.62 - 3), c + QPointF(7, -r * 0.62 + 7), c + QPointF(-1, -r * 0.62 + 5));
  Stroke(p, whorl, QColor(110, 60, 25), 1.5 * s);
  QPainterPath nape(c + QPointF(-r * 0.35, r * 0.72));
  nape.quadTo(c + QPointF(0, r * 0.82), c + QPointF(r * 0.35, r * 0.72));
  Stroke(p, nape, kSkinLine, 1.4 * s);
  // the same tuft as from the front, seen from behind
  const QPointF top = c + QPointF(0, -r * 0.93);
  QPainterPath curl(top + QPointF(6, 2) * s);
  curl.cubicTo(top + QPointF(6, -9) * s, top + QPointF(-7, -11) * s, top + QPointF(-6, -3) * s);
  curl.cubicTo(top + QPointF(-5, 1) * s, top + QPointF(0, 0) * s, top + QPointF(-1, -4) * s);
  Stroke(p, curl, kHair, 3.2 * s);
}

void Ball(QPainter& p, QPointF c, double r, double spin) {
  const QColor stripes[] = {QColor(230, 50, 50), kWhite, QColor(50, 120, 230), kWhite, QColor(255, 210, 40), kWhite};
  for (int i = 0; i < 6; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(stripes[i]);
    // drawPie counts in sixteenths of a degree, hence the factors of 16. Six slices of 60 degrees
    // fill the circle, and spin turns them as a whole. They have no pen, so no lines show between
    // the stripes.
    p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int((90 + i * 60 + spin) * 16), 60 * 16);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(Line(kInk, 1.8));
  p.drawEllipse(c, r, r);
  Blob(p, c, r * 0.18, r * 0.18, kWhite, kInk, 1.4);
}

void Teddy(QPainter& p, QPointF c, double size) {
  const QColor fur(190, 130, 70), dark(110, 65, 30), muzzle(240, 205, 160);
  // The offsets are made for a size of 27. The held-up teddy is drawn at 14, which is about 0.52
  // of that, outline widths excepted.
  const double s = size / 27;
  // Trunk, arms and ears precede the head, which covers their inner parts; muzzle, nose and eyes
  // follow on top of it.
  Blob(p, c + QPointF(0, 44) * s, 24 * s, 20 * s, fur, dark, 1.6);
  for (int side : {-1, 1}) {
    Blob(p, c + QPointF(side * 24, 38) * s, 8 * s, 10 * s, fur, dark, 1.6);
    Blob(p, c + QPointF(side * 20, -19) * s, 9 * s, 9 * s, fur, dark, 1.6);
    Blob(p, c + QPointF(side * 20, -19) * s, 4.5 * s, 4.5 * s, muzzle, muzzle, 0);
  }
  Blob(p, c, 26 * s, 23 * s, fur, dark, 1.6);
  Blob(p, c + QPointF(0, 9) * s, 11 * s, 8 * s, muzzle, dark, 1.2);
  Blob(p, c + QPointF(0, 5) * s, 4 * s, 3 * s, QColor(20, 20, 20), QColor(20, 20, 20), 0);
  for (int side : {-1, 1})
    Blob(p, c + QPointF(side * 10, -5) * s, 3 * s, 3 * s, QColor(20, 20, 20), QColor(20, 20, 20), 0);
  QPainterPath bow(c + QPointF(0, 26) * s);
  bow.lineTo(c + QPointF(-10, 20) * s);
  bow.lineTo(c + QPointF(-10, 32) * s);
  bow.closeSubpath();
  // Starts a second triangle in the same path, so both halves of the bow are filled and outlined
  // by one call and meet at the knot.
  bow.moveTo(c + QPointF(0, 26) * s);
  bow.lineTo(c + QPointF(10, 20) * s);
  bow.lineTo(c + QPointF(10, 32) * s);
  bow.closeSubpath();
  p.setPen(Line(QColor(140, 20, 30), 1.2));
  p.setBrush(kRed);
  p.drawPath(bow);
}

// handle is the end held in the hand, and angle turns the rattle around it, clockwise for positive
// values.
void Rattle(QPainter& p, QPointF handle, double angle) {
  p.save();
  p.translate(handle);
  p.rotate(angle);
  p.setPen(Line(QColor(120, 70, 30), 3));
  p.drawLine(QPointF(0, 0), QPointF(0, -12));
  Blob(p, QPointF(0, -18), 7, 7, QColor(255, 120, 40), QColor(170, 60, 10), 1.6);
  Blob(p, QPointF(0, -18), 3, 3, QColor(255, 230, 80), QColor(255, 230, 80), 0);
  p.restore();
}

void Blocks(QPainter& p, QPointF base, int tower) {
  const QColor colours[] = {QColor(230, 60, 60), QColor(60, 170, 80), QColor(60, 120, 230)};
  for (int i = 0; i < tower; ++i) {
    // base is the floor under the stack; block i has its lower edge 17 times i above it. Every
    // second block sits 3 to the right, so the tower looks built by hand. Three blocks on 103
    // reach up to 52.
    const QRectF block(base.x() - 9 + (i % 2) * 3, base.y() - 17 * (i + 1), 18, 17);
    p.setPen(Line(kInk, 1.4));
    p.setBrush(colours[i % 3]);
    p.drawRect(block);
    p.setPen(Line(kWhite, 1.6));
    p.drawLine(block.center() + QPointF(-4, 0), block.center() + QPointF(4, 0));
  }
}

void Playing(QPainter& p, int f) {
  // Only frame 0 shows the baby's face; in the others it has turned its back to play.
  Baby b;
  // The bob applies to all four frames, while the cases below add their own sideways shift to make
  // room for the toy.
  b.centre += QPointF(0, Bob(f));
  switch (f) {
    case 0:
      b.mouth = Mouth::Grin;
      b.arms = Arms::Wave;
      b.swing = -2;
      DrawBaby(p, b);
      // Repeats the position of the raised right hand from DrawArm, including the swing of -2, so
      // the handle meets the hand.
      Rattle(p, b.centre + QPointF(b.radius * 1.35, -b.radius * 0.45 - 2), 15);
      break;
    case 1: {  // rolls the ball away
      b.centre += QPointF(-10, 0);
      BackHands hands;
      hands.right = true, hands.rightAt = QPointF(64, 80);  // pushing the ball off
      DrawBack(p, b, hands);
      Ball(p, QPointF(84, 84), 15, 40);
      break;
    }
    case 2: {  // holds the teddy up high
      b.centre += QPointF(-10, 0);
      BackHands hands;
      hands.left = hands.right = true;
      hands.leftAt = b.centre + QPointF(-b.radius * 1.3, -b.radius * 0.5);
      hands.rightAt = QPointF(72, 30);
      // The teddy is drawn after the baby and overlaps the raised hand. In the last case the
      // blocks come before the baby instead, so the reaching hand lies over the tower.
      DrawBack(p, b, hands);
      Teddy(p, QPointF(84, 26), 14);
      break;
    }
    default: {  // builds a tower
      b.centre += QPointF(10, 0);
      Blocks(p, QPointF(20, 103), 3);
      BackHands hands;
      hands.left = true, hands.leftAt = QPointF(30, 62);
      DrawBack(p, b, hands);
      break;
    }
  }
}

void MusicNote(QPainter& p, QPointF head, const QColor& colour) {
  p.save();
  p.translate(head);
  p.rotate(-20);
  // Just the note's head is tilted. The stem is drawn after the restore, so it stands upright.
  Blob(p, QPointF(0, 0), 4, 3, colour, colour, 0);
  p.restore();
  p.setPen(Line(colour, 1.8));
  p.drawLine(head + QPointF(3.5, -1), head + QPointF(3.5, -14));
  p.drawLine(head + QPointF(3.5, -14), head + QPointF(8, -10));
}

// Chubby legs below the body; kick 0 .. 1 tucks them up as in a jump.
void Legs(QPainter& p, const Baby& b, double kick) {
  const double r = b.radius;
  const QPointF hip = BodyCentre(b) + QPointF(0, r * 0.45);
  for (int side : {-1, 1}) {
    const QPointF from = hip + QPointF(side * r * 0.32, 0);
    // At kick 0 the foot is 0.55 radii out and 0.62 down; at 1 it is 0.75 out and 0.32 down, so
    // the legs spread and shorten. Call this before DrawBaby, so that the body covers the tops of
    // the legs.
    const QPointF foot = hip + QPointF(side * r * (0.55 + 0.2 * kick), r * (0.62 - 0.3 * kick));
    Limb(p, from, foot, b.skin, r * 0.34, from + QPointF(side * r * 0.3, r * 0.25));
    Blob(p, foot + QPointF(side * 2, 1), r * 0.22, r * 0.15, b.skin, kSkinLine, 1.6);
  }
}

void VeryHappy(QPainter& p, int f) {
  // Jumps for joy in a clean, fresh diaper, leaning to one side and then the other, both arms
  // thrown up as if to say "this one!".
  Baby b;
  b.radius = 22;
  b.diaper = true;
  const bool jump = f % 2;
  // Leans left on frame 0 and right on frame 2, and is upright in the two jumping frames between
  // them, so each jump carries the baby across to the other side.
  const double lean = f == 0 ? -1 : f == 2 ? 1 : 0;
  b.centre = QPointF(52.5 + lean * 9, jump ? 29 : 33);
  b.eyes = Eyes::Happy;
  b.mouth = Mouth::Grin;
  b.arms = Arms::Up;
  b.swing = jump ? -4 : 3;
  // the shadow on the floor shrinks as it leaves the ground
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 90, 150));
  // Drawn outside the rotation and at a fixed height, so it stays flat on the floor; it shares
  // just the sideways shift with the baby.
  p.drawEllipse(QPointF(52.5 + lean * 9, 99), jump ? 14 : 19, jump ? 2.5 : 3.5);
  p.save();
  // The pivot repeats the formula of BodyCentre, so the baby tilts about its middle and head and
  // feet swing in opposite directions.
  p.translate(b.centre + QPointF(0, b.radius * 1.5));
  p.rotate(lean * 10);
  p.translate(-(b.centre + QPointF(0, b.radius * 1.5)));
  Legs(p, b, jump ? 1 : 0);
  DrawBaby(p, b);
  // the diaper shines: clean and dry
  const QPointF diaper = BodyCentre(b) + QPointF(-b.radius * 0.3, b.radius * 0.45);
  Sparkle(p, diaper, jump ? 4.5 : 3, kWhite);
  p.restore();
  // Both notes keep clear of the lean: on frame 0 they are on the right at 88 and 90, on frame 2
  // on the left at 8 and 10, and in the jumps one is on each side.
  MusicNote(p, QPointF(f == 0 ? 88 : 8, 58 - (f % 2) * 5), QColor(60, 90, 220));
  MusicNote(p, QPointF(f == 2 ? 10 : 90, 46 + (f % 2) * 5), QColor(240, 120, 20));
  Sparkle(p, QPointF(12, 84), f % 2 ? 7 : 4, QColor(255, 240, 110));
  Sparkle(p, QPointF(94, 80), f % 2 ? 4 : 7, QColor(255, 240, 110));
}

void TissueBox(QPainter& p, QPointF base, int f) {
  p.setPen(Line(QColor(40, 90, 150), 1.5));
  p.setBrush(QColor(110, 175, 235));
  p.drawRect(QRectF(base.x() - 12, base.y() - 14, 24, 14));
  p.setBrush(QColor(70, 135, 200));
  p.drawRoundedRect(QRectF(base.x() - 6, base.y() - 14, 12, 4), 2, 2);
  // the tissue puffs out of the slot and flutters
  const double lean = (f % 2 ? 3 : -2);
  QPainterPath tissue(base + QPointF(-5, -14));
  tissue.cubicTo(base + QPointF(-9 + lean, -22), base + QPointF(-6 + lean, -30), base + QPointF(-1 + lean, -32));
  tissue.quadTo(base + QPointF(1 + lean, -26), base + QPointF(4 + lean, -31));
  tissue.cubicTo(base + QPointF(8 + lean, -26), base + QPointF(8, -20), base + QPointF(5, -14));
  tissue.closeSubpath();
  p.setPen(Line(QColor(150, 165, 190), 1.3));
  p.setBrush(kWhite);
  p.drawPath(tissue);
  p.setPen(Line(QColor(200, 210, 225), 1));
  p.drawLine(base + QPointF(-1 + lean * 0.5, -28), base + QPointF(0, -17));
}

void RunnyNose(QPainter& p, int f) {
  Baby b;
  constexpr double kDroop[] = {0, 1.5, 3, -1.5};  // the head sinks as the drip grows, then jerks up to sniff
  b.centre += QPointF(-6, kDroop[f]);
  b.eyes = f == 3 ? Eyes::Squeezed : Eyes::Droopy;
  b.mouth = Mouth::Wavy;
  b.breathe = f % 2;
  DrawBaby(p, b);
  const QPointF nose = b.centre + QPointF(-3, b.radius * 0.3);
  // The drip is 4, 9 and 14 long on the first three frames and is drawn back to 2 on the sniff,
  // together with the jerk of the head.
  const double length = f == 3 ? 2 : 4 + f * 5;
  const QColor snot(160, 225, 90), snotEdge(90, 150, 40);
  // Two lines of different width make the outlined thread, and the round bead comes after them to
  // cover their lower end.
  p.setPen(Line(snotEdge, 5.5));
  p.drawLine(nose, nose + QPointF(0, length));
  p.setPen(Line(snot, 3.5));
  p.drawLine(nose, nose + QPointF(0, length));
  Blob(p, nose + QPointF(0, length + 2.5), 3.2, 3.6, snot, snotEdge, 1.2);
  // The reddened nose is painted over the drip's upper end, so the drip seems to come out from
  // under it.
  Blob(p, b.centre + QPointF(0, b.radius * 0.28), 3.2, 2.6, QColor(255, 120, 120), QColor(255, 120, 120), 0);
  if (f == 3) {  // sniff!
    p.setPen(Line(QColor(90, 110, 160), 1.8));
    for (int i = 0; i < 3; ++i)
      p.drawLine(nose + QPointF(-10 - i * 2, -4 + i * 5), nose + QPointF(-16 - i * 2, -6 + i * 5));
  }
  TissueBox(p, QPointF(88, 102), f);
}

void Staring(QPainter& p, int f) {
  // Sits in a light vest, its suit just taken off beside it, and stares into space, swaying
  // a little; the dots of an empty thought appear one by one.
  const double sway[] = {0, 1.5, 0, -1.5};
  Baby b;
  b.centre += QPointF(-10 + sway[f], 2 + Bob(f) * 0.5);
  b.radius = 24;
  b.eyes = Eyes::Blank;
  b.mouth = Mouth::Flat;
  b.cheeks = false;
  b.suit = QColor(250, 250, 240);  // down to a light vest, its suit just taken off
  b.sleeveless = true;
  b.arms = Arms::Down;
  DrawBaby(p, b);
  // the suit, lying crumpled beside it
  p.save();
  p.translate(86, 90);
  p.rotate(-12);
  // The garment is drawn flat around the origin and then tilted as a whole by 12 degrees, which
  // makes it look dropped. It uses kSuit, the colour the baby wears by default, so it is
  // recognisable as its own.
  QPainterPath tee(QPointF(-6, -11));
  tee.lineTo(-15, -6);
  tee.lineTo(-12, 0);
  tee.lineTo(-8, -2);
  tee.lineTo(-9, 10);
  tee.lineTo(9, 11);
  tee.lineTo(8, -2);
  tee.lineTo(12, 0);
  tee.lineTo(15, -6);
  tee.lineTo(6, -11);
  tee.cubicTo(QPointF(4, -7), QPointF(-4, -7), QPointF(-6, -11));
  p.setPen(Line(kSuitLine, 1.6));
  p.setBrush(kSuit);
  p.drawPath(tee);
  p.setPen(Line(kSuitLine, 1.2));
  p.drawLine(QPointF(-3, 1), QPointF(4, 5));  // a crease
  Blob(p, QPointF(0, -3), 2.2, 2.2, kWhite, kSuitLine, 1);
  p.restore();
  // the dots appear one by one, big enough to read
  for (int i = 0; i < f; ++i) Blob(p, QPointF(66 + i * 11, 18), 3.4, 3.4, kInk, kInk, 0);
  FallingDrop(p, b.centre + QPointF(-b.radius - 2, -12), f, 4, 2.8);
}

void Thinking(QPainter& p, int f) {
  // Chin on hand, it ponders the weather: its raincoat and hat lie ready beside it, and in its
  // thoughts a cloud comes, then the sun peeps out behind it.
  Baby b;
  b.centre = QPointF(38, 46 + Bob(f));
  b.radius = 24;
  b.eyes = Eyes::Up;
  b.mouth = Mouth::Small;
  // A slight turn towards the thought. It stays under the limits in DrawHead, so both ears and
  // both cheeks remain.
  b.turn = 0.25;
  b.arms = Arms::Chin;
  DrawBaby(p, b);
  // its raincoat laid out ready beside it, the hat on top
  const QColor fill(255, 215, 40), edge(190, 140, 0);
  QPainterPath coat(QPointF(78, 66));
  coat.lineTo(QPointF(68, 74));
  coat.lineTo(QPointF(71, 80));
  coat.lineTo(QPointF(75, 77));
  coat.lineTo(QPointF(74, 98));
  coat.lineTo(QPointF(96, 98));
  coat.lineTo(QPointF(95, 77));
  coat.lineTo(QPointF(99, 80));
  coat.lineTo(QPointF(102, 74));
  coat.lineTo(QPointF(92, 66));
  coat.quadTo(QPointF(85, 71), QPointF(78, 66));
  p.setPen(Line(edge, 1.6));
  p.setBrush(fill);
  p.drawPath(coat);
  p.drawLine(QPointF(85, 71), QPointF(85, 98));
  for (int i = 0; i < 3; ++i) Blob(p, QPointF(88, 77 + i * 7), 1.8, 1.2, QColor(150, 90, 30), QColor(150, 90, 30), 0);
  QPainterPath hat(QPointF(70, 68));  // a sou'wester: wide brim, round crown
  hat.quadTo(QPointF(85, 62), QPointF(100, 68));
  hat.quadTo(QPointF(97, 63), QPointF(94, 63));
  hat.cubicTo(QPointF(94, 50), QPointF(76, 50), QPointF(76, 63));
  hat.quadTo(QPointF(73, 63), QPointF(70, 68));
  p.setPen(Line(edge, 1.6));
  p.setBrush(fill);
  p.drawPath(hat);
  // the thought grows bubble by bubble
  const QColor line(120, 130, 170), paper(245, 248, 255);
  Blob(p, QPointF(66, 36), 3, 3, paper, line, 1.5);
  if (f >= 1) Blob(p, QPointF(72, 27), 4.5, 4.5, paper, line, 1.5);
  if (f >= 2) {
    // The sun is drawn between the large cloud and the small grey one, so it lies on the bubble's
    // paper and is partly hidden by the grey cloud.
    Cloud(p, QPointF(84, 15), 16, paper, line);
    if (f == 3) Blob(p, QPointF(90, 10), 4.5, 4.5, kGold, QColor(230, 150, 0), 1.2);
    Cloud(p, QPointF(82, 14), 8, QColor(150, 160, 180), QColor(90, 100, 120));
  }
}

void Unwell(QPainter& p, int f) {
  Baby b;
  b.skin = QColor(200, 228, 170);
  b.eyes = Eyes::Droopy;
  b.mouth = Mouth::None;
  b.cheeks = false;
  // it sways, weak and shivery, and its eyes close with the fever now and then
  const double lean[] = {-5, 0, 5, 0};
  // Sways about a point near the seat, so the head moves most. Thermometer and shivers lie inside
  // the same rotation; the squiggles over the head do not.
  p.save();
  p.translate(52.5, 100);
  p.rotate(lean[f]);
  p.translate(-52.5, -100);
  b.eyes = f == 3 ? Eyes::Closed : Eyes::Droopy;
  b.centre += QPointF(0, f % 2 ? 2 : 0);
  DrawBaby(p, b);
  // the thermometer in the mouth, its red column climbing
  const QPointF m = MouthCentre(b);
  p.save();
  p.translate(m);
  // This turn is added to the sway around it and pivots at the mouth, so the bulb stays between
  // the lips while the tube trembles.
  p.rotate(25 + (f % 2 ? 6 : -4));
  p.setPen(Line(QColor(120, 130, 150), 1.5));
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(-2, -3, 34, 6), 3, 3);
  Blob(p, QPointF(-1, 0), 3.5, 3.5, kRed, QColor(150, 20, 20), 1);
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  // The column grows from 12 to 27, and the tube ends at 32, so it stays inside the glass.
  p.drawRect(QRectF(0, -1.3, 12 + f * 5, 2.6));
  p.restore();
  // shivers at its sides
  for (int side : {-1, 1}) {
    const QPointF at = BodyCentre(b) + QPointF(side * (b.radius + 4 + (f % 2) * 2), -6);
    for (int i = 0; i < 2; ++i) {
      QPainterPath shiver(at + QPointF(side * i * 4, -5));
      shiver.lineTo(at + QPointF(side * (i * 4 + 2), -2));
      shiver.lineTo(at + QPointF(side * i * 4, 1));
      shiver.lineTo(at + QPointF(side * (i * 4 + 2), 4));
      Stroke(p, shiver, QColor(120, 70, 170), 1.6);
    }
  }
  p.restore();
  // dizzy squiggles over the head
  for (int i = 0; i < 3; ++i) {
    const double x = 32 + i * 20, y = 8 + ((i + f) % 2) * 3;
    QPainterPath squiggle(QPointF(x - 5, y));
    squiggle.quadTo(QPointF(x - 2.5, y - 4), QPointF(x, y));
    squiggle.quadTo(QPointF(x + 2.5, y + 4), QPointF(x + 5, y));
    Stroke(p, squiggle, QColor(120, 70, 170), 2);
  }
  // Outside the rotation again, so the drop falls straight down; a shift of up to 3 lets its start
  // go along with the swaying head.
  FallingDrop(p, b.centre + QPointF(-24 + lean[f] * 0.6, -12), f, 5, 2.6);
}

void FellOutOfBed(QPainter& p, int f) {
  // the cot it came from: rails with bars, a mattress, the blanket slipping over the side
  const QColor wood(170, 110, 60), woodLine(120, 70, 30);
  p.setPen(Line(woodLine, 1.4));
  p.setBrush(QColor(150, 200, 255));
  // The cot is built from the inside out: bedding, posts and rails, bars, then the blanket hanging
  // over them. The floor comes afterwards and covers the feet of the posts, which reach 4 below
  // its edge.
  p.drawRect(QRectF(72, 46, 34, 8));                                     // mattress
  Blob(p, QPointF(96, 42), 8, 4.5, kWhite, QColor(150, 160, 190), 1.3);  // pillow
  p.setBrush(wood);
  for (double x : {70.0, 104.0}) p.drawRoundedRect(QRectF(x - 3, 22, 6, 72), 2, 2);  // posts
  p.drawRect(QRectF(70, 26, 36, 4));                                                 // top rail
  p.drawRect(QRectF(70, 56, 36, 4));                                                 // bottom rail
  p.setPen(Line(woodLine, 2.2));
  for (int i = 1; i < 6; ++i) p.drawLine(QPointF(70 + i * 6, 30), QPointF(70 + i * 6, 56));
  const double sway = f % 2 ? 2 : -1;
  QPainterPath blanket(QPointF(90, 40));
  blanket.lineTo(QPointF(72, 40));
  blanket.quadTo(QPointF(68, 41), QPointF(68, 46));
  // sway moves the lower part of the blanket, while the points on the mattress stay fixed, so the
  // cloth swings from the bed's edge. The dots move half as far.
  blanket.lineTo(QPointF(67 + sway, 70));
  blanket.quadTo(QPointF(72 + sway, 74), QPointF(76 + sway, 70));
  blanket.quadTo(QPointF(80 + sway, 66), QPointF(84 + sway, 70));
  blanket.lineTo(QPointF(84, 44));
  blanket.closeSubpath();
  p.setPen(Line(QColor(200, 150, 40), 1.5));
  p.setBrush(QColor(255, 225, 120));
  p.drawPath(blanket);
  for (int i = 0; i < 2; ++i)
    Blob(p, QPointF(73 + sway * 0.5 + i * 6, 52 + i * 8), 2.2, 2.2, QColor(255, 160, 60), QColor(255, 160, 60), 0);
  // the floor
  p.setPen(Line(woodLine, 1.5));
  p.setBrush(QColor(205, 150, 90));
  p.drawRect(QRectF(-1, 90, 107, 20));
  p.drawLine(QPointF(20, 90), QPointF(16, 105));
  p.drawLine(QPointF(60, 90), QPointF(58, 105));
  // sitting where it landed, dazed
  Baby b;
  b.centre = QPointF(34, 46 + (f % 2 ? 1 : 0));
  b.radius = 23;
  b.eyes = Eyes::Dizzy;
  b.mouth = Mouth::Cry;
  b.arms = Arms::Down;
  // The feet come before the body, which then covers their inner ends and makes the baby look
  // seated.
  for (int side : {-1, 1}) Blob(p, QPointF(34 + side * 17, 94), 8, 5, kSkin, kSkinLine, 1.8);
  DrawBaby(p, b);
  // Follows the head's centre and is drawn after it, so the bump sits on top of the hair and bobs
  // with it.
  const QPointF bump = b.centre + QPointF(9, -21);
  Blob(p, bump, 6, 5, QColor(255, 110, 110), QColor(200, 50, 50), 1.5);
  Blob(p, bump + QPointF(-1.5, -1.5), 1.6, 1.2, kWhite, kWhite, 0);
  // impact marks on the floor, and stars circling the head
  p.setPen(Line(woodLine, 2));
  for (int i = 0; i < 3; ++i) {
    const double a = (200 + i * 25) * kPi / 180;
    p.drawLine(QPointF(10, 92) + QPointF(6 * std::cos(a), 6 * std::sin(a)),
               QPointF(10, 92) + QPointF(12 * std::cos(a), 12 * std::sin(a)));
  }
  for (int i = 0; i < 3; ++i) {
    // Three stars, 120 degrees apart, advance by 30 a frame, so after four frames each takes the
    // place of the next. The path is flattened to 27 by 7 to look like a ring seen from the side.
    const double a = (i * 120 + f * 30) * kPi / 180;
    // Four steps of 18 degrees make 72, after which a five-pointed star looks the same, so the
    // spin closes as well.
    Star(p, QPointF(34 + 27 * std::cos(a), 16 + 7 * std::sin(a)), 6, f * 18);
  }
}

using Scene = void (*)(QPainter&, int frame);

// Has no default case, so a compiler can warn when Picture gains a value without a scene. A number
// outside the enumeration falls through to nullptr, which DrawStrip answers with an empty image.
Scene SceneFor(Picture picture) {
  switch (picture) {
    case Picture::Hugged: return Hugged;
    case Picture::Crying: return Crying;
    case Picture::CryingHard: return CryingHard;
    case Picture::Smiling: return Smiling;
    case Picture::Sleeping: return Sleeping;
    case Picture::Pacifier: return Pacifier;
    case Picture::Bottle: return Bottle;
    case Picture::SoundAsleep: return SoundAsleep;
    case Picture::HotSun: return HotSun;
    case Picture::Rain: return Rain;
    case Picture::Doctor: return Doctor;
    case Picture::Diaper: return Diaper;
    case Picture::Stork: return Stork;
    case Picture::Newborn: return Newborn;
    case Picture::LookingAround: return LookingAround;
    case Picture::Playing: return Playing;
    case Picture::VeryHappy: return VeryHappy;
    case Picture::RunnyNose: return RunnyNose;
    case Picture::Staring: return Staring;
    case Picture::Thinking: return Thinking;
    case Picture::Unwell: return Unwell;
    case Picture::FellOutOfBed: return FellOutOfBed;
  }
  return nullptr;
}

// Matches strong magentas by range and not by one exact value, so drawn pixels that come near the
// background colour are caught too.
bool LooksFuchsia(QRgb c) { return qRed(c) > 200 && qGreen(c) < 70 && qBlue(c) > 200; }

// Hard edge against the fuchsia: a pixel is either the background or fully drawn, never a blend.
void FlattenOnto(const QImage& layer, QImage& strip, int left) {
  for (int y = 0; y < layer.height(); ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
    QRgb* out = reinterpret_cast<QRgb*>(strip.scanLine(y)) + left;
    for (int x = 0; x < layer.width(); ++x) {
      // The layer stores colours multiplied by their alpha, so a half-covered red edge is held as
      // 128, 0, 0 at alpha 128. Dividing it out gives 255, 0, 0 again; without this the smoothed
      // edges would come out dark.
      const QRgb c = qUnpremultiply(in[x]);
      // Alpha 127 becomes background and 128 a solid pixel. The edge is decided here alone, so the
      // smoothing of the painter chooses which pixels count as covered but leaves no mixed
      // colours.
      if (qAlpha(c) < 128) {
        out[x] = kFuchsia;
      } else {
        const QRgb solid = qRgb(qRed(c), qGreen(c), qBlue(c));
        // A drawn pixel that could be taken for the background is replaced by a duller purple.
        // With red and blue at 170 that colour does not pass LooksFuchsia itself.
        out[x] = LooksFuchsia(solid) ? qRgb(170, 60, 170) : solid;
      }
    }
  }
}

}  // namespace

// Returns a strip of 420 by 105 pixels at scale 1 and 840 by 210 at scale 2. An unknown picture or
// another scale gives a null QImage, so callers should test isNull before using the result.
QImage DrawStrip(Picture picture, int scale) {
  const Scene scene = SceneFor(picture);
  if (!scene || scale < 1 || scale > 2) return {};
  const int side = kFrame * scale;
  QImage strip(kFrames * side, side, QImage::Format_RGB32);
  strip.fill(kFuchsia);
  for (int frame = 0; frame < kFrames; ++frame) {
    // A separate layer for each frame keeps shapes that run past the frame's edge from spilling
    // into the neighbouring one, and its transparency tells FlattenOnto which pixels were drawn.
    QImage layer(side, side, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
      // Scenes are drawn in the coordinates of a 105-pixel frame; at 2x every line is drawn
      // afresh at twice the resolution.
      QPainter p(&layer);
      p.setRenderHint(QPainter::Antialiasing, true);
      p.scale(scale, scale);
      scene(p, frame);
    }
    FlattenOnto(layer, strip, frame * side);
  }
  return strip;
}

}  // namespace art
