#include "toolkit/Bitmap.h"

#include <QFile>
#include <QFileInfo>

#include "toolkit/Errors.h"

namespace {

const QString kSourceKey = QStringLiteral("Source");

}  // namespace

QImage LoadBitmapFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw EFOpenError("Cannot open file " + path);
  QImage image;
  if (!image.loadFromData(file.readAll(), "BMP") || image.isNull()) {
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  image = image.convertToFormat(QImage::Format_RGB32);
  image.setText(kSourceKey, QString::fromStdString(path));
  return image;
}

QImage LoadDoubleSizeBitmap(const QImage& picture) {
  const QString source = picture.text(kSourceKey);
  if (source.isEmpty() || !source.endsWith(".bmp", Qt::CaseInsensitive)) return {};
  const QString path = source.left(source.size() - 4) + "@2x.bmp";
  if (!QFileInfo(path).isFile()) return {};
  QFile file(path);
  QImage image;
  if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(file.readAll(), "BMP")) return {};
  if (image.size() != picture.size() * 2) return {};
  return image.convertToFormat(QImage::Format_RGB32);
}
