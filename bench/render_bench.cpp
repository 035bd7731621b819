// Drawing speed of one "Price Tag" label with its barcode: into a 300-dpi
// picture, into a PDF page, and 20,000 labels streamed into one PDF file
// with the memory in use sampled as the pages are written.
#include "Batch/Batch.h"
#include "Model/BuiltIns.h"
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

using namespace VodudAde;

namespace {

// One resolved label with the template it was made from; barcode is the id of the template's
// barcode field, which keys that field's entry in label.values.
struct PriceTag {
    LabelTemplate tmpl;
    ResolvedLabel label;
    QUuid barcode;
};

// Takes the built-in template through the batch expansion and keeps the first label. Date, locale
// and time zone are fixed, so the label doesn't depend on the day or the machine's settings.
PriceTag priceTag()
{
    PriceTag tag;
    tag.tmpl = *BuiltIns::named(QStringLiteral("Price Tag"));
    BatchInput input;
    input.template_ = tag.tmpl;
    input.copies = 1;
    input.date = QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());
    input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    input.timeZone = QTimeZone::utc();
    tag.label = Batch::expand(input, 1).first();
    // There is no break, so with several barcode fields the last one wins; with none, the id stays
    // null.
    for (const LabelField& field : tag.tmpl.fields)
        if (field.kind == FieldKind::barcode)
            tag.barcode = field.id;
    return tag;
}

// The second number in statm is the resident size in pages, so 25,600 pages of 4,096 bytes give
// 100 MiB. If the file can't be read, the result is 0.
double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_PriceTagImage300(benchmark::State& state)
{
    const PriceTag tag = priceTag();
    const QSizeF size(tag.tmpl.size.width, tag.tmpl.size.height);
    const double dpi = 300;
    for (auto _ : state) {
        // The size is in points, 72 to the inch: a label 288 points wide becomes 1,200 pixels at
        // 300 dpi.
        QImage image(qRound(size.width() * dpi / 72), qRound(size.height() * dpi / 72), QImage::Format_RGB32);
        // Qt takes dots per metre: 300 / 0.0254 rounds to 11,811. The painter's conversion of font
        // point sizes depends on it.
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        QPainter painter(&image);
        Canvas canvas(painter, size);
        LabelRenderer::draw(tag.label, tag.tmpl, canvas, InkMode::blackOnly);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PriceTagImage300)->Unit(benchmark::kMicrosecond);

void BM_PriceTagPdfPage(benchmark::State& state)
{
    const PriceTag tag = priceTag();
    const QSizeF size(tag.tmpl.size.width, tag.tmpl.size.height);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(QStringLiteral("Tagsmith"));
    writer.setResolution(1200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
    QPainter painter(&writer);
    bool first = true;
    for (auto _ : state) {
        // The painter has already begun the first page; a new page before it would leave a blank
        // one in front.
        if (!first)
            writer.newPage();
        first = false;
        Canvas canvas(painter, size);
        LabelRenderer::draw(tag.label, tag.tmpl, canvas, InkMode::color);
    }
    // Ending the painter finishes the document, so the buffer holds the whole PDF before its size
    // is read.
    painter.end();
    state.SetItemsProcessed(state.iterations());
    // What the pages share, such as fonts, is spread over them, so this figure depends on how many
    // iterations ran.
    state.counters["pdf_bytes_per_page"] = double(buffer.size()) / double(state.iterations());
}
BENCHMARK(BM_PriceTagPdfPage)->Unit(benchmark::kMicrosecond);

// 20,000 labels, each with its own barcode value, one page each, written to a
// file as they are drawn; memory sampled after 2,000 and after 20,000 pages.
void BM_PriceTags20000IntoOnePdf(benchmark::State& state)
{
    PriceTag tag = priceTag();
    const QSizeF size(tag.tmpl.size.width, tag.tmpl.size.height);
    const int count = int(state.range(0));
    QTemporaryDir dir;
    double early = 0, late = 0, bytes = 0, seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QFile file(dir.filePath(QStringLiteral("labels.pdf")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        {
            QPdfWriter writer(&file);
            writer.setCreator(QStringLiteral("Tagsmith"));
            writer.setResolution(1200);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
            QPainter painter(&writer);
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    writer.newPage();
                // Padded to five digits, from MM-00001 to MM-20000, so the values differ but keep
                // one length.
                tag.label.values[tag.barcode] = QStringLiteral("MM-%1").arg(i + 1, 5, 10, QChar(u'0'));
                Canvas canvas(painter, size);
                LabelRenderer::draw(tag.label, tag.tmpl, canvas, InkMode::color);
                // A tenth of the way: after page 2,000 of 20,000, or page 200 of 2,000. A count
                // below 10 would never match and leave this at 0.
                if (i + 1 == count / 10)
                    early = residentMiB();
            }
            painter.end();
            late = residentMiB();
        }
        file.close();
        // Read after the file is closed, so the time includes finishing the PDF and flushing it.
        seconds = double(timer.nsecsElapsed()) / 1e9;
        bytes = double(file.size());
    }
    state.counters["labels"] = count;
    state.counters["per_label_us"] = seconds * 1e6 / count;
    state.counters["rss_MiB_at_tenth"] = early;
    state.counters["rss_MiB_at_end"] = late;
    state.counters["pdf_MiB"] = bytes / (1024.0 * 1024.0);
}
// One iteration already writes the whole file; the counters keep only the last iteration's values.
BENCHMARK(BM_PriceTags20000IntoOnePdf)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
