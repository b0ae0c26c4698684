#pragma once
// A control that paints its own rectangle opaquely, so a repaint never erases the parent under it.
//
// What it shows is always one rectangle of one picture (its look). On xcb the X server shows it:
// the picture is uploaded once into a server-side pixmap and a repaint is one copy, sent when
// Invalidate returns. Elsewhere the look is painted the usual way.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "toolkit/Colors.h"
#include "toolkit/ServerSurface.h"

class TGraphicControl : public QWidget {
 public:
  explicit TGraphicControl(QWidget* parent);
  ~TGraphicControl() override;

  // In the pixels of the form's layout (see TForm::SetZoom).
  void SetBounds(int left, int top, int width, int height);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

  // Follows the parent form's colour until set.
  TColor Color() const;
  void SetColor(TColor color) {
    color_ = color;
    LookMayHaveChanged();
  }

  // A picture has no text of its own: its hint is also the name a screen reader gives it.
  void SetHint(const QString& hint) {
    setToolTip(hint);
    setAccessibleName(hint);
  }
  // Repaints this control's rectangle only, at once: the new look is on its way to the screen
  // when this returns.
  void Invalidate();

 protected:
  // The rectangle `source`, in the control's own pixels, of `sheet` is shown at the control's
  // top left. A sheet with a device pixel ratio above 1 holds that many pixels per control pixel.
  struct Look {
    QImage sheet;
    QRect source;
  };
  virtual Look CurrentLook() { return {}; }
  // Told when something the look is made from has changed without a repaint being asked for.
  virtual void LookMayHaveChanged() {}

  // Whether StepOnServer can be used: on the X server with the program's own clock. Elsewhere
  // (other platforms, tests on the manual clock) a control steps on a timer of its own.
  bool CanStepOnServer() const;
  // Every intervalMs the drawing thread runs `step` and shows the rectangle it gives (control
  // pixels) of the look last shown; 0 or less stops the steps. Once this returns with 0, `step`
  // is never called again. The step runs inside the drawer's lock: it may take the control's own
  // lock, which the event loop must not hold while it calls into the surface.
  void StepOnServer(int intervalMs, std::function<QRect()> step);

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowOnServer();

  TColor color_ = -1;
  std::unique_ptr<ServerSurface> surface_;
};
