/*
 * Exports labels as PDF pages, sheets and PNG pictures, then reads the bytes back with independent
 * tools, so the writer is not judged by its own code. Most tests follow one path: labelsFor builds
 * numbered labels, an export call turns them into bytes, and inspect, renderPage and decodeOne
 * recover page boxes, pixels and barcodes. Barcodes tie output to input, because fnskuCode gives
 * label i a text that can be computed again from its page or slot. Later tests cover refusals,
 * file names and writing to disk. The default locale is shared by the whole process, so the tests
 * that change it set it back at their end.
 */
#include "OutputTestSupport.h"

#include "Output/LabelExport.h"
#include "Output/LabelPages.h"
#include "Core/Prepared.h"
#include "Output/PdfPages.h"
#include "Output/SheetLayout.h"
#include "Core/Files.h"
#include "TestSupport/DiskFull.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <malloc.h>
#include <random>

using namespace VodudAde;
using namespace VodudAde::OutputTest;

namespace {

// Width and height are in points although the unit says inches: 162 × 90 becomes 457 × 254 pixels
// at 203 dpi, which is 162 × 203 / 72 and 90 × 203 / 72 rounded.
LabelTemplate plainTemplate(double w, double h)
{
    LabelTemplate t = BuiltIns::blank();
    t.size = LabelSize{w, h, LengthUnit::inches};
    return t;
}

// A MediaBox lists left, bottom, right and top. The tests compare it with ==, so a page size must
// come back from the file as the same double.
QList<double> box(double w, double h)
{
    return {0, 0, w, h};
}

// Heap bytes in use now.
std::size_t held()
{
    // Large blocks are mapped outside the heap arena and appear in hblkhd, not in uordblks.
    // Without the sum, one big buffer holding a whole document would go unnoticed.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

TEST(LabelExport, LabelPdfOnePageALabel)
{
    const LabelTemplate t = fnskuSheet();
    const auto labels = labelsFor(t, 3);
    QList<std::int64_t> seen;
    // The callback gets the number of labels finished so far, counted from 1, and its return value
    // says whether to go on.
    const auto bytes = LabelExport::pdf(labels, t, [&](std::int64_t n) {
        seen << n;
        return true;
    });
    ASSERT_TRUE(bytes);
    const PdfFacts facts = inspect(*bytes);
    EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
    EXPECT_EQ(facts.pages, 3);
    for (const auto& b : facts.mediaBoxes)
        EXPECT_EQ(b, box(189, 72));
    EXPECT_EQ(facts.creator, "Tagsmith");
    EXPECT_EQ(seen, (QList<std::int64_t>{1, 2, 3}));
    // Each page carries its own label's barcode.
    for (int page = 1; page <= 3; ++page) {
        // Pages count from 1 and labels from 0, so page 1 must show fnskuCode(0). A repeated or
        // swapped page would decode to the wrong code.
        EXPECT_EQ(decodeOne(renderPage(*bytes, page, 600)), fnskuCode(page - 1)) << page;
    }
    // The first report is n = 1, so this callback stops the export at once. A cancelled export
    // gives nullopt, not the pages finished so far.
    EXPECT_EQ(LabelExport::pdf(labels, t, [](std::int64_t n) { return n < 1; }), std::nullopt);
}

TEST(LabelExport, PageBoxesExactToTheFraction)
{
    // Most of these sizes have a fraction of a point on at least one side, such as 0.6667 × 72 =
    // 48.0024. The whole sizes show that the ordinary case still holds.
    const struct { QSizeF size; } cases[] = {
        {{595.276, 841.89}}, {{millimetersToPoints(62), millimetersToPoints(100)}}, {{162, 90}}, {{247.5, 0.6667 * 72}},
        {{432, 288}},
    };
    for (const auto& c : cases) {
        const auto bytes = LabelExport::page(c.size, [&](Canvas& canvas) {
            canvas.setFill(Qt::black);
            canvas.fillRect(QRectF(0, 0, 20, 20)); // bottom-left corner
        });
        ASSERT_TRUE(bytes);
        const PdfFacts facts = inspect(*bytes);
        EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
        ASSERT_EQ(facts.pages, 1);
        EXPECT_EQ(facts.mediaBoxes[0], box(c.size.width(), c.size.height()));
        // The drawing sits on the exact page, not on Qt's rounded one.
        const QImage page = renderPage(*bytes, 1, 288); // 4 pixels a point
        ASSERT_FALSE(page.isNull());
        // The canvas measures up from the bottom edge while image rows run down from the top, so
        // heights are subtracted from the last row.
        const int bottom = page.height() - 1;
        // The limits 60 and 200 leave room for smoothing at the edges. The samples lie a point
        // either side of the square's 20 point edge, so a shift of more than about a point shows.
        EXPECT_LT(qGray(page.pixel(4, bottom - 4)), 60);
        EXPECT_LT(qGray(page.pixel(4, bottom - 76)), 60);  // 19 pt up
        EXPECT_GT(qGray(page.pixel(4, bottom - 84)), 200); // 21 pt up
        EXPECT_GT(qGray(page.pixel(84, bottom - 4)), 200); // 21 pt right
    }
}

// Sizes typed in millimetres are often a rounding error away from whole
// points (38.1 mm is 108.00000000000001 pt). The page must still parse in
// poppler and carry the label's ink, not show blank.
TEST(LabelExport, MillimetreSizesDrawInPopplerViewers)
{
    QList<QSizeF> sizes = {{38.1, 38.1}, {152.4, 50}, {101.6, 152.4}, {50, 38.1}};
    // The fixed seed makes the extra sizes repeat from run to run, so a failure can be reproduced.
    std::mt19937 random(20261216);
    // Tenths of a millimetre: 200 to 1500 means sides from 20.0 to 150.0 mm.
    std::uniform_int_distribution<int> tenths(200, 1500);
    for (int i = 0; i < 4; ++i)
        sizes.append(QSizeF(tenths(random) / 10.0, tenths(random) / 10.0));
    LabelTemplate t = fnskuSheet();
    for (const QSizeF& mm : sizes) {
        const std::string name = QStringLiteral("%1 × %2 mm").arg(mm.width()).arg(mm.height()).toStdString();
        t.size = LabelSize::millimeters(mm.width(), mm.height());
        const auto labels = labelsFor(t, 1);
        const auto bytes = LabelExport::pdf(labels, t);
        ASSERT_TRUE(bytes) << name;
        const PdfFacts facts = inspect(*bytes);
        EXPECT_TRUE(facts.checked) << name << facts.checkOutput.toStdString();
        const int dpi = 100;
        const QImage page = renderPage(*bytes, 1, dpi);
        const auto picture = LabelExport::png(labels[0], t, dpi);
        ASSERT_TRUE(picture) << name;
        // Counts the pixels darker than mid grey. Going through Grayscale8 gives one byte a pixel,
        // whatever format the picture arrived in.
        const auto ink = [](const QImage& image) {
            const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
            qint64 dark = 0;
            for (int y = 0; y < grey.height(); ++y)
                for (int x = 0; x < grey.width(); ++x)
                    dark += grey.constScanLine(y)[x] < 128;
            return dark;
        };
        const qint64 drawn = ink(QImage::fromData(*picture));
        const qint64 shown = ink(page);
        ASSERT_GT(drawn, 0) << name;
        // Two renderers smooth edges differently, so the counts need only agree within a factor of
        // two. A page that shows blank counts 0 and fails here.
        EXPECT_GT(shown, drawn / 2) << name;
        EXPECT_LT(shown, drawn * 2) << name;
    }
}

TEST(LabelExport, PageSizesStayInsideWhatAPdfAllows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QSizeF size;
        // The size as the message must spell it. An empty text marks a size that must be accepted.
        const char* named; // empty: written
    } cases[] = {
        {{3, 3}, ""},
        {{14400, 14400}, ""},
        {{2.99, 72}, "2.99 × 72"},
        {{72, 14400.5}, "72 × 14400.5"},
        {{72e6, 72}, "7.2e+07 × 72"},
        {{1e308, 1e-300}, "1e+308 × 1e-300"},
        {{0, 72}, "0 × 72"},
        {{-72, 72}, "-72 × 72"},
        {{nan, 72}, "nan × 72"},
        {{72, inf}, "72 × inf"},
    };
    // Both limits are inclusive: 3 and 14400 are written, while 2.99 and 14400.5 are refused. One
    // bad side is enough, as 2.99 × 72 shows.
    for (const auto& c : cases) {
        // The expected texts use the C locale's spelling, such as 14400.5 without a thousands
        // separator, so the machine's own locale must not decide the result.
        QLocale::setDefault(QLocale::c());
        const auto made = PdfPages::make(c.size, 1, [](std::int64_t, Canvas& canvas) {
            canvas.setFill(Qt::black);
            canvas.fillRect(QRectF(0, 0, 2, 2));
        });
        if (!*c.named) {
            ASSERT_TRUE(made) << made.error().message.toStdString();
            EXPECT_TRUE(inspect(*made).checked);
            continue;
        }
        ASSERT_FALSE(made) << c.named;
        EXPECT_EQ(made.error().message,
                  QStringLiteral("The page size %1 pt is outside what a PDF can hold (3 to 14400 points a side).")
                      .arg(QString::fromUtf8(c.named)));
    }
    QLocale::setDefault(QLocale::system());
}

// Pages rewritten to their exact size keep their drawing where it was
// drawn, whichever way the size rounds; only the creator is told.
TEST(PdfPages, ExactBoxesKeepTheDrawingInPlace)
{
    // The sizes cover both directions of rounding: 144.4 goes down to 144 and 144.6 up to 145. A
    // fix of the page box that also moved the drawing could pass with one direction alone.
    const struct {
        QSizeF size;
        PdfPages::Info info;
    } cases[] = {
        {{144.4, 100.4}, PdfPages::Info::creatorOnly}, // rounds down
        {{144.6, 100.6}, PdfPages::Info::asWritten},   // rounds up
        {{311.811, 623.622}, PdfPages::Info::creatorOnly},
        {{144, 100}, PdfPages::Info::creatorOnly}, // whole
    };
    for (const auto& c : cases) {
        const std::string why = QStringLiteral("%1 × %2").arg(c.size.width()).arg(c.size.height()).toStdString();
        // Squares of 4 points at the bottom left and the top right corners.
        const auto made = PdfPages::make(
            c.size, 3,
            [&](std::int64_t, Canvas& canvas) {
                canvas.setFill(Qt::black);
                canvas.fillRect(QRectF(0, 0, 4, 4));
                canvas.fillRect(QRectF(c.size.width() - 4, c.size.height() - 4, 4, 4));
            },
            {}, c.info);
        ASSERT_TRUE(made) << why << made.error().message.toStdString();
        const PdfFacts facts = inspect(*made);
        EXPECT_TRUE(facts.checked) << why << facts.checkOutput.toStdString();
        ASSERT_EQ(facts.pages, 3) << why;
        for (const auto& b : facts.mediaBoxes)
            EXPECT_EQ(b, box(c.size.width(), c.size.height())) << why;
        EXPECT_EQ(facts.creator, "Tagsmith") << why;
        // This searches the raw bytes of the file. The producer entry must be present with
        // asWritten and absent with creatorOnly.
        EXPECT_EQ(made->contains("/Producer"), c.info == PdfPages::Info::asWritten) << why;
        // At 720 dpi a point is 10 pixels: each square covers its corner
        // pixel and ends 40 pixels in.
        const QImage page = renderPage(*made, 3, 720);
        ASSERT_FALSE(page.isNull()) << why;
        const int w = page.width();
        const int h = page.height();
        // These points lie just inside the two squares, near the page corner and near the inner
        // edge. A shift by the 0.4 pt lost in rounding 144.4 is 4 pixels, enough to bare the
        // corner pixel.
        for (const QPoint inked : {QPoint(1, h - 2), QPoint(38, h - 38), QPoint(w - 2, 1), QPoint(w - 38, 38)})
            EXPECT_LT(qGray(page.pixel(inked)), 64) << why << " at " << inked.x() << "," << inked.y();
        // 44 pixels is 4.4 pt, just past the 4 pt squares, so these points must be pure white.
        // They catch a drawing that was stretched or moved inward.
        for (const QPoint blank : {QPoint(1, h - 44), QPoint(44, h - 2), QPoint(w - 2, 44), QPoint(w - 44, 1)})
            EXPECT_EQ(qGray(page.pixel(blank)), 255) << why << " at " << blank.x() << "," << blank.y();
    }
}

// A long document goes out page by page: the first pages reach the output
// while later ones are drawn, and what is held stays the same whatever the
// number of pages.
TEST(PdfPages, PagesStreamOutWithoutBeingHeld)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "The sanitizer's allocator keeps freed blocks resident.";
#endif
    // An output that throws the bytes away and keeps counts. Storing them would add the document's
    // own size to the memory being measured.
    class Sink final : public QIODevice {
    public:
        Sink() { open(QIODevice::WriteOnly); }
        qint64 written = 0;
        std::size_t mostHeld = 0;

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char*, qint64 length) override
        {
            // Returning the full length tells the writer that everything was accepted, so it has
            // no reason to keep or resend data.
            written += length;
            if (++m_writes % 256 == 0) // taking the measure costs more than the writing
                mostHeld = std::max(mostHeld, held());
            return length;
        }

    private:
        qint64 m_writes = 0;
    };
    const QSizeF envelope(623.622, 311.811);
    const auto draw = [](std::int64_t index, Canvas& canvas) {
        canvas.setFill(Qt::black);
        canvas.fillRect(QRectF(10 + double(index % 100), 10, 40, 20));
    };
    // Measured over two runs, so what the first use of the writer keeps
    // (fonts, caches) doesn't count.
    std::size_t grown[2] = {};
    for (int pages : {200, 2000}) {
        Sink sink;
        qint64 outBeforeLast = -1;
        const std::size_t before = held();
        const auto written = PdfPages::write(
            sink, envelope, pages,
            [&](std::int64_t index, Canvas& canvas) {
                // The last page's drawing callback notes how much is already out. A writer that
                // saved everything for the end would show next to nothing here.
                if (index == pages - 1)
                    outBeforeLast = sink.written;
                draw(index, canvas);
            },
            {}, PdfPages::Info::creatorOnly);
        ASSERT_TRUE(written) << written.error().message.toStdString();
        EXPECT_GT(outBeforeLast, sink.written / 2) << pages;
        // The index is 0 for the 200 page run and 1 for the 2000 page run. The sizes are unsigned,
        // so the comparison keeps a shrinking heap from wrapping round to a huge growth.
        grown[pages == 2000] = sink.mostHeld > before ? sink.mostHeld - before : 0;
    }
    // Ten times the pages: at most a megabyte more (the old rewrite held
    // about 10 KB a page).
    EXPECT_LT(grown[1], grown[0] + (std::size_t(1) << 20)) << grown[0] << " then " << grown[1];
}

// A page whose drawing throws, here or on the threads that prepare labels,
// fails the export with a sentence; running out of memory says so.
TEST(PdfPages, APageThatThrowsFailsTheExport)
{
    const struct {
        std::function<void()> fail;
        const char* message;
    } cases[] = {
        {[] { throw std::bad_alloc(); },
         "There wasn’t enough memory to finish. Close other programs, or try a smaller file, and try again."},
        {[] { throw std::runtime_error("no room"); }, "Something unexpected stopped it: no room."},
    };
    for (const auto& c : cases) {
        // One whole size and one with fractions, because a fractional page needs its box made
        // exact and the failure must be reported alike in both cases.
        for (const QSizeF size : {QSizeF(144, 72), QSizeF(144.5, 72.5)}) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            // Index 3 is the fourth of five pages, so the exception comes when earlier pages have
            // already been drawn.
            const auto written = PdfPages::write(out, size, 5, [&](std::int64_t index, Canvas&) {
                if (index == 3)
                    c.fail();
            });
            ASSERT_FALSE(written) << c.message;
            EXPECT_EQ(written.error().kind, PdfPages::Failure::failed);
            EXPECT_EQ(written.error().message, QString::fromUtf8(c.message));
        }
    }
    // An item prepared on the pool that throws, as the label exports take them.
    Prepared<int> prepared(
        20,
        [](std::int64_t i) -> int {
            if (i == 9)
                throw std::bad_alloc();
            return int(i);
        },
        4, 8);
    // Item 9 fails while it is being prepared, not while it is drawn. The out of memory sentence
    // can appear only if the bad_alloc comes out of take with its type intact.
    const auto made = PdfPages::make(QSizeF(100, 50), 20, [&](std::int64_t index, Canvas&) { prepared.take(index); });
    ASSERT_FALSE(made);
    EXPECT_TRUE(made.error().message.startsWith(u"There wasn’t enough memory")) << made.error().message.toStdString();
}

TEST(LabelExport, EmptyDocumentsAreValid)
{
    const LabelTemplate t = fnskuSheet();
    const auto sheet = *SheetLayout::layout("5160");
    const auto a = LabelExport::pdf({}, t);
    const auto b = LabelExport::sheetPDF({}, t, sheet, 1, {});
    for (const auto& bytes : {a, b}) {
        ASSERT_TRUE(bytes);
        EXPECT_FALSE(bytes->isEmpty());
        // With 0 pages inspect returns before it runs poppler, so checked rests on qpdf alone
        // here.
        const PdfFacts facts = inspect(*bytes);
        EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
        EXPECT_EQ(facts.pages, 0);
        EXPECT_EQ(facts.creator, "Tagsmith");
    }
}

TEST(LabelExport, SheetPdfProgressAndCancel)
{
    const LabelTemplate t = fnskuSheet();
    const auto sheet = *SheetLayout::layout("5160");
    const auto labels = labelsFor(t, 3);
    QList<std::int64_t> seen;
    // Position 29 leaves two of the sheet's 30 places, so labels 1 and 2 fill page one and label 3
    // starts page two. Progress is reported once a page with the labels done so far: 2, then 3.
    const auto bytes = LabelExport::sheetPDF(labels, t, sheet, 29, [&](std::int64_t n) {
        seen << n;
        return true;
    });
    ASSERT_TRUE(bytes);
    EXPECT_EQ(seen, (QList<std::int64_t>{2, 3}));
    const PdfFacts facts = inspect(*bytes);
    EXPECT_TRUE(facts.checked);
    EXPECT_EQ(facts.pages, 2);
    for (const auto& b : facts.mediaBoxes)
        EXPECT_EQ(b, box(612, 792));

    const auto many = labelsFor(t, 70);
    int calls = 0;
    // 70 labels need three sheets, but ++calls < 1 is false on the first report. The count of 1
    // shows that no further sheet is reported after a cancel.
    EXPECT_EQ(LabelExport::sheetPDF(many, t, sheet, 1, [&](std::int64_t) { return ++calls < 1; }), std::nullopt);
    EXPECT_EQ(calls, 1);

    const auto a4 = LabelExport::sheetPDF(labels, t, *SheetLayout::layout("L7160"), 1, {});
    ASSERT_TRUE(a4);
    const PdfFacts a4Facts = inspect(*a4);
    EXPECT_TRUE(a4Facts.checked);
    ASSERT_EQ(a4Facts.pages, 1);
    EXPECT_EQ(a4Facts.mediaBoxes[0], box(595.276, 841.89));

    SheetLayout broken = sheet;
    // A layout without columns has no place for a label, so the export must refuse it instead of
    // dividing by zero or looping.
    broken.columns = 0;
    EXPECT_EQ(LabelExport::sheetPDF(labels, t, broken, 1, {}), std::nullopt);
}

TEST(LabelExport, EveryBarcodeOfA5160SheetDecodesInItsSlot)
{
    const LabelTemplate t = fnskuSheet();
    const auto sheet = *SheetLayout::layout("5160");
    const int count = 33;
    // Starting at position 4 leaves 27 places on the first page, so the other 6 of the 33 labels
    // go to the second.
    const int start = 4;
    const auto labels = labelsFor(t, count);
    const auto bytes = LabelExport::sheetPDF(labels, t, sheet, start, {});
    ASSERT_TRUE(bytes);
    const PdfFacts facts = inspect(*bytes);
    EXPECT_TRUE(facts.checked);
    ASSERT_EQ(facts.pages, 2);
    const int dpi = 300;
    // Pixels per point, used to turn cells measured in points into crops of the rendered page.
    const double px = dpi / 72.0;
    const auto pages = SheetPages::pages(count, sheet, start);
    int decoded = 0;
    for (int p = 0; p < pages.size(); ++p) {
        const QImage image = renderPage(*bytes, p + 1, dpi);
        ASSERT_FALSE(image.isNull());
        for (const auto& slot : pages[p]) {
            const QRectF cell = *sheet.cell(slot.position);
            // Cells are measured up from the bottom of a 792 pt page and images down from the top.
            // A cell at y = 72 with height 72 would start 792 - 72 - 72 = 648 pt down, which is
            // row 2700 at 300 dpi.
            const QRect crop(int(cell.x() * px), int((792 - cell.y() - cell.height()) * px), int(cell.width() * px),
                             int(cell.height() * px));
            // decodeOne reads a single symbol, so each slot is cropped out first. A barcode that
            // spills out of its slot or lands in the wrong one fails here.
            EXPECT_EQ(decodeOne(image.copy(crop)), fnskuCode(slot.label))
                << "page " << p + 1 << " position " << slot.position;
            ++decoded;
        }
        // Positions before the start stay empty.
        if (p == 0) {
            for (int position = 1; position < start; ++position) {
                const QRectF cell = *sheet.cell(position);
                const QRect crop(int(cell.x() * px), int((792 - cell.y() - cell.height()) * px),
                                 int(cell.width() * px), int(cell.height() * px));
                EXPECT_EQ(decodeOne(image.copy(crop)), QString());
            }
        }
    }
    // The loops follow the computed slots, so a list that came out too short would pass unnoticed
    // without this count.
    EXPECT_EQ(decoded, count);
}

TEST(LabelExport, PngPictures)
{
    LabelTemplate t = plainTemplate(162, 90);
    ResolvedLabel label;
    for (const auto& field : t.fields)
        label.values.insert(field.id, "Jam");
    ASSERT_FALSE(t.usesColor());
    const auto grey = LabelExport::png(label, t, 203);
    ASSERT_TRUE(grey);
    // QBuffer takes a pointer to non-const bytes. It is opened for reading only, so the picture is
    // not changed.
    QBuffer buffer(const_cast<QByteArray*>(&*grey));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QImage back = reader.read();
    EXPECT_EQ(back.size(), QSize(457, 254));
    EXPECT_EQ(back.format(), QImage::Format_Grayscale8);
    // PNG stores whole pixels per metre. 203 dpi is 7992.13, kept as 7992, which reads back as
    // 202.997, hence the small tolerance.
    EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 203, 0.02);
    EXPECT_NEAR(back.dotsPerMeterY() * 0.0254, 203, 0.02);
    // PNG colour type 0 (grey) in the header.
    EXPECT_EQ(quint8(grey->at(25)), 0);

    // A coloured background is enough to move the template from the grey format to the colour one.
    t.background = LabelColor(0.9, 0.2, 0.2);
    ASSERT_TRUE(t.usesColor());
    const auto colour = LabelExport::png(label, t, 300);
    ASSERT_TRUE(colour);
    const QImage rgb = QImage::fromData(*colour, "png");
    EXPECT_TRUE(rgb.format() == QImage::Format_RGB32 || rgb.format() == QImage::Format_RGB888) << rgb.format();
    EXPECT_EQ(quint8(colour->at(25)), 2); // truecolour, no alpha
    EXPECT_NEAR(rgb.dotsPerMeterX() * 0.0254, 300, 0.02);

    // A 4 × 6 in label passes at 1,200 dpi and is refused at 2,000 dpi.
    LabelTemplate big = plainTemplate(288, 432);
    // At 2,000 dpi this label would have 8,000 × 12,000 = 96 million pixels, over the limit of 60
    // million. The two calls below have no usable resolution at all.
    EXPECT_FALSE(LabelExport::png(label, big, 2000));
    EXPECT_FALSE(LabelExport::png(label, big, 0));
    EXPECT_FALSE(LabelExport::png(label, big, -5));
}

// A size or resolution that gives no picture is refused before any label
// is drawn, with a message naming it; nothing is written.
TEST(LabelExport, PictureRefusalsNameTheSizeAndResolution)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected sentences contain grouped numbers such as 60,000,000 and a capital E, which
    // come from this locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QLocale::setDefault(english);
    struct Case {
        double width, height;
        int dpi;
        const char* expected; // null: a picture is made
    } cases[] = {
        {162, 90, 203, nullptr},
        {288, 432, 1200, nullptr},
        {288, 432, 2000, "A label of 288 × 432 pt at 2,000 dpi would be a picture of 8,000 × 12,000 pixels; a "
                         "picture may have up to 60,000,000 pixels."},
        {7.2e7, 90, 203, "A label of 7.2E+07 × 90 pt at 203 dpi would be a picture of 203,000,000 × 254 pixels; a "
                         "picture may have up to 60,000,000 pixels."},
        {1e-300, 90, 203, "A label of 1E-300 × 90 pt is less than a pixel across at 203 dpi, so no picture can be "
                          "made of it."},
        {nan, 90, 203, "A label of nan × 90 pt is less than a pixel across at 203 dpi, so no picture can be made of "
                       "it."},
        {162, 90, 0, "A picture needs a resolution of 1 dpi or more, not 0 dpi."},
    };
    // The pixel counts in the messages follow points × dpi / 72: 7.2e7 × 203 / 72 = 203,000,000,
    // and 90 × 203 / 72 = 253.75, rounded to 254.
    for (const Case& c : cases) {
        const LabelTemplate t = plainTemplate(c.width, c.height);
        const auto refusal = LabelExport::pictureRefusal(t, c.dpi);
        EXPECT_EQ(refusal, c.expected ? std::optional<QString>(QString::fromUtf8(c.expected)) : std::nullopt)
            << c.width << " " << c.dpi;
        if (!c.expected)
            continue;
        QTemporaryDir folder;
        ResolvedLabel label;
        // The same sentence must come from the check made beforehand and from the writer, which
        // counts the label as failed and leaves the folder empty.
        const auto written = LabelExport::writePNGs(folder.path(), {label}, t, c.dpi, QStringLiteral("Labels"));
        EXPECT_EQ(written.failed, 1);
        EXPECT_EQ(written.firstFailure, QString::fromUtf8(c.expected));
        EXPECT_TRUE(QDir(folder.path()).isEmpty());
    }
    QLocale::setDefault(QLocale::system());
}

TEST(LabelExport, BitmapSizes)
{
    using LabelRenderer::bitmapSize;
    // The second argument is pixels per point, not dpi, so 203 dpi is passed as 203 / 72.
    EXPECT_EQ(bitmapSize({162, 90}, 2), QSize(324, 180));
    EXPECT_EQ(bitmapSize({162, 90}, 203 / 72.0), QSize(457, 254));
    // 162 × 0.001 is 0.162, which rounds to no pixels, so there is no picture.
    EXPECT_EQ(bitmapSize({162, 90}, 0.001), std::nullopt);
    EXPECT_EQ(bitmapSize({612, 792}, 12), std::nullopt); // 69,797,376 pixels
    EXPECT_EQ(bitmapSize({288, 432}, 1200 / 72.0), QSize(4800, 7200));
    EXPECT_EQ(bitmapSize({1e9, 1e9}, 1e9), std::nullopt); // far beyond int, refused before converting
    EXPECT_EQ(bitmapSize({10, 10}, std::numeric_limits<double>::infinity()), std::nullopt);
    // Every ordering comparison with NaN is false, so a test for "too large" alone would let it
    // through.
    EXPECT_EQ(bitmapSize({10, 10}, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(LabelExport, SafeNames)
{
    const QString long250 = QString(250, u'a');
    // The order of steps shows in the results. Outer spaces go first, so blank text becomes
    // "Labels" and not dashes. Leading dots go after that, and the spaces are not trimmed again,
    // so ". . x" keeps the space behind its first dot. Separators and control characters inside
    // the name become one dash each.
    const struct { QString in; QString out; } cases[] = {
        {"  a/b:c  ", "a-b-c"},
        {"..hidden", "hidden"},
        {"///", "---"},
        {" \t\n ", "Labels"},
        {"", "Labels"},
        {"...", "Labels"},
        {". . x", " . x"},
        {long250, QString(200, u'a')},
        {"Jam 🍓 Jars", "Jam 🍓 Jars"},
        {QString::fromUtf16(u"a\u0000b", 3), "a-b"},
        {"Tag\tone\nTwo\r\x7f\x1f", "Tag-one-Two---"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelExport::safeName(c.in), c.out) << c.in.toStdString();

    // 200 characters of three UTF-8 bytes each would overflow a file name:
    // the name is cut on a character boundary, leaving room for numbering.
    const QString wide = QString(200, QChar(0x4E2D));
    const QString cut = LabelExport::safeName(wide);
    EXPECT_LE(cut.toUtf8().size(), 231);
    // 77 characters of three bytes make exactly 231 bytes.
    EXPECT_EQ(cut, QString(77, QChar(0x4E2D)));
    // The number adds a space, five digits and ".png", 10 bytes in all, so 231 grows to 241 and
    // stays under the usual limit of 255 bytes for a file name.
    EXPECT_LE(LabelExport::fileName(19999, 20000, cut).toUtf8().size(), 255);
    // Combining marks stay with their letter.
    QString accented;
    for (int i = 0; i < 200; ++i)
        accented += QString::fromUtf8("e\u0301");
    const QString accentCut = LabelExport::safeName(accented);
    EXPECT_LE(accentCut.toUtf8().size(), 231);
    // Each letter with its mark is two UTF-16 units, so an odd length would mean a letter parted
    // from its accent.
    EXPECT_EQ(accentCut.size() % 2, 0);
    EXPECT_TRUE(accentCut.endsWith(QChar(0x0301)));
}

TEST(LabelExport, FileNames)
{
    // The index counts from 0 and the name from 1. The number is padded to the digits of the
    // count, but to at least three: index 9 of 1500 gives 0010, and index 0 of 5 gives 001.
    const struct { std::int64_t index, count; const char* out; } cases[] = {
        {0, 12, "Labels 001.png"}, {9, 1500, "Labels 0010.png"}, {999, 1000, "Labels 1000.png"},
        {0, 5, "Labels 001.png"},  {0, 0, "Labels 001.png"},    {19999, 20000, "Labels 20000.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelExport::fileName(c.index, c.count, "Labels"), c.out);
}

TEST(LabelExport, NewFilesNeverReplace)
{
    QTemporaryDir dir;
    const auto first = LabelExport::writeNewFile(dir.path(), "Labels 001.png", "one");
    ASSERT_TRUE(first);
    EXPECT_EQ(QFileInfo(*first).fileName(), "Labels 001.png");
    // A taken name gets a number before its extension, and the result reports the path really
    // used, so callers must not assume the name they asked for.
    const auto second = LabelExport::writeNewFile(dir.path(), "Labels 001.png", "two");
    ASSERT_TRUE(second);
    EXPECT_EQ(QFileInfo(*second).fileName(), "Labels 001 2.png");
    const auto third = LabelExport::writeNewFile(dir.path(), "Labels 001.png", "three");
    EXPECT_EQ(QFileInfo(*third).fileName(), "Labels 001 3.png");
    QFile file(*first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "one");
    // A name that would leave the folder is refused outright, as is an empty one.
    EXPECT_FALSE(LabelExport::writeNewFile(dir.path(), "../escape.png", "x"));
    EXPECT_FALSE(LabelExport::writeNewFile(dir.path(), "", "x"));
    // A dangling link is not followed.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere/target"), dir.filePath("link.pdf")));
    const auto linked = LabelExport::writeNewFile(dir.path(), "link.pdf", "x");
    ASSERT_TRUE(linked);
    EXPECT_EQ(QFileInfo(*linked).fileName(), "link 2.pdf");

    // A picture the disk has no room for fails in the system's words and
    // leaves no part of itself.
    std::expected<QString, QString> full;
    {
        const TestSupport::DiskFullAt limit(1000);
        ASSERT_TRUE(limit.set());
        // 4000 bytes cross the limit of 1000 partway, so some of the file may already be on disk
        // when the write fails.
        full = LabelExport::writeNewFile(dir.path(), "Labels 002.png", QByteArray(4000, 'p'));
    }
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), Files::systemReason(EFBIG));
    EXPECT_FALSE(QFile::exists(dir.filePath("Labels 002.png")));
}

TEST(LabelExport, StreamsToAFile)
{
    QTemporaryDir dir;
    const LabelTemplate t = fnskuSheet();
    const auto labels = labelsFor(t, 61);
    QFile file(dir.filePath("sheets.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The caller opens the file and hands it over as the output. 61 labels fill two sheets of 30
    // and leave one label for a third page.
    ASSERT_TRUE(LabelExport::writeSheetPDF(file, labels, t, *SheetLayout::layout("5160"), 1));
    // Closing flushes buffered bytes to disk, and the file must be opened again for reading
    // because it was write only.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PdfFacts facts = inspect(file.readAll());
    EXPECT_TRUE(facts.checked);
    EXPECT_EQ(facts.pages, 3);
}
