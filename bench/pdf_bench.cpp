// The PDF engine's opening and inspection speed on label PDFs written by
// Qt's PDF writer (text in embedded fonts, filled bars): opening one page
// and 250 pages, the renderer's layer probe, unsearchable-text detection of
// 250 pages sharing fonts, and the text one appearance stream shows; and its
// drawing: findings, a Letter page at 300 dpi, the PDF to 4×6 tab's picture
// of a Letter page, a huge low-printing page printed, pages into a PDF.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/FormFields.h"
#include "Pdf/LayerDrawing.h"
#include "Shipping/ShippingSource.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <fstream>
#include <string>

using namespace VodudAde;

namespace {

// A PDF written by Qt's PDF writer on pages of `points`, one unit a point
// and y down, in DejaVu Sans of `fontSize`: `draw(writer, painter)`.
template <typename Draw>
QByteArray qtPdf(QSizeF points, double fontSize, Draw draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(points, QPageSize::Point));
        writer.setPageMargins({});
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font("DejaVu Sans");
        font.setPointSizeF(fontSize);
        painter.setFont(font);
        draw(writer, painter);
    }
    return buffer.data();
}

// A 4 × 6 in shipping label: a few lines of text and a bar pattern.
QByteArray labelPdf(int pages)
{
    return qtPdf(QSizeF(288, 432), 12, [pages](QPdfWriter& writer, QPainter& painter) {
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(20, 40), QStringLiteral("SHIP TO: Jane Doe %1").arg(page + 1));
            painter.drawText(QPointF(20, 60), QStringLiteral("12 Harbour Street, Springfield"));
            painter.drawText(QPointF(20, 80), QStringLiteral("TRACKING 1Z 999 AA1 01 2345 6784"));
            for (int bar = 0; bar < 60; ++bar)
                painter.fillRect(QRectF(20 + bar * 3.5, 120, 1 + bar % 3, 80), Qt::black);
        }
    });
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

// Findings of a label page with a filled box over text, a highlight and a
// link, worked out afresh each time.
void BM_FindingsThreeAnnotations(benchmark::State& state)
{
    QByteArray pdf = labelPdf(1);
    // Annotations go in through qpdf on the written label.
    QPDF document;
    document.processMemoryFile("label.pdf", pdf.constData(), std::size_t(pdf.size()));
    QPDFObjectHandle page = document.getAllPages().front();
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    for (const char* text : {"<</Type/Annot/Subtype/Square/F 4/Rect[18 360 200 390]/IC[1 1 1]>>",
                             "<</Type/Annot/Subtype/Highlight/F 4/Rect[18 300 200 320]/QuadPoints[18 320 200 320 18 300 200 300]>>",
                             "<</Type/Annot/Subtype/Link/Rect[18 200 100 220]/Dest[0 /Fit]>>"})
        annots.appendItem(document.makeIndirectObject(QPDFObjectHandle::parse(text)));
    page.replaceKey("/Annots", annots);
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    pdf = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    for (auto _ : state) {
        auto opened = FaithfulPDF::open(pdf);
        benchmark::DoNotOptimize((*opened)->findings(0));
    }
}
BENCHMARK(BM_FindingsThreeAnnotations)->Unit(benchmark::kMillisecond);

void BM_Findings250Pages(benchmark::State& state)
{
    const QByteArray pdf = labelPdf(250);
    for (auto _ : state) {
        auto opened = FaithfulPDF::open(pdf);
        benchmark::DoNotOptimize((*opened)->findings());
    }
}
BENCHMARK(BM_Findings250Pages)->Unit(benchmark::kMillisecond);

// A Letter page as a 300-dpi raster (the page prepared once, as in use).
void BM_LetterAt300(benchmark::State& state)
{
    auto opened = FaithfulPDF::open(qtPdf(QSizeF(612, 792), 12, [](QPdfWriter&, QPainter& painter) {
        painter.drawText(QPointF(72, 72), QStringLiteral("A Letter page"));
        painter.fillRect(QRectF(72, 100, 300, 200), Qt::black);
    }));
    QImage image(2550, 3300, QImage::Format_RGB32);
    image.fill(Qt::white);
    auto draw = [&] {
        QPainter painter(&image);
        painter.scale(300.0 / 72, -300.0 / 72);
        painter.translate(0, -792);
        benchmark::DoNotOptimize((*opened)->draw(0, painter));
    };
    // The first draw of a process or thread also pays for memory the system
    // has yet to hand over; it is reported on its own.
    QElapsedTimer first;
    first.start();
    draw();
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    for (auto _ : state)
        draw();
}
BENCHMARK(BM_LetterAt300)->Unit(benchmark::kMillisecond);

// The PDF to 4×6 tab's picture of a Letter label page at display scale 2
// (144 dpi, 1224 × 1584 grey), made as its canvas makes it: the document
// opened afresh, the page drawn, the picture turned into RGB32 once.
void BM_LetterCanvasPictureAtScale2(benchmark::State& state)
{
    const QByteArray pdf = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    auto picture = [&] {
        const auto source = ShippingSource::open(pdf);
        const auto page = (*source)->page(1);
        auto image = ShippingRenderer::pageImage(*page, 144);
        if (!image || image->width() != 1224)
            state.SkipWithError("no picture");
        else
            benchmark::DoNotOptimize(image->convertToFormat(QImage::Format_RGB32));
    };
    QElapsedTimer first;
    first.start();
    picture();
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    for (auto _ : state)
        picture();
}
BENCHMARK(BM_LetterCanvasPictureAtScale2)->Unit(benchmark::kMillisecond);

// Resident memory now and at its highest since the last reset, in bytes.
qint64 residentBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    return -1;
}

// A 14400 pt page that may only be printed in low quality, printed through
// Qt's PDF writer (as a print to a CUPS queue goes): 150 dpi capped at 10^8
// pixels gives 50 dpi, 10000 × 10000 pixels in 3 × 3 tiles. Reports how far
// resident memory rose over where it stood, against one tile of 4096² × 4
// bytes; the whole page would be 400 MB.
void BM_HugeLowPrintingPage(benchmark::State& state)
{
    const QByteArray pdf = qtPdf(QSizeF(14400, 14400), 200, [](QPdfWriter&, QPainter& painter) {
        for (int i = 0; i < 12; ++i) {
            painter.drawText(QPointF(400 + i * 1000, 600 + i * 1100), QStringLiteral("Huge page %1").arg(i));
            painter.fillRect(QRectF(300 + i * 1100, 13000 - i * 1000, 800, 400), Qt::black);
        }
    });
    // Encrypted so that only low-quality printing is allowed.
    QPDF document;
    document.processMemoryFile("huge.pdf", pdf.constData(), std::size_t(pdf.size()));
    QPDFWriter encrypted(document);
    encrypted.setOutputMemory();
    encrypted.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_low, true);
    encrypted.write();
    const auto bytes = encrypted.getBufferSharedPointer();
    auto opened = FaithfulPDF::open(
        QByteArray(reinterpret_cast<const char*>(bytes->getBuffer()), qsizetype(bytes->getSize())));
    if (!opened || (*opened)->printing() != FaithfulPDF::Printing::low) {
        state.SkipWithError("not a low-printing document");
        return;
    }
    qint64 rise = 0;
    for (auto _ : state) {
        // The highest mark starts again from what is resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const qint64 before = residentBytes("VmRSS:");
        QFile sink("/dev/null");
        sink.open(QIODevice::WriteOnly);
        QPdfWriter writer(&sink);
        writer.setPageSize(QPageSize(QSizeF(14400, 14400), QPageSize::Point));
        writer.setPageMargins({});
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.scale(1, -1);
        painter.translate(0, -14400);
        if (!(*opened)->draw(0, painter))
            state.SkipWithError("not drawn");
        painter.end();
        rise = std::max(rise, residentBytes("VmHWM:") - before);
    }
    state.counters["peak_rise_MB"] = double(rise) / (1 << 20);
    state.counters["tiles"] = double(rise) / (4096.0 * 4096 * 4);
}
BENCHMARK(BM_HugeLowPrintingPage)->Unit(benchmark::kMillisecond);

// 250 4 × 6 pages into one PDF, all drawn from one source page.
void BM_250PagesIntoOnePdf(benchmark::State& state)
{
    const QByteArray pdf = labelPdf(1);
    auto opened = FaithfulPDF::open(pdf);
    for (auto _ : state) {
        QPDF out;
        out.emptyPDF();
        for (int i = 0; i < 250; ++i) {
            QPDFObjectHandle page = QPDFObjectHandle::parse("<</Type/Page/MediaBox[0 0 288 432]/Resources<<>>>>");
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, std::string()));
            QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
            PdfPageTarget target{&out, out.getAllPages().back(), QTransform(), {}};
            (*opened)->draw(0, target);
        }
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.write();
        benchmark::DoNotOptimize(writer.getBufferSharedPointer()->getSize());
    }
}
BENCHMARK(BM_250PagesIntoOnePdf)->Unit(benchmark::kMillisecond);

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
