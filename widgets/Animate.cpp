#include "widgets/Animate.h"

#include <QEvent>
#include <QMetaObject>
#include <mutex>

#include "toolkit/Application.h"
#include "toolkit/Bitmap.h"
#include "toolkit/TForm.h"

namespace {

// The fields the drawing thread shares (see the header) are read and written under shared_.
using Guard = std::lock_guard<std::mutex>;

}  // namespace

TAnimated::TAnimated(QWidget* parent) : TGraphicControl(parent) { SetBounds(0, 0, 30, 30); }

TAnimated::~TAnimated() {
  // Before any member goes: the drawing thread must not step a control that is being taken apart.
  StopSteps();
  picture_ = QImage();
}

void TAnimated::StartStepTimer() {
  if (CanStepOnServer()) {
    serverSteps_ = true;
    StepOnServer(interval_, [this] { return StepOnDrawingThread(); });
    return;
  }
  stepTimer_ = std::make_unique<TTimer>([this] { StepFrame(); }, interval_, true);
}

void TAnimated::StopSteps() {
  stepTimer_.reset();
  if (serverSteps_) {
    serverSteps_ = false;
    StepOnServer(0, {});
  }
}

void TAnimated::SetInterval(std::int16_t interval) {
  if (interval == interval_) return;
  StopSteps();
  interval_ = interval;
  if (play_ && interval > 0) StartStepTimer();
}

void TAnimated::SetPlay(bool play) {
  {
    Guard lock(shared_);
    if (play == play_) return;
    play_ = play;
  }
  if (!play) {
    StopSteps();
  } else if (interval_ > 0) {
    StartStepTimer();
  }
}

bool TAnimated::Play() const {
  Guard lock(shared_);
  return play_;
}

std::int16_t TAnimated::FrameCount() const {
  Guard lock(shared_);
  return frameCount_;
}

void TAnimated::SetFrameCount(std::int16_t count) {
  Guard lock(shared_);
  frameCount_ = count;
}

std::int16_t TAnimated::Frame() const {
  Guard lock(shared_);
  return frame_;
}

bool TAnimated::Reverse() const {
  Guard lock(shared_);
  return reverse_;
}

void TAnimated::SetReverse(bool reverse) {
  Guard lock(shared_);
  reverse_ = reverse;
}

bool TAnimated::Loop() const {
  Guard lock(shared_);
  return loop_;
}

void TAnimated::SetLoop(bool loop) {
  Guard lock(shared_);
  loop_ = loop;
}

void TAnimated::SetOnChangeFrame(std::function<void(TAnimated* sender)> handler) {
  Guard lock(shared_);
  onChangeFrame_ = std::move(handler);
}

QImage& TAnimated::BitMap() {
  Guard lock(shared_);
  lookStale_ = true;
  large_ = QImage();
  return picture_;
}

void TAnimated::SetFrame(std::int16_t frame) {
  {
    Guard lock(shared_);
    const std::int16_t next = Wrapped(frame);
    if (next == frame_) return;
    frame_ = next;
  }
  toldFrameShownAt_ = std::chrono::steady_clock::now();
  if (onChangeFrame_) onChangeFrame_(this);
  // Shown now rather than scheduled: a scheduled repaint may be merged or come after a click
  // that is already queued, and the games judge a click by the frame the player saw.
  Invalidate();
}

void TAnimated::SetBitMap(const QImage& picture, const QImage& large) {
  {
    Guard lock(shared_);
    lookStale_ = true;
  }
  picture_ = picture;
  large_ = large.size() == picture.size() * 2 ? large : QImage();
  SetHeight(picture_.height() > 0 ? picture_.height() : 30);
}

void TAnimated::LookMayHaveChanged() {
  Guard lock(shared_);
  lookStale_ = true;
}

void TAnimated::changeEvent(QEvent* event) {
  // The form's colour shows through the transparent pixels: the next step shows it.
  if (event->type() == QEvent::PaletteChange) LookMayHaveChanged();
  TGraphicControl::changeEvent(event);
}

bool TAnimated::event(QEvent* event) {
  // On another screen the look is made again at that screen's pixel ratio.
  if (event->type() == QEvent::ScreenChangeInternal) LookMayHaveChanged();
  return TGraphicControl::event(event);
}

void TAnimated::SetTransparentColor(TColor color) {
  if (color == transparentColor_) return;
  transparentColor_ = color;
  Invalidate();
}

std::int16_t TAnimated::Wrapped(int frame) const {
  return static_cast<std::int16_t>(frame < 0 ? frameCount_ - 1 : frame % frameCount_);
}

std::int16_t TAnimated::FollowingFrame() const { return Wrapped(reverse_ ? frame_ - 1 : frame_ + 1); }

bool TAnimated::EndsAt(std::int16_t frame) const { return !loop_ && frame == (reverse_ ? 0 : frameCount_ - 1); }

void TAnimated::StepFrame() {
  std::int16_t following;
  {
    Guard lock(shared_);
    following = FollowingFrame();
  }
  SetFrame(following);
  bool ends;
  {
    Guard lock(shared_);
    ends = EndsAt(frame_);
  }
  if (ends) ApplyEndRule();
}

void TAnimated::ApplyEndRule() {
  // Releases the step timer from inside its own expiry; TTimer allows that.
  {
    Guard lock(shared_);
    play_ = false;
  }
  StopSteps();
}

QRect TAnimated::StepOnDrawingThread() {
  Guard lock(shared_);
  // A play that has ended waits here for the event loop to stop the steps.
  if (!play_) return FrameSource(frame_);
  const std::int16_t before = frame_;
  frame_ = FollowingFrame();
  const bool changed = frame_ != before;
  const bool ends = EndsAt(frame_);
  if (ends) play_ = false;
  const bool lookStale = lookStale_;
  const bool notify = changed && onChangeFrame_;
  // The drawer shows the frame as soon as this returns; the moment goes with the notice only.
  const std::chrono::steady_clock::time_point shownAt =
      notify ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  if (lookStale || notify || ends) {
    QMetaObject::invokeMethod(
        this,
        [this, lookStale, notify, ends, shownAt] {
          // Unless the play was started again meanwhile.
          if (ends && !Play()) StopSteps();
          if (lookStale) Invalidate();
          if (notify) {
            toldFrameShownAt_ = shownAt;
            App().Dispatch([this] {
              if (onChangeFrame_) onChangeFrame_(this);
            });
          }
        },
        Qt::QueuedConnection);
  }
  // A new picture or colour is made into a look by the event loop, which then shows this frame of
  // it; until then the old look stays.
  return FrameSource(lookStale ? before : frame_);
}

QRect TAnimated::FrameSource(int frame) const {
  return QRect(blankLook_ ? 0 : frame * lookWidth_, 0, lookWidth_, lookHeight_);
}

void TAnimated::resizeEvent(QResizeEvent* event) {
  {
    Guard lock(shared_);
    lookWidth_ = Width();
    lookHeight_ = Height();
  }
  TGraphicControl::resizeEvent(event);
}

const QImage& TAnimated::PreparedStrip() {
  const QRgb transparent = transparentColor_ < 0 ? 0 : ToRgb(transparentColor_) | 0xff000000;
  const QRgb background = ToRgb(Color()) | 0xff000000;
  const qreal ratio = DrawingRatio(this);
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
  const QImage large = ratio <= 1 ? QImage() : !large_.isNull() ? large_ : LoadDoubleSizeBitmap(picture_);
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
  Guard lock(shared_);
  lookStale_ = false;
  lookWidth_ = Width();
  lookHeight_ = Height();
  blankLook_ = picture_.height() <= 0;
  if (blankLook_) {
    const qreal ratio = DrawingRatio(this);
    const QSize device(qRound(Width() * ratio), qRound(Height() * ratio));
    if (blank_.size() != device) {
      blank_ = QImage(device, QImage::Format_RGB32);
      blank_.fill(Qt::white);
      blank_.setDevicePixelRatio(ratio);
    }
    return {blank_, FrameSource(frame_)};
  }
  return {PreparedStrip(), FrameSource(frame_)};
}
