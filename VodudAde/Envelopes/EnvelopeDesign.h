#pragma once
// The envelope design: size, font, text colour, the small picture on the
// front, where the return address prints, and capitals.
#include "Envelopes/EnvelopeSize.h"
#include "Model/Enumeration.h"
#include "Model/LabelColor.h"
#include "Model/LabelSize.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <expected>
#include <utility>

namespace VodudAde {

enum class ReturnPlacement { front, backFlap, none };
enum class EnvelopeMotif { none, snowflake, star, tree, ornament, holly, heart };

template <>
struct EnumCases<ReturnPlacement> {
    static constexpr std::array cases{ReturnPlacement::front, ReturnPlacement::backFlap, ReturnPlacement::none};
};

template <>
struct EnumCases<EnvelopeMotif> {
    static constexpr std::array cases{EnvelopeMotif::none,     EnvelopeMotif::snowflake, EnvelopeMotif::star,
                                      EnvelopeMotif::tree,     EnvelopeMotif::ornament,  EnvelopeMotif::holly,
                                      EnvelopeMotif::heart};
};

QString rawValue(ReturnPlacement placement);
QString title(ReturnPlacement placement);
QString rawValue(EnvelopeMotif motif);
QString title(EnvelopeMotif motif);

struct EnvelopeDesign {
    static constexpr LabelColor berry{0.74, 0.13, 0.18};
    static constexpr LabelColor pine{0.12, 0.42, 0.24};
    static constexpr LabelColor gold{0.72, 0.55, 0.16};
    static constexpr LabelColor frost{0.18, 0.42, 0.70};

    QString sizeID = QStringLiteral("A7");
    LabelSize customSize{522, 378, LengthUnit::inches};
    // "" is the system font.
    QString fontFamily;
    bool boldName = false;
    LabelColor textColor = LabelColor::black;
    EnvelopeMotif motif = EnvelopeMotif::none;
    LabelColor motifColor = berry;
    ReturnPlacement returnPlacement = ReturnPlacement::front;
    bool capitals = false;

    // The colours offered for the motif, with their names, in menu order.
    static const QList<std::pair<QString, LabelColor>>& motifColors();

    // The size this design prints on.
    EnvelopeSize envelope() const;

    // Every key written.
    std::expected<QJsonObject, QString> toJson() const;
    // Missing or null keys take the default; a bad "motif" or
    // "returnPlacement" is forgiven alone, any other bad value fails.
    static std::expected<EnvelopeDesign, QString> fromJson(const QJsonValue& value);

    bool operator==(const EnvelopeDesign&) const = default;
};

size_t qHash(const EnvelopeDesign& design, size_t seed = 0);

} // namespace VodudAde
