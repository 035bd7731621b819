#pragma once
// Label stock presets of the common label-printer brands.
#include "Model/Enumeration.h"
#include "Model/LabelSize.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace VodudAde {

struct PrinterPreset {
    enum class Brand { rollo, dymo, zebra, brother };

    struct BrandInfo {
        static constexpr Brand allCases[] = {Brand::rollo, Brand::dymo, Brand::zebra, Brand::brother};
        static QString rawValue(Brand brand);
        static std::optional<Brand> fromRawValue(const QString& text);
        static QString title(Brand brand);
        static int dpi(Brand brand);
        // Lower-case keywords searched in the printer's name and model.
        static QStringList keywords(Brand brand);
        // The brand whose keyword appears first in brand order, or none.
        static std::optional<Brand> guess(const QString& name, const QString& model);
    };

    Brand brand = Brand::rollo;
    QString title;
    LabelSize size;

    // "rollo-4 × 6 in shipping".
    QString id() const;
    int dpi() const { return BrandInfo::dpi(brand); }

    // The 27 presets, made once.
    static const QList<PrinterPreset>& all();
    static QList<PrinterPreset> presets(Brand brand);

    bool operator==(const PrinterPreset&) const = default;
};

size_t qHash(const PrinterPreset& preset, size_t seed = 0);

template <>
struct EnumCases<PrinterPreset::Brand> {
    static constexpr std::array cases{PrinterPreset::Brand::rollo, PrinterPreset::Brand::dymo,
                                      PrinterPreset::Brand::zebra, PrinterPreset::Brand::brother};
};
// "rollo", "dymo", "zebra", "brother"; fromRawValue<PrinterPreset::Brand> reads them.
inline QString rawValue(PrinterPreset::Brand brand)
{
    return PrinterPreset::BrandInfo::rawValue(brand);
}

} // namespace VodudAde
