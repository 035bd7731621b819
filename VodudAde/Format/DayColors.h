#pragma once
// Day colours: a date line's band and text colour by the weekday its date
// falls on. Weekdays are numbered as in the Gregorian calendar, 1 = Sunday
// … 7 = Saturday (Qt's QDate::dayOfWeek counts 1 = Monday … 7 = Sunday).
#include "Model/LabelColor.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QTimeZone>

namespace VodudAde {

// The paint of one date line on one label.
struct FieldPaint {
    LabelColor fill;  // the band behind the line
    LabelColor color; // the text on the band

    bool operator==(const FieldPaint&) const = default;
};

size_t qHash(const FieldPaint& paint, size_t seed = 0);

namespace DayColors {

// Weekday number (1 = Sunday … 7 = Saturday) to its paint; made once.
const QMap<int, FieldPaint>& scheme();

// "Monday: blue" … "Sunday: black", Monday first.
const QStringList& legend();

// The scheme's paint; a number without an entry (0, 8, negative) gives
// Monday's.
FieldPaint paint(int weekday);

// The paint of the weekday the instant falls on in the given time zone.
FieldPaint paint(const QDateTime& date, const QTimeZone& timeZone);

// The Gregorian weekday number (1 = Sunday) of a calendar date, or of an
// instant in a time zone; 0 for an invalid date.
int weekday(const QDate& date);
int weekday(const QDateTime& date, const QTimeZone& timeZone);

} // namespace DayColors

} // namespace VodudAde
