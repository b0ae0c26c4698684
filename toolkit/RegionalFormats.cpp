#include "toolkit/RegionalFormats.h"

#include <QRegularExpression>

namespace {

QString CleanFields(QString unquoted) {
  static const QRegularExpression zone(R"(\s*[\[(]?\s*t+\s*[\])]?\s*)");
  static const QRegularExpression dayPeriod("B+");
  unquoted.replace(zone, " ");
  unquoted.replace(dayPeriod, "AP");
  return unquoted;
}

}  // namespace

QString WithoutTimeZone(const QString& timeFormat) {
  // Text in single quotes is literal and stays as it is.
  QString result;
  QString unquoted;
  bool quoted = false;
  for (QChar c : timeFormat) {
    if (c == u'\'') {
      if (!quoted) {
        result += CleanFields(unquoted);
        unquoted.clear();
      }
      quoted = !quoted;
      result += c;
    } else if (quoted) {
      result += c;
    } else {
      unquoted += c;
    }
  }
  result += CleanFields(unquoted);
  return result.trimmed();
}

RegionalFormats RegionalFormats::FromLocale(const QLocale& locale) {
  return {locale, locale.dateFormat(QLocale::ShortFormat), WithoutTimeZone(locale.timeFormat(QLocale::LongFormat))};
}

QString RegionalFormats::DateAndTime(const QDateTime& moment) const {
  return locale.toString(moment.date(), shortDate) + ' ' + locale.toString(moment.time(), longTime);
}
