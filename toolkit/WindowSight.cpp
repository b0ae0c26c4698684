#include "toolkit/WindowSight.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace sight {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// The one window followed, with the state of its native window.
class CoverageFilter : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit CoverageFilter(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
    SelectVisibilityEvents();
  }

  bool Covered() const { return covered_ && native_ == window_->internalWinId(); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (!window_ || visibility->window != native_) return false;
    covered_ = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    return false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A change of level makes the native window anew.
    if (watched == window_ && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
      SelectVisibilityEvents();
    }
    return false;
  }

 private:
  void SelectVisibilityEvents() {
    xcb_connection_t* connection = Connection();
    if (!connection || !window_ || !window_->internalWinId()) return;
    const auto native = static_cast<xcb_window_t>(window_->internalWinId());
    if (native == native_) return;
    native_ = native;
    covered_ = false;
    // Added to the events Qt asks for, not in place of them.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, native), nullptr);
    if (!attributes) return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(connection, native, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
  }

  QPointer<QWidget> window_;
  xcb_window_t native_ = 0;
  bool covered_ = false;
};

CoverageFilter* followed = nullptr;

}  // namespace

void FollowCoverage(QWidget* window) {
  if (!Connection() || followed) return;
  followed = new CoverageFilter(window);
  QCoreApplication::instance()->installNativeEventFilter(followed);
  QObject::connect(followed, &QObject::destroyed, [] { followed = nullptr; });
}

bool PlainlyVisible(const QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized()) return false;
  const QWindow* native = window->windowHandle();
  if (!native || !native->isExposed()) return false;
  return !(followed && followed->parent() == window && followed->Covered());
}

}  // namespace sight
