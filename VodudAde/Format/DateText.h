#pragma once
// The text of a date line in each DateStyle, and reading typed dates
// ("2024-03-05", "3/5/24", "05.03.2024").
#include "Model/FieldStyles.h"

#include <QDateTime>
#include <QLocale>
#include <QStringView>
#include <QTimeZone>
#include <optional>

namespace VodudAde::DateText {

// The date as a date line shows it, in the given time zone:
// - short: the locale's short date format ("3/5/24" in en_US);
// - medium: the locale's long date format without the weekday and with
//   abbreviated month names ("Mar 5, 2024", "5. März 2024",
//   "5 mars 2024", "2024年3月5日"); Qt has no medium date style, and this
//   is the closest that every locale can give;
// - iso: "yyyy-MM-dd" whatever the locale;
// - monthYear: "MM/yy" whatever the locale;
// - weekday: the locale's full weekday name, upper-cased ("WEDNESDAY").
// An invalid date gives an empty text.
QString format(const QDateTime& date, DateStyle style, const QLocale& locale, const QTimeZone& timeZone);

// The pattern the medium style uses for a locale (Qt date-format syntax).
QString mediumFormat(const QLocale& locale);

// Reads a typed date: the first three runs of digits, ordered by the marks
// the text holds ("-" with a first number of 32 or more: year, month, day;
// else "/": month, day, year; else ".": day, month, year). Two-digit years
// of the last two orders are in the 2000s. Gives the start of that day in
// the time zone; none for anything else ("05-03-2024", "2/30/2025").
std::optional<QDateTime> parse(QStringView text, const QTimeZone& timeZone);

} // namespace VodudAde::DateText
