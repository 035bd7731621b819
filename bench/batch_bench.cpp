// Resolving a batch of 20,000 labels with five lines each: a text, a
// marked-down price, a date, a serial number and a Code 128 barcode.
#include "Batch/Batch.h"

#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

LabelField line(const QString& name, FieldKind kind, FieldSource source)
{
    LabelField field;
    field.id = QUuid::createUuid();
    field.name = name;
    field.kind = kind;
    field.source = std::move(source);
    return field;
}

BatchInput makeInput(int rows)
{
    BatchInput input;
    input.template_.id = QUuid::createUuid();
    input.template_.name = QStringLiteral("Bench");
    input.template_.size = LabelSize::inches(2.25, 1.25);
    LabelField title = line("Title", FieldKind::text, FieldSource::column("Title"));
    title.maxCharacters = 24;
    LabelField date = line("Date", FieldKind::date, FieldSource::typed());
    date.dayColors = true;
    input.template_.fields = {title, line("Price", FieldKind::price, FieldSource::column("Price")), date,
                              line("Serial", FieldKind::serial, FieldSource::serial()),
                              line("SKU", FieldKind::barcode, FieldSource::column("SKU"))};
    input.template_.serial = SerialSettings{.start = 1, .step = 1, .digits = 6, .perCopy = true};

    QList<QStringList> cells;
    cells.reserve(rows);
    for (int i = 0; i < rows; ++i)
        cells.append({QStringLiteral("Vintage stoneware coffee mug number %1").arg(i),
                      QStringLiteral("%1.%2").arg(5 + i % 40).arg(i % 100, 2, 10, QLatin1Char('0')),
                      QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'))});
    input.table = SpreadsheetTable({"Title", "Price", "SKU"}, cells, "bench.csv");
    input.copies = 1;
    input.timeZone = QTimeZone("Europe/London");
    input.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    input.date = QDateTime(QDate(2024, 3, 5), QTime(12, 0), input.timeZone);
    input.markdown = Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::ninetyNine};
    return input;
}

// As the editor rebuilds: the labels of the previous rebuild are still held
// while the next batch is resolved, then replaced.
void BM_ExpandTwentyThousand(benchmark::State& state)
{
    const BatchInput input = makeInput(20000);
    const QList<int> counts = Batch::rowCounts(input);
    QList<ResolvedLabel> shown = Batch::expand(input, std::nullopt, counts);
    for (auto _ : state) {
        auto labels = Batch::expand(input, std::nullopt, counts);
        benchmark::DoNotOptimize(labels);
        shown = std::move(labels);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ExpandTwentyThousand)->Unit(benchmark::kMillisecond);

// The same with nothing held between runs: the memory of each batch is given
// back to the system and taken again, so this adds the cost of page faults.
void BM_ExpandTwentyThousandFreshMemory(benchmark::State& state)
{
    const BatchInput input = makeInput(20000);
    const QList<int> counts = Batch::rowCounts(input);
    for (auto _ : state) {
        auto labels = Batch::expand(input, std::nullopt, counts);
        benchmark::DoNotOptimize(labels);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ExpandTwentyThousandFreshMemory)->Unit(benchmark::kMillisecond);

void BM_IssuesOfTwentyThousand(benchmark::State& state)
{
    const BatchInput input = makeInput(20000);
    const auto labels = Batch::expand(input);
    for (auto _ : state) {
        auto found = Batch::issues(labels, input.template_, Batch::issueLimit);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_IssuesOfTwentyThousand)->Unit(benchmark::kMillisecond);

void BM_SampleLastRow(benchmark::State& state)
{
    const BatchInput input = makeInput(20000);
    const QList<int> counts = Batch::rowCounts(input);
    for (auto _ : state) {
        auto label = Batch::sample(input, 19999, counts);
        benchmark::DoNotOptimize(label);
    }
}
BENCHMARK(BM_SampleLastRow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
