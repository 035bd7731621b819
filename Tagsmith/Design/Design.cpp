/*
 * Builds the design tab view and the template sidebar on the window's own model and hands each to
 * its place in the content view.
 */
#include "Tagsmith/Design/Design.h"

#include "Tagsmith/Design/DesignView.h"
#include "Tagsmith/Design/SidebarView.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"

namespace Tagsmith::Design {

void install(MainWindow& window)
{
    ContentView* content = window.content();
    BenchModel& model = window.model();
    content->setTabView(BenchModel::Tab::design, new DesignView(model));
    content->setSidebar(new SidebarView(model));
}

} // namespace Tagsmith::Design
