#include "diary/DiaryChart.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cmath>

namespace diary {

namespace {

constexpr qreal kLeft = 44, kRight = 14, kTop = 30, kBottom = 84;
constexpr qreal kRowHeight = 14;

// Told apart also by those who do not see red and green well.
constexpr std::array<QRgb, 4> kNeedColors = {0xffd55e00, 0xff0072b2, 0xff009e73, 0xffcc79a7};
constexpr std::array<const char*, 4> kNeedNames = {"健康", "食物", "舒服", "滿意"};
constexpr std::array<const char*, 13> kEvents = {"在微笑", "在睡覺", "正在熟睡", "天氣炎熱", "屋外下大雨",
                                                 "在玩",   "東張西望", "很高興", "流鼻水了", "在發呆",
                                                 "在沉思", "感到不舒服", "掉到床下"};
constexpr std::array<const char*, 6> kCares = {"餵奶", "換尿布", "換衣服", "吃奶嘴", "抱抱", "看醫生"};

int Value(const NeedValues& needs, int need) {
  const std::array<std::int16_t, 4> values = {needs.health, needs.food, needs.comfort, needs.satisfaction};
  return values[static_cast<std::size_t>(need)];
}

void DrawMark(QPainter& painter, QPointF at, const Entry& entry) {
  painter.setPen(Qt::NoPen);
  const qreal r = 4;
  if (entry.kind == Kind::Tick) {
    painter.setBrush(QColor::fromRgb(entry.what == kCriedHard ? kHardCryColor : kCryColor));
    painter.drawEllipse(at, entry.what == kCriedHard ? r + 1 : r, entry.what == kCriedHard ? r + 1 : r);
  } else if (entry.kind == Kind::Care) {
    painter.setBrush(QColor::fromRgb(kDoctorColor));
    painter.drawRect(QRectF(at.x() - 1.5, at.y() - r, 3, 2 * r));
    painter.drawRect(QRectF(at.x() - r, at.y() - 1.5, 2 * r, 3));
  } else {
    painter.setBrush(QColor::fromRgb(entry.flag ? kWonColor : kLostColor));
    QPainterPath triangle;
    const qreal s = entry.flag ? -1 : 1;  // up for a win, down for a loss
    triangle.moveTo(at.x(), at.y() + s * r);
    triangle.lineTo(at.x() - r, at.y() - s * r);
    triangle.lineTo(at.x() + r, at.y() - s * r);
    triangle.closeSubpath();
    painter.drawPath(triangle);
  }
}

// Whether an entry is marked on the time line, and on which row.
int MarkRowOf(const Entry& entry) {
  if (entry.kind == Kind::Tick) return entry.what == kCried || entry.what == kCriedHard ? 0 : -1;
  if (entry.kind == Kind::Care) return entry.what == static_cast<std::uint8_t>(Care::Doctor) ? 1 : -1;
  return 1;
}

}  // namespace

QColor NeedColor(int need) { return QColor::fromRgb(kNeedColors[static_cast<std::size_t>(need)]); }
QString NeedName(int need) { return QString::fromUtf8(kNeedNames[static_cast<std::size_t>(need)]); }
int DayOfAge(int age) { return std::max(age, 0) / kTicksPerDay + 1; }

QString WhatHappened(const Entry& entry) {
  switch (entry.kind) {
    case Kind::Tick: {
      QString what = entry.what == kCried       ? QString::fromUtf8("哭了")
                     : entry.what == kCriedHard ? QString::fromUtf8("哭得很厲害")
                                                : QString::fromUtf8(kEvents[std::min<std::size_t>(entry.what, 12)]);
      if (entry.flag) what += QString::fromUtf8(",被帶走了");
      return what;
    }
    case Kind::Care: return QString::fromUtf8(kCares[std::min<std::size_t>(entry.what, 5)]);
    case Kind::Game:
      return QString::fromUtf8(entry.what == static_cast<std::uint8_t>(Game::Picture) ? "猜圖樣:" : "猜頭轉向:") +
             QString::fromUtf8(entry.flag ? "贏了" : "輸了");
  }
  return {};
}

QString DayHappenings(const DaySummary& d) {
  QStringList parts;
  auto put = [&](int count, const char* what) {
    if (count > 0) parts << QString::fromUtf8(what).arg(count);
  };
  put(d.feeds, "餵奶 %1 次");
  put(d.cries, "哭了 %1 次");
  put(d.hardCries, "哭得很厲害 %1 次");
  put(d.doctorVisits, "看醫生 %1 次");
  put(d.gamesWon, "遊戲贏了 %1 次");
  put(d.gamesLost, "遊戲輸了 %1 次");
  if (d.gaps > 0) parts << QString::fromUtf8("之前有一段沒記到");
  return parts.join(QString::fromUtf8("、"));
}

DiaryChart::DiaryChart(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAccessibleName(QString::fromUtf8("需要的圖表"));
  setAccessibleDescription(QString::fromUtf8("同樣的數字在「表格」分頁裡"));
}

void DiaryChart::SetDays(std::vector<DaySummary> days) {
  baby_ = nullptr;
  days_ = std::move(days);
  hovered_ = -1;
  firstAge_ = days_.empty() ? 0 : days_.front().day * kTicksPerDay;
  lastAge_ = days_.empty() ? 0 : (days_.back().day + days_.back().days) * kTicksPerDay;
  // At least one day wide, so that a newborn's few ticks do not fill the width.
  lastAge_ = std::max(lastAge_, firstAge_ + kTicksPerDay);
  update();
}

int DiaryChart::DayNear(qreal x) const {
  int nearest = -1;
  qreal best = 1e9;
  for (std::size_t i = 0; i < days_.size(); ++i) {
    const DaySummary& d = days_[i];
    const qreal distance = std::abs(XOfAge((d.day + d.days / 2.0) * kTicksPerDay) - x);
    if (distance < best) {
      best = distance;
      nearest = static_cast<int>(i);
    }
  }
  return best <= 12 ? nearest : -1;
}

void DiaryChart::PaintDays(QPainter& painter) {
  const QRectF plot = PlotArea();
  for (int need = 0; need < 4; ++need) {
    QPolygonF line;
    auto flush = [&] {
      painter.setPen(QPen(NeedColor(need), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.drawPolyline(line);
      if (line.size() * 10 < plot.width()) {
        painter.setBrush(NeedColor(need));
        for (const QPointF& point : line) painter.drawEllipse(point, 2.5, 2.5);
      }
      line.clear();
    };
    std::int32_t expected = days_.empty() ? 0 : days_.front().day;
    for (const DaySummary& d : days_) {
      // Days missing in between, or a stretch the diary never got: the line stops.
      if ((d.day != expected || d.gaps > 0) && !line.isEmpty()) flush();
      expected = d.day + d.days;
      if (d.ticks == 0) continue;
      const qreal x = XOfAge((d.day + d.days / 2.0) * kTicksPerDay);
      const int value = std::clamp(static_cast<int>(std::lround(d.needs[static_cast<std::size_t>(need)].mean)), 0, 100);
      line << QPointF(x, PointAt(firstAge_, value).y());
    }
    if (!line.isEmpty()) flush();
  }
  for (const DaySummary& d : days_) {
    const qreal x = XOfAge((d.day + d.days / 2.0) * kTicksPerDay);
    if (d.cries || d.hardCries) {
      DrawMark(painter, QPointF(x, MarkRow(0).center().y()), {Kind::Tick, d.hardCries ? kCriedHard : kCried});
    }
    if (d.doctorVisits) {
      DrawMark(painter, QPointF(x, MarkRow(1).center().y()), {Kind::Care, static_cast<std::uint8_t>(Care::Doctor)});
    } else if (d.gamesWon || d.gamesLost) {
      DrawMark(painter, QPointF(x, MarkRow(1).center().y()), {Kind::Game, 0, d.gamesWon >= d.gamesLost});
    }
    if (d.gaps) {
      painter.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
      const qreal at = XOfAge(d.day * kTicksPerDay);
      painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    }
  }
  if (hovered_ >= 0 && hovered_ < static_cast<int>(days_.size())) {
    const DaySummary& d = days_[static_cast<std::size_t>(hovered_)];
    const qreal at = XOfAge((d.day + d.days / 2.0) * kTicksPerDay);
    painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
    painter.drawLine(QPointF(at, plot.top()), QPointF(at, MarkRow(1).bottom()));
  }
}

void DiaryChart::SetBaby(const Baby* baby) {
  days_.clear();
  baby_ = baby;
  hovered_ = -1;
  firstAge_ = baby ? baby->beginning.age : 0;
  lastAge_ = baby ? std::max<int>(baby->lastAge, firstAge_) : 0;
  if (baby) {
    for (const Entry& entry : baby->entries) {
      firstAge_ = std::min<int>(firstAge_, entry.age);
      lastAge_ = std::max<int>(lastAge_, entry.age);
    }
  }
  // At least one day wide, so that a newborn's few ticks do not fill the width.
  lastAge_ = std::max(lastAge_, firstAge_ + kTicksPerDay);
  update();
}

QRectF DiaryChart::PlotArea() const {
  return QRectF(kLeft, kTop, std::max<qreal>(width() - kLeft - kRight, 10), std::max<qreal>(height() - kTop - kBottom, 10));
}

qreal DiaryChart::XOfAge(qreal age) const {
  const QRectF plot = PlotArea();
  return plot.left() + (age - firstAge_) * plot.width() / (lastAge_ - firstAge_);
}

QPointF DiaryChart::PointAt(int age, int value) const {
  const QRectF plot = PlotArea();
  const int shown = std::clamp(value, 0, 100);
  return {XOfAge(age), plot.bottom() - shown * plot.height() / 100.0};
}

QRectF DiaryChart::MarkRow(int row) const {
  const QRectF plot = PlotArea();
  return QRectF(plot.left(), plot.bottom() + 22 + row * (kRowHeight + 2), plot.width(), kRowHeight);
}

int DiaryChart::EntryNear(qreal x) const {
  if (!baby_ || baby_->entries.empty()) return -1;
  int nearest = -1;
  qreal best = 1e9;
  for (std::size_t i = 0; i < baby_->entries.size(); ++i) {
    const qreal distance = std::abs(XOfAge(baby_->entries[i].age) - x);
    // Of entries at one age the last counts: it shows the needs as they were left.
    if (distance <= best) {
      best = distance;
      nearest = static_cast<int>(i);
    }
  }
  return best <= 12 ? nearest : -1;
}

void DiaryChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRectF plot = PlotArea();
  const QColor text = palette().color(QPalette::Text);
  const QColor grid = palette().color(QPalette::Mid);
  QFont small = font();
  small.setPixelSize(12);
  painter.setFont(small);

  // The legend: the four needs, then the marks.
  qreal x = plot.left();
  for (int need = 0; need < 4; ++need) {
    painter.fillRect(QRectF(x, 9, 16, 4), NeedColor(need));
    painter.setPen(text);
    painter.drawText(QRectF(x + 20, 2, 40, 18), Qt::AlignLeft | Qt::AlignVCenter, NeedName(need));
    x += 62;
  }

  // Every other day a faint band, so that the days read at a glance, while they are wide enough.
  const QColor band = palette().color(QPalette::AlternateBase);
  const bool banded = (lastAge_ - firstAge_) / kTicksPerDay * 4 < plot.width();
  for (int day = DayOfAge(firstAge_); banded && (day - 1) * kTicksPerDay < lastAge_; ++day) {
    if (day % 2 != 0) continue;
    const qreal from = XOfAge(std::max((day - 1) * kTicksPerDay, firstAge_));
    const qreal to = XOfAge(std::min(day * kTicksPerDay, lastAge_));
    painter.fillRect(QRectF(from, plot.top(), to - from, MarkRow(1).bottom() - plot.top()), band);
  }
  // The mark rows' names, beside them.
  painter.setPen(text);
  painter.drawText(QRectF(0, MarkRow(0).top() - 2, kLeft - 6, kRowHeight + 4), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromUtf8("哭鬧"));
  painter.drawText(QRectF(0, MarkRow(1).top() - 2, kLeft - 6, kRowHeight + 4), Qt::AlignRight | Qt::AlignVCenter,
                   QString::fromUtf8("大事"));

  // The grid: 0, 50 and 100 %, and the days.
  painter.setPen(QPen(grid, 1, Qt::DotLine));
  for (int value : {0, 50, 100}) {
    const qreal y = PointAt(firstAge_, value).y();
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
  }
  painter.setPen(text);
  for (int value : {0, 50, 100}) {
    const qreal y = PointAt(firstAge_, value).y();
    painter.drawText(QRectF(0, y - 9, kLeft - 6, 18), Qt::AlignRight | Qt::AlignVCenter, QString("%1%").arg(value));
  }
  const int days = (lastAge_ - firstAge_) / kTicksPerDay + 1;
  const int labelEvery = std::max(1, static_cast<int>(std::ceil(days * 56.0 / std::max<qreal>(plot.width(), 1))));
  for (int day = DayOfAge(firstAge_); (day - 1) * kTicksPerDay <= lastAge_; ++day) {
    const int age = (day - 1) * kTicksPerDay;
    if ((day - 1) % labelEvery != 0) continue;
    const QString name = QString::fromUtf8("第%1天").arg(day);
    if (age >= firstAge_) {
      painter.setPen(QPen(grid, 1, Qt::DotLine));
      painter.drawLine(QPointF(XOfAge(age), plot.top()), QPointF(XOfAge(age), plot.bottom()));
    }
    // Each day's name in the middle of its band while the days are wide; at their starts when not.
    const qreal from = XOfAge(std::max(age, firstAge_)), to = XOfAge(std::min(age + kTicksPerDay, lastAge_));
    const qreal at = labelEvery == 1 ? (from + to) / 2 : from;
    if (labelEvery == 1 ? to - from < painter.fontMetrics().horizontalAdvance(name) + 4 : age < firstAge_) continue;
    painter.setPen(text);
    painter.drawText(QRectF(at - 30, plot.bottom() + 2, 60, 18), Qt::AlignCenter, name);
  }
  // The marks' legend, beneath their rows.
  struct Sample {
    Entry entry;
    const char* name;
  };
  const Sample samples[] = {{{Kind::Tick, kCried, false, 0, {}}, "哭了"},
                            {{Kind::Tick, kCriedHard, false, 0, {}}, "哭得很厲害"},
                            {{Kind::Care, static_cast<std::uint8_t>(Care::Doctor), false, 0, {}}, "看醫生"},
                            {{Kind::Game, 0, true, 0, {}}, "遊戲贏了"},
                            {{Kind::Game, 0, false, 0, {}}, "遊戲輸了"}};
  x = plot.left();
  const qreal legendY = MarkRow(1).bottom() + 12;
  painter.setRenderHint(QPainter::Antialiasing, true);
  for (const Sample& sample : samples) {
    DrawMark(painter, QPointF(x + 6, legendY), sample.entry);
    const QString name = QString::fromUtf8(sample.name);
    painter.setPen(text);
    painter.drawText(QRectF(x + 14, legendY - 9, 90, 18), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += 14 + painter.fontMetrics().horizontalAdvance(name) + 16;
  }

  if (!baby_) {
    PaintDays(painter);
    return;
  }
  // The needs, from where the diary begins through the ticks; while the points lie far apart each
  // is marked, so that a newborn's first tick is seen. A long life is drawn by its days' means (or
  // of several days), so that the lines stay readable instead of filling the plot.
  const int ticks = static_cast<int>(std::count_if(baby_->entries.begin(), baby_->entries.end(),
                                                   [](const Entry& entry) { return entry.kind == Kind::Tick; }));
  int bucket = 1;
  if (ticks * 3 > plot.width()) {
    bucket = kTicksPerDay;
    while ((lastAge_ - firstAge_) / bucket * 3 > plot.width()) bucket += kTicksPerDay;
  }
  for (int need = 0; need < 4; ++need) {
    QPolygonF line;
    line << PointAt(baby_->beginning.age, Value(baby_->beginning.needs, need));
    long long sum = 0;
    int count = 0;
    int inBucket = -1;
    auto flush = [&] {
      if (count == 0) return;
      const int middle = std::min(firstAge_ + inBucket * bucket + bucket / 2, lastAge_);
      line << PointAt(middle, static_cast<int>(std::lround(static_cast<double>(sum) / count)));
      sum = count = 0;
    };
    for (const Entry& entry : baby_->entries) {
      if (entry.kind != Kind::Tick) continue;
      if (bucket == 1) {
        line << PointAt(entry.age, Value(entry.needs, need));
        continue;
      }
      const int index = (entry.age - firstAge_) / bucket;
      if (index != inBucket) flush();
      inBucket = index;
      sum += std::clamp(Value(entry.needs, need), 0, 100);
      ++count;
    }
    flush();
    painter.setPen(QPen(NeedColor(need), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
    if (line.size() * 10 < plot.width()) {
      painter.setBrush(NeedColor(need));
      for (const QPointF& point : line) painter.drawEllipse(point, 2.5, 2.5);
    }
  }
  for (const Entry& entry : baby_->entries) {
    const int row = MarkRowOf(entry);
    if (row >= 0) DrawMark(painter, QPointF(XOfAge(entry.age), MarkRow(row).center().y()), entry);
    if (entry.kind == Kind::Tick && entry.flag) {
      painter.setPen(QPen(QColor::fromRgb(kHardCryColor), 2));
      const qreal at = XOfAge(entry.age);
      painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
    }
  }
  if (hovered_ >= 0 && hovered_ < static_cast<int>(baby_->entries.size())) {
    const qreal at = XOfAge(baby_->entries[static_cast<std::size_t>(hovered_)].age);
    painter.setPen(QPen(text, 1, Qt::DashLine));
    painter.drawLine(QPointF(at, plot.top()), QPointF(at, MarkRow(1).bottom()));
  }
}

bool DiaryChart::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && !baby_) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int near = DayNear(help->pos().x());
    if (near < 0) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    const DaySummary& d = days_[static_cast<std::size_t>(near)];
    QString tip = d.days > 1 ? QString::fromUtf8("第%1–%2天\n").arg(d.day + 1).arg(d.day + d.days)
                             : QString::fromUtf8("第%1天\n").arg(d.day + 1);
    for (int need = 0; need < 4; ++need) {
      const NeedDay& n = d.needs[static_cast<std::size_t>(need)];
      tip += QString("%1 %2% (%3–%4)  ").arg(NeedName(need)).arg(std::lround(n.mean)).arg(n.min).arg(n.max);
    }
    tip = tip.trimmed() + "\n" + DayHappenings(d);
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int near = EntryNear(help->pos().x());
    if (near < 0) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    const Entry& entry = baby_->entries[static_cast<std::size_t>(near)];
    QString tip = QString::fromUtf8("第%1天\n").arg(DayOfAge(entry.age));
    for (int need = 0; need < 4; ++need) tip += QString("%1 %2%  ").arg(NeedName(need)).arg(Value(entry.needs, need));
    tip = tip.trimmed() + "\n" + WhatHappened(entry);
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
  }
  return QWidget::event(event);
}

void DiaryChart::mouseMoveEvent(QMouseEvent* event) {
  const int near = baby_ ? EntryNear(event->position().x()) : DayNear(event->position().x());
  if (near != hovered_) {
    hovered_ = near;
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
