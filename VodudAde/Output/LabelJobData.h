#pragma once
// A printed label job: everything needed to make its labels again.
#include "Batch/BatchInput.h"
#include "Batch/Markdown.h"
#include "Batch/ResolvedLabel.h"
#include "Import/SpreadsheetTable.h"
#include "Model/LabelTemplate.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <cstdint>
#include <expected>
#include <optional>

namespace VodudAde {

struct LabelJobData {
    LabelTemplate template_; // the design as printed ("template" is a keyword)
    std::optional<SpreadsheetTable> table;
    std::optional<QString> quantityColumn;
    std::int64_t copies = 1;
    QDateTime printDate;
    std::int64_t sheetStart = 1;
    std::optional<Markdown> markdown;
    // 0-based table rows the markdown reaches; none: every label; empty: none.
    std::optional<QSet<int>> markdownRows;
    // The most labels to resolve; none means the batch maximum.
    std::optional<std::int64_t> limit;
    // 0-based place in batch order of the first label of a job that printed a
    // range of labels; `limit` then counts from there. None: from the start.
    std::optional<std::int64_t> first;

    bool operator==(const LabelJobData&) const = default;

    // The batch input: stored fields, with the process's current locale and
    // time zone, for the stored print date.
    BatchInput input() const;
    // The job's labels in batch order, at most `limit` and never above 20,000;
    // with `first`, the same slice of the whole job's labels, from that place
    // (labels beyond the batch maximum are never reached).
    QList<ResolvedLabel> labels() const;

    std::expected<QJsonObject, QString> toJson() const;
    static std::expected<LabelJobData, QString> fromJson(const QJsonValue& value);
};

} // namespace VodudAde
