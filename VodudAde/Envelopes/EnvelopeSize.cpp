/*
 * Holds the table of built-in envelope sizes and turns a stored id plus the user's own measures
 * into the size to use. Lookup goes through `named`, which searches the table and otherwise hands
 * the measures to `custom` for clamping and laying wide. Reading JSON takes the stored fields as
 * they are, without clamping them or checking the id against the table.
 */
#include "Envelopes/EnvelopeSize.h"

#include "Model/TemplateJson.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace VodudAde {

QString EnvelopeSize::title() const
{
    const QString head = id == customID ? QStringLiteral("Custom") : name;
    return head + QStringLiteral(" (") + size.name() + u')';
}

const QList<EnvelopeSize>& EnvelopeSize::all()
{
    static const QList<EnvelopeSize> sizes = [] {
        // The numbers are points and inches is only the display unit: 684 × 297 is 9.5 × 4.125 in.
        const auto inches = [](double w, double h) { return LabelSize{w, h, LengthUnit::inches}; };
        return QList<EnvelopeSize>{
            {.id = "10", .name = "#10", .use = "Letters, bills and business mail", .size = inches(684, 297)},
            {.id = "A2", .name = "A2", .use = "4.25 × 5.5 in cards and notes", .size = inches(414, 315)},
            {.id = "A6", .name = "A6", .use = "4.5 × 6.25 in cards and photos", .size = inches(468, 342)},
            {.id = "A7", .name = "A7", .use = "5 × 7 in holiday and invitation cards", .size = inches(522, 378)},
            {.id = "5x7", .name = "5 × 7", .use = "Snug 5 × 7 in envelope", .size = inches(504, 360)},
            {.id = "6x9", .name = "6 × 9", .use = "Booklets and folded letters", .size = inches(648, 432)},
            {.id = "Monarch", .name = "Monarch", .use = "Personal letters (7.25 × 10.5 in paper)",
             .size = inches(540, 279)},
            {.id = "DL", .name = "DL", .use = "A4 folded in three", .size = LabelSize::millimeters(220, 110)},
            {.id = "C5", .name = "C5", .use = "A5 sheets, A4 folded once", .size = LabelSize::millimeters(229, 162)},
            {.id = "C6", .name = "C6", .use = "A6 cards, A4 folded twice", .size = LabelSize::millimeters(162, 114)},
        };
    }();
    return sizes;
}

EnvelopeSize EnvelopeSize::custom(const LabelSize& size)
{
    // A side that is no number counts as none (and so as the smallest side).
    const double w = std::isnan(size.width) ? 0 : size.width;
    const double h = std::isnan(size.height) ? 0 : size.height;
    // The two sides have different upper limits, so they are sorted before clamping. 300 × 500
    // becomes 500 × 300, 100 × 50 becomes 216 × 216, and 2000 × 900 becomes 1080 × 864.
    const double longSide = std::clamp(std::max(w, h), 216.0, 1080.0);
    const double shortSide = std::clamp(std::min(w, h), 216.0, 864.0);
    return {customID, QStringLiteral("Custom"), QStringLiteral("Your own size"),
            LabelSize{longSide, std::min(shortSide, longSide), size.unit}};
}

EnvelopeSize EnvelopeSize::named(const QString& id, const LabelSize& custom)
{
    // The comparison is exact, so "a7" misses "A7" and ends in the custom size.
    for (const EnvelopeSize& size : all()) {
        if (size.id == id)
            return size;
    }
    // Qualified because the parameter hides the function of the same name.
    return EnvelopeSize::custom(custom);
}

QJsonObject EnvelopeSize::toJson() const
{
    // A size that cannot be written as JSON leaves an empty object under "size".
    return QJsonObject{{"id", id}, {"name", name}, {"use", use},
                       {"size", TemplateJson::toJson(size).value_or(QJsonObject())}};
}

std::expected<EnvelopeSize, QString> EnvelopeSize::fromJson(const QJsonValue& value)
{
    // A value that is no object gives an empty one here, so the lookups can run before the single
    // check that rejects it.
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(u"id");
    const QJsonValue name = object.value(u"name");
    const QJsonValue use = object.value(u"use");
    if (!value.isObject() || !id.isString() || !name.isString() || !use.isString())
        return std::unexpected(QStringLiteral("An envelope size needs an id, a name and a use."));
    const auto size = TemplateJson::sizeFromJson(object.value(u"size"));
    if (!size)
        return std::unexpected(size.error().message);
    return EnvelopeSize{id.toString(), name.toString(), use.toString(), *size};
}

size_t qHash(const EnvelopeSize& size, size_t seed)
{
    // These are the same four fields the defaulted comparison uses, so equal sizes hash alike.
    return qHashMulti(seed, size.id, size.name, size.use, size.size);
}

} // namespace VodudAde
