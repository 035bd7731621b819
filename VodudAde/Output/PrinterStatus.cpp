/*
 * Settles which queue to print to: the chosen printer, else the system default, else the first
 * queue.
 */
#include "Output/PrinterStatus.h"

#include "Output/PrinterNames.h"

namespace VodudAde {

PrinterStatus PrinterStatus::of(const std::optional<QString>& chosen, const QStringList& available,
                                const std::optional<QString>& systemDefault)
{
    // An empty choice counts as no choice.
    if (chosen && !chosen->isEmpty()) {
        if (const auto queue = PrinterNames::match(*chosen, available))
            return ready(*queue);
        if (!available.isEmpty())
            return notFound(*chosen);
        return noPrinters();
    }
    if (available.isEmpty())
        return noPrinters();
    // A default that matches no queue falls through to the first one, which the check above
    // ensures exists.
    if (systemDefault) {
        if (const auto queue = PrinterNames::match(*systemDefault, available))
            return ready(*queue);
    }
    return ready(available.first());
}

} // namespace VodudAde
