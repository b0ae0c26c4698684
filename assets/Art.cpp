/*
 * Writes the whole catalogue to a folder: each picture and play glyph at both scales, then each
 * sound once. WriteAll draws or synthesises one item at a time and hands it to a save helper. The
 * first failure ends the run with a message, and files written before it stay.
 */
#include "Art.h"

#include <QDir>
#include <QFile>

namespace art {

namespace {

bool SaveBitmap(const QImage& image, const QString& path, QString* error) {
  if (image.save(path, "BMP")) return true;
  *error = QStringLiteral("cannot write %1").arg(path);
  return false;
}

// "4001.bmp" at scale 1, "4001@2x.bmp" at scale 2.
QString FileAtScale(const std::string& fileName, int scale) {
  QString name = QString::fromStdString(fileName);
  if (scale == 2) name.insert(name.size() - 4, QStringLiteral("@2x"));
  return name;
}

bool SaveBytes(const QByteArray& bytes, const QString& path, QString* error) {
  QFile file(path);
  // A write that takes fewer bytes than given counts as a failure too.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
  *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  return false;
}

}  // namespace

bool WriteAll(const QString& folder, QString* error) {
  QString ignored;
  // With no error pointer from the caller, messages go to a local string, so the helpers can write
  // through the pointer unchecked.
  if (!error) error = &ignored;
  if (!QDir().mkpath(folder)) {
    *error = QStringLiteral("cannot create folder %1").arg(folder);
    return false;
  }
  const QDir dir(folder);
  for (int scale : {1, 2}) {
    for (Picture picture : kPictures) {
      if (!SaveBitmap(DrawStrip(picture, scale), dir.filePath(FileAtScale(FileName(picture), scale)), error))
        return false;
    }
    for (PlayButtonGlyph glyph : kPlayButtonGlyphs) {
      const QImage drawn = glyph == PlayButtonGlyph::Play ? DrawPlayGlyph(scale) : DrawStopGlyph(scale);
      if (!SaveBitmap(drawn, dir.filePath(FileAtScale(FileName(glyph), scale)), error)) return false;
    }
  }
  for (Sound sound : kSounds) {
    if (!SaveBytes(SynthesiseWave(sound), dir.filePath(QString::fromStdString(FileName(sound))), error)) return false;
  }
  return true;
}

}  // namespace art
