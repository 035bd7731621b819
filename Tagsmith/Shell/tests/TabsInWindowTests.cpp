// The tabs and sheets installed in a real main window: the Envelopes tab's
// sheets under the window's messages and Edit ▸ Delete, the packing-slip
// sheet and its menu item, and the PDF to 4×6 tab's arrival alert and
// arrow keys.
#include "Tagsmith/Envelopes/EnvelopeListPane.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Envelopes/ReturnAddressEditor.h"
#include "Tagsmith/Envelopes/tests/EnvelopeViewTestSupport.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/PackingSlips/PackingSlipView.h"
#include "Tagsmith/PackingSlips/tests/PackingSlipTestSupport.h"
#include "Tagsmith/Shell/BenchCommands.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/Tabs.h"
#include "Tagsmith/Shipping/ShippingCanvas.h"
#include "Tagsmith/Shipping/ShippingView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "TestSupport/Shipping/LabelPdfs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

// MARK: - Envelopes

namespace {

// The first show opens the welcome guide 0.6 s later unless it was seen; on a
// busy machine that sheet would take the window's focus in the middle of a
// test.
void welcomeSeen(ModelFolder& folder) { folder.settings->setValue("welcomeSeen", true); }

struct EnvelopesInWindow : EnvelopeViewFixture {
    EnvelopesInWindow() { welcomeSeen(folder); }
};

} // namespace

TEST_F(EnvelopesInWindow, TheWindowPresentsTheTabsSheetsBelowItsMessages)
{
    MainWindow window(*model, BenchOperations::of(*model));
    Tabs::installEnvelopes(window);
    auto* view = qobject_cast<EnvelopesView*>(window.content()->tabView(BenchModel::Tab::envelopes));
    ASSERT_TRUE(view);
    window.show();
    envelopes->setShowReturnEditor(true);
    ASSERT_TRUE(view->returnEditor());
    EXPECT_EQ(window.topmost(), view->returnEditor());
    EXPECT_EQ(view->returnEditor()->windowModality(), Qt::WindowModal);
    // A message goes above the open sheet.
    model->post("Something went wrong", "And here is why.");
    QMessageBox* message = window.alert("message");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->parentWidget(), view->returnEditor());
    message->accept();
    view->returnEditor()->accept();
    EXPECT_FALSE(envelopes->showReturnEditor());
}

// What a print asks afterwards (mark the envelopes as sent) comes after the
// messages that print posted first (the job waits in a paused queue): never
// above them, and not at all when the model took the question back.
TEST_F(EnvelopesInWindow, AnAskAfterAPrintComesAfterItsMessages)
{
    MainWindow window(*model, BenchOperations::of(*model));
    Tabs::installEnvelopes(window);
    auto* view = qobject_cast<EnvelopesView*>(window.content()->tabView(BenchModel::Tab::envelopes));
    ASSERT_TRUE(view);
    model->setTab(BenchModel::Tab::envelopes);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QList<QUuid> printed;
    for (const PostalAddress& address : names({"Ann", "Bea", "Cy"}))
        printed << address.id;
    struct Case {
        int messages;
        bool takenBack;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.messages << " messages" << (c.takenBack ? ", taken back" : ""));
        for (int i = 0; i < c.messages; ++i)
            model->post(QStringLiteral("“3 Envelopes” is waiting to print (%1)").arg(i),
                        "The queue “Office” is paused: Out of paper.");
        envelopes->setJustPrinted(printed);
        if (c.takenBack)
            envelopes->setJustPrinted(std::nullopt);
        for (int i = 0; i < c.messages; ++i) {
            QMessageBox* message = window.alert("message");
            ASSERT_TRUE(message && message->isVisible()) << "message " << i;
            EXPECT_EQ(window.topmost(), message) << "message " << i << " is under the question";
            EXPECT_FALSE(view->markOffer() && view->markOffer()->isVisible()) << "asked before message " << i;
            message->button(QMessageBox::Ok)->click();
        }
        QApplication::processEvents();
        if (c.takenBack) {
            for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("markAsSent")))
                EXPECT_FALSE(box->isVisible()) << "a question taken back was asked";
            EXPECT_FALSE(view->markOffer());
            continue;
        }
        QMessageBox* offer = view->markOffer();
        ASSERT_TRUE(offer);
        EXPECT_TRUE(offer->isVisible());
        EXPECT_EQ(window.topmost(), offer);
        EXPECT_EQ(offer->text(), EnvelopesView::markTitle(3, envelopes->year()));
        offer->reject();
        EXPECT_FALSE(envelopes->justPrinted());
    }
}

TEST_F(EnvelopesInWindow, EditDeleteRemovesTheWholeSelectionAsOneStep)
{
    MainWindow window(*model, BenchOperations::of(*model));
    Tabs::installEnvelopes(window);
    auto* view = qobject_cast<EnvelopesView*>(window.content()->tabView(BenchModel::Tab::envelopes));
    ASSERT_TRUE(view);
    QAction* item = window.commands()->action("edit.delete");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "Delete");
    model->setTab(BenchModel::Tab::envelopes);
    const auto listed = names({"Ann", "Bea", "Cy"});
    EXPECT_FALSE(item->isEnabled()); // nothing selected

    // Selected rows hidden by the search count: the item follows the
    // selection without waiting for the menu to open, and only on this tab.
    envelopes->setSelection({listed[0].id, listed[1].id});
    envelopes->setSearch("bea");
    EXPECT_TRUE(item->isEnabled());
    model->setTab(BenchModel::Tab::design);
    EXPECT_FALSE(item->isEnabled());
    model->setTab(BenchModel::Tab::envelopes);
    ASSERT_TRUE(item->isEnabled());

    QUndoStack* undo = window.undoStack();
    const int steps = undo->count();
    item->trigger();
    ASSERT_EQ(envelopes->book().addresses.size(), 1);
    EXPECT_EQ(envelopes->book().addresses[0].id, listed[2].id);
    EXPECT_EQ(undo->count(), steps + 1);
    EXPECT_EQ(undo->undoText(), "Remove Addresses");
    EXPECT_FALSE(item->isEnabled());
    undo->undo();
    EXPECT_EQ(envelopes->book().addresses, listed);

    // Text selected in a focused field is what Delete takes there.
    envelopes->setSelection({listed[0].id});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QLineEdit* search = view->listPane()->searchField();
    search->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == search; }, 2000));
    search->selectAll();
    window.commands()->refresh();
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(envelopes->search(), "");
    EXPECT_EQ(envelopes->book().addresses.size(), 3);
}

// MARK: - Packing slips

TEST(PackingSlipsInWindow, TheWindowShowsTheSheetAndTheMenuFollowsTheTable)
{
    ModelFolder folder;
    welcomeSeen(folder);
    auto model = folder.make();
    MainWindow window(*model, BenchOperations::of(*model));
    Tabs::installSheets(window);
    const BenchOperations ops = BenchOperations::of(*model);
    EXPECT_TRUE(ops.canMakePackingSlips(orders({1})));
    EXPECT_FALSE(ops.canMakePackingSlips(SpreadsheetTable({"Item Title", "Quantity"}, {}, "x.csv")));

    model->setTable(orders({1, 2}));
    window.commands()->refresh();
    EXPECT_TRUE(window.commands()->action("file.packingSlips")->isEnabled());
    model->setShowPackingSlips(true);
    auto* view = qobject_cast<PackingSlipView*>(window.sheet(MainWindow::Sheet::packingSlips));
    ASSERT_NE(view, nullptr);
    view->cancelButton()->click();
    EXPECT_FALSE(model->showPackingSlips());
}

// MARK: - PDF to 4×6

TEST(ShippingInWindow, ArrivalAlertAndArrowKeys)
{
    ModelFolder folder;
    welcomeSeen(folder);
    auto model = folder.make();
    {
        MainWindow window(*model, BenchOperations::of(*model));
        Tabs::installShipping(window);
        auto& shipping = dynamic_cast<ShippingModel&>(model->shipping());
        auto* view = qobject_cast<ShippingView*>(window.content()->tabView(BenchModel::Tab::shipping));
        ASSERT_TRUE(view);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        folder.write(QStringLiteral("Downloads/label.pdf"), LabelPdfs::make(LabelPdfs::Case::letterTopHalf));
        const QString path = folder.path(QStringLiteral("Downloads/label.pdf"));
        const auto alert = [&] {
            (void)QTest::qWaitFor([&] { return window.alert(QStringLiteral("offer")) != nullptr; }, 2000);
            return window.alert(QStringLiteral("offer"));
        };

        // A label found by the watch asks for attention whether or not a
        // window of the application is active.
        QSignalSpy attention(&shipping, &ShippingModel::attentionWanted);
        emit shipping.watch().labelFound(path);
        EXPECT_EQ(attention.size(), 1);
        QMessageBox* box = alert();
        ASSERT_TRUE(box);
        box->findChild<QPushButton*>(QStringLiteral("notNow"))->click();

        shipping.setOffer(path);
        box = alert();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("A new shipping label arrived"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("“label.pdf” just arrived in Downloads. Open it on the PDF "
                                                         "to 4×6 tab to print it as a 4×6 label."));
        ASSERT_EQ(box->buttons().size(), 2);
        box->findChild<QPushButton*>(QStringLiteral("notNow"))->click();
        EXPECT_FALSE(shipping.offer());
        EXPECT_FALSE(shipping.opening());

        shipping.setOffer(path);
        box = alert();
        ASSERT_TRUE(box);
        box->findChild<QPushButton*>(QStringLiteral("open"))->click();
        EXPECT_FALSE(shipping.offer());
        ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.hasPDF() && !shipping.scanning(); }, 20000));
        EXPECT_EQ(model->tab(), BenchModel::Tab::shipping);
        EXPECT_EQ(view->currentWidget(), view->workingView());

        // Alt+arrows belong to the Label menu elsewhere; on the focused
        // canvas they resize the crop.
        ShippingCanvas& canvas = *view->canvas();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        canvas.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return canvas.hasFocus(); }, 2000));
        shipping.adjustCrop(0, QRectF(100, 300, 100, 100));
        QTest::keyClick(&canvas, Qt::Key_Right, Qt::AltModifier);
        EXPECT_TRUE(sameRect(shipping.items()[0].crop, QRectF(100, 300, 105, 100)));
    }
    model->waitForWrites();
}
