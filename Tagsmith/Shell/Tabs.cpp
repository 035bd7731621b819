/*
 * Connects the features to the shell: tab views are built at once and given to the content view,
 * while sheets are registered as factories that run when the window needs them. All of them work
 * on the window's one model. The shipping and envelope tabs are installed only if the model holds
 * the concrete types their views need. The window must already have its content view and commands
 * when these functions run.
 */
#include "Tagsmith/Shell/Tabs.h"

#include "Tagsmith/Design/DesignView.h"
#include "Tagsmith/Design/SidebarView.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/PackingSlips/PackingSlipView.h"
#include "Tagsmith/Preview/PreviewView.h"
#include "Tagsmith/Printing/HistoryView.h"
#include "Tagsmith/Printing/PrinterSetupView.h"
#include "Tagsmith/Shell/BenchCommands.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shipping/ShippingView.h"
#include "Tagsmith/Spreadsheet/DataView.h"
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"

namespace Tagsmith::Tabs {

void installSheets(MainWindow& window)
{
    BenchModel& model = window.model();
    // The factories keep a reference to the model and not a copy, so the model must outlive the
    // window that may call them. The parent comes from the caller at the time the sheet is made.
    window.setSheetFactory(MainWindow::Sheet::printerSetup,
                           [&model](QWidget* parent) { return new PrinterSetupView(model, parent); });
    window.setSheetFactory(MainWindow::Sheet::history,
                           [&model](QWidget* parent) { return new HistoryView(model, parent); });
    window.setSheetFactory(MainWindow::Sheet::fnskuPaste,
                           [&model](QWidget* parent) { return new FNSKUPasteView(model, parent); });
    window.setSheetFactory(MainWindow::Sheet::packingSlips,
                           [&model](QWidget* parent) { return new PackingSlipView(model, parent); });
}

void installDesign(MainWindow& window)
{
    ContentView* content = window.content();
    BenchModel& model = window.model();
    content->setTabView(BenchModel::Tab::design, new Design::DesignView(model));
    content->setSidebar(new Design::SidebarView(model));
}

void installSpreadsheet(MainWindow& window)
{
    // The operations come from the window's commands, so the Data tab and the menus start from the
    // same set.
    const BenchOperations& operations = window.commands()->operations();
    window.content()->setTabView(BenchModel::Tab::data,
                                 new Spreadsheet::DataView(window.model(), operations.canMakePackingSlips));
}

void installPreview(MainWindow& window)
{
    window.content()->setTabView(BenchModel::Tab::preview, new Preview::PreviewView(window.model()));
}

void installShipping(MainWindow& window)
{
    // The model hands out a base type, and the view needs the concrete one. The cast gives null
    // for any other implementation, and the tab is then left as it was.
    auto* shipping = dynamic_cast<ShippingModel*>(&window.model().shipping());
    if (!shipping)
        return;
    window.content()->setTabView(BenchModel::Tab::shipping, new ShippingView(window.model(), *shipping));
}

void installEnvelopes(MainWindow& window)
{
    BenchModel& model = window.model();
    auto* envelopes = dynamic_cast<EnvelopeModel*>(&model.envelopes());
    if (!envelopes)
        return;
    // Dialogs of this tab go through present(), which keeps them in the window's stack and holds
    // them back while a message is being told. The window is captured by reference and so must
    // outlive the view's use of this callback.
    window.content()->setTabView(BenchModel::Tab::envelopes,
                                 new EnvelopesView(model, *envelopes, [&window](QDialog* dialog) { window.present(dialog); }));
    // Edit ▸ Delete removes the whole selection, as the Delete key on the list does.
    BenchCommands* commands = window.commands();
    // The first function tells whether there is something to delete, the second deletes it. With
    // three envelopes selected the first gives true and one call of the second removes all three;
    // with none selected the first gives false.
    commands->setDeletion(BenchModel::Tab::envelopes,
                          {[envelopes] { return !envelopes->selection().isEmpty(); },
                           [envelopes] { envelopes->remove(envelopes->selection()); }});
    // The answer of the first function above changes with the selection alone, so other properties
    // are passed over. Naming the commands object as context ends the connection when either side
    // is deleted.
    QObject::connect(envelopes, &EnvelopeModel::changed, commands, [commands](EnvelopeModel::Property property) {
        if (property == EnvelopeModel::Property::selection)
            commands->refreshDelete();
    });
}

void installAll(MainWindow& window)
{
    // Nothing is shown from here; showWindow() calls this before show(), so the window first
    // appears with its tabs filled.
    installSheets(window);
    installDesign(window);
    installSpreadsheet(window);
    installPreview(window);
    installShipping(window);
    installEnvelopes(window);
}

} // namespace Tagsmith::Tabs
