#include "toolkit/Bitmap.h"

#include <QFile>

#include "toolkit/Errors.h"

QImage LoadBitmapFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) throw EFOpenError("Cannot open file " + path);
  QImage image;
  if (!image.loadFromData(file.readAll(), "BMP") || image.isNull()) {
    throw EInvalidGraphic("Bitmap image is not valid");
  }
  return image.convertToFormat(QImage::Format_RGB32);
}
