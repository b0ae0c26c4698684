#pragma once
// Every picture and sound of the game, made by our own code.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace art {

// The fuchsia that the baby animation shows as the window's background.
inline constexpr QRgb kFuchsia = 0xffff00ff;

// Picture strip 4001..4022: 420 x 105, four 105 x 105 frames side by side, fuchsia background.
QImage DrawStrip(int number);

// The play button's two replacement glyphs: 105 x 35, normal / disabled / pressed.
QImage DrawPlayGlyph();   // "B5.bmp"
QImage DrawStopGlyph();   // "BStop.bmp"

// The glyph stored with main-window button 1..11: 105 x 35, normal / disabled / pressed.
QImage DrawButtonGlyph(int button);

// Sound 1101..1113 and 1116 as a complete RIFF WAVE file (PCM).
QByteArray SynthesiseWave(int number);

// The numbers of every strip and sound the game reads.
const QList<int>& StripNumbers();
const QList<int>& SoundNumbers();

// The application icon, size x size with a transparent corner, in the sizes written for the
// desktop's icon theme.
QImage DrawAppIcon(int size);
const QList<int>& IconSizes();
// Writes folder/icons/hicolor/NxN/apps/lumio.png for every icon size.
bool WriteIcons(const QString& folder, QString* error);

// Writes every strip, both play glyphs and every sound into folder as
// "4001.bmp" .. "4022.bmp", "B5.bmp", "BStop.bmp", "1101.wav" ...; false with a message on failure.
bool WriteAll(const QString& folder, QString* error);

}  // namespace art
