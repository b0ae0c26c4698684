/*
 * Builds the About box from a header, an icon painted on demand and a selectable text. AboutText
 * fills in the version and the two paths when a box is constructed, so a box shows the paths of
 * that moment. ShowAbout creates the box on the heap and returns without waiting for it.
 */
#include "diary/AboutBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "diary/DiaryFile.h"
#include "diary/DiaryStore.h"
#include "diary/Look.h"
#include "game/SaveFile.h"

#ifndef LUMIO_VERSION
#define LUMIO_VERSION "?"
#endif

namespace diary {

namespace {

constexpr int kIconSide = 64;

// Lumio's icon, drawn at each paint for the screen's ratio so that it is sharp at 2x too.
class IconView : public QWidget {
 public:
  explicit IconView(QWidget* parent) : QWidget(parent) {
    setFixedSize(kIconSide, kIconSide);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from clearing the background, so the whole rectangle has to be
    // filled before the icon goes on top.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.drawImage(QPoint(0, 0), IconPicture(kIconSide, painter.device()->devicePixelRatioF()));
  }
};

}  // namespace

QString AboutText() {
  // One arg call with three strings replaces the markers in a single pass, so a path that itself
  // contains %2 stays as it is.
  return QString::fromUtf8(
             "Lumio %1\n一個需要你照顧的小寶寶。\n\n授權：GPL-3.0-or-later\n\n存檔：%2\n日記：%3\n\n"
             "說明書：在終端機輸入 man 6 Lumio")
      .arg(QStringLiteral(LUMIO_VERSION), QString::fromStdString(SaveFilePath()),
           QString::fromStdString(DiaryFilePath()));
}

AboutBox::AboutBox(QWidget* over) : QDialog(over) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::NonModal);
  setWindowTitle(QString::fromUtf8("關於 Lumio"));
  setFont(DiaryFont(font()));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 12);
  layout->addWidget(new Header(QString::fromUtf8("關於 Lumio"), this));
  auto* body = new QHBoxLayout;
  body->setContentsMargins(16, 8, 16, 4);
  body->setSpacing(16);
  icon_ = new IconView(this);
  icon_->setAccessibleName(QString::fromUtf8("Lumio 的圖示"));
  text_ = new QLabel(AboutText(), this);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Keeps a path with markup characters from being read as rich text.
  text_->setTextFormat(Qt::PlainText);
  body->addWidget(icon_, 0, Qt::AlignTop);
  body->addWidget(text_, 1);
  layout->addLayout(body);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setContentsMargins(16, 0, 16, 0);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

// The returned pointer is valid only until the box closes, since WA_DeleteOnClose frees it.
AboutBox* ShowAbout(QWidget* over) {
  auto* box = new AboutBox(over);
  box->show();
  return box;
}

}  // namespace diary
