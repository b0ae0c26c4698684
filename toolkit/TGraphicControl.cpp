/*
 * Shows a control's look along one of two paths, fixed at construction: through a ServerSurface
 * where one is available, otherwise through paintEvent. Invalidate, the Show event and paintEvent
 * each ask CurrentLook afresh, so a subclass only has to describe its picture. Bounds are kept in
 * zoomed widget pixels and turned back into layout pixels when read.
 */
#include "toolkit/TGraphicControl.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

#include "toolkit/Application.h"
#include "toolkit/TForm.h"

namespace {

// Each of the four numbers is rounded on its own, halves away from zero: at ratio 1.5 a width of
// 35 becomes 52.5, then 53.
QRect DevicePixels(const QRect& rect, qreal ratio) {
  if (ratio == 1) return rect;
  const auto device = [ratio](int logical) { return static_cast<int>(std::lround(logical * ratio)); };
  return QRect(device(rect.x()), device(rect.y()), device(rect.width()), device(rect.height()));
}

}  // namespace

TGraphicControl::TGraphicControl(QWidget* parent)
    : QWidget(parent), surface_(ServerSurface::Available() ? std::make_unique<ServerSurface>(this) : nullptr) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::SetBounds(int left, int top, int width, int height) {
  // At zoom 1.5 a left of 15 is placed at 23 and reads back as 15.33, rounded to 15.
  setGeometry(Zoomed(this, left), Zoomed(this, top), Zoomed(this, width), Zoomed(this, height));
}
int TGraphicControl::Left() const { return Unzoomed(this, x()); }
int TGraphicControl::Top() const { return Unzoomed(this, y()); }
int TGraphicControl::Width() const { return Unzoomed(this, width()); }
int TGraphicControl::Height() const { return Unzoomed(this, height()); }

TColor TGraphicControl::Color() const {
  // A negative color_ means none was set; outside a TForm the colour is then white.
  if (color_ >= 0) return color_;
  if (auto* form = qobject_cast<const TForm*>(window())) return form->Color();
  return clWhite;
}

void TGraphicControl::Invalidate() {
  if (surface_) {
    ShowOnServer();
  } else {
    // Unlike update(), this paints before it returns, which Invalidate promises its callers.
    repaint();
  }
}

void TGraphicControl::ShowOnServer() {
  const Look look = CurrentLook();
  // A null sheet means there is no look yet; the surface is left as it was.
  if (look.sheet.isNull()) return;
  surface_->Show(look.sheet, [&look] { return look.source; });
}

bool TGraphicControl::CanStepOnServer() const { return surface_ && App().HasOwnScheduler(); }

void TGraphicControl::StepOnServer(int intervalMs, std::function<QRect()> step) {
  if (!surface_) return;
  if (intervalMs <= 0 || !step) {
    surface_->SetSteps(0, {});
    return;
  }
  surface_->SetSteps(intervalMs, std::move(step));
}

bool TGraphicControl::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (!surface_) return handled;
  // The look is there before the window is first seen.
  if (event->type() == QEvent::Show) ShowOnServer();
  surface_->FollowOn(*event);
  return handled;
}

void TGraphicControl::paintEvent(QPaintEvent*) {
  // The X server keeps the control's own window up to date.
  if (surface_) return;
  Look look = CurrentLook();
  if (look.sheet.isNull()) return;
  QPainter painter(this);
  // The target grows by the zoom, the source by the sheet's own ratio. A 40x20 source at zoom 1.5
  // with a sheet of ratio 3 fills 60x30 widget pixels from 120x60 sheet pixels.
  painter.drawImage(QRectF(QPointF(0, 0), QSizeF(look.source.size()) * ZoomOf(this)), look.sheet,
                    DevicePixels(look.source, look.sheet.devicePixelRatio()));
}
