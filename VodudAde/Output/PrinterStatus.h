#pragma once
// The one printer state that the badge and the print panel's preselection need.
#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde {

class PrinterStatus {
public:
    enum class Case { ready, notFound, noPrinters };

    static PrinterStatus ready(const QString& queue) { return {Case::ready, queue}; }
    static PrinterStatus notFound(const QString& saved) { return {Case::notFound, saved}; }
    static PrinterStatus noPrinters() { return {Case::noPrinters, {}}; }

    Case kind() const { return m_case; }
    // The queue name of `ready`, or the saved name of `notFound`.
    const QString& name() const { return m_name; }
    // The queue to print to; none unless ready.
    std::optional<QString> printer() const
    {
        if (m_case == Case::ready)
            return m_name;
        return std::nullopt;
    }

    // The status of the chosen printer among the queues (in the printing
    // system's order) and the system default. A chosen printer that is
    // missing is reported, never silently replaced by the default.
    static PrinterStatus of(const std::optional<QString>& chosen, const QStringList& available,
                            const std::optional<QString>& systemDefault);

    bool operator==(const PrinterStatus&) const = default;

private:
    PrinterStatus(Case c, QString name) : m_case(c), m_name(std::move(name)) {}
    Case m_case;
    QString m_name;
};

} // namespace VodudAde
