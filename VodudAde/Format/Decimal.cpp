/*
 * Does exact decimal arithmetic on a sign, a magnitude below 10^38 and a scale, with 256-bit
 * integers for intermediate results. Addition, multiplication, division, rounding and parsing work
 * out a raw magnitude and scale, then hand them to DecimalMath::normalize, which rounds to 38
 * digits, strips trailing fraction zeros and takes the sign off zero. Equality and hashing use the
 * stored fields directly, so they depend on values being kept in that form. Failures travel as a
 * not-a-number flag, which the arithmetic operators test first and pass on.
 */
#include "Format/Decimal.h"

#include <QHashFunctions>
#include <array>
#include <charconv>
#include <cmath>

namespace VodudAde {

namespace {

using U128 = unsigned __int128;

// A 256-bit unsigned integer, enough for the product of two 38-digit
// magnitudes and for a magnitude scaled by 10^38.
struct U256 {
    std::array<std::uint64_t, 4> w{}; // little-endian limbs

    U256() = default;
    U256(U128 v)
    {
        w[0] = std::uint64_t(v);
        w[1] = std::uint64_t(v >> 64);
    }
    bool isZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool fits128() const { return (w[2] | w[3]) == 0; }
    U128 low128() const { return (U128(w[1]) << 64) | w[0]; }
    bool bit(int i) const { return (w[i / 64] >> (i % 64)) & 1; }
};

std::strong_ordering cmp(const U256& a, const U256& b)
{
    // The most significant limb that differs decides, so the scan runs from the top down.
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] <=> b.w[i];
    return std::strong_ordering::equal;
}

U256 add(const U256& a, const U256& b)
{
    U256 r;
    U128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        U128 s = U128(a.w[i]) + b.w[i] + carry;
        r.w[i] = std::uint64_t(s);
        carry = s >> 64;
    }
    return r;
}

// a - b with a >= b.
U256 sub(const U256& a, const U256& b)
{
    U256 r;
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        // When the limb of a is too small the 128-bit difference wraps round, which sets its upper
        // half; that is how the borrow is detected.
        U128 d = U128(a.w[i]) - b.w[i] - borrow;
        r.w[i] = std::uint64_t(d);
        borrow = (d >> 64) ? 1 : 0;
    }
    return r;
}

// Truncated to 256 bits; callers keep products below 10^77.
U256 mul(const U256& a, const U256& b)
{
    U256 r;
    for (int i = 0; i < 4; ++i) {
        U128 carry = 0;
        for (int j = 0; i + j < 4; ++j) {
            // Cannot overflow: (2^64 - 1)^2 plus two further 64-bit values is at most 2^128 - 1.
            U128 p = U128(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = std::uint64_t(p);
            carry = p >> 64;
        }
    }
    return r;
}

U256 shl1(const U256& a)
{
    U256 r;
    for (int i = 3; i >= 0; --i)
        r.w[i] = (a.w[i] << 1) | (i > 0 ? a.w[i - 1] >> 63 : 0);
    return r;
}

// Quotient and remainder by shifting and subtracting; b != 0.
std::pair<U256, U256> divmod(const U256& a, const U256& b)
{
    U256 q, r;
    // Binary long division: the bits of a enter the remainder from the top, and b is subtracted
    // whenever it fits, which sets the matching quotient bit. The remainder is below b after each
    // turn.
    for (int i = 255; i >= 0; --i) {
        r = shl1(r);
        if (a.bit(i))
            r.w[0] |= 1;
        if (cmp(r, b) >= 0) {
            r = sub(r, b);
            q.w[i / 64] |= std::uint64_t(1) << (i % 64);
        }
    }
    return {q, r};
}

const U256& pow10(int k) // 0 ≤ k ≤ 77
{
    // 10^77 is the last power of ten that fits in 256 bits, hence 78 entries.
    static const std::array<U256, 78> table = [] {
        std::array<U256, 78> t;
        t[0] = U256(U128(1));
        for (int i = 1; i < 78; ++i)
            t[i] = mul(t[i - 1], U256(U128(10)));
        return t;
    }();
    return table[k];
}

// The first magnitude that is too long, 10^38. Valid magnitudes are strictly below it, and so also
// fit in 128 bits.
const U256& limit() { return pow10(Decimal::maxDigits); }

QString digits(U128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    // A 128-bit number has at most 39 digits. They come out last digit first and are reversed
    // below.
    char buf[48];
    int n = 0;
    while (v) {
        buf[n++] = char('0' + int(v % 10));
        v /= 10;
    }
    QString s;
    s.reserve(n);
    while (n)
        s.append(QLatin1Char(buf[--n]));
    return s;
}

} // namespace

struct DecimalMath {
    // Rounds a 256-bit magnitude with any scale ≥ 0 into the 38-digit form,
    // halves away from zero; not-a-number when the whole part is too long.
    static Decimal normalize(bool negative, U256 mag, int scale)
    {
        int drop = 0;
        if (scale > Decimal::maxDigits)
            drop = scale - Decimal::maxDigits;
        // Find how many digits must go so that the magnitude fits.
        while (drop < scale) {
            // Each try divides the original magnitude, not the previous quotient, so the rounding
            // below happens once and sees every dropped digit. Rounding 2.46 in two steps would
            // give 2.5 and then 3 instead of 2.
            U256 q = drop ? divmod(mag, pow10(drop)).first : mag;
            if (cmp(q, limit()) < 0)
                break;
            ++drop;
        }
        if (drop > 0) {
            auto [q, r] = divmod(mag, pow10(drop));
            // Doubling the remainder tests for a half without fractions: dropping two digits from
            // 1250 leaves 50, and 50 + 50 >= 100 rounds 12 up to 13.
            if (cmp(add(r, r), pow10(drop)) >= 0)
                q = add(q, U256(U128(1)));
            mag = q;
            scale -= drop;
            // The carry can only have produced exactly 10^38, so dividing by ten loses nothing. At
            // scale 0 there is no fraction digit left to give up, and the result is not-a-number.
            if (cmp(mag, limit()) >= 0 && scale > 0) { // 99.99… rounded up
                mag = divmod(mag, U256(U128(10))).first;
                --scale;
            }
        }
        if (cmp(mag, limit()) >= 0)
            return Decimal::notANumber();
        U128 m = mag.low128();
        // 7.50 arrives as 750 with scale 2 and leaves as 75 with scale 1. Zero runs down to scale
        // 0, so it has a single form.
        while (scale > 0 && m % 10 == 0) {
            m /= 10;
            --scale;
        }
        Decimal d;
        d.m_magnitude = m;
        d.m_scale = scale;
        d.m_negative = negative && m != 0;
        return d;
    }

    // The target scale must not be below the value's own, or the table index would be negative.
    static U256 scaled(const Decimal& d, int scale) { return mul(U256(d.m_magnitude), pow10(scale - d.m_scale)); }

    static Decimal addSigned(const Decimal& a, const Decimal& b, bool negateB)
    {
        if (a.m_nan || b.m_nan)
            return Decimal::notANumber();
        // Both magnitudes are brought to the larger scale. With unlike signs the smaller is taken
        // from the larger, as sub requires, and the larger one's sign wins: 1.5 - 2.25 becomes 225
        // - 150 = 75 at scale 2, negative, so -0.75.
        const int s = std::max(a.m_scale, b.m_scale);
        const U256 x = scaled(a, s), y = scaled(b, s);
        const bool bn = negateB ? !b.m_negative : b.m_negative;
        if (a.m_negative == bn)
            return normalize(a.m_negative, add(x, y), s);
        if (cmp(x, y) >= 0)
            return normalize(a.m_negative, sub(x, y), s);
        return normalize(bn, sub(y, x), s);
    }
};

Decimal::Decimal(std::int64_t value)
{
    m_negative = value < 0;
    // Negating the smallest 64-bit integer would overflow, so 1 is added before the negation and
    // again afterwards in 128 bits.
    m_magnitude = value < 0 ? U128(-(value + 1)) + 1 : U128(value);
}

Decimal Decimal::fromParts(std::int64_t mantissa, int scale)
{
    if (scale < 0 || scale > maxDigits)
        return notANumber();
    Decimal m(mantissa);
    return DecimalMath::normalize(m.m_negative, U256(m.m_magnitude), scale);
}

Decimal Decimal::notANumber()
{
    Decimal d;
    d.m_nan = true;
    return d;
}

Decimal Decimal::make(bool negative, U128 magnitude, int scale)
{
    return DecimalMath::normalize(negative, U256(magnitude), scale);
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Compared by range because QChar::isDigit also accepts the digits of other scripts.
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const qsizetype wholeStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    QStringView whole = text.mid(wholeStart, i - wholeStart);
    QStringView fraction;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype fracStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        fraction = text.mid(fracStart, i - fracStart);
    }
    // Anything left unread refuses the whole text, as does a lone sign or point. "5." and ".5"
    // both pass.
    if (i != text.size() || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;

    // Zeros that carry no value go before the length is checked, so a long run of leading zeros
    // does not make a number too long.
    while (!whole.isEmpty() && whole.front() == u'0')
        whole = whole.mid(1);
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    if (whole.size() > maxDigits)
        return std::nullopt;

    // Keep as many fraction digits as fit; round the rest off.
    const qsizetype keep = std::min<qsizetype>(fraction.size(), maxDigits - whole.size());
    U256 mag;
    for (QChar c : whole)
        mag = add(mul(mag, U256(U128(10))), U256(U128(c.unicode() - u'0')));
    for (qsizetype k = 0; k < keep; ++k)
        mag = add(mul(mag, U256(U128(10))), U256(U128(fraction[k].unicode() - u'0')));
    // The first dropped digit settles the rounding, since the digits after it cannot lift a 4 to a
    // half. A carry up to 10^38 is left for normalize to handle.
    if (keep < fraction.size() && fraction[keep] >= u'5')
        mag = add(mag, U256(U128(1)));
    return DecimalMath::normalize(negative, mag, int(keep));
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return notANumber();
    // Fixed notation needs up to 309 whole digits for the largest doubles and over 320 places for
    // the smallest, well within this buffer.
    char buf[1200];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        return notANumber();
    // A finite double such as 1e40 has more than 38 whole digits, so parse refuses it and the
    // result is not-a-number.
    auto parsed = parse(QString::fromLatin1(buf, end - buf));
    return parsed ? *parsed : notANumber();
}

QString Decimal::toString() const
{
    if (m_nan)
        return QStringLiteral("NaN");
    QString d = digits(m_magnitude);
    if (m_scale > 0) {
        // Pads so that a digit stands before the point: magnitude 1 at scale 2 becomes "001", then
        // "0.01".
        if (d.size() <= m_scale)
            d.prepend(QString(m_scale - d.size() + 1, u'0'));
        d.insert(d.size() - m_scale, u'.');
    }
    if (m_negative)
        d.prepend(u'-');
    return d;
}

QString Decimal::toString(int places) const
{
    if (m_nan)
        return QStringLiteral("NaN");
    places = std::clamp(places, 0, maxDigits);
    const Decimal r = rounded(places);
    if (r.m_nan)
        return QStringLiteral("NaN");
    QString d = r.toString();
    // The shortest form has dropped trailing zeros, so they are put back here: 7.5 with two places
    // becomes "7.50", and 7 gains its point first.
    if (places > 0) {
        qsizetype point = d.indexOf(u'.');
        if (point < 0) {
            d.append(u'.');
            point = d.size() - 1;
        }
        const qsizetype have = d.size() - point - 1;
        d.append(QString(places - have, u'0'));
    }
    return d;
}

Decimal Decimal::rounded(int places, Rounding mode) const
{
    if (m_nan)
        return *this;
    places = std::clamp(places, 0, maxDigits);
    if (m_scale <= places)
        return *this;
    const int k = m_scale - places;
    auto [q, r] = divmod(U256(m_magnitude), pow10(k));
    bool bump = false;
    // The quotient is a magnitude, so a bump moves away from zero. That is why down bumps only
    // negative values and up only positive ones: -1.25 to one place gives -1.3 down and -1.2 up.
    switch (mode) {
    case Rounding::plain: bump = cmp(add(r, r), pow10(k)) >= 0; break;
    case Rounding::down: bump = m_negative && !r.isZero(); break;
    case Rounding::up: bump = !m_negative && !r.isZero(); break;
    }
    if (bump)
        q = add(q, U256(U128(1)));
    return DecimalMath::normalize(m_negative, q, places);
}

Decimal Decimal::magnitude() const
{
    Decimal d = *this;
    d.m_negative = false;
    return d;
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    // Zero keeps its positive sign, otherwise -0 would compare unequal to 0.
    if (!d.m_nan && d.m_magnitude != 0)
        d.m_negative = !d.m_negative;
    return d;
}

Decimal operator+(const Decimal& a, const Decimal& b) { return DecimalMath::addSigned(a, b, false); }
Decimal operator-(const Decimal& a, const Decimal& b) { return DecimalMath::addSigned(a, b, true); }

Decimal operator*(const Decimal& a, const Decimal& b)
{
    if (a.m_nan || b.m_nan)
        return Decimal::notANumber();
    // Two magnitudes below 10^38 multiply to less than 10^76, which fits in 256 bits; the summed
    // scale may reach 76 and is cut back by normalize.
    return DecimalMath::normalize(a.m_negative != b.m_negative, mul(U256(a.m_magnitude), U256(b.m_magnitude)),
                                  a.m_scale + b.m_scale);
}

Decimal operator/(const Decimal& a, const Decimal& b)
{
    if (a.m_nan || b.m_nan || b.m_magnitude == 0)
        return Decimal::notANumber();
    // a.m / b.m × 10^(b.s − a.s): widen the dividend by 10^38 so the quotient
    // carries at least 38 significant digits and its scale stays ≥ 0.
    const int k = Decimal::maxDigits;
    // For 2 / 3 the quotient is 38 sixes at scale 38 with remainder 2; since 2 + 2 >= 3 the last
    // digit is rounded up to 7.
    auto [q, r] = divmod(mul(U256(a.m_magnitude), pow10(k)), U256(b.m_magnitude));
    int scale = a.m_scale + k - b.m_scale;
    const bool negative = a.m_negative != b.m_negative;
    if (cmp(q, limit()) < 0 && scale <= Decimal::maxDigits) {
        // The quotient fits as it is: round it by the remainder.
        if (cmp(add(r, r), U256(b.m_magnitude)) >= 0)
            q = add(q, U256(U128(1)));
    }
    // Otherwise normalising drops digits; the remainder cannot turn a
    // below-half cut into a half, so plain rounding stays exact.
    return DecimalMath::normalize(negative, q, scale);
}

bool operator==(const Decimal& a, const Decimal& b)
{
    if (a.m_nan || b.m_nan)
        return false;
    return a.m_negative == b.m_negative && a.m_magnitude == b.m_magnitude && a.m_scale == b.m_scale;
}

std::partial_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    if (a.m_nan || b.m_nan)
        return std::partial_ordering::unordered;
    if (a.m_negative != b.m_negative)
        return a.m_negative ? std::partial_ordering::less : std::partial_ordering::greater;
    const int s = std::max(a.m_scale, b.m_scale);
    const auto order = cmp(DecimalMath::scaled(a, s), DecimalMath::scaled(b, s));
    if (order == 0)
        return std::partial_ordering::equivalent;
    // Among negative numbers the larger magnitude is the smaller value: -2 against -1 compares 2 >
    // 1, and the sign turns that into less.
    const bool less = (order < 0) != a.m_negative;
    return less ? std::partial_ordering::less : std::partial_ordering::greater;
}

size_t qHash(const Decimal& value, size_t seed) noexcept
{
    return qHashMulti(seed, value.m_nan, value.m_negative, std::uint64_t(value.m_magnitude),
                      std::uint64_t(value.m_magnitude >> 64), value.m_scale);
}

} // namespace VodudAde
