#pragma once
// A one-dimensional symbol: its modules, caption, long bars and quiet zones.
#include <QList>
#include <QString>
#include <variant>

namespace VodudAde {

class LinearBarcode {
public:
    // The human-readable text under the bars.
    class Caption {
    public:
        // One line centred under the bars.
        struct Centered {
            QString text;
            bool operator==(const Centered&) const = default;
        };
        // Leading digit left of the bars, 6 digits under each half.
        struct Ean13 {
            QString first, left, right;
            bool operator==(const Ean13&) const = default;
        };
        // Number-system digit left, 5 digits under each half, check digit right.
        struct UpcA {
            QString first, left, right, last;
            bool operator==(const UpcA&) const = default;
        };
        using Case = std::variant<Centered, Ean13, UpcA>;

        static Caption centered(const QString& text) { return Caption(Centered{text}); }
        static Caption ean13(const QString& first, const QString& left, const QString& right)
        {
            return Caption(Ean13{first, left, right});
        }
        static Caption upcA(const QString& first, const QString& left, const QString& right, const QString& last)
        {
            return Caption(UpcA{first, left, right, last});
        }

        Caption() = default;
        explicit Caption(Case value) : value_(std::move(value)) {}
        const Case& value() const { return value_; }
        bool operator==(const Caption&) const = default;

    private:
        Case value_;
    };

    // A half-open range of module indices: lower included, upper excluded.
    struct Range {
        int lower = 0;
        int upper = 0;
        bool operator==(const Range&) const = default;
    };

    QList<bool> modules;    // left to right, true for a bar; no quiet zones
    Caption caption;
    QList<Range> longBars;  // guard bars drawn down beside the caption
    int quietLeft = 0;
    int quietRight = 0;
    bool bearers = false;

    int width() const { return int(modules.size()); }
    // One character per module: "1" dark, "0" light.
    QString bits() const;

    bool operator==(const LinearBarcode&) const = default;
};

} // namespace VodudAde
