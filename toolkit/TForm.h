#pragma once
// A top-level window: fixed client size, background colour, switchable stay-on-top level,
// key preview, hints and a position given for its outer frame.
#include <QWidget>
#include <functional>

#include "toolkit/Colors.h"
#include "toolkit/Keys.h"

class TForm;

// The zoom of the form a widget is in (1 outside forms), and the pixels it draws at for each of
// its layout's: the screen's ratio times the zoom.
qreal ZoomOf(const QWidget* widget);
qreal DrawingRatio(const QWidget* widget);
// A length of the layout in the widget's own (zoomed) pixels, and back.
int Zoomed(const QWidget* widget, int layout);
int Unzoomed(const QWidget* widget, int zoomed);

class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // The area inside the frame; the user cannot resize it.
  void SetClientSize(int width, int height);
  // The outer size as stored with the form; the window manager draws the real frame around the
  // fixed client area, so these only count for placement and for controls sized from them.
  void SetOuterSize(int width, int height) {
    outerWidth_ = width;
    outerHeight_ = height;
  }
  int OuterWidth() const { return outerWidth_; }
  int OuterHeight() const { return outerHeight_; }
  // Places the outer frame's top left corner.
  void SetPosition(int left, int top);
  int Left() const { return left_; }
  int Top() const { return top_; }

  void SetColor(TColor color);
  TColor Color() const { return color_; }

  // Changing the level recreates the native window, so nothing happens when it is unchanged.
  void SetStayOnTop(bool onTop);
  bool StayOnTop() const { return stayOnTop_; }

  // With key preview the form's key handler sees a key before the focused control does; the
  // control still gets the key afterwards.
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }
  std::function<void(int virtualKey, TShiftState shift)> OnKeyDown;

  // Hints of the form's controls show only while this is on.
  void SetShowHint(bool show) { showHint_ = show; }
  bool ShowHint() const { return showHint_; }

  // Width of the screen the form is on, in pixels.
  int ScreenWidth() const;

  // The form's own size against the one its controls are laid out for: the client area and
  // every control grow by it, and draw at that many more pixels. Controls keep their places and
  // sizes in the layout's pixels (TGraphicControl, TBanner); only the form's placement on the
  // screen is in the screen's own.
  void SetZoom(qreal zoom);
  qreal Zoom() const { return zoom_; }

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsOwnWidget(QObject* watched) const;

  int clientWidth_ = 0;
  int clientHeight_ = 0;
  qreal zoom_ = 1;
  int outerWidth_ = 0;
  int outerHeight_ = 0;
  int left_ = 0;
  int top_ = 0;
  TColor color_ = clWhite;
  bool stayOnTop_ = false;
  bool keyPreview_ = false;
  bool showHint_ = true;
  int sizeRestores_ = 0;  // in a row, so that a window manager that insists is not fought for ever
};
