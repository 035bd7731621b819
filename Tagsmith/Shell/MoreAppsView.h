#pragma once
// Tagsmith's catalogue of the maker's other apps: its settings (no network:
// the window shows the cached copy, else the shipped one), the list view
// with those settings, the one "More Apps" window, and the footer that
// opens it (placed nowhere for now).
#include "MoreAppsKit/MoreAppsViews.h"

class QWidget;

namespace Tagsmith {

namespace MoreAppsView {
const MoreAppsKit::MoreAppsConfig& config();
// The catalogue's symbols, from the application's own pictures.
MoreAppsKit::MoreAppsSymbols symbols();
// A list view with the application's settings and the standard loader.
MoreAppsKit::MoreAppsListView* make(QWidget* parent = nullptr);
// True when this build names the maker's host, so the command exists.
bool available();
} // namespace MoreAppsView

// Shows the one catalogue window, making it the first time; returns it.
QWidget* openMoreAppsWindow();

MoreAppsKit::MoreAppsFooter* makeMoreAppsFooter(QWidget* parent = nullptr);

} // namespace Tagsmith
