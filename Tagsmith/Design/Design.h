#pragma once
// Puts the Design tab's views into a main window: the tab's content and
// the template sidebar beside every tab.
namespace Tagsmith {
class MainWindow;
}

namespace Tagsmith::Design {

void install(MainWindow& window);

} // namespace Tagsmith::Design
