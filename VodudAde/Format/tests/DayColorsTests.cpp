/*
 * Checks the weekday table, the numbering of weekdays, the legend's order and the value semantics
 * of FieldPaint. Expected fills are written out as hex texts rather than taken from the table, so
 * changing a colour there fails here until both agree. Dates and zones are fixed, which keeps the
 * results independent of the clock and the local time zone.
 */
#include "Format/DayColors.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace VodudAde;

TEST(DayColors, PaintsEachWeekdaySundayFirst)
{
    struct Case {
        int weekday;
        const char* fill;
        LabelColor color;
    };
    const Case cases[] = {
        {1, "#1A1A1A", LabelColor::white}, {2, "#1565C0", LabelColor::white}, {3, "#FDD835", LabelColor::black},
        {4, "#C62828", LabelColor::white}, {5, "#6D4C41", LabelColor::white}, {6, "#2E7D32", LabelColor::white},
        {7, "#EF6C00", LabelColor::black},
        // Numbers without an entry give Monday's paint.
        {0, "#1565C0", LabelColor::white}, {8, "#1565C0", LabelColor::white}, {9, "#1565C0", LabelColor::white},
        {-1, "#1565C0", LabelColor::white},
    };
    for (const auto& c : cases) {
        const FieldPaint p = DayColors::paint(c.weekday);
        EXPECT_EQ(p.fill.hex(), QString::fromLatin1(c.fill)) << c.weekday;
        EXPECT_EQ(p.color, c.color) << c.weekday;
    }
    EXPECT_EQ(DayColors::scheme().size(), 7);
}

TEST(DayColors, WeekdayOfADateDependsOnTheTimeZone)
{
    // Wednesday 6 March 2024, 02:30 UTC: Tuesday evening in New York.
    const QDateTime instant(QDate(2024, 3, 6), QTime(2, 30), Qt::UTC);
    // 02:30 UTC is 21:30 on Tuesday in New York, five hours behind, and 03:30 on Wednesday in
    // Berlin.
    EXPECT_EQ(DayColors::weekday(instant, QTimeZone("America/New_York")), 3);
    EXPECT_EQ(DayColors::weekday(instant, QTimeZone("Europe/Berlin")), 4);
    EXPECT_EQ(DayColors::paint(instant, QTimeZone("America/New_York")), DayColors::paint(3));
    EXPECT_EQ(DayColors::paint(instant, QTimeZone("Europe/Berlin")), DayColors::paint(4));
    // Sunday is 1 and Saturday 7 (Qt's own numbering has Sunday 7).
    EXPECT_EQ(DayColors::weekday(QDate(2024, 3, 10)), 1);
    EXPECT_EQ(DayColors::weekday(QDate(2024, 3, 9)), 7);
    EXPECT_EQ(DayColors::weekday(QDate()), 0);
}

TEST(DayColors, LegendListsMondayFirst)
{
    EXPECT_EQ(DayColors::legend().join(QStringLiteral(", ")),
              QStringLiteral("Monday: blue, Tuesday: yellow, Wednesday: red, Thursday: brown, Friday: green, "
                             "Saturday: orange, Sunday: black"));
}

TEST(DayColors, PaintsCompareAndHashByValue)
{
    const FieldPaint a{LabelColor(0, 0.5, 1), LabelColor::white};
    FieldPaint negativeZero = a;
    // -0.0 equals 0.0 but has another bit pattern, so a hash of the raw bits could separate two
    // equal paints and a QSet could hold both.
    negativeZero.fill.red = -0.0;
    EXPECT_EQ(a, negativeZero);
    EXPECT_EQ(qHash(a), qHash(negativeZero));
    EXPECT_NE(a, (FieldPaint{LabelColor::white, LabelColor(0, 0.5, 1)}));
    QSet<FieldPaint> set;
    for (int d = 1; d <= 7; ++d)
        set.insert(DayColors::paint(d));
    // Seven entries remain only if no two weekdays share the same pair of colours.
    EXPECT_EQ(set.size(), 7);
}
