#pragma once
// Every picture and sound of the game, made by our own code.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "assets/Catalogue.h"

namespace art {

// The fuchsia that the baby animation shows as the window's background.
inline constexpr QRgb kFuchsia = 0xffff00ff;

// Every picture comes at scale 1 or 2; at 2x it is drawn afresh at twice the resolution for
// HiDPI screens, with the same layout at twice the size. Any other scale gives a null image.

// A picture strip: 420 x 105 (2x: 840 x 210), four square frames side by side, fuchsia
// background. A value outside the catalogue gives a null image.
QImage DrawStrip(Picture picture, int scale = 1);

// The play button's two replacement glyphs: 105 x 35 (2x: 210 x 70), normal / disabled / pressed.
QImage DrawPlayGlyph(int scale = 1);  // PlayButtonGlyph::Play
QImage DrawStopGlyph(int scale = 1);  // PlayButtonGlyph::Stop

// The glyph stored with main-window button 1..11: 105 x 35 (2x: 210 x 70), normal / disabled / pressed.
QImage DrawButtonGlyph(int button, int scale = 1);
// The picture of button 1..11's glyph alone, on a transparent square of side pixels (any size).
QImage DrawButtonPicture(int button, double side);

// A sound as a complete RIFF WAVE file (PCM); empty for a value outside the catalogue.
QByteArray SynthesiseWave(Sound sound);

// The application icon, size x size with a transparent corner, in the sizes written for the
// desktop's icon theme.
QImage DrawAppIcon(int size);
const QList<int>& IconSizes();
// Writes folder/icons/hicolor/NxN/apps/lumio.png for every icon size.
bool WriteIcons(const QString& folder, QString* error);

// Writes every strip, both play glyphs and every sound of the catalogue into folder under its
// FileName ("4001.bmp", "B5.bmp", "1101.wav" ...), and beside each picture its 2x version
// ("4001@2x.bmp", "B5@2x.bmp" ...); false with a message on failure.
bool WriteAll(const QString& folder, QString* error);

// Writes the C++ source of the pictures compiled into the program (BuiltPictures.h) to path.
bool WritePictureSource(const QString& path, QString* error);

}  // namespace art
