#pragma once
// The converter's model over a real editor model on a temporary folder, its
// undo stack, and panels and questions answered in code.
#include "Tagsmith/Models/ShippingModel.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "TestSupport/Shipping/LabelPdfs.h"

#include <QUndoStack>
#include <gtest/gtest.h>

namespace TagsmithTest {

struct ShippingFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<Tagsmith::BenchModel> model = folder.make();
    QUndoStack stack;
    Tagsmith::ShippingModel& shipping = dynamic_cast<Tagsmith::ShippingModel&>(model->shipping());

    // What the panels were shown and what they answer.
    QList<Tagsmith::ShippingPanels::OpenPanel> openPanels;
    std::optional<QString> openAnswer;
    QList<Tagsmith::ExportPanels::SavePanel> savePanels;
    std::optional<QString> saveAnswer;
    QList<Tagsmith::ShippingPanels::Question> questions;
    bool firstButton = true;

    ShippingFixture()
    {
        model->setUndoStack(&stack);
        Tagsmith::ShippingPanels panels;
        panels.open = [this](const Tagsmith::ShippingPanels::OpenPanel& panel) {
            openPanels << panel;
            return openAnswer;
        };
        panels.save = [this](const Tagsmith::ExportPanels::SavePanel& panel) {
            savePanels << panel;
            return saveAnswer;
        };
        panels.ask = [this](const Tagsmith::ShippingPanels::Question& question) {
            questions << question;
            return firstButton;
        };
        shipping.setPanels(panels);
    }

    void load(const QByteArray& pdf, const QString& name = QStringLiteral("label.pdf"))
    {
        shipping.load(pdf, name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));
        ASSERT_FALSE(shipping.items().isEmpty());
    }
    void loadLabel(VodudAde::LabelPdfs::Case which = VodudAde::LabelPdfs::Case::letterTopHalf)
    {
        load(VodudAde::LabelPdfs::make(which));
    }

    // Save PDF, waited for: its conversion runs off the GUI thread.
    void save()
    {
        shipping.start(Tagsmith::ShippingModel::Action::export_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.converting(); }, 120000));
    }

    // One 4 × 6 label filling each of the first `count` pages.
    static QList<VodudAde::ShippingItem> wholePages(int count)
    {
        QList<VodudAde::ShippingItem> items;
        for (int page = 0; page < count; ++page) {
            VodudAde::ShippingItem item;
            item.id = page + 1;
            item.page = page;
            item.crop = QRectF(0, 0, 288, 432);
            items << item;
        }
        return items;
    }

    bool checksDone(int ms = 20000)
    {
        return QTest::qWaitFor([&] { return shipping.checks().size() == shipping.items().size(); }, ms);
    }

    QByteArray stored() const
    {
        return folder.settings->value(Tagsmith::ShippingModel::optionsKey).toByteArray();
    }
};

} // namespace TagsmithTest
