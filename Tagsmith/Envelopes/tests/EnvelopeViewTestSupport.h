#pragma once
// A real editor model on a temporary support folder whose envelope model
// starts on a fixed day, and quick ways to fill its card list.
#include "Tagsmith/Envelopes/EnvelopeModel.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Addresses/PostalAddress.h"
#include "Envelopes/EnvelopeBook.h"

#include <QUndoStack>
#include <gtest/gtest.h>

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

struct EnvelopeViewFixture : ::testing::Test {
    // The envelope model's year; the calendar may say otherwise.
    static constexpr qint64 year = 2025;

    ModelFolder folder;
    std::unique_ptr<Tagsmith::BenchModel> bench;
    QUndoStack undo;

    EnvelopeViewFixture()
    {
        auto options = folder.options();
        options.makeEnvelopes = [](Tagsmith::BenchModel& model, const QString& support) {
            Tagsmith::EnvelopeModel::Options envelopeOptions;
            envelopeOptions.today = [] { return QDate(int(year), 12, 1); };
            envelopeOptions.choose = [](const auto&) { return std::nullopt; };
            return std::make_unique<Tagsmith::EnvelopeModel>(model, support, envelopeOptions);
        };
        bench = std::make_unique<Tagsmith::BenchModel>(options);
        bench->setUndoStack(&undo);
    }
    ~EnvelopeViewFixture() override { envelopes().waitForWrites(); }

    Tagsmith::EnvelopeModel& envelopes() { return dynamic_cast<Tagsmith::EnvelopeModel&>(bench->envelopes()); }

    // Puts these addresses on the card list, in this order.
    QList<VodudAde::PostalAddress> list(const QList<VodudAde::PostalAddress>& addresses)
    {
        VodudAde::EnvelopeBook book = envelopes().book();
        book.addresses = addresses;
        envelopes().setBook(book);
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
