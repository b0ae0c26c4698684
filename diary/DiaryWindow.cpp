/*
 * Shows the diary's babies in a window: a list to choose from, five painted figures, and the days
 * as a chart and as a table. Reload reads the diary and fills the list, ShowBaby hands one baby to
 * the widgets, and ReadFor decides how finely the days are read. What was read lives in held_, and
 * the table model only points into it, so the chart and model are emptied before that data is
 * replaced. Text for screen readers is built beside what is drawn, and keeps counts whole where
 * the painted ones are shortened.
 */
#include "diary/DiaryWindow.h"

#include <malloc.h>

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "game/BabyState.h"
#include "game/MainWindow.h"
#include "assets/Art.h"
#include "diary/Diary.h"
#include "diary/DiaryChart.h"
#include "diary/Look.h"
#include "toolkit/Application.h"
#include "toolkit/Text.h"

namespace diary {

namespace {

// Becomes null by itself when the window is deleted, which closing it brings about, so a later
// call to OpenDiaryWindow makes a new one instead of using a dead pointer.
QPointer<DiaryWindow> openWindow;

QString NameOf(const Baby& baby) { return QString::fromStdString(Utf8FromBig5(baby.beginning.name)); }

// One line of the list: the name, the first day and the last. A baby whose diary is still open has
// no end yet, so its last save stands in for it.
QString ListedAs(const Baby& baby) {
  QString line =
      QString::fromUtf8("%1　%2 – %3")
          .arg(NameOf(baby), ChineseDate(baby.beginning.time), ChineseDate(baby.ended ? baby.endedAt : baby.lastSaved));
  if (!baby.ended) return line + QString::fromUtf8("（現在的寶寶）");
  return line +
         (baby.endReason == EndReason::Lost ? QString::fromUtf8("（被帶走了）") : QString::fromUtf8("（換了新寶寶）"));
}

// A tile for the crying, in the look of the game's buttons: a tear on the crying's colour.
QImage CryTile(int side, qreal ratio) {
  // The image holds side times ratio pixels but is painted in logical units: a side of 35 at ratio
  // 2 gives 70 by 70 pixels, still drawn on as 0 to 35.
  QImage tile(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
  tile.setDevicePixelRatio(ratio);
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRectF(0, 0, side, side), Qt::black);
  p.fillRect(QRectF(1, 1, side - 2, side - 2), QColor::fromRgb(kCryColor));
  // The tear's coordinates below are laid out on a square of 35 units, and this fits them to any
  // other side.
  p.scale(side / 35.0, side / 35.0);
  QPainterPath tear;
  tear.moveTo(17.5, 6);
  tear.cubicTo(22, 14, 26, 18, 26, 22);
  // Half a circle of radius 8.5 around (17.5, 22), clockwise along the bottom: it starts at (26,
  // 22), where the curve before ended, and stops at (9, 22), where the next begins.
  tear.arcTo(QRectF(9, 13.5, 17, 17), 0, -180);
  tear.cubicTo(9, 18, 13, 14, 17.5, 6);
  p.setPen(QPen(QColor(40, 30, 30), 1.3));
  p.setBrush(QColor(150, 210, 255));
  p.drawPath(tear);
  p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
  // drawArc counts in sixteenths of a degree, hence the factors of 16: the gleam runs from 180 to
  // 250 degrees, along the lower left.
  p.drawArc(QRectF(12.5, 17, 8, 8), 180 * 16, 70 * 16);
  return tile;
}

}  // namespace

// One figure of the summary beside the game's own picture for it: large, with what it counts
// beneath.
class SummaryFigure : public QWidget {
 public:
  enum class Tile { Icon, Button, Crying };
  // The button number matters only for Tile::Button; the other two kinds ignore it.
  SummaryFigure(const QString& caption, Tile tile, int button, QRgb accent, QWidget* parent)
      : QWidget(parent), caption_(caption), tile_(tile), button_(button), accent_(accent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Promises Qt that paintEvent covers each pixel, so nothing is erased beforehand; the fill of
    // the whole rectangle there keeps that promise at the card's rounded corners.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Takes the figure twice: the value to be painted, and wording that makes sense when a screen
  // reader says it after the caption.
  void Show(const QString& value, const QString& spoken) {
    value_ = value;
    setAccessibleName(caption_ + u' ' + spoken);
    update();
  }
  QString Value() const { return value_; }
  QSize sizeHint() const override { return {110, kSide + 12}; }
  QSize minimumSizeHint() const override { return {kSide + 50, kSide + 12}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Half a pixel inwards, so that the outline, one unit wide, falls on whole pixels instead of
    // being smeared over two and cut off at the edge.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(card, 4, 4);
    const QPoint at(6, (height() - kSide) / 2);
    // The picture is kept between paints and made anew only when the pixel ratio changes, as on a
    // move to another screen. The ratio starts at 0, which no device has, so the first paint makes
    // it.
    if (pictureRatio_ != ratio) {
      picture_ = Picture(ratio);
      pictureRatio_ = ratio;
    }
    painter.drawImage(at, picture_);
    // The text begins at 6 + 35 + 6 = 47 and leaves 4 units free on the right: a card 110 wide has
    // 59 for its figure.
    const QRect text(at.x() + kSide + 6, 2, width() - kSide - 16, height() / 2 + 2);
    QFont large = font();
    large.setBold(true);
    // As large as fits: a long life's counts run to six digits, written in 萬 where even the
    // smallest size leaves them too wide (the accessible name keeps them whole).
    QString shown = value_;
    // Tries 20 pixels down to 12. If even 12 is too wide, the shortened text starts again from 20
    // and may go down to 10, which stays in use when nothing fits. The inner break leaves only the
    // inner loop; the outer one then ends by itself, with the font as the inner one set it.
    for (int pixels = 20; pixels >= 12; --pixels) {
      large.setPixelSize(pixels);
      if (QFontMetrics(large).horizontalAdvance(shown) <= text.width()) break;
      if (pixels == 12) {
        shown = InTenThousands(value_);
        for (int fit = 20; fit >= 10; --fit) {
          large.setPixelSize(fit);
          if (QFontMetrics(large).horizontalAdvance(shown) <= text.width()) break;
        }
      }
    }
    painter.setFont(large);
    const QColor base = palette().color(QPalette::Base);
    const QColor tint = QColor::fromRgb(accent_);
    // The accent is darkened on a light card and lightened on a dark one, so the figure stands out
    // in either colour scheme.
    painter.setPen(base.lightness() > 128 ? tint.darker(130) : tint.lighter(140));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignBottom, shown);
    QFont small = font();
    small.setPixelSize(12);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::Text));
    const QRect below(text.left(), height() / 2 + 4, text.width(), height() / 2 - 6);
    painter.drawText(below, Qt::AlignLeft | Qt::AlignTop,
                     painter.fontMetrics().elidedText(caption_, Qt::ElideRight, below.width()));
  }

 private:
  static constexpr int kSide = 35;
  QImage Picture(qreal ratio) const {
    switch (tile_) {
      case Tile::Icon: return IconPicture(kSide, ratio);
      case Tile::Crying: return CryTile(kSide, ratio);
      case Tile::Button: break;
    }
    return ButtonTile(button_, kSide, ratio);
  }

  QString caption_;
  Tile tile_;
  int button_;
  QRgb accent_;
  QString value_;
  QImage picture_;
  qreal pictureRatio_ = 0;
};

// The chosen baby's days as a table: the same figures as the chart, for a screen reader too,
// the needs as the game shows them.
class EntryTable : public QAbstractTableModel {
 public:
  // The model does not own the baby. The caller must pass null before the data behind the pointer
  // is replaced or freed; the reset makes the view forget its old rows and ask again.
  void SetBaby(const Baby* baby) {
    beginResetModel();
    baby_ = baby;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() || !baby_ ? 0 : static_cast<int>(baby_->days.size());
  }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (baby_ && role == Qt::TextAlignmentRole && index.column() >= 1 && index.column() <= 4) {
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    if (!baby_ || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
    const DaySummary& day = baby_->days[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
      case 0:
        // day.day counts from 0 and the names from 1: a stretch with day 64 and days 64 reads
        // 65–128.
        return day.days > 1 ? QString::fromUtf8("第%1–%2天").arg(day.day + 1).arg(day.day + day.days)
                            : QString::fromUtf8("第%1天").arg(day.day + 1);
      case 1:
      case 2:
      case 3:
      case 4:
        // With no ticks recorded there is no mean to show, so the cell stays empty rather than
        // claim 0%.
        if (day.ticks == 0) return QString();
        // Columns 1 to 4 are needs 0 to 3. The mean is rounded first and then turned by Shown into
        // the game's figure; the last % has no digit after it, so arg leaves it as text.
        return QStringLiteral("%1%").arg(
            Shown(static_cast<int>(std::lround(day.needs[static_cast<std::size_t>(index.column() - 1)].mean))));
      default: return DayHappenings(day);
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QString::fromUtf8("日子");
    if (section <= 4) return NeedName(section - 1);
    return QString::fromUtf8("發生的事");
  }

 private:
  const Baby* baby_ = nullptr;
};

namespace {

// A baby's days read from its records while they are few enough to be read at once; a longer
// life from its DAYS lines, a stretch of 64 days each.
constexpr int kFineTicks = 250000;

// Reads coarsely first, which tells how many babies there are and how long the chosen one lived.
// Up to 250000 ticks, a second read takes that baby's days finely; from 250001 on the coarse ones
// stay. An empty diary gives chosen = -1 and returns at once.
DiaryRead ReadFor(int index) {
  DiaryRead read = Recorder::Instance().Read(DiaryReader::kKeepNone, index, DiaryStore::Depth::Coarse);
  const int chosen = index == DiaryReader::kKeepLast ? static_cast<int>(read.babies.size()) - 1 : index;
  if (chosen < 0 || chosen >= static_cast<int>(read.babies.size()) ||
      read.babies[static_cast<std::size_t>(chosen)].ticks > kFineTicks) {
    return read;
  }
  DiaryRead fine = Recorder::Instance().Read(DiaryReader::kKeepNone, chosen, DiaryStore::Depth::CoarseButKept);
  // The fine read counts only if it found as many babies as the first; otherwise an index might no
  // longer mean the same baby, and the coarse read is returned.
  return fine.babies.size() == read.babies.size() ? std::move(fine) : std::move(read);
}

}  // namespace

// shown is the index in read.babies of the one baby whose days were kept, or -1 for none. The
// table model points into read, so read may change only while the model holds null.
struct DiaryWindow::Held {
  DiaryRead read;
  int shown = -1;
};

DiaryWindow::DiaryWindow() : QWidget(nullptr, Qt::Window), held_(new Held) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Without this, Qt would count the diary among the windows that keep the application running
  // until the last one is closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QString::fromUtf8("寶寶日記"));
  setAccessibleName(QString::fromUtf8("寶寶日記"));

  setFont(DiaryFont(font()));
  setWindowIcon(QIcon(QPixmap::fromImage(IconPicture(32, 2))));

  auto* outer = new QVBoxLayout(this);
  // No margins here, so the header reaches the window's edges; the inner layout keeps its own for
  // the rest.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  header_ = new Header(QString::fromUtf8("寶寶日記"), this);
  outer->addWidget(header_);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout, 1);
  babies_ = new QComboBox(this);
  babies_->setAccessibleName(QString::fromUtf8("哪一個寶寶的日記"));
  babies_->view()->setAccessibleName(QString::fromUtf8("寶寶們的日記"));
  figures_ = new QWidget(this);
  auto* row = new QHBoxLayout(figures_);
  row->setContentsMargins(0, 0, 0, 0);
  using Tile = SummaryFigure::Tile;
  days_ = new SummaryFigure(QString::fromUtf8("出生第幾天"), Tile::Icon, 0, kBannerBlue, figures_);
  feeds_ = new SummaryFigure(QString::fromUtf8("餵奶"), Tile::Button, 1, kFeedColor, figures_);
  games_ = new SummaryFigure(QString::fromUtf8("遊戲贏 / 輸"), Tile::Button, 10, kWonColor, figures_);
  cries_ = new SummaryFigure(QString::fromUtf8("哭了 / 很厲害"), Tile::Crying, 0, kCryColor, figures_);
  doctor_ = new SummaryFigure(QString::fromUtf8("看醫生"), Tile::Button, 7, kDoctorColor, figures_);
  for (SummaryFigure* figure : {days_, feeds_, games_, cries_, doctor_}) row->addWidget(figure, 1);
  summary_ = new QLabel(this);
  summary_->setWordWrap(true);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  unsaved_ = new QLabel(this);
  unsaved_->setWordWrap(true);
  tabs_ = new QTabWidget(this);
  chart_ = new DiaryChart(tabs_);
  table_ = new QTableView(tabs_);
  // Made without a parent, and setModel does not take ownership, so the destructor has to delete
  // it.
  model_ = new EntryTable;
  table_->setModel(model_);
  table_->setAccessibleName(QString::fromUtf8("日記的數字"));
  table_->verticalHeader()->hide();
  // Rows as tall as a line, and columns as wide as their figures, so that all six fit the width
  // (measured from the font, not from the rows: a long life has thousands).
  const QFontMetrics metrics = table_->fontMetrics();
  table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
  table_->horizontalHeader()->resizeSection(0, metrics.horizontalAdvance(QString::fromUtf8("第000天")) + 16);
  for (int column = 1; column <= 4; ++column) {
    table_->horizontalHeader()->resizeSection(column, metrics.horizontalAdvance(QString::fromUtf8("100%滿")) + 16);
  }
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tabs_->addTab(chart_, QString::fromUtf8("圖表"));
  tabs_->addTab(table_, QString::fromUtf8("表格"));
  layout->addWidget(babies_);
  layout->addWidget(figures_);
  layout->addWidget(summary_);
  layout->addWidget(tabs_, 1);
  layout->addWidget(unsaved_);
  // As large as it reads best, but never larger than the screen it opens on.
  QSize size(700, 640);
  if (const QScreen* on = Form1 ? Form1->screen() : screen()) {
    // Width and height are limited separately: where 1024 by 600 is available, 700 by 640 becomes
    // 700 by 570.
    size = size.boundedTo(on->availableGeometry().size() * 0.95);
  }
  resize(size);

  connect(babies_, &QComboBox::currentIndexChanged, this, [this](int index) { ShowBaby(index); });
  Reload();
}

DiaryWindow::~DiaryWindow() {
  // The model lets go of its baby before held_ is deleted. The table view is a child widget and
  // outlives this body, so it must not be left with rows that point into freed records.
  model_->SetBaby(nullptr);
  delete model_;
  delete held_;
  // The diary's records and the window's widgets were most of the heap it grew by: give it back,
  // once the widgets, which go after this body, are gone too.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // Queued on the application and not on this window, since calls waiting for a destroyed
        // object are dropped. It runs from the event loop, when the free memory can be handed back
        // to the system.
        QPixmapCache::clear();
        malloc_trim(0);
      },
      Qt::QueuedConnection);
}

void DiaryWindow::Reload() {
  chart_->SetDays({});
  model_->SetBaby(nullptr);
  held_->read = ReadFor(DiaryReader::kKeepLast);
  // The newest baby is the last in the file, and its days are the ones just kept; an empty diary
  // gives -1.
  held_->shown = static_cast<int>(held_->read.babies.size()) - 1;
  // Clearing and refilling the list changes its current row, and each change would call ShowBaby
  // with a list half built. The signals stay blocked to the end of this function, so ShowBaby is
  // called by hand below.
  const QSignalBlocker quiet(babies_);
  babies_->clear();
  // The newest first: the baby there is now, then the earlier ones.
  for (int i = static_cast<int>(held_->read.babies.size()) - 1; i >= 0; --i) {
    // Rows run opposite to the file's order, so each carries its index as data: with three babies,
    // rows 0, 1 and 2 carry 2, 1 and 0.
    babies_->addItem(ListedAs(held_->read.babies[static_cast<std::size_t>(i)]), i);
  }
  babies_->setEnabled(babies_->count() > 1);
  // Row 0 is the newest baby, already held, so this reads nothing again. Whichever baby was shown
  // before a reload, the newest is shown after it.
  ShowBaby(0);
  const std::size_t unsaved = Recorder::Instance().Unsaved();
  unsaved_->setText(unsaved == 0
                        ? QString()
                        : QString::fromUtf8("上次存檔後的 %1 筆紀錄還沒寫進日記：存檔後才會記下。").arg(unsaved));
  unsaved_->setVisible(unsaved != 0);
}

void DiaryWindow::ShowBaby(int row) {
  if (held_->read.babies.empty()) {
    chart_->SetDays({});
    model_->SetBaby(nullptr);
    header_->SetTitle(QString::fromUtf8("寶寶日記"));
    figures_->hide();
    summary_->setText(QString::fromUtf8("日記裡還沒有記下什麼：按存檔後，寶寶的生活就會記在這裡。"));
    summary_->show();
    return;
  }
  // From here on the baby's index in the file counts, not the row in the list.
  const int index = babies_->itemData(row).toInt();
  if (index != held_->shown) {
    // Only one baby's days are held at a time.
    chart_->SetDays({});
    model_->SetBaby(nullptr);
    DiaryRead again = ReadFor(index);
    // The list's indexes were made from the earlier read. If the number of babies differs now, or
    // the read failed, the old data stays and the chosen baby is shown as nothing: no days, no
    // figures. Choosing the one still held works as before.
    if (again.babies.size() == held_->read.babies.size()) {
      held_->read = std::move(again);
      held_->shown = index;
    }
  }
  const Baby* baby = index == held_->shown ? &held_->read.babies[static_cast<std::size_t>(index)] : nullptr;
  chart_->SetDays(baby ? baby->days : std::vector<DaySummary>());
  model_->SetBaby(baby);
  // The days' column as wide as its widest name: a long life's stretch of its last days' digits
  // ("第131041–131105天").
  const QFontMetrics metrics = table_->fontMetrics();
  int dayColumn = metrics.horizontalAdvance(QString::fromUtf8("第000天"));
  if (baby && !baby->days.empty()) {
    // The number of the last day, counted from 1: 131040 + 65 = 131105. In the stretch pattern arg
    // fills both %1 with it, which leaves room for the longest pair of numbers. One stretch
    // anywhere is enough to need that pattern, even if the last row is a single day.
    const QString last = QString::number(baby->days.back().day + baby->days.back().days);
    const bool stretches =
        std::any_of(baby->days.begin(), baby->days.end(), [](const DaySummary& day) { return day.days > 1; });
    dayColumn =
        std::max(dayColumn, metrics.horizontalAdvance(QString::fromUtf8(stretches ? "第%1–%1天" : "第%1天").arg(last)));
  }
  table_->horizontalHeader()->resizeSection(0, dayColumn + 16);
  header_->SetTitle(baby ? QString::fromUtf8("寶寶日記：%1").arg(NameOf(*baby)) : QString::fromUtf8("寶寶日記"));
  figures_->setVisible(baby != nullptr);
  if (baby) {
    const int day = DayOfLife(baby->lastLife) + 1;
    days_->Show(QString::number(day), QString::fromUtf8("第 %1 天").arg(day));
    feeds_->Show(QString::number(baby->feeds), QString::fromUtf8("%1 次").arg(baby->feeds));
    games_->Show(QStringLiteral("%1 / %2").arg(baby->gamesWon).arg(baby->gamesLost),
                 QString::fromUtf8("贏了 %1 次，輸了 %2 次").arg(baby->gamesWon).arg(baby->gamesLost));
    cries_->Show(QStringLiteral("%1 / %2").arg(baby->cries).arg(baby->hardCries),
                 QString::fromUtf8("哭了 %1 次，哭得很厲害 %2 次").arg(baby->cries).arg(baby->hardCries));
    doctor_->Show(QString::number(baby->doctorVisits), QString::fromUtf8("%1 次").arg(baby->doctorVisits));
  }
  // Summary reads held_->shown, so it may be called only now that shown is settled; with a baby at
  // hand the two agree.
  const QString summary = baby ? Summary() : QString();
  figures_->setAccessibleName(summary);
  chart_->setAccessibleDescription(summary);
  // The figures say it at a glance; the sentence stays only for what they cannot show.
  summary_->setText(baby ? Remarks(*baby) : QString());
  summary_->setVisible(!summary_->text().isEmpty());
}

std::vector<QString> DiaryWindow::Figures() const {
  // isHidden asks about the row's own state, not whether the window is on screen, so the figures
  // can be had before the window is shown.
  if (figures_->isHidden()) return {};
  return {days_->Value(), feeds_->Value(), games_->Value(), cries_->Value(), doctor_->Value()};
}

// Empty for a baby still here whose diary began at birth and has no gaps; ShowBaby then hides the
// label.
QString DiaryWindow::Remarks(const Baby& baby) {
  QString text;
  // A baby taken away counts as such even while its diary is still open, and this goes before the
  // sentence for a replaced one, so only one of the two appears.
  if (baby.takenAway || (baby.ended && baby.endReason == EndReason::Lost)) {
    text += QString::fromUtf8("後來被帶走了。");
  } else if (baby.ended) {
    text += QString::fromUtf8("後來換了新的寶寶。");
  }
  if (!baby.beginning.born) text += QString::fromUtf8("日記從出生第 %1 天才開始記。").arg(DayOfAge(baby.beginning.age));
  if (baby.gaps > 0) text += QString::fromUtf8("有 %1 段日子沒記到（存檔後日記沒來得及寫）。").arg(baby.gaps);
  return text;
}

QString DiaryWindow::Summary() const {
  // With no baby to tell of, the label's own text serves, which ShowBaby set to the hint that
  // nothing is recorded yet.
  if (held_->shown < 0 || held_->read.babies.empty()) return summary_->text();
  const Baby& baby = held_->read.babies[static_cast<std::size_t>(held_->shown)];
  // The halves are joined before the first arg, because the places are numbered across both; only
  // the opening differs between a life that ended and one that goes on.
  QString text =
      (QString::fromUtf8(baby.ended ? "%1 活到出生第 %2 天，" : "%1 出生第 %2 天，") +
       QString::fromUtf8("餵了 %3 次奶，遊戲贏了 %4 次、輸了 %5 次；哭了 %6 次，哭得很厲害 %7 次，看了 %8 次醫生。"))
          .arg(NameOf(baby))
          .arg(DayOfLife(baby.lastLife) + 1)
          .arg(baby.feeds)
          .arg(baby.gamesWon)
          .arg(baby.gamesLost)
          .arg(baby.cries)
          .arg(baby.hardCries)
          .arg(baby.doctorVisits);
  return text + Remarks(baby);
}

void DiaryWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

DiaryWindow* OpenDiaryWindow() {
  if (!openWindow) {
    openWindow = new DiaryWindow;
  } else {
    // A window already open is kept and reads the diary again, so records saved since then appear.
    openWindow->Reload();
  }
  openWindow->show();
  // show alone does not bring forward a window that is already visible behind others.
  openWindow->raise();
  openWindow->activateWindow();
  return openWindow;
}

// Makes no window and reads nothing; null when there is none.
DiaryWindow* OpenedDiaryWindow() { return openWindow; }

}  // namespace diary
