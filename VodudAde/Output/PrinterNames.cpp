#include "Output/PrinterNames.h"

#include "Core/Text.h"

namespace VodudAde::PrinterNames {

QString normalized(const QString& name)
{
    QString key = name.toLower();
    key.replace(u'_', u' ');
    const qsizetype host = key.indexOf(QStringLiteral(" @ "));
    if (host >= 0)
        key.truncate(host);
    return key.simplified();
}

std::optional<QString> match(const QString& name, const QStringList& queues)
{
    if (Text::trimSpacesTabs(name).isEmpty())
        return std::nullopt;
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
