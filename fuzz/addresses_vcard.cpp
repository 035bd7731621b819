// vCard files: folding, parameters, quoted-printable and character sets,
// UTF-16, escapes and nesting, within the limits on cards, property sizes
// and the properties and parameters a card keeps.
#include "Addresses/VCard.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    VCard::Limits limits;
    limits.maxCards = 50;
    limits.maxPropertyBytes = 4096;
    limits.maxPropertiesPerCard = 40;
    limits.maxParametersPerProperty = 8;
    // Half the inputs keep only what an address needs, as the import does.
    if (size > 0 && data[0] & 1)
        limits.names = {QStringLiteral("ADR"), QStringLiteral("FN"), QStringLiteral("N"), QStringLiteral("UID")};
    const VCard::Read read = VCard::read(bytes, limits);
    if (read.cards.size() > limits.maxCards)
        __builtin_trap();
    for (const VCard::Card& card : read.cards) {
        if (card.properties.size() > limits.maxPropertiesPerCard || card.digest.size() != 32)
            __builtin_trap();
        for (const VCard::Property& property : card.properties) {
            if (property.value.size() > limits.maxPropertyBytes || property.name.isEmpty()
                || property.parameters.size() > limits.maxParametersPerProperty)
                __builtin_trap();
            (void)property.text();
            (void)property.values();
            const QList<QStringList> parts = property.components(card.version != u"2.1");
            if (parts.isEmpty())
                __builtin_trap();
            (void)property.hasType(u"home");
        }
    }
    (void)VCard::decodeQuotedPrintable(bytes);
    return 0;
}
