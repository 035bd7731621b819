/*
 * Pins down how dates are written and read by DateText. The writing tests go through styles,
 * locales and time zones, and check that the medium style carries no full weekday name in the
 * locales Qt offers. The reading tests run a table of accepted and refused texts, then compare
 * exact instants, because a date that was read stands for the start of that day in the given zone.
 * Expected instants are given in UTC, so the results do not depend on the machine's own time zone.
 */
#include "Format/DateText.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Noon is the default so that the calendar day stays the same in zones within less than twelve
// hours of UTC; the cases about day boundaries pass their own time.
QDateTime utc(int y, int mo, int d, int h = 12, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

QTimeZone zone(const char* id)
{
    // An expectation is used because ASSERT macros cannot return from a function that has a
    // result. An id missing from the system's time zone data is reported by name here.
    QTimeZone z{QByteArray(id)};
    EXPECT_TRUE(z.isValid()) << id;
    return z;
}

} // namespace

TEST(DateText, WritesEveryStyle)
{
    struct Case {
        QDateTime date;
        DateStyle style;
        const char* locale;
        const char* zone;
        const char* text; // UTF-8
    };
    using S = DateStyle;
    const QDateTime tue = utc(2024, 3, 5);
    // The ar_EG rows expect ASCII digits from the iso and monthYear styles, though that locale has
    // digits of its own. Year 99 is padded to four places. In the last row 23:30 UTC on 31
    // December is already 08:30 on 1 January in Tokyo, which moves both month and year.
    const Case cases[] = {
        {tue, S::short_, "en_US", "UTC", "3/5/24"},
        {tue, S::short_, "de_DE", "UTC", "05.03.24"},
        {tue, S::short_, "fr_FR", "UTC", "05/03/2024"},
        {tue, S::short_, "ja_JP", "UTC", "2024/03/05"},
        {tue, S::medium, "en_US", "UTC", "Mar 5, 2024"},
        {tue, S::medium, "de_DE", "UTC", "5. März 2024"},
        {tue, S::medium, "fr_FR", "UTC", "5 mars 2024"},
        {tue, S::medium, "ja_JP", "UTC", "2024年3月5日"},
        {tue, S::medium, "ko_KR", "UTC", "2024년 3월 5일"},
        {tue, S::medium, "en_GB", "UTC", "5 Mar 2024"},
        {tue, S::iso, "en_US", "UTC", "2024-03-05"},
        {tue, S::iso, "de_DE", "UTC", "2024-03-05"},
        {tue, S::iso, "ar_EG", "UTC", "2024-03-05"},
        {tue, S::iso, "ja_JP", "Asia/Tokyo", "2024-03-05"},
        {utc(99, 12, 31), S::iso, "en_US", "UTC", "0099-12-31"},
        {tue, S::monthYear, "en_US", "UTC", "03/24"},
        {tue, S::monthYear, "ar_EG", "UTC", "03/24"},
        {utc(2024, 3, 6), S::weekday, "en_US", "UTC", "WEDNESDAY"},
        {utc(2024, 3, 6), S::weekday, "de_DE", "UTC", "MITTWOCH"},
        {utc(2024, 3, 6), S::weekday, "fr_FR", "UTC", "MERCREDI"},
        {utc(2024, 3, 6), S::weekday, "ja_JP", "UTC", "水曜日"},
        // The day is taken in the given time zone: 02:30 UTC on 6 March is
        // still 5 March in New York.
        {utc(2024, 3, 6, 2, 30), S::iso, "en_US", "America/New_York", "2024-03-05"},
        {utc(2024, 3, 6, 2, 30), S::iso, "en_US", "Europe/Berlin", "2024-03-06"},
        {utc(2024, 3, 6, 2, 30), S::weekday, "en_US", "America/New_York", "TUESDAY"},
        {utc(2024, 12, 31, 23, 30), S::monthYear, "en_US", "Asia/Tokyo", "01/25"},
    };
    for (const auto& c : cases) {
        const QString text = DateText::format(c.date, c.style, QLocale(QString::fromLatin1(c.locale)), zone(c.zone));
        EXPECT_EQ(text, QString::fromUtf8(c.text))
            << qPrintable(rawValue(c.style)) << " " << c.locale << " " << c.zone << " gave " << qPrintable(text);
    }
    // An invalid date gives empty text. Qt treats null and empty strings as equal, so either would
    // pass.
    EXPECT_EQ(DateText::format(QDateTime(), DateStyle::iso, QLocale::c(), QTimeZone::utc()), QString());
}

TEST(DateText, MediumStyleLeavesOutTheWeekdayInEveryLocale)
{
    // 5 March 2024 is a Tuesday, which is day 2 in Qt's numbering and so the name looked for
    // below.
    const QDate tue(2024, 3, 5);
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry)) {
        const QString text = DateText::format(tue.startOfDay(QTimeZone::utc()), DateStyle::medium, locale,
                                              QTimeZone::utc());
        EXPECT_FALSE(text.isEmpty()) << qPrintable(locale.name());
        EXPECT_FALSE(text.contains(locale.dayName(2, QLocale::LongFormat))) << qPrintable(locale.name() + " " + text);
        EXPECT_EQ(text, text.trimmed()) << qPrintable(locale.name());
    }
}

TEST(DateText, ReadsTypedDates)
{
    struct Simple {
        const char* text;
        const char* date; // "yyyy-MM-dd" or nullptr
    };
    // Slashes put the month first, points the day and hyphens the year, so "05-03-2024" is
    // refused. A year of one or two digits at the end counts from 2000 ("12/31/99" is 2099), while
    // a leading year or one of three digits is taken as written. A time after the date is ignored.
    const Simple simple[] = {
        {"2024-03-05", "2024-03-05"},
        {"3/5/24", "2024-03-05"},
        {"05.03.2024", "2024-03-05"},
        {"2024-02-29", "2024-02-29"},
        {"99-12-31", "0099-12-31"},
        {"12/31/99", "2099-12-31"},
        {"3/5/7", "2007-03-05"},
        {"1.1.100", "0100-01-01"},
        {"2024-3-5", "2024-03-05"},
        {"5.3.24 14:30", "2024-03-05"},
        {" \t2024-03-05T10:00:00\t", "2024-03-05"},
        {"\n2024-03-05", "2024-03-05"}, // a line break is a separator like any other
        {"2023-02-29", nullptr},
        {"02/30/2025", nullptr},
        {"04/31/2025", nullptr},
        {"13/01/2024", nullptr},
        {"0/01/2024", nullptr},
        {"01/32/2024", nullptr},
        {"05-03-2024", nullptr},
        {"2024 03 05", nullptr},
        {"2024/03", nullptr},
        {"2024/03/05", nullptr},
        {"", nullptr},
        {"abc", nullptr},
        {"3/5/99999999999999999999", nullptr}, // the year does not read, leaving two numbers
        {"3/\u0665/5/2024", "2024-03-05"},     // a run of other digits is skipped
    };
    const QTimeZone berlin = zone("Europe/Berlin");
    for (const auto& c : simple) {
        const auto date = DateText::parse(QString::fromUtf8(c.text), berlin);
        if (!c.date) {
            // The message is evaluated only when the expectation fails, that is, when there is a
            // date; otherwise it would dereference an empty optional.
            EXPECT_FALSE(date.has_value()) << c.text << " read as " << qPrintable(date->toString(Qt::ISODate));
            continue;
        }
        // An assertion, because the lines below dereference the result. It ends the whole test, so
        // later rows are not tried.
        ASSERT_TRUE(date.has_value()) << c.text;
        EXPECT_EQ(date->toTimeZone(berlin).date().toString(QStringLiteral("yyyy-MM-dd")), QString::fromLatin1(c.date))
            << c.text;
        EXPECT_EQ(date->toTimeZone(berlin).time(), QTime(0, 0)) << c.text;
    }
}

TEST(DateText, ReadDatesStartAtMidnightInTheGivenZone)
{
    const auto tokyo = DateText::parse(u"2024-03-05", zone("Asia/Tokyo"));
    const auto newYork = DateText::parse(u"2024-03-05", zone("America/New_York"));
    ASSERT_TRUE(tokyo && newYork);
    // Tokyo is nine hours ahead of UTC, so its midnight falls at 15:00 on the day before; New York
    // is five hours behind in early March.
    EXPECT_EQ(tokyo->toUTC(), utc(2024, 3, 4, 15, 0));
    EXPECT_EQ(newYork->toUTC(), utc(2024, 3, 5, 5, 0));
    // Where a clock change skips midnight the day starts when the gap ends.
    const auto santiago = DateText::parse(u"2022-09-11", zone("America/Santiago"));
    ASSERT_TRUE(santiago.has_value());
    // Clocks there jumped from 00:00 to 01:00 that night, so the day began at 01:00 local time,
    // three hours behind UTC.
    EXPECT_EQ(santiago->toUTC(), utc(2022, 9, 11, 4, 0));
}
