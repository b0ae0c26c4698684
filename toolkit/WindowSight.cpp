/*
 * Judges whether a window can really be seen on X11, and asks for the user's attention.
 * FollowCoverage puts a CoverageFilter on one window; the X visibility events it picks out set
 * covered_, which PlainlyVisible weighs after Qt's own state. AskForAttention also raises the
 * urgency flag on the followed window, and the filter clears it when that window is activated.
 * Without an xcb connection no window is followed.
 */
#include "toolkit/WindowSight.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <memory>

namespace sight {

namespace {

constexpr std::uint32_t kUrgencyHint = 1u << 8;  // ICCCM's XUrgencyHint in WM_HINTS' flags

xcb_atom_t WmHintsAtom() { return XCB_ATOM_WM_HINTS; }

xcb_connection_t* Connection();

// Sets or clears the urgency flag, keeping the rest of WM_HINTS as Qt wrote it.
void SetUrgency(QWidget* window, bool urgent) {
  xcb_connection_t* connection = Connection();
  if (!connection || !window || !window->internalWinId()) return;
  const auto native = static_cast<xcb_window_t>(window->internalWinId());
  // The property is written back whole, as nine 32-bit words with the flags first, so words that
  // could not be read go out as zero.
  std::uint32_t hints[9] = {};
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, native, WmHintsAtom(), WmHintsAtom(), 0, 9), nullptr);
  if (reply) {
    const int length = std::min(xcb_get_property_value_length(reply), int(sizeof hints));
    if (reply->format == 32 && length > 0) std::memcpy(hints, xcb_get_property_value(reply), length);
    free(reply);
  }
  // Only the one bit changes: flags of 3 become 259 when urgent, and 3 again afterwards.
  const std::uint32_t flags = urgent ? hints[0] | kUrgencyHint : hints[0] & ~kUrgencyHint;
  if (flags == hints[0] && reply) return;
  hints[0] = flags;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, WmHintsAtom(), WmHintsAtom(), 32, 9, hints);
  xcb_flush(connection);
}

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

  // covered_ belongs to the native window it was reported for; once the widget has another one,
  // the old answer no longer counts.
  bool Covered() const { return covered_ && native_ == window_->internalWinId(); }
  void Urgent() {
    urgent_ = true;
    SetUrgency(window_, true);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off before the type is
    // compared.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (!window_ || visibility->window != native_) return false;
    covered_ = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
    // Never consumed: Qt still gets the event.
    return false;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::WindowActivate && urgent_) {
      urgent_ = false;
      SetUrgency(window_, false);
    }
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
    // A Show with the same native window changes nothing. Going on would reset covered_ although
    // the server reports only changes of visibility.
    if (native == native_) return;
    native_ = native;
    covered_ = false;
    // Added to the events Qt asks for, not in place of them.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, native), nullptr);
    if (!attributes) return;
    // Setting an event mask replaces this client's whole mask on the window, so the current one is
    // read first and the new bit added; otherwise Qt would lose its events.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(connection, native, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
  }

  QPointer<QWidget> window_;
  xcb_window_t native_ = 0;
  bool covered_ = false;
  bool urgent_ = false;
};

CoverageFilter* followed = nullptr;

}  // namespace

void FollowCoverage(QWidget* window) {
  if (!Connection() || followed) return;
  // The window owns the filter, which is destroyed with it. followed is then null again, so a
  // later call can follow another window; until then further calls are ignored.
  followed = new CoverageFilter(window);
  QCoreApplication::instance()->installNativeEventFilter(followed);
  QObject::connect(followed, &QObject::destroyed, [] { followed = nullptr; });
}

void AskForAttention(QWidget* window) {
  QApplication::alert(window);
  if (followed && followed->parent() == window) followed->Urgent();
}

bool PlainlyVisible(const QWidget* window) {
  if (!window || !window->isVisible() || window->isMinimized()) return false;
  const QWindow* native = window->windowHandle();
  if (!native || !native->isExposed()) return false;
  // Coverage is known for the followed window only; any other window that passes the checks above
  // counts as visible.
  return !(followed && followed->parent() == window && followed->Covered());
}

}  // namespace sight
