#pragma once
// A control that paints its own rectangle opaquely, so a repaint never erases the parent under it.
#include <QWidget>

#include "toolkit/Colors.h"

class TGraphicControl : public QWidget {
 public:
  explicit TGraphicControl(QWidget* parent);

  void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
  int Left() const { return x(); }
  int Top() const { return y(); }
  int Width() const { return width(); }
  int Height() const { return height(); }
  void SetLeft(int left) { move(left, y()); }
  void SetTop(int top) { move(x(), top); }
  void SetWidth(int width) { resize(width, height()); }
  void SetHeight(int height) { resize(width(), height); }

  // Follows the parent form's colour until set.
  TColor Color() const;
  void SetColor(TColor color) { color_ = color; }

  // A picture has no text of its own: its hint is also the name a screen reader gives it.
  void SetHint(const QString& hint) {
    setToolTip(hint);
    setAccessibleName(hint);
  }
  // Asks for a repaint of this control's rectangle only.
  void Invalidate() { update(); }

 private:
  TColor color_ = -1;
};
