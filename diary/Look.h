#pragma once
// What makes the diary window and the About box look like the game's own: the banner's blue,
// Lumio's icon, the buttons' pictures, Chinese dates and a Latin face that sits well beside the
// Ming hanzi.
#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

namespace diary {

// The banner's blue and its white text.
inline constexpr QRgb kBannerBlue = 0xff0000ff;
inline constexpr QRgb kBannerText = 0xffffffff;

// "2027年1月2日", whatever the locale.
QString ChineseDate(const QDate& date);
QString ChineseDate(std::int64_t secondsSinceEpoch);
// The numbers of 10,000 and more in a text written in 萬 to one place ("332837 / 30345" reads
// "33.3萬 / 3萬"), for a figure that has no room for its digits.
QString InTenThousands(const QString& text);

// The font the diary's windows use: base's size, hanzi in the Ming face the game's texts are set
// in, digits and Latin letters in a face of the hanzi's height and weight (the Ming face's own are
// a thin bitmap half as tall).
QFont DiaryFont(const QFont& base);

// The picture of a main-window button (1..11) without its background: side x side logical
// pixels, drawn for the ratio given.
QImage ButtonPicture(int button, int side, qreal ratio);
// A main-window button's normal look, its picture on its colour in its black frame, as a tile of
// side x side logical pixels for the ratio given.
QImage ButtonTile(int button, int side, qreal ratio);
// A main-window button's normal look, its picture on its colour in its black frame, as a tile of
// side x side logical pixels for the ratio given.
QImage ButtonTile(int button, int side, qreal ratio);
// Lumio's icon, side x side logical pixels, drawn for the ratio given.
QImage IconPicture(int side, qreal ratio);

// The blue band at the top of a diary window: Lumio's icon and a title in the banner's face.
class Header : public QWidget {
 public:
  Header(const QString& title, QWidget* parent);
  void SetTitle(const QString& title);
  QString Title() const { return title_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont TitleFont() const;
  QString title_;
};

}  // namespace diary
