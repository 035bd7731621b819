/*
 * Gives the window's content a new DataView for the data tab, built on the window's model and the
 * packing-slip test held by its commands, so those must exist before the call.
 */
#include "Tagsmith/Spreadsheet/Spreadsheet.h"

#include "Tagsmith/Shell/BenchCommands.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Spreadsheet/DataView.h"

namespace Tagsmith::Spreadsheet {

void install(MainWindow& window)
{
    const BenchOperations& operations = window.commands()->operations();
    window.content()->setTabView(BenchModel::Tab::data,
                                 new DataView(window.model(), operations.canMakePackingSlips));
}

} // namespace Tagsmith::Spreadsheet
