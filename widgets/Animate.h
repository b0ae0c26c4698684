#pragma once
// TAnimated plays a horizontal strip of equally wide frames, one frame at a time, stepping on its
// own timer. Frame k is the rectangle at x = k * Width, Width wide and Height high.
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>

#include "toolkit/Colors.h"
#include "toolkit/TGraphicControl.h"
#include "toolkit/TTimer.h"

class TAnimated : public TGraphicControl {
 public:
  explicit TAnimated(QWidget* parent);
  ~TAnimated() override;

  std::int16_t Interval() const { return interval_; }
  void SetInterval(std::int16_t interval);
  std::int16_t FrameCount() const { return frameCount_; }
  void SetFrameCount(std::int16_t count) { frameCount_ = count; }
  std::int16_t Frame() const { return frame_; }
  void SetFrame(std::int16_t frame);
  // The picture object itself: loading into it in place tells the control nothing.
  QImage& BitMap() { return picture_; }
  const QImage& BitMap() const { return picture_; }
  // Copies the picture in and takes its height (30 when it has none).
  void SetBitMap(const QImage& picture);
  bool Play() const { return play_; }
  void SetPlay(bool play);
  bool Reverse() const { return reverse_; }
  void SetReverse(bool reverse) { reverse_ = reverse; }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color);

  std::function<void(TAnimated* sender)> OnChangeFrame;

  // Whether a step timer exists (playing with an interval above 0).
  bool Stepping() const { return stepTimer_ != nullptr; }

 protected:
  Look CurrentLook() override;

 private:
  void StartStepTimer();
  void StepFrame();
  void ApplyEndRule();
  // The strip with the transparent colour already replaced, made again only when the picture or
  // a colour changes.
  const QImage& PreparedStrip();

  QImage picture_;
  std::int16_t frameCount_ = 1;
  std::int16_t frame_ = 0;
  std::unique_ptr<TTimer> stepTimer_;
  std::int16_t interval_ = 0;
  bool loop_ = true;
  bool reverse_ = false;
  bool play_ = false;
  TColor transparentColor_ = -1;

  QImage prepared_;
  qint64 preparedKey_ = 0;
  qreal preparedRatio_ = 1;
  QRgb preparedTransparent_ = 0;
  QRgb preparedBackground_ = 0;
  QImage blank_;  // the white of a control with no picture
};
