#pragma once
// One label of a batch, ready to draw: every line's text already written out.
#include "Batch/LineMap.h"
#include "Format/DayColors.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace VodudAde {

struct ResolvedLabel {
    // 0-based position in the batch; also the label's identity.
    int index = 0;
    // 0-based index into the table's rows; none when the batch has no sheet rows.
    std::optional<int> row;
    // 1-based copy number within its row.
    int copy = 1;
    // Present only when the design uses serial numbers.
    std::optional<std::int64_t> serial;
    // Keyed by LabelField id.
    LineMap<QString> values;     // the text of every line (possibly empty)
    LineMap<QString> notes;      // lines the batch changed on its own, and why
    LineMap<QString> was;        // marked-down price lines: the price before
    LineMap<FieldPaint> paints;  // date lines painted by day colours

    // The text of one line, or "" when the line has no entry.
    QString value(const QUuid& field) const { return values.value(field); }

    bool operator==(const ResolvedLabel&) const = default;
};

size_t qHash(const ResolvedLabel& label, size_t seed = 0);

} // namespace VodudAde
