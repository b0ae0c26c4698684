/*
 * Draws a button from one image of a three-image strip and sends clicks to OnClick through the
 * application's dispatcher. SetEnabled and focusInEvent share two static fields: when a focused
 * button is disabled, the button that gets the focus next takes over its keyboardFocus_, which
 * paintEvent reads for the dotted frame.
 */
#include "toolkit/TBitBtn.h"

#include <QFocusEvent>
#include <QPainter>

#include "toolkit/Accessible.h"
#include "toolkit/Application.h"
#include "toolkit/Bitmap.h"
#include "toolkit/TForm.h"

TBitBtn::TBitBtn(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (OnClick) App().Dispatch(OnClick);
  });
}

void TBitBtn::SetGlyph(const QImage& glyph, const QImage& glyph2x) {
  glyph_ = glyph;
  // Only an exact double is kept: a 105x35 strip needs one of 210x70. Otherwise the plain glyph is
  // drawn at every ratio.
  glyph2x_ = glyph2x.size() == glyph.size() * 2 ? glyph2x : QImage();
  update();
}

void TBitBtn::LoadGlyph(const std::string& path) {
  QImage glyph = LoadBitmapFile(path);
  // The large version too, for a screen of high resolution or a window made larger later.
  SetGlyph(glyph, LoadDoubleSizeBitmap(glyph));
}

void TBitBtn::SetEnabled(bool enabled) {
  // Read before setEnabled, which takes the focus away. The next button's focusInEvent runs inside
  // that call, so the flag is raised just around it.
  const bool handingOn = !enabled && hasFocus();
  if (handingOn) {
    handingOnFocus_ = true;
    handedOnKeyboardFocus_ = keyboardFocus_;
  }
  setEnabled(enabled);
  if (handingOn) handingOnFocus_ = false;
}

void TBitBtn::focusOutEvent(QFocusEvent* event) {
  ForgetAnnouncement(this);
  QAbstractButton::focusOutEvent(event);
}

void TBitBtn::focusInEvent(QFocusEvent* event) {
  keyboardFocus_ = handingOnFocus_ ? handedOnKeyboardFocus_
                                   : event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
  QAbstractButton::focusInEvent(event);
}

void TBitBtn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (glyph_.isNull()) {
    painter.fillRect(rect(), palette().button());
    return;
  }
  const QImage& glyph = DrawingRatio(this) > 1 && !glyph2x_.isNull() ? glyph2x_ : glyph_;
  int imageWidth = glyph.width() / kNumGlyphs;
  // Disabled wins over pressed. In a strip 105 wide each image is 35, so the pressed one starts at
  // 70.
  int index = !isEnabled() ? 1 : isDown() ? 2 : 0;
  QRect source(index * imageWidth, 0, imageWidth, glyph.height());
  // At ratios between 1 and 2 the 2x glyph is scaled down, as smoothly as the pictures are.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(rect(), glyph, source);
  if (hasFocus() && keyboardFocus_) {
    QPen pen(Qt::white, 1, Qt::DotLine);
    painter.setPen(pen);
    // A one-pixel outline reaches a pixel past the rectangle's width: at 35x35 it runs from 2 to
    // 32, leaving two pixels free on each side.
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}
