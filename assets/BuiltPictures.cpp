/*
 * Finds a compiled-in picture by button and scale or by icon size, and wraps its table entry in a
 * QImage without copying the pixels.
 */
#include "assets/BuiltPictures.h"

namespace art {
namespace {

QImage Wrap(const BuiltPicture& picture) {
  // The image only points at the bits, so they must outlive it; changing the image makes Qt copy
  // them first.
  QImage image(picture.bits, picture.width, picture.height, picture.bytesPerLine, picture.format);
  if (picture.colorCount > 0) image.setColorTable(QList<QRgb>(picture.colors, picture.colors + picture.colorCount));
  return image;
}

}  // namespace

QImage BuiltButtonGlyph(int button, int scale) {
  if (button < 1 || button > 11 || (scale != 1 && scale != 2)) return {};
  // Both indexes count from 0: button 11 at scale 2 is entry [1][10].
  return Wrap(kBuiltButtonGlyphs[scale - 1][button - 1]);
}

QImage BuiltAppIcon(int size) {
  for (std::size_t i = 0; i < std::size(kWindowIconSizes); ++i) {
    if (kWindowIconSizes[i] == size) return Wrap(kBuiltAppIcons[i]);
  }
  return {};
}

}  // namespace art
