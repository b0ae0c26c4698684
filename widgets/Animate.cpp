#include "widgets/Animate.h"

#include <QPainter>

TAnimated::TAnimated(QWidget* parent) : TGraphicControl(parent) { SetBounds(0, 0, 30, 30); }

TAnimated::~TAnimated() {
  stepTimer_.reset();
  picture_ = QImage();
}

void TAnimated::StartStepTimer() {
  stepTimer_ = std::make_unique<TTimer>([this] { StepFrame(); }, interval_, true);
}

void TAnimated::SetInterval(std::int16_t interval) {
  if (interval == interval_) return;
  stepTimer_.reset();
  interval_ = interval;
  if (play_ && interval > 0) StartStepTimer();
}

void TAnimated::SetPlay(bool play) {
  if (play == play_) return;
  play_ = play;
  if (!play) {
    stepTimer_.reset();
  } else if (interval_ > 0) {
    StartStepTimer();
  }
}

void TAnimated::SetFrame(std::int16_t frame) {
  std::int16_t next = frame < 0 ? static_cast<std::int16_t>(frameCount_ - 1)
                                : static_cast<std::int16_t>(frame % frameCount_);
  if (next == frame_) return;
  frame_ = next;
  if (OnChangeFrame) OnChangeFrame(this);
  // Painted now rather than scheduled: a scheduled repaint may be merged or come after a click
  // that is already queued, and the games judge a click by the frame the player saw.
  repaint();
}

void TAnimated::SetBitMap(const QImage& picture) {
  picture_ = picture;
  SetHeight(picture_.height() > 0 ? picture_.height() : 30);
}

void TAnimated::SetTransparentColor(TColor color) {
  if (color == transparentColor_) return;
  transparentColor_ = color;
  Invalidate();
}

void TAnimated::StepFrame() {
  if (reverse_) {
    SetFrame(static_cast<std::int16_t>(frame_ - 1));
    if (frame_ == 0) ApplyEndRule();
  } else {
    SetFrame(static_cast<std::int16_t>(frame_ + 1));
    if (frame_ == frameCount_ - 1) ApplyEndRule();
  }
}

void TAnimated::ApplyEndRule() {
  if (loop_) return;
  // Releases the step timer from inside its own expiry; TTimer allows that.
  play_ = false;
  stepTimer_.reset();
}

void TAnimated::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect target(0, 0, Width(), Height());
  if (picture_.height() <= 0) {
    painter.fillRect(target, Qt::white);
    return;
  }
  const QRect source(frame_ * Width(), 0, Width(), Height());
  const QRgb transparent = ToRgb(transparentColor_) | 0xff000000;
  const QRgb background = ToRgb(Color()) | 0xff000000;
  // With no transparent colour, or one equal to the background, the frame is copied as it is.
  if (transparentColor_ < 0 || transparent == background) {
    painter.drawImage(target, picture_, source);
    return;
  }
  // Pixels of the transparent colour show the control's own background colour.
  QImage frame = picture_.copy(source).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      if ((line[x] | 0xff000000) == transparent) line[x] = background;
    }
  }
  painter.drawImage(target, frame);
}
