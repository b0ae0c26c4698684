#pragma once
// The chart of a baby's four needs over its days, one above the other: each day's mean as a line
// in a faint band from its lowest to its highest; beneath them one mark a day for the feeds, the
// crying, the doctor's visits and the games, with their counts. Drawn with QPainter at any pixel ratio, from
// the days' summaries alone, so that a year paints as fast as a week.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

#include "diary/DaySummary.h"
#include "diary/DiaryFile.h"

namespace diary {

// The four needs' colours and names, in the order health, food, comfort, satisfaction.
QColor NeedColor(int need);
QString NeedName(int need);
inline constexpr QRgb kFeedColor = 0xff0072b2;
inline constexpr QRgb kCryColor = 0xffe69f00;
inline constexpr QRgb kHardCryColor = 0xffc00000;
inline constexpr QRgb kDoctorColor = 0xff00895a;
inline constexpr QRgb kWonColor = 0xffb8860b;
inline constexpr QRgb kLostColor = 0xff707070;

// What happened at an entry, in words ("餵奶", "哭得很厲害", "猜圖樣:贏了").
QString WhatHappened(const Entry& entry);
// What happened on a day or a stretch of days, in words ("餵奶 2 次、哭了 1 次"); empty for nothing.
QString DayHappenings(const DaySummary& day);
// "第3天": the day of the baby's life an age in ticks falls on.
int DayOfAge(int age);

class DiaryChart : public QWidget {
 public:
  // The rows of marks beneath the needs, top to bottom.
  enum Row { kFeeds, kCrying, kDoctor, kGames, kRows };

  explicit DiaryChart(QWidget* parent = nullptr);

  // The days in their order, oldest first: a summary stands for `days` days from its `day`. Days
  // with no summary, and a summary after a gap, break the needs' lines.
  void SetDays(std::vector<DaySummary> days);
  const std::vector<DaySummary>& Days() const { return days_; }

  // Where the plots of the needs lie, together and each, and where a need's value on a day of
  // life (DaySummary::day, plus a fraction: .5 is its middle) is drawn, in widget pixels.
  QRectF PlotArea() const;
  QRectF NeedArea(int need) const;
  QPointF PointAt(int need, qreal day, qreal value) const;
  // The values the plot's height spans.
  int Lowest() const;
  int Highest() const;
  QRectF MarkRow(int row) const;
  // The index in Days() of the summary whose days lie under x, or -1.
  int DayAt(qreal x) const;
  // What the hover tells of a day or a stretch.
  QString DayText(int index) const;

  // Every text the chart draws, where it draws it: the axes', the rows' and the legend's.
  struct Label {
    QRectF rect;
    QString text;
    Qt::Alignment alignment = Qt::AlignCenter;
    QRgb colour = 0;  // 0: the palette's text colour
  };
  std::vector<Label> Labels() const;

  QSize sizeHint() const override { return {600, 340}; }
  QSize minimumSizeHint() const override { return {380, 280}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Layout;
  const Layout& Laid() const;
  qreal XOfDay(qreal day) const;
  qreal YOfValue(int need, qreal value) const;

  void PaintBackdrop(QPainter& painter) const;
  void PaintGrid(QPainter& painter) const;
  void PaintNeeds(QPainter& painter) const;
  void PaintMarks(QPainter& painter) const;
  void PaintLabels(QPainter& painter) const;
  void PaintLegend(QPainter& painter) const;
  void PaintHover(QPainter& painter) const;

  std::vector<DaySummary> days_;
  int hovered_ = -1;
  mutable std::shared_ptr<Layout> layout_;
};

}  // namespace diary
