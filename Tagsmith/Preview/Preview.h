#pragma once
// Puts the Preview & Print tab into a main window.
namespace Tagsmith {
class MainWindow;
}

namespace Tagsmith::Preview {

void install(MainWindow& window);

} // namespace Tagsmith::Preview
