#pragma once
#include <QImage>
#include <string>

// Reads a Windows bitmap file. Raises EFOpenError "Cannot open file <path>" when the file
// cannot be read and EInvalidGraphic "Bitmap image is not valid" when it is no bitmap.
QImage LoadBitmapFile(const std::string& path);
