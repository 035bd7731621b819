#pragma once
// Exact base-10 numbers for money. Never goes through double or the C locale.
//
// A Decimal is a sign, a magnitude of at most 38 decimal digits and a scale
// (the number of digits after the point, 0 to 38). Values are kept in their
// shortest form (no trailing zeros after the point), so equal numbers have
// equal representations. An operation whose whole part does not fit in 38
// digits gives "not a number", which compares unequal to everything
// (itself included) and propagates through arithmetic. Digits beyond the
// 38th are rounded off, halves away from zero.
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

namespace VodudAde {

class Decimal {
public:
    enum class Rounding {
        plain, // halves away from zero
        down,  // toward negative infinity
        up,    // toward positive infinity
    };

    static constexpr int maxDigits = 38;

    Decimal() = default; // zero
    Decimal(std::int64_t value); // NOLINT: implicit by design, like an integer literal

    // The number mantissa × 10^-scale; scale 0 to 38.
    static Decimal fromParts(std::int64_t mantissa, int scale);
    static Decimal notANumber();

    // Reads plain decimal text: an optional "-" or "+", digits, optionally
    // "." and more digits; at least one digit; no white space, grouping or
    // exponent. Mark and digits are ASCII whatever the locale.
    static std::optional<Decimal> parse(QStringView text);

    // The double's shortest round-trip decimal text, read exactly
    // (0.1 gives 0.1). Non-finite numbers give not-a-number.
    static Decimal fromDouble(double value);

    bool isNaN() const { return m_nan; }
    bool isZero() const { return !m_nan && m_magnitude == 0; }
    bool isNegative() const { return !m_nan && m_negative; }
    int scale() const { return m_scale; }

    // Plain text: "-" when negative, the digits, "." and the fraction when
    // there is one; no exponent, no grouping ("1234.5", "0", "-0.01").
    // Not-a-number reads "NaN".
    QString toString() const;
    // Exactly `places` digits after the point, rounded plainly ("7.50").
    QString toString(int places) const;

    Decimal rounded(int places, Rounding mode = Rounding::plain) const;
    Decimal magnitude() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Quotient to 38 significant digits; division by zero is not-a-number.
    friend Decimal operator/(const Decimal& a, const Decimal& b);

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::partial_ordering operator<=>(const Decimal& a, const Decimal& b);

    friend size_t qHash(const Decimal& value, size_t seed) noexcept;

private:
    using U128 = unsigned __int128;
    static Decimal make(bool negative, U128 magnitude, int scale);

    U128 m_magnitude = 0;
    int m_scale = 0;
    bool m_negative = false;
    bool m_nan = false;

    friend struct DecimalMath;
};

size_t qHash(const Decimal& value, size_t seed = 0) noexcept;

} // namespace VodudAde
