/*
 * Turns measurements of a printed test page into a correction of offset and scale, and applies or
 * describes that correction. CalibrationPage fixes where the box should be, calibrationFrom
 * compares it with what was measured, one axis at a time through solve, and transform makes the
 * matrix that drawing code puts on the canvas. Lengths are in points; offsets count to the right
 * and down, although transform works with y up.
 */
#include "Output/Calibration.h"

#include <QHashFunctions>
#include <QStringList>
#include <cmath>

namespace VodudAde {

QTransform Calibration::transform(double pageHeight) const
{
    // Scaling about the bottom-left origin would move the top edge, so the y shift puts it back
    // before offsetY moves it down. With height 100, scaleY 1.1 and offsetY 2 the shift is -12,
    // and the top edge lands at 110 - 12 = 98.
    return QTransform(scaleX, 0, 0, scaleY, offsetX, (1 - scaleY) * pageHeight - offsetY);
}

std::optional<Calibration::Axis> Calibration::solve(double length, double measuredLength, double gap,
                                                    double measuredGap)
{
    // Written as a negated condition so that NaN is refused as well. A measured gap of 0 is
    // accepted.
    if (!(length > 0 && measuredLength > 0 && measuredGap >= 0))
        return std::nullopt;
    const double s = length / measuredLength;
    if (!inScaleRange(s))
        return std::nullopt;
    // The scale also moves the measured edge, so the offset covers only what remains. Expected
    // length 180 and gap 9, measured 200 and 5: scale 0.9, offset 9 - 4.5 = 4.5.
    return Axis{s, gap - measuredGap * s};
}

QString Calibration::summary(LengthUnit unit) const
{
    if (isNone())
        return QStringLiteral("No correction.");
    auto length = [unit](double points) {
        return formatPoints(unit, points) + u' ' + symbol(unit);
    };
    QStringList moves;
    // Shifts under 0.05 points are left out; if nothing else remains, the sentence says that no
    // correction is needed.
    if (std::abs(offsetX) >= 0.05)
        moves << length(std::abs(offsetX)) + (offsetX > 0 ? QStringLiteral(" right") : QStringLiteral(" left"));
    if (std::abs(offsetY) >= 0.05)
        moves << length(std::abs(offsetY)) + (offsetY > 0 ? QStringLiteral(" down") : QStringLiteral(" up"));
    QString sentence;
    if (!moves.isEmpty())
        sentence = QStringLiteral("Moves labels ") + moves.join(QStringLiteral(" and "));
    QStringList sizes;
    auto percent = [&sizes](double scale, const char* more, const char* less) {
        // A scale of 0.98 gives p = -2 and reads "2.0% narrower".
        const double p = (scale - 1) * 100;
        if (std::abs(p) >= 0.1)
            sizes << QString::number(std::abs(p), 'f', 1) + QStringLiteral("% ") + QLatin1String(p > 0 ? more : less);
    };
    percent(scaleX, "wider", "narrower");
    percent(scaleY, "taller", "shorter");
    if (!sizes.isEmpty()) {
        sentence += sentence.isEmpty() ? QStringLiteral("Prints labels ") : QStringLiteral(", and prints them ");
        sentence += sizes.join(QStringLiteral(" and "));
    }
    if (sentence.isEmpty())
        return QStringLiteral("No correction needed.");
    return sentence + u'.';
}

size_t qHash(const Calibration& c, size_t seed)
{
    // Negative zero equals zero under operator==, so both must hash alike.
    auto z = [](double v) { return v == 0 ? 0.0 : v; };
    return qHashMulti(seed, z(c.offsetX), z(c.offsetY), z(c.scaleX), z(c.scaleY));
}

CalibrationPage::CalibrationPage(QSizeF pageSize, LengthUnit pageUnit, bool sheet)
    : size(pageSize), unit(pageUnit)
{
    const double shorter = std::min(size.width(), size.height());
    double cap;
    if (sheet)
        cap = unit == LengthUnit::millimeters ? millimetersToPoints(12) : 36.0;
    else
        cap = unit == LengthUnit::millimeters ? millimetersToPoints(3) : 9.0;
    // A sixth of the shorter side keeps room for the box on small labels. In inches, a roll label
    // 72 points high gets min(12, 9) = 9, one 36 points high gets 6.
    gap = std::min(shorter / 6, cap);
}

QRectF CalibrationPage::box() const
{
    return QRectF(gap, gap, size.width() - 2 * gap, size.height() - 2 * gap);
}

CalibrationPage::Measurements CalibrationPage::expected() const
{
    const QRectF b = box();
    return {gap, gap, b.width(), b.height()};
}

std::optional<Calibration> calibrationFrom(const CalibrationPage& page, const CalibrationPage::Measurements& measured)
{
    const QRectF b = page.box();
    const auto x = Calibration::solve(b.width(), measured.width, page.gap, measured.left);
    const auto y = Calibration::solve(b.height(), measured.height, page.gap, measured.top);
    // One unusable axis rejects the whole calibration; a half correction is never returned.
    if (!x || !y)
        return std::nullopt;
    return Calibration{x->offset, y->offset, x->scale, y->scale};
}

} // namespace VodudAde
