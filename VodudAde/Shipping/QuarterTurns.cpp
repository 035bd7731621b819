/*
 * Turns angles and raw numbers into quarter turns, and presets into crop rectangles. An angle is
 * rounded to a count of quarters by undoing, which leaves the wrapping to adding. Each function
 * depends on its arguments alone, so calls may come in any order.
 */
#include "Shipping/QuarterTurns.h"

#include <cmath>
#include <numbers>

namespace VodudAde {

namespace QuarterTurns {

QString title(QuarterTurn turn)
{
    switch (turn) {
    case QuarterTurn::none: return QStringLiteral("Upright");
    case QuarterTurn::right: return QStringLiteral("Turned right");
    case QuarterTurn::half: return QStringLiteral("Upside down");
    case QuarterTurn::left: return QStringLiteral("Turned left");
    }
    return {};
}

bool isSideways(QuarterTurn turn)
{
    return turn == QuarterTurn::right || turn == QuarterTurn::left;
}

std::optional<QuarterTurn> fromRaw(long long raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return QuarterTurn(int(raw));
}

QuarterTurn adding(QuarterTurn turn, long long quarters)
{
    // Reducing quarters first keeps the sum within −3 … 6, so a huge count can't overflow it.
    const long long sum = (long long)(int(turn)) + quarters % 4;
    // C++'s remainder keeps the sign: −1 % 4 is −1, and adding 4 makes it 3.
    return QuarterTurn(int(((sum % 4) + 4) % 4));
}

QuarterTurn undoing(double degrees)
{
    // NaN or infinity would survive the rounding, and converting it to an integer is undefined.
    if (!std::isfinite(degrees))
        return QuarterTurn::none;
    // Only the remainder modulo four matters, so large angles fold first.
    const double k = std::round(std::fmod(degrees, 360.0) / 90.0);
    return adding(QuarterTurn::none, (long long)k);
}

std::optional<bool> vote(double degrees, const QRectF& rect)
{
    // Near 0 for bars along x, near 1 along y, whichever way they read; 0.5 falls at 30°.
    const double s = std::abs(std::sin(degrees * std::numbers::pi / 180.0));
    const double w = std::abs(rect.width()), h = std::abs(rect.height());
    if (w > 1.3 * h)
        return s < 0.5;
    if (h > 1.3 * w)
        return s >= 0.5;
    // A 100 × 80 box ends here, as 100 is not above 1.3 × 80 = 104.
    return std::nullopt;
}

} // namespace QuarterTurns

namespace ShippingPresets {

QString title(ShippingPreset preset)
{
    switch (preset) {
    case ShippingPreset::automatic: return QStringLiteral("Automatic");
    case ShippingPreset::topHalf: return QStringLiteral("Top half (USPS, eBay)");
    case ShippingPreset::topHalfSideways: return QStringLiteral("Top half, sideways (UPS)");
    case ShippingPreset::leftHalfSideways: return QStringLiteral("Left half, sideways (FedEx)");
    case ShippingPreset::topLeftQuarter: return QStringLiteral("Top-left quarter (Etsy, Pirate Ship)");
    case ShippingPreset::wholePage: return QStringLiteral("Whole page");
    }
    return {};
}

std::optional<QRectF> region(ShippingPreset preset, const QSizeF& page)
{
    const double w = page.width(), h = page.height();
    switch (preset) {
    case ShippingPreset::automatic: return std::nullopt;
    case ShippingPreset::topHalf:
    // y grows upwards, so the top half starts at h / 2: on 612 × 792 it is (0, 396, 612, 396).
    case ShippingPreset::topHalfSideways: return QRectF(0, h / 2, w, h / 2);
    case ShippingPreset::leftHalfSideways: return QRectF(0, 0, w / 2, h);
    case ShippingPreset::topLeftQuarter: return QRectF(0, h / 2, w / 2, h / 2);
    case ShippingPreset::wholePage: return QRectF(0, 0, w, h);
    }
    return std::nullopt;
}

} // namespace ShippingPresets

} // namespace VodudAde
