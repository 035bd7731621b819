/*
 * Compares print queue names by the key that PrinterInk makes, so that a saved name spelled
 * differently can still find its queue.
 */
#include "Output/PrinterNames.h"

#include "Core/Text.h"
#include "Model/PrinterInk.h"

namespace VodudAde::PrinterNames {

QString normalized(const QString& name)
{
    return PrinterInk::normalized(name);
}

std::optional<QString> match(const QString& name, const QStringList& queues)
{
    if (Text::trimSpacesTabs(name).isEmpty())
        return std::nullopt;
    // The exact name is tried first, so an earlier queue with the same key cannot win over it.
    if (queues.contains(name))
        return name;
    const QString key = normalized(name);
    for (const QString& queue : queues) {
        if (normalized(queue) == key)
            return queue;
    }
    return std::nullopt;
}

} // namespace VodudAde::PrinterNames
