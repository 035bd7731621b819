#include "Shipping/Alongside.h"

#include <QThread>

namespace VodudAde {

QThreadPool& alongsidePool()
{
    // Never destroyed: its idle threads may outlive the application object.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

} // namespace VodudAde
