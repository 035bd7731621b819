#pragma once
// The envelope model's fixture, started at once for the views, with quick
// ways to fill its card list.
#include "EnvelopeSupport.h"

#include "Addresses/PostalAddress.h"

namespace TagsmithTest {

inline VodudAde::PostalAddress address(const QString& name, const QString& street = QStringLiteral("12 Main St"),
                                       const QString& city = QStringLiteral("Springfield"),
                                       const QString& state = QStringLiteral("IL"),
                                       const QString& zip = QStringLiteral("62704"))
{
    VodudAde::PostalAddress a = VodudAde::EnvelopeBook::blankAddress();
    a.id = QUuid::createUuid();
    a.name = name;
    a.street = street;
    a.city = city;
    a.state = state;
    a.zip = zip;
    return a;
}

struct EnvelopeViewFixture : EnvelopeTest::EnvelopeFixture {
    // The envelope model's year; the calendar may say otherwise.
    static constexpr qint64 year = 2025;

    EnvelopeViewFixture() { start(); }
    ~EnvelopeViewFixture() override { envelopes->waitForWrites(); }

    // Puts these addresses on the card list, in this order.
    QList<VodudAde::PostalAddress> list(const QList<VodudAde::PostalAddress>& addresses)
    {
        VodudAde::EnvelopeBook book = envelopes->book();
        book.addresses = addresses;
        envelopes->setBook(book);
        return addresses;
    }
    QList<VodudAde::PostalAddress> names(const QStringList& names)
    {
        QList<VodudAde::PostalAddress> addresses;
        for (const QString& name : names)
            addresses << address(name);
        return list(addresses);
    }
};

} // namespace TagsmithTest
