// The length field's text: lengths shown and read in the user's locale.
#include "Tagsmith/Kit/LengthField.h"

#include <gtest/gtest.h>

using namespace Tagsmith::Kit;
using namespace VodudAde;

// Two tables, one for each direction. Locales are fixed, so the results don't depend on the
// computer that runs the test.
TEST(LengthFieldText, ShowsAndReadsInTheUsersLocale)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // An inch has 72 points: 189 / 72 = 2.625. The places are an upper limit, so 180 gives "2.5"
    // and not "2.500", and 4.25 points, 0.059 inches, round to "0.06" at two places.
    struct Show {
        double points;
        LengthUnit unit;
        int places;
        QLocale locale;
        const char* text;
    } shows[] = {
        {189, LengthUnit::inches, 3, us, "2.625"},
        {180, LengthUnit::inches, 3, us, "2.5"},
        {180, LengthUnit::inches, 3, de, "2,5"},
        {72000, LengthUnit::inches, 3, us, "1000"}, // no group separator
        {-216, LengthUnit::inches, 2, us, "-3"},
        {4.251968503937008, LengthUnit::inches, 2, us, "0.06"},
        {millimetersToPoints(50.06), LengthUnit::millimeters, 3, us, "50.1"}, // at most one digit in mm
        {millimetersToPoints(50), LengthUnit::millimeters, 3, de, "50"},
        {0.0001, LengthUnit::inches, 2, us, "0"},
    };
    for (const Show& s : shows)
        EXPECT_EQ(LengthField::format(s.points, s.unit, s.places, s.locale), s.text) << s.text;

    // Text that gives no finite length reads as nothing instead of as zero. "1e308" is a valid
    // number, but times 72 it overflows to infinity.
    struct Read {
        const char* text;
        LengthUnit unit;
        QLocale locale;
        std::optional<double> points;
    } reads[] = {
        {"2.5", LengthUnit::inches, us, 180},
        {"2,5", LengthUnit::inches, de, 180},
        {"-3", LengthUnit::inches, us, -216},
        {"1.5", LengthUnit::millimeters, us, 1.5 * 72 / 25.4},
        {"abc", LengthUnit::inches, us, std::nullopt},
        {"", LengthUnit::inches, us, std::nullopt},
        {"1e308", LengthUnit::inches, us, std::nullopt}, // not finite in points
        {"inf", LengthUnit::inches, us, std::nullopt},
    };
    for (const Read& r : reads) {
        const auto got = LengthField::parse(r.text, r.unit, r.locale);
        // Has to stop the test on a mismatch: the comparison below reads the expected points,
        // which are there only when both sides have a value.
        ASSERT_EQ(got.has_value(), r.points.has_value()) << r.text;
        if (got) {
            EXPECT_NEAR(*got, *r.points, 1e-9) << r.text;
        }
    }
}
