#pragma once
// Puts every tab's views and every sheet into a main window: the shell is
// the one place that knows them all.
namespace Tagsmith {
class MainWindow;
}

namespace Tagsmith::Tabs {

// The sheets the window opens on demand: printer setup, history, the FNSKU
// paste and the packing slips.
void installSheets(MainWindow& window);
// The Design tab's content and the template sidebar beside every tab.
void installDesign(MainWindow& window);
void installSpreadsheet(MainWindow& window);
void installPreview(MainWindow& window);
// The PDF to 4×6 and Envelopes tabs, when the bench has their models (a
// model made for a test without them keeps the tab's empty state).
void installShipping(MainWindow& window);
void installEnvelopes(MainWindow& window);
// Everything above.
void installAll(MainWindow& window);

} // namespace Tagsmith::Tabs
