#pragma once
// How many labels a batch makes.
#include <QList>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace VodudAde {

struct BatchSize {
    // Labels of each row, in row order; one entry when the batch has no sheet rows.
    QList<int> rowCounts;
    // Labels that will be made (capped at 1000 a row and 20,000 in all).
    int count = 0;
    // Labels the input asks for, without the caps (at most 10^15).
    std::int64_t requested = 0;

    bool isCapped() const { return count < requested; }

    // The note shown when the caps cut the batch: "Capped at 1,000 a row and
    // 20,000 a job: N of M labels. Split the sheet to print the rest.", the
    // numbers grouped as `locale` writes them; none when nothing is cut.
    std::optional<QString> capMessage(const QLocale& locale) const
    {
        if (!isCapped())
            return std::nullopt;
        return QStringLiteral("Capped at %1 a row and %2 a job: %3 of %4 labels. Split the sheet to print the rest.")
            .arg(locale.toString(1000), locale.toString(20000), locale.toString(count),
                 locale.toString(qlonglong(requested)));
    }

    bool operator==(const BatchSize&) const = default;
};

} // namespace VodudAde
