#pragma once
// The program: one process per user (a second launch hands its file to the
// first and ends; while a modal panel is open the file waits for it), the
// one editor model made before any window, the one main window, files given
// on the command line, and clearing text focus shortly after launch.
#include "Tagsmith/Shell/MainWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QTimer;

namespace Tagsmith {

class BenchModel;

class TagsmithApp : public QObject {
    Q_OBJECT
public:
    // Runs the application; returns the exit code.
    static int main(int argc, char** argv);
    // The start before the model: the application's names and its settings
    // file. The model (BenchModel::shared()) comes after it, and so do the
    // checks of what the stores hold.
    static void prepare();

    // The name of the local socket the first instance listens on.
    static QString serverName();
    // Hands `path` (may be empty: just bring the window forward) to a running
    // instance. True when one took it.
    static bool handOff(const QString& path, int timeoutMs = 500);

    TagsmithApp(BenchModel& model, QObject* parent = nullptr);

    // Starts listening for later launches. False when another instance
    // listens already.
    bool listen();
    // The first file only goes to the model; the rest are ignored.
    void openFiles(const QStringList& paths);
    MainWindow* window() const { return m_window; }
    void showWindow();

    // Takes keyboard focus out of a text field of the main window.
    static void clearTextFocus();

private:
    void bringForward();
    // Opens the file a later launch handed over, once no modal panel is open.
    void openHanded();

    BenchModel& m_model;
    QPointer<MainWindow> m_window;
    QLocalServer* m_server = nullptr;
    // The newest file handed over while a modal panel was open.
    QString m_handed;
    QTimer* m_handedWait = nullptr;
};

} // namespace Tagsmith
