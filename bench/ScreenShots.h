#pragma once
// What the commands that photograph the real window share: running the
// event loop for a while, waiting for a state, and giving up with a reason.
#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <cstdio>
#include <cstdlib>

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

} // namespace ScreenShots
