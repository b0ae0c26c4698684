#include "toolkit/TForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/FrameHints.h"
#include "toolkit/TGraphicControl.h"

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  InstallAccessibility();
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  // A fixed frame: title, system menu and close box; a form that wants a minimise box adds it.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  qApp->installEventFilter(this);
  // As on the platform Lumio comes from, the first form made is the main one.
  if (!App().MainForm()) App().SetMainForm(this);
}

TForm::~TForm() { qApp->removeEventFilter(this); }

qreal ZoomOf(const QWidget* widget) {
  const auto* form = widget ? qobject_cast<const TForm*>(widget->window()) : nullptr;
  return form ? form->Zoom() : 1;
}

qreal DrawingRatio(const QWidget* widget) { return widget->devicePixelRatioF() * ZoomOf(widget); }

int Zoomed(const QWidget* widget, int layout) {
  const qreal zoom = ZoomOf(widget);
  return zoom == 1 ? layout : qRound(layout * zoom);
}

int Unzoomed(const QWidget* widget, int zoomed) {
  const qreal zoom = ZoomOf(widget);
  return zoom == 1 ? zoomed : qRound(zoomed / zoom);
}

void TForm::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  setFixedSize(qRound(width * zoom_), qRound(height * zoom_));
}

void TForm::SetZoom(qreal zoom) {
  if (zoom <= 0 || zoom == zoom_) return;
  const qreal before = zoom_;
  zoom_ = zoom;
  setFixedSize(qRound(clientWidth_ * zoom), qRound(clientHeight_ * zoom));
  // The layout's lengths are whole pixels, so dividing by the old zoom finds them exactly.
  const auto scaled = [before, zoom](int length) { return qRound(qRound(length / before) * zoom); };
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isWindow()) continue;
    const QRect place = child->geometry();
    child->setGeometry(scaled(place.x()), scaled(place.y()), scaled(place.width()), scaled(place.height()));
    // The same place and size in the layout: a picture is made again at the new resolution (a
    // band's text is, on its resize).
    if (auto* control = dynamic_cast<TGraphicControl*>(child)) control->Invalidate();
  }
}

void TForm::SetPosition(int left, int top) {
  left_ = left;
  top_ = top;
  move(left, top);
}

void TForm::SetColor(TColor color) {
  color_ = color;
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  setPalette(palette);
}

void TForm::SetStayOnTop(bool onTop) {
  if (onTop == stayOnTop_) return;
  stayOnTop_ = onTop;
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
  if (QWindow* window = windowHandle()) {
    // Telling the native window keeps it, its place and its focus; changing the widget's flags
    // would destroy and recreate it, and the window would flicker.
    overrideWindowFlags(flags);
    window->setFlags(flags);
    ApplyFrameHints(*this);  // the native window's flags came with Qt's own frame hints
  } else {
    setWindowFlags(flags);
  }
}

int TForm::ScreenWidth() const {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

void TForm::showEvent(QShowEvent* event) {
  // The native window exists now and is not yet mapped: the window manager reads these first.
  ApplyFrameHints(*this);
  QWidget::showEvent(event);
}

void TForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize fixed = minimumSize();
  if (fixed != maximumSize() || size() == fixed) {
    sizeRestores_ = 0;
    return;
  }
  // Some window managers grant a resize request despite the size hints (fluxbox): the fixed size
  // is asked for again, from the event loop.
  if (isVisible() && sizeRestores_ < 3) {
    ++sizeRestores_;
    QTimer::singleShot(0, this, [this] {
      if (minimumSize() == maximumSize()) resize(minimumSize());
    });
  }
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit Closed();
}

bool TForm::IsOwnWidget(QObject* watched) const {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget && widget->window() == this;
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  // A key reaches the form's native window once, before the window hands it to the focused control
  // and on up its parents. Previewing it there sees it exactly once, also when the handler opens a
  // box and the focus has not come back yet when the control passes the key up to the form.
  if (event->type() == QEvent::KeyPress && keyPreview_ && OnKeyDown && watched == windowHandle()) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = VirtualKeyCode(keyEvent->key());
    const TShiftState shift = ShiftStateOf(keyEvent->modifiers());
    App().Dispatch([&] { OnKeyDown(key, shift); });
    // The key is not consumed: the focused control handles it afterwards.
  }
  if (event->type() == QEvent::ToolTip && !showHint_ && IsOwnWidget(watched)) return true;
  return QWidget::eventFilter(watched, event);
}
