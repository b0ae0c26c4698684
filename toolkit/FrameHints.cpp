/*
 * Turns a window's Qt flags and its resizability into a Motif hints record, then stores that
 * record as a property on the native X11 window. The first step is pure computation; only the
 * second talks to the X server.
 */
#include "toolkit/FrameHints.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

MotifHints MotifHintsFor(Qt::WindowFlags flags, bool resizable) {
  using namespace motif;
  MotifHints hints;
  hints.flags = kHintFunctions | kHintDecorations;
  hints.functions = kFuncMove;
  hints.decorations = kDecorBorder | kDecorTitle;
  if (resizable) {
    hints.functions |= kFuncResize;
    hints.decorations |= kDecorResizeHandle;
  }
  if (flags & Qt::WindowSystemMenuHint) hints.decorations |= kDecorMenu;
  if (flags & Qt::WindowMinimizeButtonHint) {
    hints.functions |= kFuncMinimize;
    hints.decorations |= kDecorMinimize;
  }
  // A fixed-size window gets no maximise bits even if its flags ask for them; with minimise and
  // close flags its functions are 4 + 8 + 32 = 44.
  if (resizable && (flags & Qt::WindowMaximizeButtonHint)) {
    hints.functions |= kFuncMaximize;
    hints.decorations |= kDecorMaximize;
  }
  if (flags & Qt::WindowCloseButtonHint) hints.functions |= kFuncClose;
  return hints;
}

void ApplyFrameHints(QWidget& window) {
  // Checked before winId() below, which would otherwise force a native window into being.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window.testAttribute(Qt::WA_WState_Created)) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  static const char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr);
  if (!atom) return;
  const MotifHints hints = MotifHintsFor(window.windowFlags(), window.minimumSize() != window.maximumSize());
  // Format 32 with a count of 5 matches the five 32-bit fields of MotifHints, whose order is
  // therefore fixed.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), atom->atom,
                      atom->atom, 32, 5, &hints);
  xcb_flush(connection);
  std::free(atom);
}
