#include "Art.h"

#include <QDir>
#include <QFile>

namespace art {

const QList<int>& StripNumbers() {
  static const QList<int> numbers = [] {
    QList<int> list;
    for (int n = 4001; n <= 4022; ++n) list.append(n);
    return list;
  }();
  return numbers;
}

const QList<int>& SoundNumbers() {
  static const QList<int> numbers = [] {
    QList<int> list;
    for (int n = 1101; n <= 1113; ++n) list.append(n);
    list.append(1116);
    return list;
  }();
  return numbers;
}

namespace {

bool SaveBitmap(const QImage& image, const QString& path, QString* error) {
  if (image.save(path, "BMP")) return true;
  *error = QStringLiteral("cannot write %1").arg(path);
  return false;
}

bool SaveBytes(const QByteArray& bytes, const QString& path, QString* error) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
  *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  return false;
}

}  // namespace

bool WriteAll(const QString& folder, QString* error) {
  QString ignored;
  if (!error) error = &ignored;
  if (!QDir().mkpath(folder)) {
    *error = QStringLiteral("cannot create folder %1").arg(folder);
    return false;
  }
  const QDir dir(folder);
  for (int scale : {1, 2}) {
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@2x");
    for (int number : StripNumbers()) {
      if (!SaveBitmap(DrawStrip(number, scale), dir.filePath(QStringLiteral("%1%2.bmp").arg(number).arg(suffix)), error))
        return false;
    }
    if (!SaveBitmap(DrawPlayGlyph(scale), dir.filePath("B5" + suffix + ".bmp"), error)) return false;
    if (!SaveBitmap(DrawStopGlyph(scale), dir.filePath("BStop" + suffix + ".bmp"), error)) return false;
  }
  for (int number : SoundNumbers()) {
    if (!SaveBytes(SynthesiseWave(number), dir.filePath(QStringLiteral("%1.wav").arg(number)), error))
      return false;
  }
  return true;
}

}  // namespace art
