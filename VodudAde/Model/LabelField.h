#pragma once
// One line of a label.
#include "Model/FieldKind.h"
#include "Model/FieldSource.h"
#include "Model/FieldStyles.h"
#include "Model/LabelColor.h"
#include "Model/PriceNotation.h"
#include "Model/Symbology.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace VodudAde {

// A record compared field by field; the defaults are those a stored
// document falls back to for a missing key. Build with designated
// initialisers in field order: LabelField{.id = …, .name = …, .kind = …}.
struct LabelField {
    QUuid id;
    QString name;
    FieldKind kind = FieldKind::text;
    FieldSource source;               // typed
    QString text;                     // the typed value
    QString prefix;                   // printed in front of the value
    double share = 1;                 // part of the label's height
    bool sameRow = false;             // beside the line above
    TextAlignment alignment = TextAlignment::center;
    FontWeight weight = FontWeight::regular;
    std::int64_t maxLines = 1;
    double maxSize = 0;               // 0: as large as fits
    std::int64_t maxCharacters = 0;   // 0: never shortened
    Symbology symbology = Symbology::code128;
    bool showsText = true;
    bool addsCheckDigit = false;
    QString currency = QStringLiteral("$");
    PriceStyle priceStyle = PriceStyle::plain;
    PriceNotation priceNotation = PriceNotation::symbolFirst;
    DateStyle dateStyle = DateStyle::short_;
    std::int64_t dayOffset = 0;
    bool code39Check = false;
    bool bearerBars = true;
    QString imageFile;
    ImageStyle imageStyle = ImageStyle::blackAndWhite;
    LabelColor color = LabelColor::black;
    std::optional<LabelColor> fill;   // band behind the line; none: no band
    bool stacked = false;             // one word per line
    bool dayColors = false;           // date line coloured by weekday

    // A new line of a kind: a fresh random id, the starting values of that
    // kind, and the user's locale's currency symbol and price notation.
    static LabelField create(FieldKind kind);

    // Typed and serial values always get a missing check digit; a column
    // value only when addsCheckDigit is on.
    bool addsMissingCheckDigit() const;
    // The colour, a band, day colours (date lines) or a colour picture
    // (picture lines) is not plain black or white.
    bool usesColor() const;

    bool operator==(const LabelField&) const = default;
};

size_t qHash(const LabelField& field, size_t seed = 0);

} // namespace VodudAde
