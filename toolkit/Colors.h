#pragma once
// Colours are stored as 0x00BBGGRR, the way forms store them; a negative value means none.
#include <QColor>
#include <cstdint>

using TColor = std::int32_t;

inline constexpr TColor clFuchsia = 0x00FF00FF;
inline constexpr TColor clBlue = 0x00FF0000;
inline constexpr TColor clWhite = 0x00FFFFFF;
inline constexpr TColor clGreen = 0x00008000;

inline QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }
inline QRgb ToRgb(TColor color) { return ToQColor(color).rgb(); }
