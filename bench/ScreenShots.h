#pragma once
// What the commands that photograph the real window share: the window on a
// fresh support folder, running the event loop for a while, waiting for a
// state, and giving up with a reason.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/TagsmithApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace ScreenShots {

// Prints "tool: why" and ends the command.
[[noreturn]] inline void fail(const char* tool, const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", tool, qPrintable(why));
    std::exit(1);
}

// Runs the event loop for `ms`, so timers, renders and layouts catch up.
inline void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs the event loop until `done` holds, for up to `ms`; whether it holds.
template <typename Done>
bool waitFor(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The window's size from "WxH" in points, or the command ends saying why.
inline QSize windowSize(const char* tool, const QString& text)
{
    const QStringList size = text.split(u'x');
    bool wOk = false, hOk = false;
    const int width = size.size() == 2 ? size[0].toInt(&wOk) : 0;
    const int height = size.size() == 2 ? size[1].toInt(&hOk) : 0;
    if (!wOk || !hOk || width < 200 || height < 200 || width > 8000 || height > 8000)
        fail(tool, QStringLiteral("The size “%1” is not WxH with sides of 200 to 8000 points.").arg(text));
    return {width, height};
}

// The bench on a fresh support folder and settings, the welcome already
// seen, with only the print queue `printer` (if any) to choose; then the
// main window over it, shown at a given size.
class Session {
public:
    Session(const char* tool, const QString& printer) : m_printer(printer)
    {
        if (!m_support.isValid() || !m_settings.isValid())
            fail(tool, QStringLiteral("No temporary folder could be made."));
        Tagsmith::BenchModel::Options options;
        options.supportFolder = m_support.path();
        options.settings = std::make_shared<QSettings>(m_settings.filePath("settings.ini"), QSettings::IniFormat);
        options.settings->setValue("welcomeSeen", true);
        options.printerSource = [printer] {
            Tagsmith::PrinterQueues queues;
            if (!printer.isEmpty()) {
                queues.queues.append(Tagsmith::PrinterQueues::Queue{printer, printer});
                queues.defaultQueue = printer;
            }
            return queues;
        };
        m_model = std::make_unique<Tagsmith::BenchModel>(options);
    }

    Tagsmith::BenchModel& model() { return *m_model; }

    // Shows the window with every view installed, `size` points large, with
    // the print queue chosen.
    Tagsmith::MainWindow* show(QSize size)
    {
        m_shell = std::make_unique<Tagsmith::TagsmithApp>(*m_model);
        m_shell->showWindow();
        Tagsmith::MainWindow* window = m_shell->window();
        window->resize(size);
        if (!m_printer.isEmpty())
            m_model->printers().setChosen(m_printer);
        return window;
    }

private:
    QString m_printer;
    QTemporaryDir m_support;
    QTemporaryDir m_settings;
    std::unique_ptr<Tagsmith::BenchModel> m_model;
    std::unique_ptr<Tagsmith::TagsmithApp> m_shell;
};

} // namespace ScreenShots
