#include "toolkit/TBanner.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/TForm.h"

namespace {

using Guard = std::lock_guard<std::mutex>;

// A hidden band's width while its strip is still being drawn: nothing wraps before it is known.
constexpr int kWidthToCome = 1 << 24;

int TextWidthOf(const QFontMetrics& metrics, const QString& shown) {
  return std::max(1, shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown));
}

struct OfferedStrip {
  TBanner::StripLook look;
  std::shared_future<TBanner::Strip> strip;
};

OfferedStrip& Offered() {
  static OfferedStrip offered;
  return offered;
}

// The band showing empty until its strip is drawn.
QPointer<TBanner>& WaitingBand() {
  static QPointer<TBanner> band;
  return band;
}

}  // namespace

TBanner::Strip TBanner::DrawStripFor(const StripLook& look) {
  const QString shown = ToQString(look.text);
  const QFontMetrics metrics(look.font);
  const int width = TextWidthOf(metrics, shown);
  const int height = std::max(1, look.height);
  // Drawn at the screen's pixel ratio, so the text is as sharp as the screen allows.
  QImage image(static_cast<int>(std::ceil(width * look.ratio)), static_cast<int>(std::ceil(height * look.ratio)),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(look.ratio);
  image.fill(ToQColor(look.color));
  QPainter painter(&image);
  painter.setFont(look.font);
  painter.setPen(ToQColor(look.fontColor));
  const int baseline = (height - metrics.height()) / 2 + metrics.ascent();
  painter.drawText(0, baseline, shown);
  painter.end();
  return {look, image, width};
}

void TBanner::OfferStrip(const StripLook& look, std::shared_future<Strip> strip) {
  Offered() = {look, std::move(strip)};
}

void TBanner::WithdrawStrip() { Offered() = {}; }

bool TBanner::StripOnOffer() { return Offered().strip.valid(); }

void TBanner::StripDrawn() {
  QMetaObject::invokeMethod(
      qApp,
      [] {
        TBanner* band = std::exchange(WaitingBand(), nullptr);
        if (band && band->pendingStrip_.valid()) band->DrawStrip();
      },
      Qt::QueuedConnection);
}

TBanner::TBanner(QWidget* parent)
    : QWidget(parent),
      surface_(ServerSurface::Available() ? std::make_unique<ServerSurface>(this) : nullptr),
      threadSteps_(surface_ && App().HasOwnScheduler()),
      scrollTimer_([this] { Scroll(); }, 20, !threadSteps_) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::TabFocus);
  InstallAccessibility();
  bandWidth_ = LayoutWidth();
  if (threadSteps_) StepOnDrawingThread();
}

// The drawing thread steps the band every interval and shows where it has got to.
void TBanner::StepOnDrawingThread() {
  surface_->SetSteps(intervalMs_, [this] {
    Guard lock(shared_);
    StepLocked();
    return SourceLocked();
  });
}

// The surface goes first, and with it the drawing thread's steps of this band.
TBanner::~TBanner() { surface_.reset(); }

int TBanner::ScrollOffset() const {
  Guard lock(shared_);
  return offset_;
}

int TBanner::TextWidth() const {
  if (pendingStrip_.valid()) return pendingStrip_.get().width;
  Guard lock(shared_);
  return textWidth_;
}

void TBanner::SetScrollInterval(int ms) {
  scrollTimer_.SetInterval(ms);
  if (ms == intervalMs_) return;
  intervalMs_ = ms;
  if (threadSteps_) StepOnDrawingThread();
}

void TBanner::SetScrollPixels(int pixels) {
  Guard lock(shared_);
  pixels_ = pixels;
}

void TBanner::SetScrollText(const Text& text) {
  const QString before = accessibleName();
  text_ = text;
  // A screen reader reads the banner by its name and its text, and hears of every new text.
  TellNewBannerText(this, before, ToQString(text));
  {
    Guard lock(shared_);
    offset_ = 0;
  }
  RenderStrip();
}

void TBanner::SetColor(TColor color) {
  color_ = color;
  RenderStrip();
}

void TBanner::SetTextFont(const QFont& font, TColor color) {
  font_ = font;
  fontColor_ = color;
  RenderStrip();
}

TBanner::StripLook TBanner::CurrentLook() const {
  return {text_, font_, color_, fontColor_, std::max(1, LayoutHeight()), DrawingRatio(this)};
}

bool TBanner::HasStripFor(const StripLook& look, bool wait) {
  if (pendingStrip_.valid() && !(pendingLook_ == look)) pendingStrip_ = {};
  if (!strip_.image.isNull() && strip_.look == look) return true;
  OfferedStrip& offered = Offered();
  if (offered.strip.valid() && offered.look == look) {
    pendingStrip_ = std::move(offered.strip);
    pendingLook_ = look;
    offered = {};
  }
  if (!pendingStrip_.valid()) return false;
  if (!wait && pendingStrip_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  strip_ = std::exchange(pendingStrip_, {}).get();
  return strip_.look == look;
}

void TBanner::RenderStrip() {
  if (isVisible()) {
    DrawStrip();
    return;
  }
  // A hidden band is only measured: the window's making sets its colour, font, text and size
  // one after another, and the band is drawn once, when it shows.
  const StripLook look = CurrentLook();
  int width = kWidthToCome;
  if (HasStripFor(look, false)) {
    width = strip_.width;
  } else if (!pendingStrip_.valid()) {
    width = TextWidthOf(QFontMetrics(font_), ToQString(text_));
  }
  Guard lock(shared_);
  textWidth_ = width;
  bandWidth_ = LayoutWidth();
  bandHeight_ = look.height;
  stripStale_ = true;
}

void TBanner::DrawStrip() {
  stripStale_ = false;
  const StripLook look = CurrentLook();
  // A band the drawing thread steps shows at once, without the text that is still being drawn:
  // the text enters at the right edge, so the first steps show none of it anyway.
  bool textToCome = false;
  if (!HasStripFor(look, !threadSteps_)) {
    textToCome = pendingStrip_.valid();
    if (textToCome) {
      WaitingBand() = this;
    } else {
      strip_ = DrawStripFor(look);
    }
  }
  const int width = textToCome ? 0 : strip_.width;
  const int height = look.height;
  const qreal ratio = look.ratio;
  if (!surface_) {
    {
      Guard lock(shared_);
      textWidth_ = width;
      bandWidth_ = LayoutWidth();
      WrapOffsetLocked();
    }
    update();
    return;
  }
  // Every look of the band is a band-wide window onto this sheet: the empty band, then the
  // text over and over, far enough for any offset (see SourceLocked).
  const int band = LayoutWidth();
  QImage sheet(static_cast<int>(std::ceil((2 * band + width) * ratio)), static_cast<int>(std::ceil(height * ratio)),
               QImage::Format_RGB32);
  sheet.setDevicePixelRatio(ratio);
  sheet.fill(ToQColor(color_));
  if (width > 0) {
    QPainter painter(&sheet);
    for (int x = band; x < 2 * band + width; x += width) painter.drawImage(x, 0, strip_.image);
  }
  // The new sheet and the fields that place the band on it change together, between two steps.
  surface_->Show(sheet, [&] {
    Guard lock(shared_);
    textWidth_ = textToCome ? kWidthToCome : width;
    bandWidth_ = band;
    bandHeight_ = height;
    WrapOffsetLocked();
    return SourceLocked();
  });
}

int TBanner::TextLeft() const {
  const int textWidth = TextWidth();
  Guard lock(shared_);
  // Once a whole copy has left on the left, the copy behind it takes its place.
  int travelled = offset_ - bandWidth_;
  if (travelled < 0) return -travelled;
  return -(travelled % textWidth);
}

QRect TBanner::SourceLocked() const {
  // The sheet holds the empty band at 0 and the text from bandWidth_ on; without the text yet,
  // only the empty band.
  const int travelled = offset_ - bandWidth_;
  int left = travelled < 0 ? offset_ : bandWidth_ + travelled % textWidth_;
  if (textWidth_ == kWidthToCome) left = std::min(left, bandWidth_);
  return QRect(left, 0, bandWidth_, bandHeight_);
}

void TBanner::StepLocked() {
  offset_ += pixels_;
  WrapOffsetLocked();
}

void TBanner::WrapOffsetLocked() {
  // Keep the offset small; the picture is periodic in the text's width once it has entered.
  if (offset_ > bandWidth_ + textWidth_) offset_ = bandWidth_ + (offset_ - bandWidth_ - 1) % textWidth_ + 1;
}

void TBanner::Scroll() {
  QRect source;
  {
    Guard lock(shared_);
    StepLocked();
    source = SourceLocked();
  }
  if (surface_) {
    surface_->Show(source);
  } else {
    update();
  }
}

bool TBanner::event(QEvent* event) {
  if (event->type() == QEvent::Show && stripStale_) DrawStrip();
  const bool handled = QWidget::event(event);
  if (surface_) surface_->FollowOn(*event);
  return handled;
}

void TBanner::paintEvent(QPaintEvent*) {
  // The X server keeps the band's own window up to date.
  if (surface_) return;
  // Grabbed while hidden.
  if (stripStale_) DrawStrip();
  QPainter painter(this);
  painter.scale(ZoomOf(this), ZoomOf(this));
  int x = TextLeft();
  if (x > 0) painter.fillRect(0, 0, x, LayoutHeight(), ToQColor(color_));
  for (const int textWidth = TextWidth(); x < LayoutWidth(); x += textWidth) painter.drawImage(x, 0, strip_.image);
}

void TBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
    App().Dispatch(OnClick);
  }
}

void TBanner::focusOutEvent(QFocusEvent* event) {
  ForgetAnnouncement(this);
  QWidget::focusOutEvent(event);
}

void TBanner::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->isAutoRepeat() || event->modifiers() != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  if (OnClick) App().Dispatch(OnClick);
  // What the press switched, rather than the clock line it shows.
  if (DescribeState) Announce(window(), DescribeState());
}

void TBanner::resizeEvent(QResizeEvent*) { RenderStrip(); }

void TBanner::SetBounds(int left, int top, int width, int height) {
  setGeometry(Zoomed(this, left), Zoomed(this, top), Zoomed(this, width), Zoomed(this, height));
}

int TBanner::Left() const { return Unzoomed(this, x()); }
int TBanner::LayoutWidth() const { return Unzoomed(this, width()); }
int TBanner::LayoutHeight() const { return Unzoomed(this, height()); }
