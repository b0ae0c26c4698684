#pragma once
// A one-line band whose text scrolls to the left: it enters at the right edge and, with no gap,
// its start follows right behind its end. Setting the text restarts the scroll at once.
#include <QFont>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "toolkit/Colors.h"
#include "toolkit/TTimer.h"
#include "toolkit/Text.h"

class TBanner : public QWidget {
 public:
  explicit TBanner(QWidget* parent);

  void SetScrollText(const Text& text);
  const Text& ScrollText() const { return text_; }
  // Pixels the text has moved since it was last set.
  int ScrollOffset() const { return offset_; }

  void SetScrollInterval(int ms) { scrollTimer_.SetInterval(ms); }
  void SetScrollPixels(int pixels) { pixels_ = pixels; }
  void SetColor(TColor color);
  TColor Color() const { return color_; }
  void SetTextFont(const QFont& font, TColor color);
  void SetHint(const QString& hint) { setToolTip(hint); }

  std::function<void()> OnClick;

  // Left edge of the first copy of the text, in pixels from the band's left edge.
  int TextLeft() const;
  int TextWidth() const { return strip_.width(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Scroll();
  void RenderStrip();

  Text text_;
  TColor color_ = clBlue;
  TColor fontColor_ = clWhite;
  QFont font_;
  QPixmap strip_;  // the text drawn once; each scroll step only copies it
  int offset_ = 0;
  int pixels_ = 1;
  TTimer scrollTimer_;
};
