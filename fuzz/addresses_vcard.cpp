// vCard files: folding, parameters, quoted-printable and character sets,
// escapes and nesting, within the limits on cards and property sizes.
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
    const VCard::Read read = VCard::read(bytes, limits);
    if (read.cards.size() > limits.maxCards)
        __builtin_trap();
    for (const VCard::Card& card : read.cards) {
        for (const VCard::Property& property : card.properties) {
            if (property.value.size() > limits.maxPropertyBytes || property.name.isEmpty())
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
