#include "Tagsmith/Shell/TagsmithApp.h"

#include "Core/SettingsFile.h"
#include "PdfWorker/PdfWorker.h"
#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/PrintSpool.h"
#include "Tagsmith/Shell/BenchCommands.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/Tabs.h"
#include "Tagsmith/Shell/Updater.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <utility>

namespace Tagsmith {

namespace {

// Reads one line, at most a path's length, from a later launch.
constexpr qint64 maxMessageBytes = 64 * 1024;

} // namespace

QString TagsmithApp::serverName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QDir::home().dirName();
    // Tests and parallel sessions may keep their own instance apart.
    const QString suffix = qEnvironmentVariable("TAGSMITH_INSTANCE");
    return QStringLiteral("tagsmith-") + user + (suffix.isEmpty() ? QString() : QStringLiteral("-") + suffix);
}

bool TagsmithApp::handOff(const QString& path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(path.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The first instance answers once it has the path.
    socket.waitForReadyRead(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

TagsmithApp::TagsmithApp(BenchModel& model, QObject* parent)
    : QObject(parent)
    , m_model(model)
{
    m_model.setPanels(ExportPanels::dialogs());
    // No signal tells that the last modal panel closed; a look four times a
    // second, only while a file waits, is soon enough.
    m_handedWait = new QTimer(this);
    m_handedWait->setInterval(250);
    connect(m_handedWait, &QTimer::timeout, this, &TagsmithApp::openHanded);
}

bool TagsmithApp::listen()
{
    {
        // Listening would take the name over from a running instance, so ask first.
        QLocalSocket probe;
        probe.connectToServer(serverName());
        if (probe.waitForConnected(200))
            return false;
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(serverName())) {
        // A socket file left by a crashed instance answers nobody: replace it.
        QLocalServer::removeServer(serverName());
        if (!m_server->listen(serverName()))
            return true; // start without a server rather than not at all
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > maxMessageBytes)
                        socket->abort();
                    return;
                }
                const QString path = QString::fromUtf8(socket->readLine(maxMessageBytes)).trimmed();
                socket->write("ok\n");
                socket->flush();
                bringForward();
                if (!path.isEmpty()) {
                    m_handed = path;
                    openHanded();
                }
            });
        }
    });
    return true;
}

void TagsmithApp::openFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_model.open(paths.first());
}

void TagsmithApp::openHanded()
{
    // A file opened under a modal panel (the print panel, "Sending…", a
    // sheet) would change what that panel is about while it can't be seen
    // to: it waits until the panel closes.
    if (!m_handed.isEmpty() && QApplication::activeModalWidget()) {
        if (!m_handedWait->isActive())
            m_handedWait->start();
        return;
    }
    m_handedWait->stop();
    if (!m_handed.isEmpty())
        openFiles({std::exchange(m_handed, QString())});
}

void TagsmithApp::bringForward()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    // A modal panel stays above the window it blocks: raised after the
    // window and made active, so it is never hidden while the window
    // ignores input. A panel of its own (no parent) is not kept above the
    // window by the window manager, so it is raised last.
    QWidget* panel = QApplication::activeModalWidget();
    m_window->raise();
    if (panel && panel->window() != m_window) {
        panel->window()->raise();
        panel->window()->activateWindow();
        return;
    }
    m_window->activateWindow();
}

void TagsmithApp::showWindow()
{
    m_window = new MainWindow(m_model, BenchOperations::of(m_model));
    Tabs::installAll(*m_window);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
    QTimer::singleShot(300, this, &TagsmithApp::clearTextFocus);
}

void TagsmithApp::clearTextFocus()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isWindow() || window->windowType() != Qt::Window)
            continue;
        QWidget* focus = window->focusWidget();
        if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
            || qobject_cast<QAbstractSpinBox*>(focus))
            focus->clearFocus();
        return; // only the first such window is looked at
    }
}

void TagsmithApp::prepare()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tagsmith"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAGSMITH_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tagsmith"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tagsmith"));
    VodudAde::SettingsFile::install();
}

int TagsmithApp::main(int argc, char** argv)
{
    QElapsedTimer launch;
    launch.start();
    QApplication app(argc, argv);
    prepare();
    QApplication::setQuitOnLastWindowClosed(true);
    const QString icon = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                QStringLiteral("icons/hicolor/256x256/apps/tagsmith.png"));
    if (!icon.isEmpty())
        QApplication::setWindowIcon(QIcon(icon));

    QStringList files;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'-'))
            continue;
        QUrl url(argument);
        files << QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
    }

    // A second launch hands its first file to the running one.
    if (TagsmithApp::handOff(files.value(0)))
        return 0;

    // A session ending or a `kill` during a print leaves no spool of the
    // user's labels behind; a copy ended by one that can't be caught left
    // its spool to this start.
    VodudAde::PdfWorker::removeFoldersOnSignals();
    PrintSpool::sweep();

    // The model exists, fully loaded, before any window.
    BenchModel& model = BenchModel::shared();
    TagsmithApp shell(model);
    shell.listen();
    shell.showWindow();
    // Just after the window shows: the update service starts its daily checks.
    QTimer::singleShot(0, &shell, [] { Updater::shared(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &model, [&model] { model.flushPendingSave(); });
    if (!files.isEmpty())
        QTimer::singleShot(0, &shell, [&shell, files] { shell.openFiles(files); });
    if (qEnvironmentVariableIsSet("TAGSMITH_REPORT_READY"))
        // The first turn of the event loop after the window is shown: it
        // answers input from here on.
        QTimer::singleShot(0, &shell, [&launch] {
            std::fprintf(stderr, "tagsmith: responsive %lld ms after start, at %lld\n",
                         static_cast<long long>(launch.elapsed()),
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        });
    return app.exec();
}

} // namespace Tagsmith
