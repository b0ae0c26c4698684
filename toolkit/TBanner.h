#pragma once
// A one-line band whose text scrolls to the left: it enters at the right edge and, with no gap,
// its start follows right behind its end. Setting the text restarts the scroll at once.
//
// On xcb the X server draws the band: the text, laid out once as a sheet of the band's every
// possible look, lives in a server-side pixmap and each step is one copy from it. With the
// program's own event loop the steps come from the drawing thread, so that the event loop wakes
// only for real events; on the tests' manual clock they come from the scroll timer. Elsewhere
// (the offscreen platform) the band paints itself from the text's strip on each timer step.
#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

#include "toolkit/Colors.h"
#include "toolkit/ServerSurface.h"
#include "toolkit/TTimer.h"
#include "toolkit/Text.h"

class TBanner : public QWidget {
 public:
  // Everything the text's strip is drawn from.
  struct StripLook {
    Text text;
    QFont font;
    TColor color = clBlue;
    TColor fontColor = clWhite;
    int height = 1;   // the band's
    qreal ratio = 1;  // the screen's pixel ratio
    friend bool operator==(const StripLook& a, const StripLook& b) = default;
  };
  // The text drawn once at the look's pixel ratio on the band's colour, and its width in the
  // band's units; each step of the band only copies it.
  struct Strip {
    StripLook look;
    QImage image;
    int width = 1;
  };
  // Draws look's strip. It needs only a QImage and fonts, so it runs on any thread.
  static Strip DrawStripFor(const StripLook& look);
  // Offers a strip being drawn elsewhere, on a thread while the window is made: the first band
  // asked to show exactly that look takes it instead of laying out the text itself. A hidden
  // band does not wait for it; it waits when it shows, or when asked for its text's width. A
  // band the drawing thread steps does not wait even then: it shows empty, as the text enters
  // from the right edge, and takes the strip from the event loop once StripDrawn says it is
  // ready. The offer lasts until it is taken or withdrawn; main thread only.
  static void OfferStrip(const StripLook& look, std::shared_future<Strip> strip);
  // Called on any thread once the offered strip is ready.
  static void StripDrawn();
  static void WithdrawStrip();
  static bool StripOnOffer();

  explicit TBanner(QWidget* parent);
  ~TBanner() override;

  void SetScrollText(const Text& text);
  const Text& ScrollText() const { return text_; }
  // Pixels the text has moved since it was last set.
  int ScrollOffset() const;

  void SetScrollInterval(int ms);
  void SetScrollPixels(int pixels);
  void SetColor(TColor color);
  TColor Color() const { return color_; }
  void SetTextFont(const QFont& font, TColor color);
  void SetHint(const QString& hint) { setToolTip(hint); }

  std::function<void()> OnClick;
  // What a click switches, as it stands now, for a screen reader's description of the band.
  std::function<QString()> DescribeState;

  // Place and size in the pixels of the form's layout (see TForm::SetZoom); every length the
  // band scrolls and draws is in those too.
  void SetBounds(int left, int top, int width, int height);
  int Left() const;

  // Left edge of the first copy of the text, in pixels from the band's left edge.
  int TextLeft() const;
  int TextWidth() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Reached with Tab, the band is clicked with Space.
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int LayoutWidth() const;
  int LayoutHeight() const;
  void Scroll();
  // Draws the text's strip when the band is visible; a hidden band is only measured.
  void RenderStrip();
  void DrawStrip();
  StripLook CurrentLook() const;
  // Whether strip_ shows look, once the offered strip is taken when it is the one. A taken
  // strip that is still being drawn is waited for only when wait is set.
  bool HasStripFor(const StripLook& look, bool wait);
  // With shared_ held: the offset brought back to one copy of the text's travel.
  void WrapOffsetLocked();
  void StepOnDrawingThread();
  // With shared_ held: one step, and the part of the sheet the band shows now.
  void StepLocked();
  QRect SourceLocked() const;

  Text text_;
  TColor color_ = clBlue;
  TColor fontColor_ = clWhite;
  QFont font_;
  Strip strip_;
  bool stripStale_ = false;  // measured while hidden, to be drawn when shown
  // A taken strip still being drawn, and the look it was offered for.
  std::shared_future<Strip> pendingStrip_;
  StripLook pendingLook_;

  // Shared with the drawing thread, under shared_: each step there adds pixels_ to offset_,
  // wraps it and reads where the band is on the sheet. The step takes shared_ inside the
  // drawer's lock, so the event loop must not hold shared_ while it calls into the surface (and
  // does not).
  mutable std::mutex shared_;
  int textWidth_ = 1;
  int offset_ = 0;
  int pixels_ = 1;
  int bandWidth_ = 0;
  int bandHeight_ = 0;

  int intervalMs_ = 20;

  std::unique_ptr<ServerSurface> surface_;  // only when the X server draws the band
  bool threadSteps_ = false;                // the drawing thread steps the band, not the timer
  TTimer scrollTimer_;
};
