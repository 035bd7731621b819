/*
 * Gives the design's choices their stored and displayed texts and carries a whole design to JSON
 * and back. toJson writes the two enums by their raw texts, and fromJson looks those texts up
 * again. Reading starts from a default design and overwrites the fields it finds, so a file with
 * few keys still yields a full design.
 */
#include "Envelopes/EnvelopeDesign.h"

#include "Model/TemplateJson.h"

#include <QHash>

namespace VodudAde {

// These texts are what toJson stores, so changing one affects files already saved, whereas the
// titles are free to change. A value outside the enum falls through the switch and gives an empty
// string.
QString rawValue(ReturnPlacement placement)
{
    switch (placement) {
    case ReturnPlacement::front: return QStringLiteral("front");
    case ReturnPlacement::backFlap: return QStringLiteral("backFlap");
    case ReturnPlacement::none: return QStringLiteral("none");
    }
    return {};
}

QString title(ReturnPlacement placement)
{
    switch (placement) {
    case ReturnPlacement::front: return QStringLiteral("Front, top left");
    case ReturnPlacement::backFlap: return QStringLiteral("Back flap");
    case ReturnPlacement::none: return QStringLiteral(u"Don\u2019t print it");
    }
    return {};
}

QString rawValue(EnvelopeMotif motif)
{
    switch (motif) {
    case EnvelopeMotif::none: return QStringLiteral("none");
    case EnvelopeMotif::snowflake: return QStringLiteral("snowflake");
    case EnvelopeMotif::star: return QStringLiteral("star");
    case EnvelopeMotif::tree: return QStringLiteral("tree");
    case EnvelopeMotif::ornament: return QStringLiteral("ornament");
    case EnvelopeMotif::holly: return QStringLiteral("holly");
    case EnvelopeMotif::heart: return QStringLiteral("heart");
    }
    return {};
}

QString title(EnvelopeMotif motif)
{
    // The title is the raw text with a capital first letter, "holly" becoming "Holly", so a new
    // motif needs no title of its own. The empty check keeps text[0] from indexing an empty
    // string.
    QString text = rawValue(motif);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

const QList<std::pair<QString, LabelColor>>& EnvelopeDesign::motifColors()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QList<std::pair<QString, LabelColor>> colors{
        {"Berry red", berry}, {"Pine green", pine}, {"Gold", gold}, {"Frost blue", frost}, {"Black", LabelColor::black},
    };
    return colors;
}

EnvelopeSize EnvelopeDesign::envelope() const
{
    return EnvelopeSize::named(sizeID, customSize);
}

std::expected<QJsonObject, QString> EnvelopeDesign::toJson() const
{
    // The numeric parts are converted first, as each can refuse; one refusal gives up the whole
    // object.
    const auto size = TemplateJson::toJson(customSize);
    const auto text = TemplateJson::toJson(textColor);
    const auto motifInk = TemplateJson::toJson(motifColor);
    if (!size || !text || !motifInk)
        return std::unexpected(QStringLiteral("The envelope design holds a number that is not finite."));
    return QJsonObject{
        {"boldName", boldName},           {"capitals", capitals},       {"customSize", *size},
        {"fontFamily", fontFamily},       {"motif", rawValue(motif)},   {"motifColor", *motifInk},
        {"returnPlacement", rawValue(returnPlacement)}, {"sizeID", sizeID}, {"textColor", *text},
    };
}

std::expected<EnvelopeDesign, QString> EnvelopeDesign::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("The envelope design is not a JSON object."));
    const QJsonObject object = value.toObject();
    EnvelopeDesign design;
    QString failure;
    // Also false once a failure is set, so later keys are passed over and the first message
    // stands. With "boldName": "yes" and a bad "textColor", the error names "boldName".
    auto present = [&](QStringView key) {
        const QJsonValue v = object.value(key);
        return failure.isEmpty() && !v.isUndefined() && !v.isNull();
    };
    auto wrong = [&](QStringView key) {
        failure = QStringLiteral(u"The design\u2019s \u201C%1\u201D has the wrong kind of value.").arg(key);
    };
    auto boolean = [&](QStringView key, bool& out) {
        if (!present(key))
            return;
        if (const QJsonValue v = object.value(key); v.isBool())
            out = v.toBool();
        else
            wrong(key);
    };
    auto text = [&](QStringView key, QString& out) {
        if (!present(key))
            return;
        if (const QJsonValue v = object.value(key); v.isString())
            out = v.toString();
        else
            wrong(key);
    };
    auto color = [&](QStringView key, LabelColor& out) {
        if (!present(key))
            return;
        // `out` is assigned on success alone; a key that is missing or null leaves the default in
        // place.
        if (const auto c = TemplateJson::colorFromJson(object.value(key)))
            out = *c;
        else
            wrong(key);
    };
    boolean(u"boldName", design.boldName);
    boolean(u"capitals", design.capitals);
    if (present(u"customSize")) {
        if (const auto size = TemplateJson::sizeFromJson(object.value(u"customSize")))
            design.customSize = *size;
        else
            wrong(u"customSize");
    }
    text(u"fontFamily", design.fontFamily);
    color(u"motifColor", design.motifColor);
    color(u"textColor", design.textColor);
    text(u"sizeID", design.sizeID);
    // Checked before the two enums are read, because they can't set a failure.
    if (!failure.isEmpty())
        return std::unexpected(failure);
    // These two fall back on their own: a motif or placement this version
    // does not know leaves the rest of the design intact.
    design.motif = fromRawValue<EnvelopeMotif>(object.value(u"motif").toString()).value_or(EnvelopeMotif::none);
    // toString gives an empty text for a missing or non-string value, so that case ends at the
    // fallback just as an unknown word does.
    design.returnPlacement = fromRawValue<ReturnPlacement>(object.value(u"returnPlacement").toString())
                                 .value_or(ReturnPlacement::front);
    return design;
}

// Covers the same fields as the defaulted operator==, so equal designs hash alike. A field left
// out of the comparison must be left out here too, or that would no longer hold.
size_t qHash(const EnvelopeDesign& d, size_t seed)
{
    return qHashMulti(seed, d.sizeID, d.customSize, d.fontFamily, d.boldName, d.textColor, int(d.motif), d.motifColor,
                      int(d.returnPlacement), d.capitals);
}

} // namespace VodudAde
