#pragma once
// The frame buttons a window manager offers for a window, told through the Motif hints that
// X11 window managers read. Qt's own hints always allow resizing, and some window managers then
// offer a maximise button even for a window of fixed size; these say exactly what the form has.
#include <QWidget>
#include <cstdint>

struct MotifHints {
  std::uint32_t flags = 0;
  std::uint32_t functions = 0;
  std::uint32_t decorations = 0;
  std::int32_t inputMode = 0;
  std::uint32_t status = 0;
  bool operator==(const MotifHints&) const = default;
};

namespace motif {
inline constexpr std::uint32_t kHintFunctions = 1, kHintDecorations = 2;
inline constexpr std::uint32_t kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
inline constexpr std::uint32_t kDecorBorder = 2, kDecorResizeHandle = 4, kDecorTitle = 8, kDecorMenu = 16,
                               kDecorMinimize = 32, kDecorMaximize = 64;
}  // namespace motif

// The hints for a titled top-level window with these flags.
MotifHints MotifHintsFor(Qt::WindowFlags flags, bool resizable);

// Writes the hints for the widget's native window; nothing off X11 or before it has one.
void ApplyFrameHints(QWidget& window);
