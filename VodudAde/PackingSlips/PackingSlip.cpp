/*
 * Holds the data side of packing slips: totals, paper names and sizes, the stored form of the
 * design, and hashes. A design is saved by turning it into a JSON object and writing that in a
 * fixed key order. Loading goes the other way: the bytes are parsed, then a reader goes through
 * the known keys over a design that starts with its defaults. Errors come back as text that names
 * what couldn't be read.
 */
#include "PackingSlips/PackingSlip.h"

#include "Core/Json.h"

#include <QHashFunctions>

namespace VodudAde {

std::int64_t PackingSlip::itemCount() const
{
    // Counts units, not lines: quantities 2 and 3 give 5, and a slip without items gives 0.
    std::int64_t count = 0;
    for (const PackingSlipItem& item : items)
        count += item.quantity;
    return count;
}

// A changed text here would make designs already saved with the old one fail to load.
QString rawValue(PackingSlipPaper paper)
{
    // No default branch, so compilers can warn when a new paper is not handled.
    switch (paper) {
    case PackingSlipPaper::fourBySix: return QStringLiteral("fourBySix");
    case PackingSlipPaper::letter: return QStringLiteral("letter");
    case PackingSlipPaper::a4: return QStringLiteral("a4");
    }
    return {};
}

QString title(PackingSlipPaper paper)
{
    switch (paper) {
    case PackingSlipPaper::fourBySix: return QStringLiteral("4 × 6 in label");
    case PackingSlipPaper::letter: return QStringLiteral("US Letter page");
    case PackingSlipPaper::a4: return QStringLiteral("A4 page");
    }
    return {};
}

QSizeF size(PackingSlipPaper paper)
{
    switch (paper) {
    case PackingSlipPaper::fourBySix: return {288, 432};
    case PackingSlipPaper::letter: return {612, 792};
    case PackingSlipPaper::a4: return {595.28, 841.89};
    }
    // Reached only for a value outside the enum; a real size keeps the page from being empty.
    return {288, 432};
}

const QString PackingSlipDesign::defaultThankYou =
    QStringLiteral("Thank you for your order! If anything isn’t right, message me and I’ll make it right.");

QJsonObject PackingSlipDesign::toJson() const
{
    return {{QStringLiteral("paper"), rawValue(paper)},     {QStringLiteral("shopName"), shopName},
            {QStringLiteral("thankYou"), thankYou},         {QStringLiteral("logoFile"), logoFile},
            {QStringLiteral("showPrices"), showPrices},     {QStringLiteral("showAddress"), showAddress}};
}

// QJsonObject sorts its keys, so the order is given separately. A key added to toJson belongs in
// this list too.
QByteArray PackingSlipDesign::encode() const
{
    // Only texts and Booleans: writing cannot fail.
    static const QStringList order{"paper", "shopName", "thankYou", "logoFile", "showPrices", "showAddress"};
    return Json::writeOrdered(toJson(), order).value_or(QByteArray());
}

namespace {

// Reads the keys of the stored design in turn, keeping the first failure.
class DesignReader {
public:
    explicit DesignReader(const QJsonObject& object) : m_object(object) {}

    // The converter returns an empty optional for a value it can't take, and out then keeps what
    // it had. With both "paper" and "shopName" wrong, the message names "paper", which is read
    // first.
    template <typename T, typename Convert>
    void read(const char* key, T& out, Convert convert)
    {
        if (m_error)
            return;
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return;
        if (const std::optional<T> read = convert(value))
            out = *read;
        else
            m_error = QStringLiteral("The value of “%1” couldn’t be read.").arg(QLatin1String(key));
    }

    const std::optional<QString>& failure() const { return m_error; }

private:
    // A reference, so the object must outlive the reader.
    const QJsonObject& m_object;
    std::optional<QString> m_error;
};

// A value that isn't text and an unknown paper name both give an empty result, and so the same
// message.
std::optional<PackingSlipPaper> paperFrom(const QJsonValue& value)
{
    const auto text = Json::toString(value);
    return text ? fromRawValue<PackingSlipPaper>(*text) : std::nullopt;
}

} // namespace

std::expected<PackingSlipDesign, QString> PackingSlipDesign::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("The packing-slip design isn’t an object."));
    const QJsonObject object = value.toObject();
    PackingSlipDesign design;
    DesignReader reader(object);
    reader.read("paper", design.paper, paperFrom);
    reader.read("shopName", design.shopName, Json::toString);
    reader.read("thankYou", design.thankYou, Json::toString);
    reader.read("logoFile", design.logoFile, Json::toString);
    reader.read("showPrices", design.showPrices, Json::toBool);
    reader.read("showAddress", design.showAddress, Json::toBool);
    // One check after all the reads is enough, because the reader keeps the failure; the
    // half-filled design is dropped.
    if (reader.failure())
        return std::unexpected(*reader.failure());
    return design;
}

std::expected<PackingSlipDesign, QString> PackingSlipDesign::decode(const QByteArray& data)
{
    const auto value = Json::parse(data);
    if (!value)
        return std::unexpected(QStringLiteral("The packing-slip design isn’t JSON."));
    return fromJson(*value);
}

// Every hashed field must also count in operator==, or equal values could hash differently.
size_t qHash(const PackingSlipItem& item, size_t seed)
{
    return qHashMulti(seed, item.title, item.sku, item.quantity, item.price);
}

size_t qHash(const PackingSlip& slip, size_t seed)
{
    size_t h = qHashMulti(seed, slip.id, slip.order, slip.date, slip.buyer, slip.address);
    // Each hash seeds the next, so the order of the items matters, as it does for equality.
    for (const PackingSlipItem& item : slip.items)
        h = qHash(item, h);
    return h;
}

size_t qHash(const PackingSlipDesign& design, size_t seed)
{
    return qHashMulti(seed, rawValue(design.paper), design.shopName, design.thankYou, design.logoFile,
                      design.showPrices, design.showAddress);
}

} // namespace VodudAde
