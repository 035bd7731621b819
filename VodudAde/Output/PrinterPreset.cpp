/*
 * Supplies label stock sizes for four printer brands and guesses the brand from a printer's name
 * and model. A single table, built on first use, holds the presets, and the list for one brand is
 * filtered from it in table order. The brand's raw value is the text that parsing, preset ids and
 * hashes all share, so changing one of these strings also changes the ids built from it.
 */
#include "Output/PrinterPreset.h"

#include <QHashFunctions>

namespace VodudAde {

using Brand = PrinterPreset::Brand;

QString PrinterPreset::BrandInfo::rawValue(Brand brand)
{
    switch (brand) {
    case Brand::rollo: return QStringLiteral("rollo");
    case Brand::dymo: return QStringLiteral("dymo");
    case Brand::zebra: return QStringLiteral("zebra");
    case Brand::brother: return QStringLiteral("brother");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

std::optional<Brand> PrinterPreset::BrandInfo::fromRawValue(const QString& text)
{
    // Searching through rawValue keeps both directions in step. The comparison is case-sensitive,
    // so "Rollo" gives none.
    for (const Brand brand : allCases) {
        if (rawValue(brand) == text)
            return brand;
    }
    return std::nullopt;
}

QString PrinterPreset::BrandInfo::title(Brand brand)
{
    switch (brand) {
    case Brand::rollo: return QStringLiteral("Rollo");
    case Brand::dymo: return QStringLiteral("DYMO LabelWriter");
    case Brand::zebra: return QStringLiteral("Zebra");
    case Brand::brother: return QStringLiteral("Brother QL");
    }
    return {};
}

int PrinterPreset::BrandInfo::dpi(Brand brand)
{
    return brand == Brand::dymo || brand == Brand::brother ? 300 : 203;
}

QStringList PrinterPreset::BrandInfo::keywords(Brand brand)
{
    switch (brand) {
    case Brand::rollo: return {"rollo"};
    case Brand::dymo: return {"dymo", "labelwriter"};
    case Brand::zebra: return {"zebra", "zdesigner", "zd4", "zd6", "gk420", "gx420", "lp 2844", "zp 450", "zp450"};
    case Brand::brother: return {"brother", "ql-", "ql "};
    }
    return {};
}

std::optional<Brand> PrinterPreset::BrandInfo::guess(const QString& name, const QString& model)
{
    // The blank keeps the two texts apart and can complete a keyword: the name "QL" with an empty
    // model becomes "ql ", which means brother.
    const QString text = (name + u' ' + model).toLower();
    // Keywords match anywhere in the text, and a text that holds keywords of two brands goes to
    // the one earlier in allCases.
    for (const Brand brand : allCases) {
        for (const QString& keyword : keywords(brand)) {
            if (text.contains(keyword))
                return brand;
        }
    }
    return std::nullopt;
}

QString PrinterPreset::id() const
{
    // The brand is needed because titles repeat across brands: "4 × 2 in" is listed for both rollo
    // and zebra.
    return BrandInfo::rawValue(brand) + u'-' + title;
}

namespace {

PrinterPreset inches(Brand brand, const char* title, double w, double h)
{
    // Width and height are in points, 72 to the inch, although the unit is inches: 4 × 6 in is
    // passed as 288 and 432. The titles contain "×", hence UTF-8.
    return {brand, QString::fromUtf8(title), LabelSize{w, h, LengthUnit::inches}};
}

PrinterPreset mm(const char* title, double w, double h)
{
    return {Brand::brother, QString::fromUtf8(title), LabelSize::millimeters(w, h)};
}

} // namespace

const QList<PrinterPreset>& PrinterPreset::all()
{
    // A static local is built once, on the first call, so the returned reference stays valid for
    // later callers.
    static const QList<PrinterPreset> table = {
        inches(Brand::rollo, "4 × 6 in shipping", 288, 432),
        inches(Brand::rollo, "4 × 4 in", 288, 288),
        inches(Brand::rollo, "4 × 2 in", 288, 144),
        inches(Brand::rollo, "3 × 2 in", 216, 144),
        inches(Brand::rollo, "2.25 × 1.25 in", 162, 90),
        inches(Brand::rollo, "2 × 1 in", 144, 72),
        inches(Brand::dymo, "30252 Address, 3.5 × 1.125 in", 252, 81),
        inches(Brand::dymo, "30334 Multipurpose, 2.25 × 1.25 in", 162, 90),
        inches(Brand::dymo, "30336 Multipurpose, 2.125 × 1 in", 153, 72),
        inches(Brand::dymo, "30330 Return address, 2 × 0.75 in", 144, 54),
        inches(Brand::dymo, "30332 Square, 1 × 1 in", 72, 72),
        inches(Brand::dymo, "30323 Shipping, 4 × 2.125 in", 288, 153),
        inches(Brand::dymo, "30256 Shipping, 4 × 2.3125 in", 288, 166.5),
        inches(Brand::dymo, "1744907 4XL Shipping, 4 × 6 in", 288, 432),
        inches(Brand::zebra, "4 × 6 in shipping", 288, 432),
        inches(Brand::zebra, "4 × 3 in", 288, 216),
        inches(Brand::zebra, "4 × 2 in", 288, 144),
        inches(Brand::zebra, "3 × 1 in", 216, 72),
        inches(Brand::zebra, "2.25 × 1.25 in", 162, 90),
        inches(Brand::zebra, "2 × 1 in", 144, 72),
        mm("DK-1201 Address, 90 × 29 mm", 90, 29),
        mm("DK-1209 Small address, 62 × 29 mm", 62, 29),
        mm("DK-1208 Large address, 90 × 38 mm", 90, 38),
        mm("DK-1204 Multipurpose, 54 × 17 mm", 54, 17),
        mm("DK-1221 Square, 23 × 23 mm", 23, 23),
        mm("DK-1202 Shipping, 62 × 100 mm", 62, 100),
        mm("DK-1241 Shipping, 102 × 152 mm", 102, 152),
    };
    return table;
}

QList<PrinterPreset> PrinterPreset::presets(Brand brand)
{
    QList<PrinterPreset> out;
    for (const PrinterPreset& preset : all()) {
        if (preset.brand == brand)
            out.append(preset);
    }
    return out;
}

size_t qHash(const PrinterPreset& preset, size_t seed)
{
    // Uses the same three fields that the defaulted == compares. Hashing anything that == ignores
    // would let equal presets hash apart.
    return qHashMulti(seed, PrinterPreset::BrandInfo::rawValue(preset.brand), preset.title, qHash(preset.size));
}

} // namespace VodudAde
