#include "toolkit/RegionalFormats.h"

namespace {

// The whitespace of a regular expression's \s: ASCII only, so a no-break space stays.
bool IsSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Drops the time zone field (a run of t, with the brackets and spaces around it, for one space)
// and shows a day period (a run of B) as AM/PM. Written out by hand: a regular expression would
// load PCRE2 and keep half a megabyte of it resident for these two fields.
QString CleanFields(const QString& unquoted) {
  QString result;
  const qsizetype size = unquoted.size();
  qsizetype done = 0;  // unquoted[0, done) is in result
  for (qsizetype i = 0; i < size;) {
    const QChar c = unquoted[i];
    if (c == u'B') {
      result += unquoted.mid(done, i - done);
      while (i < size && unquoted[i] == u'B') ++i;
      result += QStringLiteral("AP");
      done = i;
    } else if (c == u't') {
      qsizetype start = i;
      while (start > done && IsSpace(unquoted[start - 1])) --start;
      if (start > done && (unquoted[start - 1] == u'(' || unquoted[start - 1] == u'[')) {
        --start;
        while (start > done && IsSpace(unquoted[start - 1])) --start;
      }
      while (i < size && unquoted[i] == u't') ++i;
      while (i < size && IsSpace(unquoted[i])) ++i;
      if (i < size && (unquoted[i] == u')' || unquoted[i] == u']')) ++i;
      while (i < size && IsSpace(unquoted[i])) ++i;
      result += unquoted.mid(done, start - done);
      result += u' ';
      done = i;
    } else {
      ++i;
    }
  }
  result += unquoted.mid(done);
  return result;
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
  return locale.toString(moment.date(), shortDate) + u' ' + locale.toString(moment.time(), longTime);
}
