/*
 * Builds a PreviewView on the window's model and sets it as the content's preview tab.
 */
#include "Tagsmith/Preview/Preview.h"

#include "Tagsmith/Preview/PreviewView.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"

namespace Tagsmith::Preview {

void install(MainWindow& window)
{
    window.content()->setTabView(BenchModel::Tab::preview, new PreviewView(window.model()));
}

} // namespace Tagsmith::Preview
