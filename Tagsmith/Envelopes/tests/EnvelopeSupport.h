#pragma once
// A real editor model on a temporary folder whose envelope model has a
// short save wait, a fixed date and panels answered in code.
#include "Tagsmith/Models/EnvelopeModel.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Envelopes/EnvelopeBook.h"

#include <QDate>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace EnvelopeTest {

using namespace std::chrono_literals;

struct Panels {
    // Answers of the open panel, taken in turn; none cancels.
    QList<std::optional<QString>> files;
    QList<Tagsmith::EnvelopeModelOptions::OpenPanel> asked;
    QList<Tagsmith::EnvelopeModelOptions::ContactsChoice> choices;
    int contactQuestions = 0;
};

struct EnvelopeFixture : ::testing::Test {
    TagsmithTest::ModelFolder folder;
    QDate today{2025, 12, 31};
    std::chrono::milliseconds saveDelay = 60ms;
    std::shared_ptr<Panels> panels = std::make_shared<Panels>();
    QUndoStack stack;
    std::unique_ptr<Tagsmith::BenchModel> model;
    Tagsmith::EnvelopeModel* envelopes = nullptr;
    // The save panels every model start() makes is handed.
    Tagsmith::ExportPanels exportPanels;
    // The printing system's own queues instead of none.
    bool systemPrinters = false;

    Tagsmith::EnvelopeModelOptions envelopeOptions() const
    {
        Tagsmith::EnvelopeModelOptions options;
        options.saveDelay = saveDelay;
        options.today = [day = today] { return day; };
        auto answers = panels;
        options.choose = [answers](const Tagsmith::EnvelopeModelOptions::OpenPanel& panel) -> std::optional<QString> {
            answers->asked.append(panel);
            return answers->files.isEmpty() ? std::nullopt : answers->files.takeFirst();
        };
        options.askContactsSource = [answers] {
            ++answers->contactQuestions;
            return answers->choices.isEmpty() ? Tagsmith::EnvelopeModelOptions::ContactsChoice::cancel
                                              : answers->choices.takeFirst();
        };
        return options;
    }

    // A fresh editor model (the previous one goes first, writing what it holds).
    void start(bool withUndo = true)
    {
        model.reset();
        Tagsmith::BenchModel::Options options = folder.options();
        if (systemPrinters)
            options.printerSource = {};
        const Tagsmith::EnvelopeModelOptions envelope = envelopeOptions();
        options.makeEnvelopes = [envelope](Tagsmith::BenchModel& bench, const QString& support) {
            return std::make_unique<Tagsmith::EnvelopeModel>(bench, support, envelope);
        };
        model = std::make_unique<Tagsmith::BenchModel>(options);
        model->setPanels(exportPanels);
        envelopes = &dynamic_cast<Tagsmith::EnvelopeModel&>(model->envelopes());
        if (withUndo)
            model->setUndoStack(&stack);
    }

    QString bookPath() const { return folder.path("Envelopes/card-list.json"); }

    // Waits out the save wait and the writes.
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !envelopes->savePending(); }, 5000));
        envelopes->waitForWrites();
    }
    bool waitForReads(int ms = 20000)
    {
        return QTest::qWaitFor([&] { return !envelopes->reading(); }, ms);
    }

    VodudAde::EnvelopeBook stored() const
    {
        return VodudAde::EnvelopeBook::load(bookPath());
    }
};

inline VodudAde::PostalAddress person(const QString& name, const QString& street = QStringLiteral("1 Main St"),
                                      const QString& city = QStringLiteral("Springfield"),
                                      const QString& zip = QStringLiteral("62704"))
{
    VodudAde::PostalAddress address = VodudAde::EnvelopeBook::blankAddress();
    address.name = name;
    address.street = street;
    address.city = city;
    address.state = QStringLiteral("IL");
    address.zip = zip;
    address.source = QStringLiteral("Typed");
    return address;
}

} // namespace EnvelopeTest
