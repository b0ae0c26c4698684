#include "diary/DiaryChart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <memory>

#include "diary/Look.h"

namespace diary {

namespace {

constexpr qreal kTop = 30, kRight = 14, kRowHeight = 16, kRowGap = 3, kIcon = 16;

// Told apart also by those who do not see red and green well.
constexpr std::array<QRgb, 4> kNeedColors = {0xffd55e00, 0xff0072b2, 0xff009e73, 0xffcc79a7};
constexpr std::array<const char*, 4> kNeedNames = {"健康", "食物", "舒服", "滿意"};
constexpr std::array<const char*, 6> kCares = {"餵奶", "換尿布", "換衣服", "吃奶嘴", "抱抱", "看醫生"};

// The days between labels of the day axis, the fewest that leave the labels room: past two years
// round thousands (1, 1.5, 2, 2.5, 3, 4, 5, 6, 8 times a power of ten), so that a long life's
// six-digit days (some 394,000 at three years of play) still find a step that fits a few.
int DayStep(int index) {
  constexpr std::array<int, 13> kFirst = {1, 2, 3, 5, 7, 10, 14, 30, 60, 90, 180, 365, 730};
  if (index < static_cast<int>(kFirst.size())) return kFirst[static_cast<std::size_t>(index)];
  constexpr std::array<int, 9> kTenths = {10, 15, 20, 25, 30, 40, 50, 60, 80};
  const int past = index - static_cast<int>(kFirst.size());
  long long step = kTenths[static_cast<std::size_t>(past % 9)] * 100LL;
  for (int i = 0; i < past / 9 && step < (1 << 30); ++i) step *= 10;
  return static_cast<int>(std::min<long long>(step, 1 << 30));
}

// A row's counts of a day, each with its colour: crying and the games have two.
struct Count {
  int count;
  QRgb colour;
};
std::array<Count, 2> CountsOf(const DaySummary& day, int row) {
  switch (row) {
    case DiaryChart::kFeeds: return {{{day.feeds, kFeedColor}, {0, 0}}};
    case DiaryChart::kCrying: return {{{day.cries, kCryColor}, {day.hardCries, kHardCryColor}}};
    case DiaryChart::kDoctor: return {{{day.doctorVisits, kDoctorColor}, {0, 0}}};
    default: return {{{day.gamesWon, kWonColor}, {day.gamesLost, kLostColor}}};
  }
}

QString DayName(int day) { return QString::fromUtf8("第%1天").arg(day + 1); }
QString DaysName(const DaySummary& day) {
  return day.days > 1 ? QString::fromUtf8("第%1–%2天").arg(day.day + 1).arg(day.day + day.days) : DayName(day.day);
}
// The day a summary's marks and points stand at: its middle.
qreal MiddleOf(const DaySummary& day) { return day.day + std::max(day.days, 1) / 2.0; }
int EndOf(const DaySummary& day) { return day.day + std::max(day.days, 1); }

// A count in a rounded mark of its colour: the width it takes.
qreal PillWidth(const QFontMetricsF& metrics, int count) {
  return std::max<qreal>(metrics.horizontalAdvance(QString::number(count)) + 8, kRowHeight - 2);
}

}  // namespace

QColor NeedColor(int need) { return QColor::fromRgb(kNeedColors[static_cast<std::size_t>(need)]); }
QString NeedName(int need) { return QString::fromUtf8(kNeedNames[static_cast<std::size_t>(need)]); }
// Ages 0 to 15 are day 1 and 16 begins day 2; a negative age counts as 0.
int DayOfAge(int age) { return std::max(age, 0) / kTicksPerDay + 1; }

QString WhatHappened(const Entry& entry) {
  switch (entry.kind) {
    case Kind::Tick: {
      QString what =
          entry.what == kCried ? QString::fromUtf8("哭了")
          : entry.what == kCriedHard
              ? QString::fromUtf8("哭得很厲害")
              : QString::fromUtf8(kEverydayEvents[std::min<int>(entry.what, kEverydayEventCount - 1)].diaryWord);
      if (entry.flag) what += QString::fromUtf8("，被帶走了");
      return what;
    }
    case Kind::Care: return QString::fromUtf8(kCares[std::min<std::size_t>(entry.what, 5)]);
    case Kind::Game:
      return QString::fromUtf8(entry.what == static_cast<std::uint8_t>(Game::Picture) ? "猜圖樣：" : "猜頭轉向：") +
             QString::fromUtf8(entry.flag ? "贏了" : "輸了");
  }
  return {};
}

QString DayHappenings(const DaySummary& day) {
  QStringList happened;
  const auto add = [&happened](int count, const char* what) {
    if (count > 0) happened << QString::fromUtf8(what).arg(count);
  };
  add(day.feeds, "餵奶 %1 次");
  add(day.cries, "哭了 %1 次");
  add(day.hardCries, "哭得很厲害 %1 次");
  add(day.doctorVisits, "看醫生 %1 次");
  add(day.gamesWon, "遊戲贏了 %1 次");
  add(day.gamesLost, day.gamesWon > 0 ? "輸了 %1 次" : "遊戲輸了 %1 次");
  return happened.join(QString::fromUtf8("、"));
}

// Where everything goes, worked out once for a size, a font and the days.
struct DiaryChart::Layout {
  QFont font;
  QRectF plot;
  std::array<QRectF, 4> needs;
  std::array<QRectF, kRows> rows;
  int first = 0, span = 1;  // the first day of life shown, and how many days from it to the last
  int lowest = 0, highest = 100;
  std::vector<int> values;  // labelled on the needs' axis
  std::vector<int> days;    // labelled on the day axis, each with its grid line
  std::vector<Label> labels;
  std::array<bool, kRows> counted{};  // each day's count written out, or shown by a bar's height
  std::array<int, kRows> most{};
  struct Mark {
    QRectF rect;
    int button;  // a main-window button's picture, or 0 for a swatch of colour
    QRgb colour;
  };
  std::vector<Mark> marks;  // the legends' and the rows'
  // The buttons' tiles as last drawn, and for which ratio: drawing one takes longer than the chart.
  qreal tilesRatio = 0;
  std::vector<QImage> tiles;
};

DiaryChart::DiaryChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Qt no longer clears the background, so paintEvent has to fill the whole widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QString::fromUtf8("需要的圖表"));
  setAccessibleDescription(QString::fromUtf8("同樣的數字在「表格」分頁裡"));
}

void DiaryChart::SetDays(std::vector<DaySummary> days) {
  days_ = std::move(days);
  hovered_ = -1;
  layout_.reset();
  update();
}

void DiaryChart::resizeEvent(QResizeEvent* event) {
  layout_.reset();
  QWidget::resizeEvent(event);
}

void DiaryChart::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) layout_.reset();
  QWidget::changeEvent(event);
}

const DiaryChart::Layout& DiaryChart::Laid() const {
  if (layout_) return *layout_;
  layout_ = std::make_shared<Layout>();
  Layout& laid = *layout_;
  laid.font = DiaryFont(font());
  laid.font.setPixelSize(12);
  const QFontMetricsF metrics(laid.font);
  const qreal line = std::ceil(metrics.height());

  // The needs' range: what the days reached, in tens, at least 30 apart.
  int lowest = 100, highest = 0;
  for (const DaySummary& day : days_) {
    if (day.ticks == 0) continue;
    for (const NeedDay& need : day.needs) {
      lowest = std::min<int>(lowest, Shown(need.min));
      highest = std::max<int>(highest, Shown(need.max));
    }
  }
  if (lowest > highest) lowest = 0, highest = 100;
  lowest = lowest / 10 * 10;
  highest = std::min(100, (highest + 9) / 10 * 10);
  while (highest - lowest < 30) {
    if (highest < 100) highest += 10;
    if (highest - lowest < 30 && lowest > 0) lowest -= 10;
  }
  laid.lowest = lowest;
  laid.highest = highest;

  const qreal nameWidth = metrics.horizontalAdvance(NeedName(0)) + 4;
  const qreal left =
      std::ceil(nameWidth + std::max(metrics.horizontalAdvance(QStringLiteral("100%")), kIcon * 2 + 2)) + 14;
  const qreal legendHeight = line + 8;
  const qreal bottom = line + 6 + int(kRows) * (kRowHeight + kRowGap) + 4 + legendHeight;
  laid.plot = QRectF(left, kTop, std::max<qreal>(width() - left - kRight, 40),
                     std::max<qreal>(height() - kTop - bottom, 4 * (2 * line + 4)));
  const QRectF& plot = laid.plot;
  // The needs one above the other, so that their lines never cross; one range for all four.
  const qreal gap = 6, each = (plot.height() - 3 * gap) / 4;
  for (int need = 0; need < 4; ++need) {
    laid.needs[static_cast<std::size_t>(need)] =
        QRectF(plot.left(), plot.top() + need * (each + gap), plot.width(), each);
  }
  for (int row = 0; row < kRows; ++row) {
    laid.rows[static_cast<std::size_t>(row)] =
        QRectF(plot.left(), plot.bottom() + line + 6 + row * (kRowHeight + kRowGap), plot.width(), kRowHeight);
  }
  if (!days_.empty()) {
    laid.first = days_.front().day;
    laid.span = std::max(1, EndOf(days_.back()) - days_.front().day);
  }
  const qreal perDay = plot.width() / laid.span;

  // Each need's name beside its plot, its range's ends (and middle, where there is room) inside
  // the plot's height, so that no two plots' labels meet.
  laid.values = {lowest, highest};
  if (each >= 4 * line) laid.values.insert(laid.values.begin() + 1, (lowest + highest) / 2);
  for (int need = 0; need < 4; ++need) {
    const QRectF& area = laid.needs[static_cast<std::size_t>(need)];
    laid.labels.push_back({QRectF(2, area.center().y() - line / 2, nameWidth, line), NeedName(need),
                           Qt::AlignLeft | Qt::AlignVCenter, kNeedColors[static_cast<std::size_t>(need)]});
    const qreal x = 2 + nameWidth, w = left - 8 - x;
    for (int value : laid.values) {
      const QString text = QStringLiteral("%1%").arg(value);
      if (value == highest) {
        laid.labels.push_back({QRectF(x, area.top() - 2, w, line), text, Qt::AlignRight | Qt::AlignTop});
      } else if (value == lowest) {
        laid.labels.push_back({QRectF(x, area.bottom() - line + 2, w, line), text, Qt::AlignRight | Qt::AlignBottom});
      } else {
        laid.labels.push_back(
            {QRectF(x, YOfValue(need, value) - line / 2, w, line), text, Qt::AlignRight | Qt::AlignVCenter});
      }
    }
  }

  // The day axis: the days' names under their middles while they are wide, else under their
  // starts, never left of the plot (where the values' labels are) and never on each other.
  const qreal dayWidth = metrics.horizontalAdvance(DayName(laid.first + laid.span)) + 4;
  int dayStep = 1;
  for (int index = 0;; ++index) {
    dayStep = DayStep(index);
    if (dayStep * perDay >= dayWidth + 10 || dayStep >= 1 << 30) break;
  }
  const bool centred = dayStep == 1;
  // The first day, then the days whose number (day + 1) the step divides; or, where that leaves a
  // short axis too few names (a late day's six digits), the first day and every step from it.
  const auto lay = [&](bool fromFirst, std::vector<int>& days, std::vector<Label>& names) {
    qreal lastRight = -1e9;
    const int firstStepped = fromFirst ? laid.first + dayStep : ((laid.first + 1) / dayStep + 1) * dayStep - 1;
    for (int day = laid.first; day < laid.first + laid.span;
         day = day == laid.first && day < firstStepped ? firstStepped : day + dayStep) {
      const QString name = DayName(day);
      const qreal width = metrics.horizontalAdvance(name) + 4;
      const qreal at = centred ? XOfDay(day + 0.5) : XOfDay(day);
      QRectF rect(at - width / 2, plot.bottom() + 3, width, line);
      if (rect.left() < plot.left()) rect.moveLeft(plot.left());
      if (rect.right() > this->width() - 2) rect.moveRight(this->width() - 2);
      if (rect.left() < lastRight + 8) {
        // The first day's name gives way to the step's.
        if (days.size() != 1 || days.front() != laid.first) continue;
        days.pop_back();
        names.pop_back();
      }
      days.push_back(day);
      names.push_back({rect, name});
      lastRight = rect.right();
    }
  };
  std::vector<Label> names;
  lay(false, laid.days, names);
  if (names.size() < static_cast<std::size_t>(std::min(laid.span, 3))) {
    std::vector<int> days;
    std::vector<Label> more;
    lay(true, days, more);
    if (more.size() > names.size()) {
      laid.days = std::move(days);
      names = std::move(more);
    }
  }
  laid.labels.insert(laid.labels.end(), names.begin(), names.end());

  // The rows: each day's counts written out where every day has room for them.
  for (int row = 0; row < kRows; ++row) {
    bool room = true;
    int most = 0;
    for (const DaySummary& day : days_) {
      qreal needed = 2;
      for (const Count& count : CountsOf(day, row)) {
        if (count.count > 0) needed += PillWidth(metrics, count.count) + 2;
        most = std::max(most, count.count);
      }
      room = room && needed <= perDay * std::max(day.days, 1);
    }
    laid.counted[static_cast<std::size_t>(row)] = room;
    laid.most[static_cast<std::size_t>(row)] = most;
  }
  // The rows are named by the game's own pictures: the bottle, the crying, the syringe, the arrows.
  const std::array<std::array<int, 2>, kRows> pictures = {{{1, 0}, {0, 0}, {7, 0}, {9, 11}}};
  for (int row = 0; row < kRows; ++row) {
    const QRectF& at = laid.rows[static_cast<std::size_t>(row)];
    const auto& buttons = pictures[static_cast<std::size_t>(row)];
    const qreal right = left - 6;
    if (buttons[1] != 0) {
      laid.marks.push_back({QRectF(right - 2 * kIcon, at.top(), kIcon, kIcon), buttons[0], 0});
      laid.marks.push_back({QRectF(right - kIcon, at.top(), kIcon, kIcon), buttons[1], 0});
    } else if (buttons[0] != 0) {
      laid.marks.push_back({QRectF(right - kIcon, at.top(), kIcon, kIcon), buttons[0], 0});
    } else {
      laid.marks.push_back({QRectF(right - kIcon + 3, at.top() + 3, kIcon - 6, kIcon - 6), 0, kCryColor});
    }
  }

  // How the needs are drawn, above their plots; the marks' legend beneath the rows.
  const qreal top = (kTop - line) / 2 - 1;
  laid.marks.push_back({QRectF(plot.left(), top + line / 2 - 5, 18, 10), -1, 0});
  const QString how = QString::fromUtf8("線：每天的平均；淡色：當天最低到最高");
  laid.labels.push_back(
      {QRectF(plot.left() + 24, top, metrics.horizontalAdvance(how) + 2, line), how, Qt::AlignLeft | Qt::AlignVCenter});

  struct Item {
    int button;
    QRgb colour;
    const char* name;
  };
  const Item items[] = {{1, 0, "餵奶"},   {0, kCryColor, "哭了"},     {0, kHardCryColor, "哭得很厲害"},
                        {7, 0, "看醫生"}, {0, kWonColor, "遊戲贏了"}, {0, kLostColor, "輸了"}};
  qreal x = plot.left();
  const qreal legendTop = laid.rows[kRows - 1].bottom() + 6;
  for (const Item& item : items) {
    const QString name = QString::fromUtf8(item.name);
    const qreal width = metrics.horizontalAdvance(name) + 2;
    if (x + kIcon + 4 + width > this->width() - 2) break;
    const QRectF mark = item.button ? QRectF(x, legendTop + (line - kIcon) / 2, kIcon, kIcon)
                                    : QRectF(x + 3, legendTop + (line - 10) / 2, 10, 10);
    laid.marks.push_back({mark, item.button, item.colour});
    laid.labels.push_back({QRectF(x + kIcon + 4, legendTop, width, line), name, Qt::AlignLeft | Qt::AlignVCenter});
    x += kIcon + 4 + width + 12;
  }
  return laid;
}

QRectF DiaryChart::PlotArea() const { return Laid().plot; }
int DiaryChart::Lowest() const { return Laid().lowest; }
int DiaryChart::Highest() const { return Laid().highest; }
QRectF DiaryChart::MarkRow(int row) const {
  return Laid().rows[static_cast<std::size_t>(std::clamp(row, 0, kRows - 1))];
}
std::vector<DiaryChart::Label> DiaryChart::Labels() const { return Laid().labels; }

qreal DiaryChart::XOfDay(qreal day) const {
  const Layout& laid = *layout_;
  return laid.plot.left() + (day - laid.first) * laid.plot.width() / laid.span;
}

qreal DiaryChart::YOfValue(int need, qreal value) const {
  const Layout& laid = *layout_;
  const QRectF& area = laid.needs[static_cast<std::size_t>(std::clamp(need, 0, 3))];
  const qreal shown = std::clamp<qreal>(value, laid.lowest, laid.highest);
  return area.bottom() - (shown - laid.lowest) * area.height() / (laid.highest - laid.lowest);
}

QPointF DiaryChart::PointAt(int need, qreal day, qreal value) const {
  Laid();
  return {XOfDay(day), YOfValue(need, value)};
}

QRectF DiaryChart::NeedArea(int need) const { return Laid().needs[static_cast<std::size_t>(std::clamp(need, 0, 3))]; }

int DiaryChart::DayAt(qreal x) const {
  const Layout& laid = Laid();
  if (days_.empty() || x < laid.plot.left() || x > laid.plot.right()) return -1;
  const int day = laid.first + static_cast<int>(std::floor((x - laid.plot.left()) * laid.span / laid.plot.width()));
  // The last summary that begins on or before the day, if its days reach it.
  const auto after = std::upper_bound(days_.begin(), days_.end(), day,
                                      [](int number, const DaySummary& summary) { return number < summary.day; });
  if (after == days_.begin()) return -1;
  const auto found = std::prev(after);
  return day < EndOf(*found) ? static_cast<int>(found - days_.begin()) : -1;
}

QString DiaryChart::DayText(int index) const {
  if (index < 0 || index >= static_cast<int>(days_.size())) return {};
  const DaySummary& day = days_[static_cast<std::size_t>(index)];
  QStringList lines = {DaysName(day)};
  if (day.ticks > 0) {
    for (int need = 0; need < 4; ++need) {
      const NeedDay& shown = day.needs[static_cast<std::size_t>(need)];
      lines << QString::fromUtf8("%1 %2%（最低 %3%，最高 %4%）")
                   .arg(NeedName(need))
                   .arg(Shown(static_cast<int>(std::lround(shown.mean))))
                   .arg(Shown(shown.min))
                   .arg(Shown(shown.max));
    }
  }
  const QString happened = DayHappenings(day);
  lines << (happened.isEmpty() ? QString::fromUtf8("沒有哭，也沒有餵奶、看醫生或玩遊戲") : happened);
  if (day.gaps > 0) lines << QString::fromUtf8("之前有 %1 段日子沒記到").arg(day.gaps);
  return lines.join(u'\n');
}

void DiaryChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(Laid().font);
  PaintBackdrop(painter);
  PaintGrid(painter);
  PaintNeeds(painter);
  PaintMarks(painter);
  PaintLabels(painter);
  PaintLegend(painter);
  PaintHover(painter);
}

// The paper, and every other day (or every other stretch between the day labels) a faint band.
void DiaryChart::PaintBackdrop(QPainter& painter) const {
  const Layout& laid = *layout_;
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const QColor band = palette().color(QPalette::AlternateBase);
  const qreal top = laid.plot.top(), bottom = laid.rows[kRows - 1].bottom();
  const qreal perDay = laid.plot.width() / laid.span;
  if (perDay >= 6) {
    for (int day = laid.first + 1; day < laid.first + laid.span; day += 2) {
      painter.fillRect(QRectF(XOfDay(day), top, perDay, bottom - top), band);
    }
    return;
  }
  for (std::size_t i = 1; i < laid.days.size(); i += 2) {
    const qreal to = i + 1 < laid.days.size() ? XOfDay(laid.days[i + 1]) : laid.plot.right();
    painter.fillRect(QRectF(XOfDay(laid.days[i]), top, to - XOfDay(laid.days[i]), bottom - top), band);
  }
}

void DiaryChart::PaintGrid(QPainter& painter) const {
  const Layout& laid = *layout_;
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DotLine));
  for (int need = 0; need < 4; ++need) {
    const QRectF& area = laid.needs[static_cast<std::size_t>(need)];
    for (int value : laid.values) {
      const qreal y = YOfValue(need, value);
      painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    for (int day : laid.days) {
      const qreal x = XOfDay(day);
      painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
  }
  painter.setPen(QPen(palette().color(QPalette::Dark), 1));
  for (const QRectF& area : laid.needs) painter.drawLine(area.bottomLeft(), area.bottomRight());
  // Where the diary missed some days (a gap ends in the summary), a dashed line at its start.
  painter.setPen(QPen(palette().color(QPalette::Dark), 1, Qt::DashLine));
  for (const DaySummary& day : days_) {
    if (day.gaps == 0) continue;
    const qreal x = XOfDay(day.day);
    painter.drawLine(QPointF(x, laid.plot.top()), QPointF(x, laid.plot.bottom()));
  }
}

// Each need's day means as a line, in a faint band from the day's lowest to its highest; a day
// without ticks, a day missing, or a gap the diary never got, breaks them.
void DiaryChart::PaintNeeds(QPainter& painter) const {
  const Layout& laid = *layout_;
  const qreal perDay = laid.plot.width() / laid.span;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.save();
  for (int need = 0; need < 4; ++need) {
    const auto n = static_cast<std::size_t>(need);
    painter.setClipRect(laid.needs[n].adjusted(-3, -3, 3, 3));
    QColor faint = NeedColor(need);
    faint.setAlpha(40);
    std::size_t from = 0;
    while (from < days_.size()) {
      if (days_[from].ticks == 0) {
        ++from;
        continue;
      }
      std::size_t to = from + 1;
      while (to < days_.size() && days_[to].ticks > 0 && days_[to].gaps == 0 && days_[to].day == EndOf(days_[to - 1]))
        ++to;
      QPolygonF means, band;
      for (std::size_t i = from; i < to; ++i) {
        means << PointAt(need, MiddleOf(days_[i]), std::clamp(days_[i].needs[n].mean, 0.0f, 100.0f));
        band << PointAt(need, MiddleOf(days_[i]), Shown(days_[i].needs[n].max));
      }
      for (std::size_t i = to; i-- > from;) band << PointAt(need, MiddleOf(days_[i]), Shown(days_[i].needs[n].min));
      const qreal wide = perDay * std::max(days_[from].days, 1);
      painter.setPen(Qt::NoPen);
      painter.setBrush(faint);
      if (means.size() == 1) {
        // A day alone: its band as a bar, its mean as a dot.
        const qreal half = std::clamp<qreal>(wide * 0.3, 2, 10);
        painter.drawRect(QRectF(QPointF(band[0].x() - half, band[0].y()), QPointF(band[1].x() + half, band[1].y())));
      } else {
        painter.drawPolygon(band);
      }
      painter.setPen(QPen(NeedColor(need), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPolyline(means);
      if (means.size() == 1 || wide >= 12) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(NeedColor(need));
        for (const QPointF& point : means) painter.drawEllipse(point, 2.5, 2.5);
      }
      from = to;
    }
  }
  painter.restore();
}

// One mark a day and row: its counts written in rounded marks of their colours where the days
// are wide enough, else a bar as high as the count is large.
void DiaryChart::PaintMarks(QPainter& painter) const {
  const Layout& laid = *layout_;
  const QFontMetricsF metrics(laid.font);
  for (int row = 0; row < kRows; ++row) {
    const auto r = static_cast<std::size_t>(row);
    const QRectF& at = laid.rows[r];
    if (laid.most[r] == 0) continue;
    painter.setRenderHint(QPainter::Antialiasing, laid.counted[r]);
    for (const DaySummary& day : days_) {
      const std::array<Count, 2> counts = CountsOf(day, row);
      if (laid.counted[r]) {
        qreal width = -2;
        for (const Count& count : counts) width += count.count > 0 ? PillWidth(metrics, count.count) + 2 : 0;
        qreal x = XOfDay(MiddleOf(day)) - width / 2;
        for (const Count& count : counts) {
          if (count.count == 0) continue;
          const QRectF pill(x, at.top() + 1, PillWidth(metrics, count.count), at.height() - 2);
          painter.setPen(Qt::NoPen);
          painter.setBrush(QColor::fromRgb(count.colour));
          painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
          painter.setPen(Qt::white);
          painter.drawText(pill, Qt::AlignCenter, QString::number(count.count));
          x += pill.width() + 2;
        }
        continue;
      }
      // Bars a pixel apart while there is room, stacked when a row counts two things.
      const qreal left = std::floor(XOfDay(day.day)), right = std::floor(XOfDay(EndOf(day)));
      const qreal width = std::max<qreal>(1, right - left - (right - left >= 4 ? 1 : 0));
      qreal bottom = at.bottom();
      for (const Count& count : counts) {
        if (count.count == 0) continue;
        const qreal height = std::max<qreal>(2, std::round(count.count * at.height() / laid.most[r]));
        const qreal shown = std::min(height, bottom - at.top());
        painter.fillRect(QRectF(left, bottom - shown, width, shown), QColor::fromRgb(count.colour));
        bottom -= shown;
        if (bottom <= at.top()) break;
      }
    }
  }
}

void DiaryChart::PaintLabels(QPainter& painter) const {
  const Layout& laid = *layout_;
  const QColor text = palette().color(QPalette::Text);
  for (const Label& label : laid.labels) {
    QFont font = laid.font;
    font.setBold(label.colour != 0);
    painter.setFont(font);
    painter.setPen(label.colour ? QColor::fromRgb(label.colour) : text);
    painter.drawText(label.rect, label.alignment, label.text);
  }
  painter.setFont(laid.font);
}

void DiaryChart::PaintLegend(QPainter& painter) const {
  Layout& laid = *layout_;
  painter.setRenderHint(QPainter::Antialiasing, true);
  const qreal ratio = painter.device()->devicePixelRatioF();
  if (laid.tilesRatio != ratio) {
    laid.tiles.clear();
    for (const Layout::Mark& mark : laid.marks) {
      laid.tiles.push_back(mark.button > 0 ? ButtonTile(mark.button, static_cast<int>(mark.rect.width()), ratio)
                                           : QImage());
    }
    laid.tilesRatio = ratio;
  }
  for (std::size_t i = 0; i < laid.marks.size(); ++i) {
    const Layout::Mark& mark = laid.marks[i];
    if (mark.button > 0) {
      painter.drawImage(mark.rect.topLeft(), laid.tiles[i]);
    } else if (mark.button < 0) {
      // A need: its band with its line through it.
      QColor faint = palette().color(QPalette::Text);
      faint.setAlpha(40);
      painter.fillRect(mark.rect, faint);
      painter.setPen(QPen(palette().color(QPalette::Text), 2, Qt::SolidLine, Qt::RoundCap));
      painter.drawLine(QPointF(mark.rect.left() + 1, mark.rect.center().y()),
                       QPointF(mark.rect.right() - 1, mark.rect.center().y()));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgb(mark.colour));
      painter.drawRoundedRect(mark.rect, 3, 3);
    }
  }
}

void DiaryChart::PaintHover(QPainter& painter) const {
  if (hovered_ < 0 || hovered_ >= static_cast<int>(days_.size())) return;
  const Layout& laid = *layout_;
  const DaySummary& day = days_[static_cast<std::size_t>(hovered_)];
  const qreal left = XOfDay(day.day), right = std::max(XOfDay(EndOf(day)), left + 2);
  QColor shade = palette().color(QPalette::Highlight);
  shade.setAlpha(50);
  painter.fillRect(QRectF(left, laid.plot.top(), right - left, laid.rows[kRows - 1].bottom() - laid.plot.top()), shade);
}

bool DiaryChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int day = DayAt(help->pos().x());
    if (day < 0) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    // In the diary's own faces: a tip's own font would set the digits in the Ming face's thin Latin.
    const QFont face = Laid().font;
    QString families;
    for (const QString& family : face.families()) families += QStringLiteral("'%1',").arg(family);
    families.chop(1);
    QToolTip::showText(help->globalPos(),
                       QStringLiteral("<p style=\"white-space:pre; font-family:%1\">%2</p>")
                           .arg(families, DayText(day).toHtmlEscaped()),
                       this);
    return true;
  }
  return QWidget::event(event);
}

void DiaryChart::mouseMoveEvent(QMouseEvent* event) {
  const int day = DayAt(event->position().x());
  if (day != hovered_) {
    hovered_ = day;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void DiaryChart::leaveEvent(QEvent* event) {
  hovered_ = -1;
  update();
  QWidget::leaveEvent(event);
}

}  // namespace diary
