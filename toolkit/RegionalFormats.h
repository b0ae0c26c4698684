#pragma once
// The user's short date and long time formats, as the clock line shows them.
#include <QDateTime>
#include <QLocale>
#include <QString>

struct RegionalFormats {
  QLocale locale = QLocale::c();
  QString shortDate;
  QString longTime;

  // The locale's own formats; the long time loses any time-zone part.
  static RegionalFormats FromLocale(const QLocale& locale);
  // The date, one space, the time.
  QString DateAndTime(const QDateTime& moment) const;
};

// A Qt time format without its time-zone fields (and the brackets or spaces around them);
// a day-period field Qt cannot write ("B") becomes its morning/afternoon field.
QString WithoutTimeZone(const QString& timeFormat);
