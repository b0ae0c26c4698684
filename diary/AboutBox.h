#pragma once
// The About box (關於 Lumio): Lumio's icon under the banner's blue, the version, the licence,
// where the save and the diary live and how to reach the manual. Not modal; let go when closed.
#include <QDialog>
#include <QString>

class QLabel;

namespace diary {

// The About text: version, licence, where the save and the diary live, the manual page.
QString AboutText();

class AboutBox : public QDialog {
 public:
  explicit AboutBox(QWidget* over);
  QLabel* Text() const { return text_; }
  QWidget* Icon() const { return icon_; }

 private:
  QWidget* icon_;
  QLabel* text_;
};

// Opens an About box over the window given; returns it.
AboutBox* ShowAbout(QWidget* over);

}  // namespace diary
