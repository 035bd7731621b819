#pragma once
// One problem or notice of a batch, for one row and line.
#include <QHash>
#include <QString>
#include <QUuid>
#include <optional>

namespace VodudAde {

struct BatchIssue {
    enum class Kind { problem, notice };

    Kind kind = Kind::problem;
    int label = 0;           // index of the first label that showed it
    std::optional<int> row;  // that label's row
    QUuid fieldID;           // the line's id
    QString field;           // the line's name
    QString message;

    // The label index, "-", and the line id in upper-case canonical form.
    QString id() const
    {
        return QString::number(label) + u'-' + fieldID.toString(QUuid::WithoutBraces).toUpper();
    }

    bool operator==(const BatchIssue&) const = default;
};

inline size_t qHash(const BatchIssue& issue, size_t seed = 0)
{
    return qHashMulti(seed, int(issue.kind), issue.label, issue.row.value_or(-1), issue.row.has_value(),
                      issue.fieldID, issue.field, issue.message);
}

} // namespace VodudAde
