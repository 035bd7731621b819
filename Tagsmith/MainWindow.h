/*
 * Declares the application's top-level window, set up entirely by its constructor.
 */
#pragma once
#include <QMainWindow>

namespace Tagsmith {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace Tagsmith
