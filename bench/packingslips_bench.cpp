// Packing slips: grouping a 100,000-row order report (the sheet groups the
// table again on every redraw), one first page into the 2× preview bitmap,
// and the PDF of 1,000 slips.
#include "PackingSlips/PackingSlipRenderer.h"
#include "PackingSlips/PackingSlips.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

// An eBay-like orders report: orders of one to three rows, a cancelled row
// now and then, full ship-to columns.
SpreadsheetTable orderReport(int rows)
{
    // Fourteen names, in the same order as the cells of each row below.
    const QStringList headers{"Order Number", "Item Title", "Custom Label", "Quantity", "Sold For", "Ship To Name",
                              "Sale Date", "Ship To Address 1", "Ship To Address 2", "Ship To City",
                              "Ship To State", "Ship To Zip", "Ship To Country", "Order Status"};
    QList<QStringList> table;
    table.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        // Two rows share an order, and every fifth row moves on to the next one. Rows 0 to 7 get
        // orders 1, 0, 1, 1, 2, 3, 3, 3, so an order has one to three rows and they need not be
        // adjacent.
        const int order = i / 2 + (i % 5 == 0 ? 1 : 0);
        // Order number and buyer follow the order, the other varying cells follow the row. Row 7
        // is cancelled while rows 5 and 6 of the same order are shipped, so an order can have
        // mixed states.
        table.append({QStringLiteral("12-%1-%2").arg(10000 + order).arg(order % 97),
                      QStringLiteral("Vintage enamel mug, blue, %1 oz").arg(8 + i % 9),
                      QStringLiteral("MUG-%1").arg(i % 400), QString::number(1 + i % 3),
                      QStringLiteral("$%1.99").arg(10 + i % 40), QStringLiteral("Buyer %1").arg(order),
                      QStringLiteral("Mar %1, 2024").arg(1 + i % 28), QStringLiteral("%1 Main St").arg(i % 999),
                      i % 4 == 0 ? QStringLiteral("Apt %1").arg(i % 30) : QString(), QStringLiteral("Springfield"),
                      QStringLiteral("IL"), QStringLiteral("62704"),
                      i % 10 == 0 ? QStringLiteral("Canada") : QStringLiteral("United States"),
                      i % 50 == 7 ? QStringLiteral("Cancelled") : QStringLiteral("Shipped")});
    }
    return SpreadsheetTable(headers, table, QStringLiteral("orders.csv"));
}

void BM_MakeSlips(benchmark::State& state)
{
    const SpreadsheetTable table = orderReport(int(state.range(0)));
    qsizetype slips = 0;
    for (auto _ : state) {
        // Const, so that data() below does not detach the shared list and add a copy to the time.
        const QList<PackingSlip> made = PackingSlips::make(table);
        slips = made.size();
        benchmark::DoNotOptimize(made.data());
    }
    state.counters["slips"] = double(slips);
}
BENCHMARK(BM_MakeSlips)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PreviewFirstPage(benchmark::State& state)
{
    // Forty rows are enough, since only the first slip is drawn; the list must not be empty.
    const QList<PackingSlip> slips = PackingSlips::make(orderReport(40));
    PackingSlipDesign design;
    // The argument, 0 to 2 from the DenseRange below, is cast straight to the paper enum, so the
    // two have to be changed together.
    design.paper = PackingSlipPaper(state.range(0));
    design.shopName = QStringLiteral("Maple & Moss Vintage");
    design.showPrices = true;
    QImage logo(400, 200, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    for (auto _ : state) {
        const auto image = PackingSlipRenderer::preview(slips.first(), design, logo);
        benchmark::DoNotOptimize(image->constBits());
    }
}
BENCHMARK(BM_PreviewFirstPage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_PdfOf1000Slips(benchmark::State& state)
{
    // 2,000 rows carry the orders 0 to 999, which is 1,000 different ones; mid only caps the list,
    // and the slips counter tells how many there really were.
    const QList<PackingSlip> slips = PackingSlips::make(orderReport(2000)).mid(0, 1000);
    PackingSlipDesign design;
    design.shopName = QStringLiteral("Maple & Moss Vintage");
    for (auto _ : state) {
        const auto pdf = PackingSlipRenderer::pdf(slips, design, QImage());
        // A failed rendering shows as -1 and does not stop the run.
        state.counters["pdf_MiB"] = pdf ? pdf->size() / (1024.0 * 1024.0) : -1;
    }
    state.counters["slips"] = double(slips.size());
}
BENCHMARK(BM_PdfOf1000Slips)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object, which reads it as it starts; text and image drawing need
    // that object, though no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
