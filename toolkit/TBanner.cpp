#include "toolkit/TBanner.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"

TBanner::TBanner(QWidget* parent) : QWidget(parent), scrollTimer_([this] { Scroll(); }, 20, true) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  InstallBannerAccessibility();
}

void TBanner::SetScrollText(const Text& text) {
  text_ = text;
  offset_ = 0;
  // A screen reader reads the banner by its name and hears of every new text.
  setAccessibleName(ToQString(text));
  RenderStrip();
  update();
}

void TBanner::SetColor(TColor color) {
  color_ = color;
  RenderStrip();
  update();
}

void TBanner::SetTextFont(const QFont& font, TColor color) {
  font_ = font;
  fontColor_ = color;
  RenderStrip();
  update();
}

void TBanner::RenderStrip() {
  QString shown = ToQString(text_);
  QFontMetrics metrics(font_);
  int width = std::max(1, metrics.horizontalAdvance(shown));
  int height = std::max(1, this->height());
  strip_ = QPixmap(width, height);
  strip_.fill(ToQColor(color_));
  QPainter painter(&strip_);
  painter.setFont(font_);
  painter.setPen(ToQColor(fontColor_));
  int baseline = (height - metrics.height()) / 2 + metrics.ascent();
  painter.drawText(0, baseline, shown);
}

int TBanner::TextLeft() const {
  int textWidth = strip_.width();
  // Once a whole copy has left on the left, the copy behind it takes its place.
  int travelled = offset_ - width();
  if (travelled < 0) return -travelled;
  return -(travelled % textWidth);
}

void TBanner::Scroll() {
  offset_ += pixels_;
  // Keep the offset small; the picture is periodic in the text's width once it has entered.
  int textWidth = strip_.width();
  if (offset_ > width() + textWidth) offset_ -= textWidth;
  update();
}

void TBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  int x = TextLeft();
  if (x > 0) painter.fillRect(0, 0, x, height(), ToQColor(color_));
  for (; x < width(); x += strip_.width()) painter.drawPixmap(x, 0, strip_);
}

void TBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && OnClick) {
    App().Dispatch(OnClick);
  }
}

void TBanner::resizeEvent(QResizeEvent*) { RenderStrip(); }
