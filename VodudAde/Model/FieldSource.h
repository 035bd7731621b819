#pragma once
// Where a line's value comes from: its own text, a spreadsheet column, or
// the label's serial number.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace VodudAde {

class FieldSource {
public:
    enum class Case { typed, column, serial };

    // typed
    FieldSource() = default;
    static FieldSource typed() { return FieldSource(Case::typed, {}); }
    static FieldSource column(const QString& header) { return FieldSource(Case::column, header); }
    static FieldSource serial() { return FieldSource(Case::serial, {}); }

    Case which() const { return m_case; }
    bool isTyped() const { return m_case == Case::typed; }
    bool isColumn() const { return m_case == Case::column; }
    bool isSerial() const { return m_case == Case::serial; }
    // The header of a column source; none for the other two.
    std::optional<QString> column() const
    {
        return m_case == Case::column ? std::optional<QString>(m_header) : std::nullopt;
    }

    // Same case and, for column, equal headers (case-sensitive).
    bool operator==(const FieldSource&) const = default;

private:
    FieldSource(Case c, QString header) : m_case(c), m_header(std::move(header)) {}
    Case m_case = Case::typed;
    QString m_header; // empty unless column
};

size_t qHash(const FieldSource& source, size_t seed = 0);

} // namespace VodudAde
