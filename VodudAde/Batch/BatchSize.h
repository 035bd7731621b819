#pragma once
// How many labels a batch makes.
#include <QList>
#include <cstdint>

namespace VodudAde {

struct BatchSize {
    // Labels of each row, in row order; one entry when the batch has no sheet rows.
    QList<int> rowCounts;
    // Labels that will be made (capped at 1000 a row and 20,000 in all).
    int count = 0;
    // Labels the input asks for, without the caps (at most 10^15).
    std::int64_t requested = 0;

    bool isCapped() const { return count < requested; }

    bool operator==(const BatchSize&) const = default;
};

} // namespace VodudAde
