#pragma once
// Puts the Spreadsheet tab's view into a main window.
namespace Tagsmith {
class MainWindow;
}

namespace Tagsmith::Spreadsheet {

void install(MainWindow& window);

} // namespace Tagsmith::Spreadsheet
