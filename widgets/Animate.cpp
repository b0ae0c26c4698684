#include "widgets/Animate.h"

#include "toolkit/Bitmap.h"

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
  // Shown now rather than scheduled: a scheduled repaint may be merged or come after a click
  // that is already queued, and the games judge a click by the frame the player saw.
  Invalidate();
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

const QImage& TAnimated::PreparedStrip() {
  const QRgb transparent = transparentColor_ < 0 ? 0 : ToRgb(transparentColor_) | 0xff000000;
  const QRgb background = ToRgb(Color()) | 0xff000000;
  const qreal ratio = devicePixelRatioF();
  if (!prepared_.isNull() && preparedKey_ == picture_.cacheKey() && preparedTransparent_ == transparent &&
      preparedBackground_ == background && preparedRatio_ == ratio) {
    return prepared_;
  }
  preparedKey_ = picture_.cacheKey();
  preparedTransparent_ = transparent;
  preparedBackground_ = background;
  preparedRatio_ = ratio;
  // On a HiDPI screen the strip's twice-as-large version is shown when there is one; the
  // frames' geometry stays that of the strip itself.
  const QImage large = ratio > 1 ? LoadDoubleSizeBitmap(picture_) : QImage();
  // With no transparent colour, or one equal to the background, the strip is shown as it is.
  prepared_ = (large.isNull() ? picture_ : large).convertToFormat(QImage::Format_RGB32);
  if (transparentColor_ >= 0 && transparent != background) {
    // Pixels of the transparent colour show the control's own background colour.
    for (int y = 0; y < prepared_.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(prepared_.scanLine(y));
      for (int x = 0; x < prepared_.width(); ++x) {
        if ((line[x] | 0xff000000) == transparent) line[x] = background;
      }
    }
  }
  // Made at the screen's own ratio, so that a frame is shown pixel for pixel.
  const qreal have = large.isNull() ? 1 : 2;
  if (ratio != have) {
    const QSize size(qRound(picture_.width() * ratio), qRound(picture_.height() * ratio));
    prepared_ = prepared_.scaled(size, Qt::IgnoreAspectRatio,
                                 large.isNull() ? Qt::FastTransformation : Qt::SmoothTransformation);
  }
  prepared_.setDevicePixelRatio(ratio);
  return prepared_;
}

TGraphicControl::Look TAnimated::CurrentLook() {
  if (picture_.height() <= 0) {
    const qreal ratio = devicePixelRatioF();
    const QSize device(qRound(Width() * ratio), qRound(Height() * ratio));
    if (blank_.size() != device) {
      blank_ = QImage(device, QImage::Format_RGB32);
      blank_.fill(Qt::white);
      blank_.setDevicePixelRatio(ratio);
    }
    return {blank_, QRect(0, 0, Width(), Height())};
  }
  return {PreparedStrip(), QRect(frame_ * Width(), 0, Width(), Height())};
}
