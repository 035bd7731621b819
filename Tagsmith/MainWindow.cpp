/*
 * Builds a window that shows one centred line of text until the label designer takes its place.
 */
#include "MainWindow.h"

#include <QLabel>

namespace Tagsmith {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Tagsmith"));
    resize(1240, 780);
    auto* placeholder = new QLabel(tr("Tagsmith is being built. The label designer arrives soon."), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

} // namespace Tagsmith
