// The application icon: the baby's smiling face on a round sky-blue badge, drawn as shapes so
// that every size is sharp.
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include "Art.h"

namespace art {

namespace {

const QColor kBadge(130, 195, 255), kBadgeRim(60, 110, 170);
const QColor kSkin(255, 220, 185), kSkinLine(170, 105, 75), kHair(150, 90, 40);
const QColor kEye(40, 30, 60), kCheek(255, 140, 150), kMouth(170, 40, 60);

QPen Round(const QColor& colour, double width) {
  QPen pen(colour, width);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// Everything is laid out on a 256 x 256 canvas; small sizes get thicker lines so that the
// face still reads at 16 pixels.
void DrawFace(QPainter& p, int size) {
  const double boldness = size <= 24 ? 1.9 : size <= 48 ? 1.35 : 1.0;
  p.scale(size / 256.0, size / 256.0);

  p.setPen(Round(kBadgeRim, 8 * boldness));
  p.setBrush(kBadge);
  p.drawEllipse(QPointF(128, 128), 122 - 4 * boldness, 122 - 4 * boldness);

  // ears, then the head over them
  p.setPen(Round(kSkinLine, 5 * boldness));
  p.setBrush(kSkin);
  for (int side : {-1, 1}) p.drawEllipse(QPointF(128 + side * 84, 140), 20, 24);
  p.drawEllipse(QPointF(128, 138), 86, 82);

  // the tuft of hair
  QPainterPath curl(QPointF(112, 66));
  curl.cubicTo(QPointF(106, 26), QPointF(156, 22), QPointF(152, 50));
  curl.cubicTo(QPointF(150, 64), QPointF(132, 62), QPointF(134, 48));
  p.setPen(Round(kHair, 10 * boldness));
  p.setBrush(Qt::NoBrush);
  p.drawPath(curl);

  p.setPen(Qt::NoPen);
  p.setBrush(kCheek);
  for (int side : {-1, 1}) p.drawEllipse(QPointF(128 + side * 54, 166), 16, 11);

  // happy closed eyes and a wide smile
  p.setPen(Round(kEye, 9 * boldness));
  p.setBrush(Qt::NoBrush);
  for (int side : {-1, 1}) {
    QPainterPath eye(QPointF(128 + side * 34 - 16, 134));
    eye.quadTo(QPointF(128 + side * 34, 110), QPointF(128 + side * 34 + 16, 134));
    p.drawPath(eye);
  }
  QPainterPath smile(QPointF(104, 172));
  smile.quadTo(QPointF(128, 198), QPointF(152, 172));
  p.setPen(Round(kMouth, 8 * boldness));
  p.drawPath(smile);
}

}  // namespace

const QList<int>& IconSizes() {
  static const QList<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
  return sizes;
}

QImage DrawAppIcon(int size) {
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawFace(painter, size);
  painter.end();
  return icon;
}

bool WriteIcons(const QString& folder, QString* error) {
  for (int size : IconSizes()) {
    const QString dir = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(folder).arg(size);
    const QString path = dir + QStringLiteral("/lumio.png");
    if (!QDir().mkpath(dir) || !DrawAppIcon(size).save(path, "PNG")) {
      if (error) *error = QStringLiteral("cannot write %1").arg(path);
      return false;
    }
  }
  return true;
}

}  // namespace art
