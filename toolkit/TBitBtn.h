#pragma once
// A picture button whose glyph holds three images side by side: normal, disabled, pressed.
#include <QAbstractButton>
#include <QImage>
#include <functional>
#include <string>

class TBitBtn : public QAbstractButton {
 public:
  explicit TBitBtn(QWidget* parent);

  // glyph2x, when given, is the same glyph at twice the size, shown on HiDPI screens.
  void SetGlyph(const QImage& glyph, const QImage& glyph2x = {});
  const QImage& Glyph() const { return glyph_; }
  // Raises the bitmap errors of LoadBitmapFile; the old glyph stays on failure. On a HiDPI
  // screen the file's "@2x" version beside it is shown when it is there.
  void LoadGlyph(const std::string& path);
  // The hint is also the name a screen reader gives the button: it has no text of its own.
  void SetHint(const QString& hint) {
    setToolTip(hint);
    setAccessibleName(hint);
  }
  QString Hint() const { return toolTip(); }
  void SetEnabled(bool enabled);
  bool Enabled() const { return isEnabled(); }

  std::function<void()> OnClick;

  static constexpr int kNumGlyphs = 3;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  QSize sizeHint() const override { return {35, 35}; }

 private:
  QImage glyph_;
  QImage glyph2x_;
  bool keyboardFocus_ = false;  // the focus frame shows only when the keyboard brought the focus
  // Disabling the focused button moves the focus on as a Tab would; whoever brought the focus
  // to the disabled button decides whether the next one shows the frame.
  static inline bool handingOnFocus_ = false;
  static inline bool handedOnKeyboardFocus_ = false;
};
