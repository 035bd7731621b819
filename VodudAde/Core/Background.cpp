#include "Core/Background.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <new>

namespace VodudAde::Background {

QThreadPool& pool()
{
    static QThreadPool* const shared = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        // Work under way when the application ends is finished first.
        if (QCoreApplication::instance())
            qAddPostRoutine([] { pool().waitForDone(); });
        return made;
    }();
    return *shared;
}

QThreadPool& outsidePool()
{
    // Never destroyed: a task waiting out a server's patience may outlive
    // the application object.
    static QThreadPool* const shared = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(8, 2 * QThread::idealThreadCount()));
        return made;
    }();
    return *shared;
}

QString currentFailure()
{
    QString message;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        // What was being built is gone by now, so these few bytes are there.
        message = QStringLiteral("There wasn’t enough memory to finish. Close other programs, or try a smaller "
                                 "file, and try again.");
    } catch (const std::exception& error) {
        message = QStringLiteral("Something unexpected stopped it: ") + QString::fromUtf8(error.what()) + u'.';
    } catch (...) {
        message = QStringLiteral("Something unexpected stopped it.");
    }
    qWarning().noquote() << QStringLiteral("Background work failed:") << message;
    return message;
}

} // namespace VodudAde::Background
