/*
 * Chooses the fill and text colour for a date: an instant becomes a calendar day in the given time
 * zone, the day a number from 1 to 7, and the number an entry of a fixed table. An invalid date
 * takes the same path as number 0, which has no entry and so gets the fallback paint. The table
 * and the legend are built on first use and handed out by const reference. Nothing ties the
 * legend's texts to the table, so a changed colour has to be changed in both.
 */
#include "Format/DayColors.h"

#include <QHashFunctions>

namespace VodudAde {

namespace {

// Negative zero hashes as zero, so equal colours hash alike.
double hashable(double v) { return v == 0 ? 0.0 : v; }

LabelColor hexColor(const char* text)
{
    // Every text below is a valid colour; a failure here is a typo.
    auto c = LabelColor::fromHex(QString::fromLatin1(text));
    // The assertion is compiled out of release builds, where a bad text falls through to black.
    Q_ASSERT(c.has_value());
    return c.value_or(LabelColor::black);
}

} // namespace

size_t qHash(const FieldPaint& paint, size_t seed)
{
    return qHashMulti(seed, hashable(paint.fill.red), hashable(paint.fill.green), hashable(paint.fill.blue),
                      hashable(paint.color.red), hashable(paint.color.green), hashable(paint.color.blue));
}

namespace DayColors {

const QMap<int, FieldPaint>& scheme()
{
    static const QMap<int, FieldPaint> table{
        {1, {hexColor("#1A1A1A"), LabelColor::white}}, // Sunday
        {2, {hexColor("#1565C0"), LabelColor::white}}, // Monday
        {3, {hexColor("#FDD835"), LabelColor::black}}, // Tuesday
        {4, {hexColor("#C62828"), LabelColor::white}}, // Wednesday
        {5, {hexColor("#6D4C41"), LabelColor::white}}, // Thursday
        {6, {hexColor("#2E7D32"), LabelColor::white}}, // Friday
        {7, {hexColor("#EF6C00"), LabelColor::black}}, // Saturday
    };
    return table;
}

const QStringList& legend()
{
    static const QStringList texts{
        QStringLiteral("Monday: blue"),     QStringLiteral("Tuesday: yellow"), QStringLiteral("Wednesday: red"),
        QStringLiteral("Thursday: brown"),  QStringLiteral("Friday: green"),   QStringLiteral("Saturday: orange"),
        QStringLiteral("Sunday: black"),
    };
    return texts;
}

FieldPaint paint(int weekday)
{
    const auto& table = scheme();
    auto it = table.constFind(weekday);
    return it != table.cend() ? *it : table.value(2);
}

int weekday(const QDate& date)
{
    if (!date.isValid())
        return 0;
    // Saturday is 6 in Qt and gives 6 % 7 + 1 = 7; Sunday is 7 and wraps to 7 % 7 + 1 = 1.
    return date.dayOfWeek() % 7 + 1; // Qt: Monday 1 … Sunday 7
}

int weekday(const QDateTime& date, const QTimeZone& timeZone)
{
    if (!date.isValid())
        return 0;
    return weekday(date.toTimeZone(timeZone).date());
}

FieldPaint paint(const QDateTime& date, const QTimeZone& timeZone)
{
    return paint(weekday(date, timeZone));
}

} // namespace DayColors

} // namespace VodudAde
