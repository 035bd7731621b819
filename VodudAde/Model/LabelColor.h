#pragma once
// An opaque sRGB colour with channels 0…1, its "#RRGGBB" text, and the
// WCAG 2 luminance and contrast arithmetic used to judge colours.
#include <QColor>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace VodudAde {

struct LabelColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    // Black.
    constexpr LabelColor() = default;
    // Each channel clamped to 0…1 (NaN reads as 0).
    constexpr LabelColor(double r, double g, double b)
        : red(clampChannel(r)), green(clampChannel(g)), blue(clampChannel(b))
    {
    }
    // Channels taken as they are, as read from a stored document.
    static constexpr LabelColor unclamped(double r, double g, double b)
    {
        LabelColor c;
        c.red = r;
        c.green = g;
        c.blue = b;
        return c;
    }

    static const LabelColor black;
    static const LabelColor white;

    // "#C62828", "c62828", " ##c62828 "; none when the text is not a colour.
    // Spaces and tabs around are trimmed, every "#" is removed; a line break
    // is not trimmed and fails.
    static std::optional<LabelColor> fromHex(const QString& text);
    // "#RRGGBB", each channel clamped to 0…1 first, × 255, rounded half away from zero.
    QString hex() const;
    // For drawing: an opaque QColor in sRGB, channels clamped to 0…1.
    QColor qColor() const;

    // WCAG 2 relative luminance.
    double luminance() const;
    // WCAG 2 contrast ratio, 1…21, order-independent.
    double contrast(const LabelColor& other) const;
    // Near black or near white: contrast with black or with white below 1.05.
    bool isNeutral() const;

    bool operator==(const LabelColor&) const = default;

private:
    static constexpr double clampChannel(double v)
    {
        if (!(v > 0)) // NaN too
            return 0;
        return v > 1 ? 1 : v;
    }
};

inline constexpr LabelColor LabelColor::black{0, 0, 0};
inline constexpr LabelColor LabelColor::white{1, 1, 1};

// WCAG linearisation of one sRGB channel.
double linearChannel(double c);

size_t qHash(const LabelColor& color, size_t seed = 0);

} // namespace VodudAde
