/*
 * Supplies the drawing and text helpers that give the diary's windows one look, and the banner
 * widget that uses them. The picture functions multiply a logical size by the screen's ratio, get
 * the pixels from the art code and mark the image with that ratio, so a painter lays it out at the
 * logical size. The banner fetches its icon and font afresh at each paint and stores only its
 * title.
 */
#include "diary/Look.h"

#include <QDateTime>
#include <QFontInfo>
#include <QPainter>

#include "assets/Art.h"

namespace diary {

namespace {

constexpr int kHeaderHeight = 44;
constexpr int kHeaderIcon = 32;

}  // namespace

// Copies the text through and judges each run of digits by itself, so separators stay and "12,345"
// is left alone, as neither run reaches 10000.
QString InTenThousands(const QString& text) {
  QString out;
  for (qsizetype at = 0; at < text.size();) {
    if (!text[at].isDigit()) {
      out += text[at++];
      continue;
    }
    qsizetype end = at;
    while (end < text.size() && text[end].isDigit()) ++end;
    const QString digits = text.mid(at, end - at);
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // A run too long for 64 bits fails to convert and keeps its digits.
    if (ok && value >= 10000) {
      // Tenths of 萬, rounded; "3萬" rather than "3.0萬".
      const qlonglong tenths = (value + 500) / 1000;
      out += QString::number(tenths / 10) + (tenths % 10 != 0 ? u'.' + QString::number(tenths % 10) : QString()) +
             QString::fromUtf8("萬");
    } else {
      out += digits;
    }
    at = end;
  }
  return out;
}

QString ChineseDate(const QDate& date) {
  if (!date.isValid()) return QString::fromUtf8("某日");
  return QString::fromUtf8("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString ChineseDate(std::int64_t secondsSinceEpoch) {
  // The day is that of the local time zone.
  return ChineseDate(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).date());
}

QFont DiaryFont(const QFont& base) {
  QFont font = base;
  // The family really found on this system, which may differ from the one base asks for.
  const QString family = QFontInfo(base).family();
  // A CJK face with Latin letters of its own design keeps them; the Ming face's are too small.
  const bool ownLatin = family.contains(QStringLiteral("CJK")) && !family.startsWith(QStringLiteral("AR PL"));
  QStringList families;
  if (!ownLatin) families << QStringLiteral("DejaVu Sans");
  families << family << QStringLiteral("AR PL UMing TW") << QStringLiteral("Noto Serif CJK TC")
           << QStringLiteral("Noto Sans CJK TC");
  font.setFamilies(families);
  return font;
}

QImage ButtonPicture(int button, int side, qreal ratio) {
  QImage picture = art::DrawButtonPicture(button, side * ratio);
  picture.setDevicePixelRatio(ratio);
  return picture;
}

QImage ButtonTile(int button, int side, qreal ratio) {
  // The glyph is drawn at scale 1 or 2 only, then resized: side 35 at ratio 1.5 is drawn 70 pixels
  // wide and shrunk to 53.
  const int scale = ratio > 1 ? 2 : 1;
  const int drawn = 35 * scale;
  QImage tile = art::DrawButtonGlyph(button, scale).copy(0, 0, drawn, drawn).convertToFormat(QImage::Format_RGB32);
  const int pixels = qRound(side * ratio);
  if (pixels != drawn) tile = tile.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  tile.setDevicePixelRatio(ratio);
  return tile;
}

QImage IconPicture(int side, qreal ratio) {
  QImage icon = art::DrawAppIcon(qRound(side * ratio));
  icon.setDevicePixelRatio(ratio);
  return icon;
}

Header::Header(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
  // Qt no longer clears the background, so paintEvent must fill the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Header::SetTitle(const QString& title) {
  title_ = title;
  update();
}

QSize Header::sizeHint() const { return {kHeaderIcon + 200, kHeaderHeight}; }

QFont Header::TitleFont() const {
  QFont font = DiaryFont(this->font());
  font.setPixelSize(20);
  font.setBold(true);
  return font;
}

void Header::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgb(kBannerBlue));
  const int margin = (height() - kHeaderIcon) / 2;
  painter.drawImage(QPoint(margin + 4, margin), IconPicture(kHeaderIcon, painter.device()->devicePixelRatioF()));
  painter.setFont(TitleFont());
  painter.setPen(QColor::fromRgb(kBannerText));
  // At height 44 the margin is 6: the icon starts at 10, the text at 52, and 10 pixels stay free
  // on the right.
  const QRect text(margin + 4 + kHeaderIcon + 10, 0, width() - kHeaderIcon - 2 * margin - 18, height());
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   painter.fontMetrics().elidedText(title_, Qt::ElideRight, text.width()));
}

}  // namespace diary
