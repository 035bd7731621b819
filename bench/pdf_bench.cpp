// The PDF engine's opening and inspection speed on label PDFs written by
// Qt's PDF writer (text in embedded fonts, filled bars): opening one page
// and 250 pages, the renderer's layer probe, unsearchable-text detection of
// 250 pages sharing fonts, and the text one appearance stream shows.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/FormFields.h"
#include "Pdf/LayerDrawing.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <qpdf/QPDFPageDocumentHelper.hh>

using namespace VodudAde;

namespace {

// A 4 × 6 in shipping label: a few lines of text and a bar pattern.
QByteArray labelPdf(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(4, 6), QPageSize::Inch));
    writer.setPageMargins({});
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font("DejaVu Sans");
    font.setPointSizeF(12);
    painter.setFont(font);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(20, 40), QStringLiteral("SHIP TO: Jane Doe %1").arg(page + 1));
        painter.drawText(QPointF(20, 60), QStringLiteral("12 Harbour Street, Springfield"));
        painter.drawText(QPointF(20, 80), QStringLiteral("TRACKING 1Z 999 AA1 01 2345 6784"));
        for (int bar = 0; bar < 60; ++bar)
            painter.fillRect(QRectF(20 + bar * 3.5, 120, 1 + bar % 3, 80), Qt::black);
    }
    painter.end();
    return buffer.data();
}

void BM_OpenOnePage(benchmark::State& state)
{
    const QByteArray pdf = labelPdf(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(FaithfulPDF::open(pdf));
}
BENCHMARK(BM_OpenOnePage)->Unit(benchmark::kMillisecond);

void BM_Open250Pages(benchmark::State& state)
{
    const QByteArray pdf = labelPdf(250);
    for (auto _ : state)
        benchmark::DoNotOptimize(FaithfulPDF::open(pdf));
}
BENCHMARK(BM_Open250Pages)->Unit(benchmark::kMillisecond);

void BM_LayerProbe(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LayerDrawing::measure());
}
BENCHMARK(BM_LayerProbe)->Unit(benchmark::kMillisecond);

void BM_TextLost250Pages(benchmark::State& state)
{
    const QByteArray pdf = labelPdf(250);
    for (auto _ : state)
        benchmark::DoNotOptimize(FaithfulPDF::textLost(pdf));
}
BENCHMARK(BM_TextLost250Pages)->Unit(benchmark::kMillisecond);

// The text a label page's content shows, read as a field's appearance.
void BM_AppearanceText(benchmark::State& state)
{
    const QByteArray pdf = labelPdf(1);
    QPDF document;
    document.processMemoryFile("label.pdf", pdf.constData(), std::size_t(pdf.size()));
    QPDFObjectHandle page = QPDFPageDocumentHelper(document).getAllPages().front().getObjectHandle();
    QPDFObjectHandle contents = page.getKey("/Contents");
    QPDFObjectHandle stream = contents.isArray() ? contents.getArrayItem(0) : contents;
    for (auto _ : state)
        benchmark::DoNotOptimize(FormFields::appearanceText(stream, page, false));
}
BENCHMARK(BM_AppearanceText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
