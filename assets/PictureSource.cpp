// The C++ source that carries the pre-drawn pictures into the program (see BuiltPictures.h).
#include <QSaveFile>
#include <QTextStream>

#include "Art.h"
#include "BuiltPictures.h"

namespace art {
namespace {

// One picture as two arrays named `name`: its rows, and for an indexed picture its colours.
// 32-bit pixels are written as numbers, not bytes, so the text does not depend on byte order.
// False for a picture of any other depth than 8 or 32 bits a pixel.
bool WriteArrays(QTextStream& out, const QString& name, const QImage& image) {
  const bool wide = image.depth() == 32;
  if (!wide && image.depth() != 8) return false;
  out << "alignas(16) const " << (wide ? "quint32 " : "uchar ") << name << "[] = {\n";
  const int units = wide ? image.bytesPerLine() / 4 : image.bytesPerLine();
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < units; ++x) {
      // The padding after a row's pixels is not set by the drawing: zeroed, the file is the same every build.
      if (x >= image.width()) {
        out << "0,";
      } else if (wide) {
        out << "0x" << QString::number(reinterpret_cast<const quint32*>(row)[x], 16) << ',';
      } else {
        out << row[x] << ',';
      }
    }
    out << '\n';
  }
  out << "};\n";
  if (image.colorCount() > 0) {
    out << "const QRgb " << name << "Colors[] = {";
    for (QRgb colour : image.colorTable()) out << "0x" << QString::number(colour, 16) << ',';
    out << "};\n";
  }
  return true;
}

QString Entry(const QString& name, const QImage& image) {
  return QStringLiteral("{reinterpret_cast<const uchar*>(%1), %2, %3, %4, static_cast<QImage::Format>(%5), %6, %7}")
      .arg(name)
      .arg(image.width())
      .arg(image.height())
      .arg(image.bytesPerLine())
      .arg(int(image.format()))
      .arg(image.colorCount() > 0 ? name + QStringLiteral("Colors") : QStringLiteral("nullptr"))
      .arg(image.colorCount());
}

}  // namespace

bool WritePictureSource(const QString& path, QString* error) {
  QString ignored;
  if (!error) error = &ignored;
  QString source;
  QTextStream out(&source);
  out << "// Drawn by lumio-assets when the program was built.\n"
         "#include \"assets/BuiltPictures.h\"\n\n"
         "namespace art {\nnamespace {\n";
  QStringList glyphs[2], icons;
  for (int scale : {1, 2}) {
    for (int button = 1; button <= 11; ++button) {
      const QImage glyph = DrawButtonGlyph(button, scale);
      const QString name = QStringLiteral("kGlyph%1At%2").arg(button).arg(scale);
      if (!WriteArrays(out, name, glyph)) {
        *error = QStringLiteral("button %1 at scale %2: a %3-bit picture cannot be compiled in")
                     .arg(button)
                     .arg(scale)
                     .arg(glyph.depth());
        return false;
      }
      glyphs[scale - 1] << Entry(name, glyph);
    }
  }
  for (int size : kWindowIconSizes) {
    const QImage icon = DrawAppIcon(size);
    const QString name = QStringLiteral("kIcon%1").arg(size);
    if (!WriteArrays(out, name, icon)) {
      *error = QStringLiteral("icon %1: a %2-bit picture cannot be compiled in").arg(size).arg(icon.depth());
      return false;
    }
    icons << Entry(name, icon);
  }
  out << "\n}  // namespace\n\n"
      << "const BuiltPicture kBuiltButtonGlyphs[2][11] = {\n  {" << glyphs[0].join(QStringLiteral(",\n   "))
      << "},\n  {" << glyphs[1].join(QStringLiteral(",\n   ")) << "}};\n\n"
      << "const BuiltPicture kBuiltAppIcons[] = {\n  " << icons.join(QStringLiteral(",\n  ")) << "};\n\n"
      << "}  // namespace art\n";
  out.flush();

  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(source.toUtf8()) >= 0 && file.commit()) return true;
  *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
  return false;
}

}  // namespace art
