#pragma once
// Everything a batch of labels is resolved from.
#include "Batch/Markdown.h"
#include "Import/SpreadsheetTable.h"
#include "Model/LabelTemplate.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <cstdint>
#include <optional>

namespace VodudAde {

struct BatchInput {
    // The design: its lines in order and its serial settings. ("template" is
    // a C++ keyword, hence the underscore.)
    LabelTemplate template_;
    // The imported sheet; none when labels are made without one.
    std::optional<SpreadsheetTable> table;
    // Header of the column whose cells say how many labels each row makes.
    std::optional<QString> quantityColumn;
    // Labels per row (or in all, without a sheet) before the quantity.
    std::int64_t copies = 1;
    // The print date, shown by date lines whose source is typed.
    QDateTime date;
    QLocale locale;
    QTimeZone timeZone;
    std::optional<Markdown> markdown;
    // Rows (0-based indices into the table's rows) the markdown applies to;
    // none means every row, and also labels without a row.
    std::optional<QSet<int>> markdownRows;

    // A table with at least one row.
    bool usesSheet() const { return table.has_value() && !table->rows.isEmpty(); }

    // Whether the markdown reaches a label of this row (none: a label without a row).
    bool marksDown(std::optional<int> row) const
    {
        if (!markdown)
            return false;
        if (!markdownRows)
            return true;
        return row.has_value() && markdownRows->contains(*row);
    }
};

} // namespace VodudAde
