#pragma once
// Batch resolution: a design plus, optionally, a spreadsheet becomes the
// numbered labels to print (quantities, copies, serial numbers and the text
// of every line), and the problems and notices found in them. Pure
// functions, callable from any thread.
#include "Batch/BatchInput.h"
#include "Batch/BatchIssue.h"
#include "Batch/BatchSize.h"
#include "Batch/ResolvedLabel.h"
#include "Format/DayColors.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace VodudAde::Batch {

// Labels one row can make.
inline constexpr int maxPerRow = 1000;
// Labels one batch can make.
inline constexpr int maxLabels = 20000;
// The length at which the application caps each of the problem and notice lists.
inline constexpr int issueLimit = 200;

// A quantity cell's number of labels: blank means 1, text that is not a
// number means 1, zero or less means 0; rounded half away from zero and
// capped at 1000. Commas are ignored ("1,200").
int quantity(const QString& cell);

// How many labels each row makes, how many will be made and how many were asked for.
BatchSize size(const BatchInput& input);
QList<int> rowCounts(const BatchInput& input);
int count(const BatchInput& input);

// The labels in batch order: rows in order, each row's copies in turn. At
// most `limit` labels (none or above 19,999: 20,000; 0 or less: none).
// `counts` are the row counts of the same input (one per sheet row, or one
// without rows); a list of another length is ignored and worked out again.
QList<ResolvedLabel> expand(const BatchInput& input, std::optional<int> limit = std::nullopt,
                            const std::optional<QList<int>>& counts = std::nullopt);

// The first copy of a row, numbered and serialised exactly as in the full
// expansion. The row is clamped to the sheet's rows; without rows the label
// has none.
ResolvedLabel sample(const BatchInput& input, int row, const std::optional<QList<int>>& counts = std::nullopt);

// Barcode values their symbology refuses (problems) and values the batch
// changed on its own (notices): at most one per row and line (per line
// without rows), at most `limit` of each; problems first.
QList<BatchIssue> issues(const QList<ResolvedLabel>& labels, const LabelTemplate& design, int limit);

// The memo of one expansion: date texts and paints per line and raw text.
struct Cache {
    struct Key {
        QUuid field;
        QString raw; // "" for lines with a typed source
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        QString text;
        std::optional<FieldPaint> paint;
    };
    QHash<Key, Entry> dates;
};

inline size_t qHash(const Cache::Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.field, key.raw);
}

} // namespace VodudAde::Batch
