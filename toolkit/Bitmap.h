#pragma once
#include <QImage>
#include <string>

// Reads a Windows bitmap file. Raises EFOpenError "Cannot open file <path>" when the file
// cannot be read and EInvalidGraphic "Bitmap image is not valid" when it is no bitmap.
// The picture remembers the file it came from.
QImage LoadBitmapFile(const std::string& path);

// The twice-as-large version of a picture for HiDPI screens: "<name>@2x.bmp" beside the file the
// picture came from, when that is an ordinary file holding a bitmap of exactly twice the
// picture's size; otherwise a null image, and the picture itself serves.
QImage LoadDoubleSizeBitmap(const QImage& picture);
