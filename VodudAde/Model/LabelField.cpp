/*
 * Builds new label lines with starting values for their kind, answers whether a line uses colour,
 * and hashes lines and their value sources. create sets the shared values first and then lets the
 * kind's case fill in the rest, so a member that neither touches keeps the struct's default. The
 * hashes chain: each result is the seed of the next step, and a line's hash takes in the hash of
 * its source, so equal lines hash alike.
 */
#include "Model/LabelField.h"

#include <QHash>

namespace VodudAde {

namespace {
// -0.0 == 0.0 holds, so both have to give one hash; -0.0 passes the test and comes out as 0.0.
double zeroed(double v) { return v == 0 ? 0.0 : v; }
} // namespace

LabelField LabelField::create(FieldKind kind)
{
    LabelField field;
    field.id = QUuid::createUuid();
    field.kind = kind;
    field.currency = PriceNotationDefaults::currentSymbol();
    field.priceNotation = PriceNotationDefaults::current();
    switch (kind) {
    case FieldKind::text:
        field.name = QStringLiteral("Text");
        field.text = QStringLiteral("Text");
        field.share = 1.0;
        break;
    case FieldKind::price:
        field.name = QStringLiteral("Price");
        field.text = QStringLiteral("9.99");
        field.share = 1.4;
        field.weight = FontWeight::heavy;
        field.priceStyle = PriceStyle::raisedCents;
        break;
    case FieldKind::barcode:
        field.name = QStringLiteral("Barcode");
        field.text = QStringLiteral("SKU-1001");
        field.share = 1.6;
        field.symbology = Symbology::code128;
        break;
    case FieldKind::date:
        field.name = QStringLiteral("Date");
        field.share = 0.7;
        break;
    case FieldKind::serial:
        field.name = QStringLiteral("Serial");
        field.prefix = QStringLiteral("No. ");
        field.share = 0.7;
        break;
    case FieldKind::image:
        field.name = QStringLiteral("Logo");
        field.share = 1.2;
        break;
    }
    return field;
}

bool LabelField::addsMissingCheckDigit() const
{
    return source.isColumn() ? addsCheckDigit : true;
}

bool LabelField::usesColor() const
{
    if (!color.isNeutral())
        return true;
    if (fill && !fill->isNeutral())
        return true;
    // dayColors counts on a date line only; a line of another kind may carry the flag without
    // counting as coloured.
    if (kind == FieldKind::date && dayColors)
        return true;
    if (kind == FieldKind::image && imageStyle == ImageStyle::color)
        return true;
    return false;
}

size_t qHash(const FieldSource& source, size_t seed)
{
    // Mixing in which alternative is held tells sources apart when there is no header to hash.
    seed = qHashMulti(seed, int(source.which()));
    if (const auto header = source.column())
        seed = qHash(*header, seed);
    return seed;
}

size_t qHash(const LabelField& f, size_t seed)
{
    seed = qHashMulti(seed, f.id, f.name, rawValue(f.kind), f.source, f.text, f.prefix, zeroed(f.share), f.sameRow,
                      rawValue(f.alignment), rawValue(f.weight), f.maxLines, zeroed(f.maxSize), f.maxCharacters);
    seed = qHashMulti(seed, rawValue(f.symbology), f.showsText, f.addsCheckDigit, f.currency, rawValue(f.priceStyle),
                      rawValue(f.priceNotation), rawValue(f.dateStyle), f.dayOffset, f.code39Check, f.bearerBars,
                      f.imageFile, rawValue(f.imageStyle), f.color);
    // The flag separates no band from a band. A new struct member belongs in this hash too:
    // without it equality stays right, but lines that differ only there collide.
    seed = qHashMulti(seed, f.fill.has_value());
    if (f.fill)
        seed = qHash(*f.fill, seed);
    return qHashMulti(seed, f.stacked, f.dayColors);
}

} // namespace VodudAde
