/*
 * Decodes BMP bytes into 32-bit pictures and finds the double-size companion of one already
 * loaded. The two loaders are linked by a text entry inside the image: LoadBitmapFile writes the
 * path there and LoadDoubleSizeBitmap reads it back, so a picture without that entry has no
 * companion. The first raises on failure, the second returns a null image.
 */
#include "toolkit/Bitmap.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "files/Errors.h"

namespace {

const QString kSourceKey = QStringLiteral("Source");

// Only Qt's own BMP reader: asked to guess, Qt would load every image format plugin first.
QImage DecodeBitmap(QByteArray bytes) {
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer, "bmp");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

QImage LoadBitmapFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw EFOpenError("Cannot open file " + path);
  QImage image = DecodeBitmap(file.readAll());
  if (image.isNull()) {
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  image = image.convertToFormat(QImage::Format_RGB32);
  image.setText(kSourceKey, QString::fromStdString(path));
  return image;
}

QImage LoadDoubleSizeBitmap(const QImage& picture) {
  const QString source = picture.text(kSourceKey);
  if (source.isEmpty() || !source.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive)) return {};
  const QString path = source.left(source.size() - 4) + QStringLiteral("@2x.bmp");
  if (!QFileInfo(path).isFile()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QImage image = DecodeBitmap(file.readAll());
  if (image.isNull() || image.size() != picture.size() * 2) return {};
  return image.convertToFormat(QImage::Format_RGB32);
}
