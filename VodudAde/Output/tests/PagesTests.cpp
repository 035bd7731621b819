/*
 * Draws labels, sheets, roll pages and printer test pages into bitmaps or PDFs, then reads pixels
 * and text back to see where things landed. Sizes are in points, 72 to the inch, so at scale 1 a
 * pixel is a point and the expected rectangles can be worked out by hand. Sheet cells are measured
 * from the bottom of the page and pictures from the top, hence the repeated 792 - y - height. The
 * LabelJobData tests draw nothing: they check which labels a job yields for its copies, first
 * label and limit.
 */
#include "OutputTestSupport.h"

#include "Output/LabelExport.h"
#include "Output/LabelJobData.h"
#include "Output/LabelPages.h"
#include "Render/PrintGeometry.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::OutputTest;

namespace {

// The darkest grey level inside a rectangle of a picture.
int darkest(const QImage& image, const QRect& rect)
{
    // Starting from white means that a result of 255 shows every pixel to be pure white, while a
    // low result shows that at least one is dark. The rectangle must lie inside the picture.
    int level = 255;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            level = std::min(level, qGray(image.pixel(x, y)));
    return level;
}

QString squeezed(const QString& text)
{
    // Line breaks and runs of spaces become single spaces, so text compares equal however the
    // PDF's lines were wrapped.
    return text.simplified();
}

} // namespace

TEST(LabelPages, LabelBitmaps)
{
    LabelTemplate t = BuiltIns::blank();
    t.size = LabelSize{162, 90, LengthUnit::inches};
    const auto labels = labelsFor(t, 1);
    const auto grey = LabelRenderer::image(labels[0], t, 2, InkMode::color);
    ASSERT_TRUE(grey);
    // 162 × 90 points at scale 2 give 324 × 180 pixels.
    EXPECT_EQ(grey->size(), QSize(324, 180));
    EXPECT_EQ(grey->format(), QImage::Format_Grayscale8);
    // Scales that give no usable picture yield no image: here the width would be 0.162 of a pixel,
    // and below, a letter page at scale 12 would need 7344 × 9504, nearly 70 million pixels.
    EXPECT_FALSE(LabelRenderer::image(labels[0], t, 0.001, InkMode::color));
    LabelTemplate page = t;
    page.size = LabelSize{612, 792, LengthUnit::inches};
    EXPECT_FALSE(LabelRenderer::image(labels[0], page, 12, InkMode::color));

    // The format follows the content and the ink: the blank label was grey even in colour mode, a
    // blue background needs RGB, and the same label in black only is grey again.
    t.background = LabelColor(0.1, 0.3, 0.8);
    const auto colour = LabelRenderer::image(labels[0], t, 1, InkMode::color);
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->format(), QImage::Format_RGB32);
    EXPECT_FALSE(colour->hasAlphaChannel());
    const auto blackOnly = LabelRenderer::image(labels[0], t, 1, InkMode::blackOnly);
    ASSERT_TRUE(blackOnly);
    EXPECT_EQ(blackOnly->format(), QImage::Format_Grayscale8);
}

TEST(LabelPages, SheetBitmapLeavesLaterPositionsWhite)
{
    const LabelTemplate t = fnskuSheet();
    const auto sheet = *SheetLayout::layout("5160");
    const auto labels = labelsFor(t, 7);
    const auto pageSlots = SheetPages::pages(7, sheet, 1)[0];
    const double scale = 1;
    for (const bool outlines : {false, true}) {
        const auto image = LabelRenderer::sheetImage(labels, pageSlots, t, sheet, scale, outlines, InkMode::color);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(612, 792));
        EXPECT_EQ(image->format(), QImage::Format_Grayscale8);
        for (int position = 1; position <= 30; ++position) {
            const QRectF cell = *sheet.cell(position);
            // The cell less 3 pixels on each side, so that an outline doesn't count as content.
            // Position 1 starts at x 13.5 and 36 from the top, so this begins at 16, 39.
            const QRect inside(int(cell.x()) + 3, int(792 - cell.y() - cell.height()) + 3, int(cell.width()) - 6,
                               int(cell.height()) - 6);
            // Two pixels wide across the cell's left edge, where an outline would show: columns 12
            // and 13 for position 1, whose edge is at 13.5.
            const QRect edge(int(cell.x()) - 1, int(792 - cell.y() - cell.height()) + 20, 2, 20);
            if (position <= 7)
                EXPECT_LT(darkest(*image, inside), 60) << position;
            else
                EXPECT_EQ(darkest(*image, inside), 255) << position;
            if (position > 7) {
                if (outlines)
                    EXPECT_LT(darkest(*image, edge), 250) << position;
                else
                    EXPECT_EQ(darkest(*image, edge), 255) << position;
            }
        }
    }
    // A slot past the list of labels is skipped.
    const auto image = LabelRenderer::sheetImage(labels, {{99, 1}}, t, sheet, scale, false, InkMode::color);
    ASSERT_TRUE(image);
    EXPECT_EQ(darkest(*image, image->rect()), 255);
    EXPECT_FALSE(LabelRenderer::sheetImage(labels, pageSlots, t, sheet, 12, false, InkMode::color));
}

TEST(LabelPages, RollPagesTurnAndCalibrate)
{
    // A black label shows where the page puts it.
    LabelTemplate t = BuiltIns::blank();
    t.fields.clear();
    t.size = LabelSize{100, 50, LengthUnit::inches};
    t.background = LabelColor::black;
    const ResolvedLabel label;
    auto render = [&](const LabelTemplate& tmpl, const Calibration& calibration) {
        const PrintGeometry geometry(tmpl.size, tmpl.print);
        QImage page(geometry.paper.toSize(), QImage::Format_Grayscale8);
        // Grey is neither white nor black, so a spot the page drawing leaves untouched fails both
        // kinds of check below.
        page.fill(Qt::gray);
        QPainter painter(&page);
        {
            // The inner block destroys the canvas before painter.end(), while the painter it draws
            // with is still active.
            Canvas canvas(painter, geometry.paper, 1.0);
            LabelRenderer::drawPage(label, tmpl, canvas, calibration, InkMode::blackOnly);
        }
        painter.end();
        return page;
    };
    const QImage plain = render(t, Calibration::none());
    EXPECT_EQ(plain.size(), QSize(100, 50));
    EXPECT_LT(darkest(plain, QRect(1, 1, 98, 48)), 10);

    LabelTemplate turned = t;
    turned.print.rotate = true;
    EXPECT_EQ(render(turned, Calibration::none()).size(), QSize(50, 100));

    // Moved 10 points right and 5 down: the page's first columns and rows stay white.
    const QImage moved = render(t, Calibration{10, 5, 1, 1});
    // The label now starts at x 10, y 5. The checks stop a pixel short of those edges and resume a
    // pixel past them, which leaves room for rounding.
    EXPECT_EQ(darkest(moved, QRect(0, 0, 9, 50)), 255);
    EXPECT_EQ(darkest(moved, QRect(0, 0, 100, 4)), 255);
    EXPECT_LT(darkest(moved, QRect(11, 6, 80, 40)), 10);
    // Scaled about the top-left corner: the right and bottom edges pull in.
    const QImage shrunk = render(t, Calibration{0, 0, 0.9, 0.8});
    // 100 × 0.9 is 90 and 50 × 0.8 is 40, so white is expected from column 91 and row 41 on.
    EXPECT_EQ(darkest(shrunk, QRect(91, 0, 9, 50)), 255);
    EXPECT_EQ(darkest(shrunk, QRect(0, 41, 100, 9)), 255);
    EXPECT_LT(darkest(shrunk, QRect(1, 1, 88, 38)), 10);
}

TEST(LabelPages, AlignmentPageTexts)
{
    const auto sheet = *SheetLayout::layout("5160");
    const auto bytes = LabelExport::page(PaperInfo::size(sheet.paper), [&](Canvas& canvas) {
        LabelRenderer::drawAlignmentPage(sheet, canvas, Calibration::none(), {});
    });
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(inspect(*bytes).checked);
    const QString text = squeezed(pdfText(*bytes));
    EXPECT_TRUE(text.contains(squeezed(LabelRenderer::alignmentText(sheet)))) << text.toStdString();
    EXPECT_TRUE(LabelRenderer::alignmentText(sheet).startsWith(
        QString::fromUtf8("Alignment test: Avery 5160 / 8160 / 5260 / 5960 / 8460 / 18160, 2.625 × 1 in, 30 per sheet. "
                          "Print on plain paper")));
    // Whole words are compared, so that 3 isn't found inside 13.
    const QStringList words = text.split(u' ');
    for (int p = 1; p <= 30; ++p)
        EXPECT_TRUE(words.contains(QString::number(p))) << p;

    // Numbers sit in the top-left of each box: number 1 at the first cell.
    const QImage page = renderPage(*bytes, 1, 72);
    const QRectF first = *sheet.cell(1);
    const QRect corner(int(first.x()) + 2, int(792 - first.y() - first.height()) + 2, 10, 10);
    EXPECT_LT(darkest(page, corner), 128);
}

TEST(LabelPages, PrinterTestPageTexts)
{
    const CalibrationPage page(QSizeF(288, 144), LengthUnit::inches, false);
    // The gap of 9 points is 0.125 in on every side: the box is 288 - 18 = 270 points wide, 3.75
    // in, and 144 - 18 = 126 high, 1.75 in. The metric page below has a gap of 3 mm instead, so 62
    // × 100 mm leaves 56 × 94.
    EXPECT_EQ(page.gap, 9);
    EXPECT_EQ(LabelRenderer::calibrationText(page),
              QString::fromUtf8("TOP\nBox: 3.75 in × 1.75 in\nEdges to box: 0.125 in"));
    const auto bytes = LabelExport::page(page.size, [&](Canvas& c) { LabelRenderer::drawCalibrationPage(page, c); });
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(inspect(*bytes).checked);
    const QString text = squeezed(pdfText(*bytes));
    EXPECT_TRUE(text.contains("TOP")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Box: 3.75 in × 1.75 in"))) << text.toStdString();
    EXPECT_TRUE(text.contains("Edges to box: 0.125 in")) << text.toStdString();

    const CalibrationPage metric(QSizeF(millimetersToPoints(62), millimetersToPoints(100)), LengthUnit::millimeters,
                                 false);
    EXPECT_EQ(LabelRenderer::calibrationText(metric),
              QString::fromUtf8("TOP\nBox: 56 mm × 94 mm\nEdges to box: 3 mm"));
    EXPECT_EQ(LabelRenderer::lengthText(millimetersToPoints(56), LengthUnit::millimeters), "56 mm");
    EXPECT_EQ(LabelRenderer::lengthText(9, LengthUnit::inches), "0.125 in");

    // The top ruler of the 4 × 2 in page has 59 ticks: count dark runs along a
    // row just under the box's top edge.
    const QImage image = renderPage(*bytes, 1, 288);
    const int y = int((9 + 1.0) * 4); // 1 pt below the top edge of the box
    int runs = 0;
    bool inRun = false;
    // Starts and ends a few pixels inside the box, so that its own side lines aren't counted as
    // ticks.
    for (int x = int(9 * 4) + 3; x < int((288 - 9) * 4) - 2; ++x) {
        // A tick may be several pixels wide; only the step from light to dark counts, so each run
        // adds one.
        const bool dark = qGray(image.pixel(x, y)) < 160;
        if (dark && !inRun)
            ++runs;
        inRun = dark;
    }
    EXPECT_EQ(runs, 59);
}

TEST(LabelJobData, Labels)
{
    QList<QStringList> rows;
    for (int i = 0; i < 300; ++i)
        rows.append({QString::number(i)});
    LabelJobData job;
    job.template_ = BuiltIns::blank();
    job.table = SpreadsheetTable({"Name"}, rows, "rows.csv");
    job.copies = 1;
    job.printDate = QDateTime::currentDateTimeUtc();
    // A limit caps the number of labels, zero or less gives none, and no limit gives the whole
    // job, one label per row here.
    job.limit = 50;
    EXPECT_EQ(job.labels().size(), 50);
    job.limit = 0;
    EXPECT_TRUE(job.labels().isEmpty());
    job.limit = -7;
    EXPECT_TRUE(job.labels().isEmpty());
    job.limit.reset();
    EXPECT_EQ(job.labels().size(), 300);
    // 300 rows × 100 copies would be 30,000 labels; the batch maximum of 20,000 cuts them, and a
    // higher limit doesn't raise it.
    job.copies = 100;
    EXPECT_EQ(job.labels().size(), 20000);
    job.limit = 25000;
    EXPECT_EQ(job.labels().size(), 20000);
    // Narrowed to 32 bits, this value would become 0 and the job would come out empty.
    job.limit = std::int64_t(1) << 40; // beyond int: still the batch maximum
    EXPECT_EQ(job.labels().size(), 20000);
}

TEST(LabelJobData, RangeIsTheSameSliceOfTheWholeJob)
{
    // Three copies a row with per-copy serials, so that rows, copies and
    // serials all show where a slice was cut.
    QList<QStringList> rows;
    for (int i = 0; i < 100; ++i)
        rows.append({QString::number(i)});
    LabelJobData job;
    job.template_ = BuiltIns::blank();
    LabelField serial;
    serial.id = QUuid::createUuid();
    serial.name = "Serial";
    serial.kind = FieldKind::serial;
    job.template_.fields = {serial};
    // Serials start at 7 and rise by 3 with each copy, so the label at index 4 carries 7 + 4 × 3 =
    // 19. A slice that restarted its count would show 7 there.
    job.template_.serial = SerialSettings{.start = 7, .step = 3, .digits = 5, .perCopy = true};
    job.table = SpreadsheetTable({"Name"}, rows, "rows.csv");
    job.copies = 3;
    // Set once, so that the whole job and its slices are made for the same moment and can be
    // compared.
    job.printDate = QDateTime::currentDateTimeUtc();
    const QList<ResolvedLabel> whole = job.labels();
    ASSERT_EQ(whole.size(), 300);

    struct Case {
        std::int64_t first;
        std::optional<std::int64_t> limit;
        qsizetype from, length; // the expected slice of the whole job
    };
    // A slice past the end is shortened (298 leaves 2 of 5) or empty (300). A negative first
    // counts as 0 and keeps its full limit: -3 with 4 gives labels 0 to 3, not just label 0.
    const Case cases[] = {
        {0, 5, 0, 5},       {4, 5, 4, 5},     {298, 5, 298, 2}, {300, 5, 0, 0},
        {5, std::nullopt, 5, 295}, {5, 0, 0, 0}, {5, -2, 0, 0}, {-3, 4, 0, 4},
        {std::int64_t(1) << 40, 5, 0, 0},
    };
    for (const Case& c : cases) {
        job.first = c.first;
        job.limit = c.limit;
        EXPECT_EQ(job.labels(), whole.mid(c.from, c.length)) << c.first;
    }

    // Near the batch maximum the range ends where the whole job does.
    job.copies = 250;
    // The loop left its last case's range in the job, which must be cleared before the whole is
    // taken again.
    job.first.reset();
    job.limit.reset();
    const QList<ResolvedLabel> capped = job.labels();
    ASSERT_EQ(capped.size(), 20000);
    // 100 rows × 250 copies exceed the maximum, so the job ends at 20,000. From 19,990 a limit of
    // 50 therefore gives only the last 10, although more copies were asked for.
    job.first = 19990;
    job.limit = 50;
    EXPECT_EQ(job.labels(), capped.mid(19990));
}

TEST(LabelPages, SheetPagesMoveWithCalibrationAndPrintOffsets)
{
    LabelTemplate t = BuiltIns::blank();
    t.fields.clear();
    t.size = LabelSize{189, 72, LengthUnit::inches};
    t.background = LabelColor::black;
    const auto sheet = *SheetLayout::layout("5160");
    const QList<ResolvedLabel> labels(1);
    auto render = [&](const LabelTemplate& tmpl, const Calibration& calibration) {
        QImage page(612, 792, QImage::Format_Grayscale8);
        page.fill(Qt::gray);
        QPainter painter(&page);
        {
            Canvas canvas(painter, QSizeF(612, 792), 1.0);
            // The slot {0, 1} puts the label at index 0 on position 1 of the sheet.
            LabelRenderer::drawSheet(labels, {{0, 1}}, tmpl, sheet, canvas, calibration, false, InkMode::blackOnly);
        }
        painter.end();
        return page;
    };
    // Position 1 is x 13.5 … 202.5, y 36 … 108 from the top.
    const QImage plain = render(t, Calibration::none());
    EXPECT_EQ(darkest(plain, QRect(0, 0, 13, 792)), 255);
    EXPECT_LT(darkest(plain, QRect(15, 38, 185, 68)), 10);
    const QImage moved = render(t, Calibration{10, 20, 1, 1});
    // Moved by 10 and 20, the label starts at x 23.5 and y 56, so columns 0 to 22 and rows 0 to 54
    // must be white.
    EXPECT_EQ(darkest(moved, QRect(0, 0, 23, 792)), 255);
    EXPECT_EQ(darkest(moved, QRect(0, 0, 612, 55)), 255);
    EXPECT_LT(darkest(moved, QRect(25, 58, 185, 68)), 10);
    LabelTemplate offset = t;
    // The template's own offsets must move the label just as calibration does, down to the same
    // pixels.
    offset.print.offsetX = 10;
    offset.print.offsetY = 20;
    EXPECT_EQ(render(offset, Calibration::none()), moved);
}

TEST(LabelPages, AlignmentPageNudge)
{
    const auto sheet = *SheetLayout::layout("5160");
    auto render = [&](QPointF nudge) {
        QImage page(612, 792, QImage::Format_Grayscale8);
        QPainter painter(&page);
        {
            Canvas canvas(painter, QSizeF(612, 792), 1.0);
            LabelRenderer::drawAlignmentPage(sheet, canvas, Calibration::none(), nudge);
        }
        painter.end();
        return page;
    };
    // The left edge of the first column's boxes, halfway down a box.
    const QImage plain = render({});
    const QImage nudged = render({6, 0});
    // The box's left edge is at x 13.5, inside pixel 13. Nudged by 6 it lies at 19.5, so the old
    // place is white and pixel 19 is dark.
    EXPECT_LT(darkest(plain, QRect(13, 70, 1, 1)), 160);
    EXPECT_EQ(darkest(nudged, QRect(12, 60, 3, 20)), 255);
    EXPECT_LT(darkest(nudged, QRect(19, 70, 1, 1)), 160);
}
