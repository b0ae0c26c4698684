#pragma once
// The pictures the main window shows as soon as it opens, drawn by the asset generator when the
// program is built and compiled into it: starting only wraps them, it draws nothing.
#include <QImage>

namespace art {

// The sizes of the application icon that windows and boxes carry.
inline constexpr int kWindowIconSizes[] = {16, 24, 32, 48, 64};

// Exactly what DrawButtonGlyph(button, scale) gives, for button 1..11 at scale 1 or 2; a null
// image otherwise. The pixels stay in the program's read-only data until the image is changed.
QImage BuiltButtonGlyph(int button, int scale = 1);
// Exactly what DrawAppIcon(size) gives, for the sizes in kWindowIconSizes; a null image otherwise.
QImage BuiltAppIcon(int size);

// The picture tables of the generated source. The rows hold bytesPerLine bytes, the padding
// after each row's pixels zeroed; colorCount colours make the colour table of an indexed picture.
struct BuiltPicture {
  const uchar* bits;
  int width;
  int height;
  int bytesPerLine;
  QImage::Format format;
  const QRgb* colors;
  int colorCount;
};
extern const BuiltPicture kBuiltButtonGlyphs[2][11];  // [scale - 1][button - 1]
extern const BuiltPicture kBuiltAppIcons[std::size(kWindowIconSizes)];

}  // namespace art
