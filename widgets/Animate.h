#pragma once
// TAnimated plays a horizontal strip of equally wide frames, one frame at a time, stepping on its
// own timer. Frame k is the rectangle at x = k * Width, Width wide and Height high.
//
// On the X server with the program's own clock the frames are stepped on the drawing thread
// (toolkit/ServerSurface), so that the event loop does not wake for them; the thread hands to the
// event loop only what needs it: a picture loaded in place, a frame notification, the end of a
// play that does not loop. Elsewhere (the tests' manual clock, other platforms) a TTimer of the
// control's own steps them on the event loop.
#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "toolkit/Colors.h"
#include "toolkit/TGraphicControl.h"
#include "toolkit/TTimer.h"

class TAnimated : public TGraphicControl {
 public:
  explicit TAnimated(QWidget* parent);
  ~TAnimated() override;

  std::int16_t Interval() const { return interval_; }
  void SetInterval(std::int16_t interval);
  std::int16_t FrameCount() const;
  void SetFrameCount(std::int16_t count);
  // The frame on the screen.
  std::int16_t Frame() const;
  void SetFrame(std::int16_t frame);
  // The picture object itself: loading into it in place tells the control nothing; the next
  // step shows it.
  QImage& BitMap();
  const QImage& BitMap() const { return picture_; }
  // Copies the picture in and takes its height (30 when it has none). A picture made in memory
  // may bring its twice-as-large version along; one from a file finds it beside the file.
  void SetBitMap(const QImage& picture, const QImage& large = {});
  bool Play() const;
  void SetPlay(bool play);
  bool Reverse() const;
  void SetReverse(bool reverse);
  bool Loop() const;
  void SetLoop(bool loop);
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor color);

  // Called on the event loop after every change of frame.
  void SetOnChangeFrame(std::function<void(TAnimated* sender)> handler);
  // In that handler: when the frame it is told of was put on the screen, by the drawing thread
  // as it showed it (the event loop may hear of it later), or as the event loop set it.
  std::chrono::steady_clock::time_point FrameShownAt() const { return toldFrameShownAt_; }

  // Whether the frames are being stepped (playing with an interval above 0).
  bool Stepping() const { return stepTimer_ != nullptr || serverSteps_; }

 protected:
  Look CurrentLook() override;
  void LookMayHaveChanged() override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void StartStepTimer();
  void StopSteps();
  void StepFrame();
  // With shared_ held: the frame after the present one, and whether the play ends there.
  std::int16_t FollowingFrame() const;
  bool EndsAt(std::int16_t frame) const;
  void ApplyEndRule();
  QRect StepOnDrawingThread();
  // With shared_ held: the rectangle of `frame` in the look last made.
  QRect FrameSource(int frame) const;
  std::int16_t Wrapped(int frame) const;
  // The strip with the transparent colour already replaced, made again only when the picture or
  // a colour changes.
  const QImage& PreparedStrip();

  // Shared with the drawing thread, under shared_. StepOnDrawingThread reads all of them and
  // writes frame_ and play_ (a play that does not loop ends); of onChangeFrame_ it reads only
  // whether there is one. It takes shared_ inside the drawer's lock, so the event loop must not
  // hold shared_ while it calls into the surface (and does not). Without a drawing thread the lock is
  // uncontended.
  mutable std::mutex shared_;
  std::int16_t frameCount_ = 1;
  std::int16_t frame_ = 0;
  bool play_ = false;
  bool reverse_ = false;
  bool loop_ = true;
  std::function<void(TAnimated* sender)> onChangeFrame_;
  bool lookStale_ = false;  // the picture or a colour may have changed since the look was made
  // The look last made: the frames' size on its sheet, or a blank sheet.
  int lookWidth_ = 0;
  int lookHeight_ = 0;
  bool blankLook_ = true;

  // The event loop's alone.
  QImage picture_;
  QImage large_;  // the twice-as-large version SetBitMap was given, if any
  std::int16_t interval_ = 0;
  TColor transparentColor_ = -1;
  std::unique_ptr<TTimer> stepTimer_;
  bool serverSteps_ = false;
  std::chrono::steady_clock::time_point toldFrameShownAt_;

  QImage prepared_;
  qint64 preparedKey_ = 0;
  qreal preparedRatio_ = 1;
  QRgb preparedTransparent_ = 0;
  QRgb preparedBackground_ = 0;
  QImage blank_;  // the white of a control with no picture
};
