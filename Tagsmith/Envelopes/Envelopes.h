#pragma once
// Puts the Envelopes tab's views into a main window, over the window's
// envelope model; its sheets go through the window's presenter.
namespace Tagsmith {
class MainWindow;
}

namespace Tagsmith::Envelopes {

void install(MainWindow& window);

} // namespace Tagsmith::Envelopes
