// The editor model's label rebuild after an import: the batch size, every
// label and the issue search, for the first built-in design bound to an
// imported table of 1,000 and 20,000 rows.
#include "Batch/AddressColumns.h"
#include "Batch/Batch.h"
#include "Batch/FieldMapping.h"
#include "Model/BuiltIns.h"

#include <QTimeZone>
#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

// Builds the table first and the template second, because the mapping needs the finished headers.
// Only the number of rows changes between runs, apart from the date, which is the current moment.
BatchInput importedInput(int rows)
{
    QList<QStringList> cells;
    cells.reserve(rows);
    // Row 61 gets the price 5.61, quantity 2 and SKU 100000000061. Quantities alternate between 1
    // and 2, so 1,000 rows ask for 1,500 in total. The SKU base needs a 64-bit literal and keeps
    // the number at twelve digits.
    for (int i = 0; i < rows; ++i)
        cells.append({QStringLiteral("Handmade ceramic mug %1").arg(i),
                      QStringLiteral("%1.%2").arg(4 + i % 60).arg(i % 100, 2, 10, QLatin1Char('0')),
                      QString::number(1 + i % 2), QStringLiteral("%1").arg(100000000000LL + i)});
    const SpreadsheetTable table =
        AddressColumns::adding(SpreadsheetTable({"Name", "Price", "Qty", "SKU"}, cells, "stock.csv"));
    BatchInput input;
    // Both mappings read the headers of the table after AddressColumns has run, so they match the
    // table stored in the input.
    input.template_ = FieldMapping::autoMap(BuiltIns::templates().first(), table.headers);
    input.table = table;
    input.quantityColumn = FieldMapping::quantityColumn(table.headers);
    input.date = QDateTime::currentDateTime();
    input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    input.timeZone = QTimeZone::utc();
    return input;
}

void BM_ModelRebuild(benchmark::State& state)
{
    const BatchInput input = importedInput(int(state.range(0)));
    qsizetype labels = 0;
    for (auto _ : state) {
        // The size is worked out inside the loop because it is part of the rebuild; its row counts
        // then go to expand, and the labels from that go to the issue search.
        const BatchSize size = Batch::size(input);
        const QList<ResolvedLabel> built = Batch::expand(input, std::nullopt, size.rowCounts);
        const QList<BatchIssue> issues = Batch::issues(built, input.template_, Batch::issueLimit);
        labels = built.size();
        benchmark::DoNotOptimize(issues.size());
    }
    // Reports the labels of the last iteration, which can differ from the row count.
    state.counters["labels"] = double(labels);
}
BENCHMARK(BM_ModelRebuild)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
