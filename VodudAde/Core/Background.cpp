#include "Core/Background.h"

#include <QDebug>

#include <exception>
#include <new>

namespace VodudAde::Background {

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
