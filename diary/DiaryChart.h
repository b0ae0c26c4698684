#pragma once
// The chart of a baby's four needs over its age in days, with the moments it cried, its doctor's
// visits and its games marked on a time line beneath. Drawn with QPainter at any pixel ratio.
#include <QColor>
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
inline constexpr QRgb kCryColor = 0xffe69f00;
inline constexpr QRgb kHardCryColor = 0xffc00000;
inline constexpr QRgb kDoctorColor = 0xff00895a;
inline constexpr QRgb kWonColor = 0xffb8860b;
inline constexpr QRgb kLostColor = 0xff707070;

// What happened at an entry, in words ("餵奶", "哭得很厲害", "猜圖樣: 贏了").
QString WhatHappened(const Entry& entry);
// What happened on a day, in words ("餵奶 2 次、哭了 1 次").
QString DayHappenings(const DaySummary& day);
// "第3天": the day of the baby's life an age in ticks falls on.
int DayOfAge(int age);

class DiaryChart : public QWidget {
 public:
  explicit DiaryChart(QWidget* parent = nullptr);

  // The baby is read, not kept: its entries must outlive the chart's use of them.
  void SetBaby(const Baby* baby);
  // A baby's days, oldest first, drawn by their means; a stretch with no days is left a gap.
  void SetDays(std::vector<DaySummary> days);
  // The summary nearest to x, or -1.
  int DayNear(qreal x) const;

  // Where the plot of the needs lies, and where a need's value at an age is drawn (widget pixels).
  QRectF PlotArea() const;
  QPointF PointAt(int age, int value) const;
  // The two rows of the time line: crying above, the doctor and games below.
  QRectF MarkRow(int row) const;
  // The entry nearest to x, or -1.
  int EntryNear(qreal x) const;

  QSize sizeHint() const override { return {560, 320}; }
  QSize minimumSizeHint() const override { return {360, 240}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  qreal XOfAge(qreal age) const;
  void PaintDays(QPainter& painter);
  const Baby* baby_ = nullptr;
  std::vector<DaySummary> days_;
  int firstAge_ = 0;
  int lastAge_ = 16;
  int hovered_ = -1;
};

}  // namespace diary
