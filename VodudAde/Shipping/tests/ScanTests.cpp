// Scanning real PDFs: the sample layouts drawn by the label renderer, found,
// turned and checked the way the converter does it.
#include "Model/LabelTemplate.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"
#include "TestSupport/Shipping/LabelPdfs.h"
#include "TestSupport/Shipping/SheetGenerator.h"

#include <QPainter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <gtest/gtest.h>

using namespace VodudAde;
using ShippingSamples::Layout;

namespace {

// Pages of one size, each drawn by `draw(index, canvas)`.
QByteArray pdfOf(QSizeF size, int count, const std::function<void(int, Canvas&)>& draw)
{
    const auto bytes = PdfPages::make(size, count, [&](std::int64_t i, Canvas& canvas) { draw(int(i), canvas); });
    EXPECT_TRUE(bytes);
    return bytes.value_or(QByteArray());
}

QByteArray samplePdf(Layout layout, long long first = 1)
{
    const ShippingSamples::Page page = ShippingSamples::page(layout, first);
    return pdfOf(page.size, 1, [&](int, Canvas& canvas) { page.draw(canvas); });
}

bool near(const QRectF& a, const QRectF& b, double within)
{
    return std::abs(a.left() - b.left()) <= within && std::abs(a.top() - b.top()) <= within &&
           std::abs(a.right() - b.right()) <= within && std::abs(a.bottom() - b.bottom()) <= within;
}

std::string text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A sheet of sample labels shrunk to `scale`, `columns` × `rows` on a Letter
// page: labels 1, 2, … row by row from the top. Sideways labels lie on their
// side. Without a gap each label is centred in an equal cell; with one, the
// labels stand `gap` points apart (overlap when it is negative), the block
// centred on the page. Dashed cut lines run between the cells, or the labels
// when `cuts` says so.
struct Sheet {
    int columns = 1, rows = 1;
    double scale = 1;
    bool sideways = false;
    const char* why = "";
    double gap = qQNaN();
    bool cuts = true;
    // How many of the last labels have their barcode struck through with
    // white (upright labels only), so that it still looks like a barcode
    // but doesn't read.
    int struck = 0;
    // Labels drawn without their frame.
    bool frameless = false;

    int count() const { return columns * rows; }
    QSizeF label() const
    {
        return (sideways ? ShippingSamples::labelSize.transposed() : ShippingSamples::labelSize) * scale;
    }
    // Where label n (from 0) lies.
    QRectF rect(int n) const
    {
        const QSizeF page = ShippingSamples::letter, size = label();
        const int r = n / columns, c = n % columns;
        if (std::isnan(gap)) {
            const double cellW = page.width() / columns, cellH = page.height() / rows;
            const QRectF cell(c * cellW, page.height() - (r + 1) * cellH, cellW, cellH);
            return QRectF(cell.center() - QPointF(size.width() / 2, size.height() / 2), size);
        }
        const double left = (page.width() - columns * size.width() - (columns - 1) * gap) / 2;
        const double top = page.height() - (page.height() - rows * size.height() - (rows - 1) * gap) / 2;
        return QRectF(left + c * (size.width() + gap), top - (r + 1) * size.height() - r * gap, size.width(),
                      size.height());
    }
    // Rows enough to fill the page.
    Sheet filled() const
    {
        Sheet sheet = *this;
        while (true) {
            Sheet more = sheet;
            ++more.rows;
            if (!more.fits())
                return sheet;
            sheet = more;
        }
    }
    // Whether the labels fit the page with a quarter inch to spare all round.
    bool fits() const
    {
        const QRectF page = QRectF(QPointF(0, 0), ShippingSamples::letter).adjusted(18, 18, -18, -18);
        return page.contains(rect(0)) && page.contains(rect(count() - 1));
    }
    QByteArray pdf() const
    {
        const QSizeF page = ShippingSamples::letter;
        return pdfOf(page, 1, [&](int, Canvas& canvas) {
            for (int n = 0; n < count(); ++n) {
                const QRectF r = rect(n);
                ShippingSamples::drawLabel(canvas, r, sideways ? QuarterTurn::right : QuarterTurn::none, n + 1);
                canvas.save();
                canvas.setFill(Qt::white);
                if (frameless) {
                    const double edge = 4 * scale;
                    for (const QRectF& band : {QRectF(r.left(), r.top(), r.width(), edge),
                                               QRectF(r.left(), r.bottom() - edge, r.width(), edge),
                                               QRectF(r.left(), r.top(), edge, r.height()),
                                               QRectF(r.right() - edge, r.top(), edge, r.height())})
                        canvas.fillRect(band);
                }
                if (n >= count() - struck) {
                    for (double at : {0.3, 0.5, 0.7})
                        canvas.fillRect(QRectF(r.left() + at * r.width() - 1, r.top() + 4, 2, r.height() * 0.45));
                }
                canvas.restore();
            }
            if (!cuts)
                return;
            for (int c = 1; c < columns; ++c) {
                const double x = std::isnan(gap) ? c * page.width() / columns : (rect(c - 1).right() + rect(c).left()) / 2;
                ShippingSamples::drawCutLine(canvas, QPointF(x, 9), QPointF(x, page.height() - 9));
            }
            for (int r = 1; r < rows; ++r) {
                const double y = std::isnan(gap) ? r * page.height() / rows
                                         : (rect((r - 1) * columns).top() + rect(r * columns).bottom()) / 2;
                ShippingSamples::drawCutLine(canvas, QPointF(9, y), QPointF(page.width() - 9, y));
            }
        });
    }
};


// The tracking numbers on each label a scan converts, as the converter's
// check reads them on the PDF and on the label the printer gets.
QList<ConversionCheck> checked(const QByteArray& data, const ShippingDetector::ShippingScan& scan)
{
    QList<ConversionCheck> checks;
    const auto source = ShippingSource::open(data);
    EXPECT_TRUE(source);
    if (!source)
        return checks;
    for (const ShippingItem& item : scan.items) {
        const auto page = (*source)->page(item.page + 1);
        checks << (page ? ConversionCheck::run(*page, item.crop, item.turn, {288, 432}, 203) : ConversionCheck{});
    }
    return checks;
}

// Every label of a one-page sheet is converted on a label of its own (its
// barcode reading there, or the check saying it doesn't), or named: in an
// area that looks like a label and wasn't converted, or on a label said to
// hold several. A label converted with no barcode read at all is one whose
// check says so, and holds no other. Returns how many labels were made on
// which a barcode reads.
int checkEveryLabelConvertedOrNamed(const Sheet& sheet, const QByteArray& data,
                                    const ShippingDetector::ShippingScan& scan)
{
    const QList<ConversionCheck> checks = checked(data, scan);
    QSet<QString> alone, crowded;
    for (int i = 0; i < checks.size(); ++i) {
        QSet<QString> trackings;
        for (const QString& payload : checks[i].before + checks[i].after) {
            if (payload.startsWith(QStringLiteral("TEST")))
                trackings << payload;
        }
        if (trackings.size() == 1) {
            alone.unite(trackings);
            // The whole label, not the part around its barcode; without its
            // frame, the label's blank margin may be left out.
            const QRectF placed = sheet.rect(trackings.begin()->mid(4).toInt() - 1); // "TEST" and the number
            const double within = sheet.frameless ? 4 + 14 * sheet.scale : 4;
            EXPECT_TRUE(scan.items[i].crop.adjusted(-within, -within, within, within).contains(placed))
                << sheet.why << ": label " << i + 1 << " at " << text(scan.items[i].crop) << " for "
                << text(placed);
            continue;
        }
        if (trackings.isEmpty()) {
            int labels = 0;
            for (int n = 0; n < sheet.count(); ++n) {
                if (scan.items[i].crop.contains(sheet.rect(n).center())) {
                    alone << ShippingSamples::tracking(n + 1);
                    ++labels;
                }
            }
            EXPECT_TRUE(checks[i].isUnsure()) << sheet.why << ": label " << i + 1;
            EXPECT_LE(labels, 1) << sheet.why << ": label " << i + 1 << " holds several without a barcode read";
            continue;
        }
        crowded.unite(trackings);
        const bool named = std::any_of(scan.crowdedLabels.begin(), scan.crowdedLabels.end(),
                                       [&](const ShippingDetector::Crowded& c) { return c.item == i; });
        EXPECT_TRUE(named) << sheet.why << ": label " << i + 1 << " holds " << QStringList(trackings.values()).join(u' ').toStdString();
    }
    for (int n = 0; n < sheet.count(); ++n) {
        const QString tracking = ShippingSamples::tracking(n + 1);
        if (alone.contains(tracking) || crowded.contains(tracking))
            continue;
        const bool named = std::any_of(scan.unreadAreas.begin(), scan.unreadAreas.end(), [&](const auto& area) {
            return area.page == 1 && area.rect.contains(sheet.rect(n).center());
        });
        EXPECT_TRUE(named) << sheet.why << ": " << tracking.toStdString() << " at " << text(sheet.rect(n))
                           << " is neither converted nor named";
    }
    const QString note = ShippingJob::missedNote(scan).value_or(QString());
    EXPECT_EQ(note.startsWith(QStringLiteral("Page 1: ")), !scan.unreadAreas.isEmpty()) << sheet.why;
    EXPECT_EQ(note.contains(QStringLiteral(" labels set too close together")), !scan.crowdedLabels.isEmpty())
        << sheet.why;
    int read = 0;
    for (const ConversionCheck& check : checks)
        read += check.before.size() + check.after.size() > 0 ? 1 : 0;
    return read;
}
} // namespace

TEST(ShippingSamples, Table)
{
    EXPECT_EQ(ShippingSamples::tracking(7), QStringLiteral("TEST0000000007"));
    EXPECT_EQ(ShippingSamples::tracking(42), QStringLiteral("TEST0000000042"));
    EXPECT_FALSE(ShippingSamples::layoutFromRaw(QStringLiteral("fourbysix")));
    EXPECT_EQ(ShippingSamples::layoutFromRaw(QStringLiteral("fourBySix")), Layout::fourBySix);
    const auto four = ShippingSamples::page(Layout::fourUp, 3);
    ASSERT_EQ(four.placements.size(), 4);
    EXPECT_EQ(four.placements[3].tracking, QStringLiteral("TEST0000000006"));
    EXPECT_EQ(ShippingSamples::page(Layout::fourBySix, 1).size, QSizeF(288, 432));
    EXPECT_EQ(ShippingSamples::page(Layout::upsideDown, 1).placements[0].turn, QuarterTurn::half);
    // Recipients repeat every four numbers.
    EXPECT_EQ(ShippingSamples::sampleLabel(1).fields[3].text, ShippingSamples::sampleLabel(5).fields[3].text);
    EXPECT_NE(ShippingSamples::sampleLabel(1).fields[3].text, ShippingSamples::sampleLabel(2).fields[3].text);
}

TEST(ShippingDetector, FindsEverySampleLayoutUprightWithItsBarcode)
{
    for (Layout layout : ShippingSamples::allLayouts) {
        SCOPED_TRACE(ShippingSamples::rawValue(layout).toStdString());
        const ShippingSamples::Page page = ShippingSamples::page(layout, 1);
        const auto scan = ShippingDetector::scan(samplePdf(layout), ShippingPreset::automatic, {});
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->pageCount, 1);
        EXPECT_EQ(scan->pageSizes, QList<QSizeF>{page.size});
        ASSERT_EQ(scan->items.size(), page.placements.size());
        for (int i = 0; i < page.placements.size(); ++i) {
            const ShippingItem& item = scan->items[i];
            const ShippingSamples::Placement& placed = page.placements[i];
            EXPECT_EQ(item.id, i);
            EXPECT_TRUE(near(item.crop, placed.rect, 5)) << text(item.crop) << " vs " << text(placed.rect);
            EXPECT_EQ(item.turn, placed.turn) << i;
            EXPECT_TRUE(item.barcodes.contains(placed.tracking)) << i;
            EXPECT_FALSE(item.remembered);
        }
    }
}

TEST(ShippingDetector, SlipsAndLabelSizedPages)
{
    const auto top = ShippingDetector::scan(samplePdf(Layout::topHalf), ShippingPreset::automatic, {});
    ASSERT_TRUE(top && top->items.size() == 1);
    ASSERT_TRUE(top->items[0].slip);
    EXPECT_TRUE(near(top->items[0].slip->crop, QRectF(54, 60, 504, 300), 5)) << text(top->items[0].slip->crop);
    EXPECT_EQ(top->items[0].slip->turn, QuarterTurn::right); // wider than 1.05 × its height

    // Two labels on a page: neither gets a slip, keys carry their positions.
    const auto two = ShippingDetector::scan(samplePdf(Layout::twoUp), ShippingPreset::automatic, {});
    ASSERT_TRUE(two && two->items.size() == 2);
    EXPECT_FALSE(two->items[0].slip || two->items[1].slip);
    EXPECT_TRUE(two->items[0].layoutKey.contains(QStringLiteral("|1/2|")));
    EXPECT_TRUE(two->items[1].layoutKey.contains(QStringLiteral("|2/2|")));

    const auto label = ShippingDetector::scan(samplePdf(Layout::fourBySix), ShippingPreset::automatic, {});
    ASSERT_TRUE(label && label->items.size() == 1);
    EXPECT_TRUE(sameRect(label->items[0].crop, QRectF(0, 0, 288, 432)));
}

TEST(ShippingDetector, ARotatedPageIsScannedUpright)
{
    const QByteArray data = LabelPdfs::rotated(samplePdf(Layout::topHalf), 90);
    const auto source = ShippingSource::open(data);
    ASSERT_TRUE(source);
    const auto first = (*source)->page(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(ShippingRenderer::size(*first), QSizeF(792, 612));
    EXPECT_FALSE((*source)->page(0));
    EXPECT_FALSE((*source)->page(2));
    const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
    ASSERT_TRUE(scan && scan->items.size() == 1);
    // The label stood in the top half; turned a quarter clockwise it lies on
    // the right, read sideways.
    EXPECT_TRUE(near(scan->items[0].crop, QRectF(414, 612 - 294, 360, 240), 5)) << text(scan->items[0].crop);
    EXPECT_EQ(scan->items[0].turn, QuarterTurn::left);
}

TEST(ShippingDetector, DamagedPageBoxesScanAsViewersShowThem)
{
    const QByteArray good = samplePdf(Layout::topHalf);
    const auto expected = ShippingDetector::scan(good, ShippingPreset::automatic, {});
    ASSERT_TRUE(expected && expected->items.size() == 1);
    const auto box = [](const char* text) {
        return [text](QPDF&, QPDFObjectHandle page) {
            if (*text)
                page.replaceKey("/MediaBox", QPDFObjectHandle::parse(text));
            else
                page.removeKey("/MediaBox");
        };
    };
    struct Case {
        std::function<void(QPDF&, QPDFObjectHandle)> edit;
        const char* why;
    } cases[] = {
        {box(""), "no media box"},
        {box("[0 0 0 0]"), "a zero media box"},
        {box("[0 0 (612) 792]"), "a malformed media box"},
        {box("[0 0 3000000 3000000]"), "an absurdly large media box"},
        {[](QPDF& pdf, QPDFObjectHandle page) {
             page.removeKey("/MediaBox");
             QPDFObjectHandle a = pdf.makeIndirectObject(QPDFObjectHandle::parse("<</Type/Pages/Count 1>>"));
             QPDFObjectHandle b = pdf.makeIndirectObject(QPDFObjectHandle::parse("<</Type/Pages/Count 1>>"));
             a.replaceKey("/Parent", b);
             b.replaceKey("/Parent", a);
             page.replaceKey("/Parent", a);
         },
         "a media box looked for through a loop of parents"},
    };
    for (const Case& c : cases) {
        const QByteArray data = LabelPdfs::edited(good, c.edit);
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << c.why;
        EXPECT_EQ(scan->pageSizes, QList<QSizeF>{ShippingSamples::letter}) << c.why;
        ASSERT_EQ(scan->items.size(), 1) << c.why;
        EXPECT_TRUE(near(scan->items[0].crop, expected->items[0].crop, 1)) << c.why;
        EXPECT_EQ(scan->items[0].barcodes, expected->items[0].barcodes) << c.why;
    }
}

TEST(ShippingDetector, WhatIsNotALabelAndWhatIsLeftBehindIsSaid)
{
    // Blank paper, a label-sized page or a speck on a vast one, is no label.
    const QByteArray blank = pdfOf(ShippingSamples::labelSize, 1, [](int, Canvas&) {});
    const auto none = ShippingDetector::scan(blank, ShippingPreset::automatic, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->items.isEmpty());
    const QByteArray vast = LabelPdfs::edited(samplePdf(Layout::fourBySix), [](QPDF&, QPDFObjectHandle page) {
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 200000 200000]"));
    });
    const auto speck = ShippingDetector::scan(vast, ShippingPreset::automatic, {});
    ASSERT_TRUE(speck);
    EXPECT_TRUE(speck->items.isEmpty());
    EXPECT_FALSE(ShippingJob::missedNote(*speck));

    // A label squeezed below the size of one: its barcode still reads.
    const QByteArray squeezed = pdfOf(ShippingSamples::letter, 1, [](int, Canvas& canvas) {
        canvas.translate(100, 500);
        canvas.scale(0.6, 0.15);
        ShippingSamples::drawLabel(canvas, QRectF(QPointF(0, 0), ShippingSamples::labelSize), QuarterTurn::none, 1);
    });
    const auto missed = ShippingDetector::scan(squeezed, ShippingPreset::automatic, {});
    ASSERT_TRUE(missed);
    EXPECT_EQ(missed->strayBarcodePages, QList<int>{1});
    const auto note = ShippingJob::missedNote(*missed);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->startsWith(QStringLiteral("Page 1: a barcode reads outside every label found"))) << note->toStdString();

    // Past the pages looked at.
    const QByteArray many = pdfOf(QSizeF(20, 20), ShippingDetector::maxPages + 3, [](int, Canvas&) {});
    const auto most = ShippingDetector::scan(many, ShippingPreset::automatic, {});
    ASSERT_TRUE(most);
    EXPECT_EQ(most->pageCount, ShippingDetector::maxPages);
    EXPECT_EQ(most->pagesLeft, 3);
    EXPECT_EQ(ShippingJob::missedNote(*most),
              QStringLiteral("Only the first 200 pages were looked at; the other 3 weren’t. Open them as a PDF of "
                             "their own."));

    // Labels the scan found, slips included, leave nothing behind.
    for (const Layout layout : ShippingSamples::allLayouts) {
        const auto scan = ShippingDetector::scan(samplePdf(layout), ShippingPreset::automatic, {});
        ASSERT_TRUE(scan);
        EXPECT_FALSE(ShippingJob::missedNote(*scan)) << ShippingSamples::rawValue(layout).toStdString();
    }
}

TEST(ShippingDetector, SmallLabelsOnASheetAreEachFoundOrNamed)
{
    // Barcodes this small don't read at the page's own resolution; they do
    // at the check's, so each label is found, or with a layout that takes one
    // label a page, the page is named.
    const Sheet sheets[] = {
        {2, 4, 0.44, true, "8 sideways labels at 44 %"},
        {2, 3, 0.44, true, "6 sideways labels at 44 %"},
        {4, 2, 0.44, false, "8 upright labels at 44 %, 4 × 2"},
        {2, 4, 0.55, true, "8 sideways labels at 55 %"},
    };
    for (const Sheet& sheet : sheets) {
        const QByteArray data = sheet.pdf();
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << sheet.why;
        ASSERT_EQ(scan->items.size(), sheet.count()) << sheet.why;
        QStringList found;
        for (const ShippingItem& item : scan->items) {
            EXPECT_EQ(item.turn, sheet.sideways ? QuarterTurn::right : QuarterTurn::none) << sheet.why;
            found << item.barcodes;
        }
        for (int n = 1; n <= sheet.count(); ++n)
            EXPECT_TRUE(found.contains(ShippingSamples::tracking(n))) << sheet.why << " label " << n;
        EXPECT_TRUE(scan->strayBarcodePages.isEmpty()) << sheet.why;

        // A quarter page takes a label or two, the largest strip beside it
        // may be a packing slip, and the labels of the other are named.
        const auto quarter = ShippingDetector::scan(data, ShippingPreset::topLeftQuarter, {});
        ASSERT_TRUE(quarter) << sheet.why;
        EXPECT_EQ(quarter->items.size(), 1) << sheet.why;
        EXPECT_EQ(quarter->strayBarcodePages, QList<int>{1}) << sheet.why;
    }
}

TEST(ShippingDetector, EveryLabelOnASheetIsConvertedOrNamed)
{
    // Sheets across the range: one to three columns, upright and sideways,
    // 28 to 55 %, labels 20 to 100 pt apart, with cut lines or none, as many
    // rows as fit. Whatever the layout, each label is converted on a label
    // of its own or named.
    const double scales[] = {0.28, 0.34, 0.40, 0.44, 0.50, 0.55};
    const double gaps[] = {20, 26, 40, 60, 100};
    QList<Sheet> sheets;
    for (int columns = 1; columns <= 3; ++columns) {
        for (const bool sideways : {false, true}) {
            for (int k = 0; k < 3; ++k) {
                const int combination = 2 * (columns - 1) + (sideways ? 1 : 0);
                Sheet sheet{columns, 1, scales[(combination + 2 * k) % 6], sideways, "", gaps[(combination + k) % 5],
                            (combination + k) % 2 == 0};
                if (sheet.fits())
                    sheets << sheet.filled();
            }
        }
    }
    // The sheets the converter was seen to leave labels out of.
    sheets << Sheet{2, 3, 0.44, true, "", 100, false} << Sheet{3, 4, 0.40, false, "", 26, false}
           << Sheet{2, 2, 0.44, true, "", 60, false} << Sheet{4, 2, 0.44, false, "", 26, false}
           << Sheet{4, 5, 0.30, false, "", 20, false};
    std::vector<std::string> names;
    for (Sheet& sheet : sheets) {
        names.push_back(QStringLiteral("%1 × %2 %3 at %4 %, %5 pt apart%6")
                            .arg(sheet.columns)
                            .arg(sheet.rows)
                            .arg(sheet.sideways ? QStringLiteral("sideways") : QStringLiteral("upright"))
                            .arg(qRound(sheet.scale * 100))
                            .arg(sheet.gap)
                            .arg(sheet.cuts ? QStringLiteral(", cut lines") : QString())
                            .toStdString());
        sheet.why = names.back().c_str();
    }
    ASSERT_GE(sheets.size(), 20);
    for (const Sheet& sheet : sheets) {
        const QByteArray data = sheet.pdf();
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << sheet.why;
        const int converted = checkEveryLabelConvertedOrNamed(sheet, data, *scan);
        // Printed clearly, every one of these reads and is converted.
        EXPECT_EQ(converted, sheet.count()) << sheet.why;
        EXPECT_EQ(scan->items.size(), sheet.count()) << sheet.why;
        for (const ShippingItem& item : scan->items)
            EXPECT_EQ(item.turn, sheet.sideways ? QuarterTurn::right : QuarterTurn::none) << sheet.why;
    }
}

TEST(ShippingDetector, ALabelWithoutAFrameIsConvertedWhole)
{
    // Without a frame, a label's words stand apart from its barcode, and may
    // look like a label where nothing reads: the label is still one, alone
    // on its page or on a sheet.
    Sheet sheets[] = {
        {1, 1, 0.6, false, "a label at 60 %", 20},   {1, 1, 0.6, true, "a label at 60 % sideways", 20},
        {1, 1, 0.5, false, "a label at 50 %", 20},   {2, 2, 0.44, false, "4 labels at 44 %", 26, false},
        {2, 3, 0.44, true, "6 sideways at 44 %", 40},
    };
    for (Sheet& sheet : sheets) {
        sheet.frameless = true;
        const QByteArray data = sheet.pdf();
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << sheet.why;
        EXPECT_EQ(scan->items.size(), sheet.count()) << sheet.why;
        EXPECT_EQ(checkEveryLabelConvertedOrNamed(sheet, data, *scan), sheet.count()) << sheet.why;
        EXPECT_FALSE(ShippingJob::missedNote(*scan)) << sheet.why;
    }
}

TEST(ShippingDetector, LabelsThatCantBeConvertedAreNamed)
{
    // Labels whose barcodes don't read, alone on their page or below some
    // that do, and labels set so close that they touch.
    struct Case {
        Sheet sheet;
        int converted;
        int unread;
        QList<ShippingDetector::Crowded> crowded;
        QString note;
    };
    const Case cases[] = {
        {{4, 5, 0.30, false, "20 labels at 30 % whose barcodes don't read", 20, false, 20},
         0,
         20,
         {},
         QStringLiteral("Page 1: 20 labels were found, but they are printed too small for their barcodes to read. "
                        "Download the labels again at full size, one to a page.")},
        {{4, 5, 0.30, false, "8 of 20 labels at 30 % readable", 20, false, 12},
         8,
         12,
         {},
         QStringLiteral("Page 1: 12 more labels weren’t converted: they are printed too small for their barcodes to "
                        "read. Download the labels again at full size, one to a page.")},
        // Converted all the same, as any one block of ink where no barcode
        // reads is, and its check says it couldn't be checked.
        {{1, 1, 0.44, false, "a label whose barcode doesn't read", 20, false, 1}, 0, 0, {}, QString()},
        {{2, 1, 0.44, false, "2 labels at 44 % whose barcodes don't read", 20, false, 2},
         0,
         2,
         {},
         QStringLiteral("Page 1: 2 labels were found, but they are printed too small for their barcodes to read. "
                        "Download the labels again at full size, one to a page.")},
        {{2, 1, 0.44, false, "2 labels at 44 %, the second one's barcode unreadable", 20, false, 1},
         1,
         1,
         {},
         QStringLiteral("Page 1: a label wasn’t converted: it is printed too small for its barcode to read. "
                        "Download the labels again at full size, one to a page.")},
        {{2, 1, 0.44, false, "2 labels at 44 % side by side, touching", 0, false},
         1,
         0,
         {{0, 2}},
         QStringLiteral("Label 1 holds 2 labels set too close together to cut apart, which would print shrunk onto "
                        "one. Drag its box around one label, or download the labels again one to a page.")},
    };
    for (const Case& c : cases) {
        const QByteArray data = c.sheet.pdf();
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << c.sheet.why;
        EXPECT_EQ(checkEveryLabelConvertedOrNamed(c.sheet, data, *scan), c.converted) << c.sheet.why;
        EXPECT_EQ(scan->unreadAreas.size(), c.unread) << c.sheet.why;
        EXPECT_EQ(scan->crowdedLabels, c.crowded) << c.sheet.why;
        const QString note = scan->items.isEmpty() ? ShippingJob::noLabelNote(*scan)
                                                   : ShippingJob::missedNote(*scan).value_or(QString());
        EXPECT_EQ(note.toStdString(), c.note.toStdString()) << c.sheet.why;
    }
}

TEST(ShippingDetector, FixedLayoutsAndRememberedCrops)
{
    // A blank top half is no label, and the ink below it, outside the
    // layout chosen, doesn't take its place.
    const QByteArray blank = pdfOf(ShippingSamples::letter, 1, [](int, Canvas& canvas) {
        canvas.setFill(Qt::black);
        canvas.fillRect(QRectF(100, 100, 300, 200));
    });
    const auto top = ShippingDetector::scan(blank, ShippingPreset::topHalf, {});
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->items.isEmpty());

    // Whole page: every page one item, landscape pages turned.
    const auto whole = ShippingDetector::scan(samplePdf(Layout::topHalf), ShippingPreset::wholePage, {});
    ASSERT_TRUE(whole && whole->items.size() == 1);
    EXPECT_TRUE(sameRect(whole->items[0].crop, QRectF(0, 0, 612, 792)));

    // A remembered correction replaces the detected crop and turn.
    const QByteArray data = samplePdf(Layout::topLeftQuarter);
    const auto first = ShippingDetector::scan(data, ShippingPreset::automatic, {});
    ASSERT_TRUE(first && first->items.size() == 1);
    CropMemory memory;
    memory.remember(first->items[0].layoutKey, QRectF(30, 400, 700, 500), QuarterTurn::left, 1);
    const auto again = ShippingDetector::scan(data, ShippingPreset::automatic, memory);
    ASSERT_TRUE(again && again->items.size() == 1);
    const ShippingItem& item = again->items[0];
    EXPECT_TRUE(item.remembered);
    EXPECT_EQ(item.turn, QuarterTurn::left);
    EXPECT_TRUE(sameRect(item.crop, QRectF(30, 400, 582, 392))); // clipped to the page
    EXPECT_TRUE(sameRect(item.detectedCrop, first->items[0].crop));
    EXPECT_TRUE(item.isAdjusted());

    // A scan asked to stop gives nothing.
    EXPECT_FALSE(ShippingDetector::scan(data, ShippingPreset::automatic, {}, [] { return true; }));
    EXPECT_FALSE(ShippingDetector::scan(QByteArray("not a pdf"), ShippingPreset::automatic, {}));
}

TEST(ShippingDetector, QuickTestOfNewDownloads)
{
    EXPECT_TRUE(ShippingDetector::looksLikeShippingLabel(samplePdf(Layout::topHalf)));
    EXPECT_TRUE(ShippingDetector::looksLikeShippingLabel(samplePdf(Layout::fourBySix)));
    const QByteArray blank = pdfOf(ShippingSamples::letter, 1, [](int, Canvas&) {});
    EXPECT_FALSE(ShippingDetector::looksLikeShippingLabel(blank));
    EXPECT_FALSE(ShippingDetector::looksLikeShippingLabel(QByteArray("%PDF-1.4 junk")));
    // Too long a page is refused before anything is drawn.
    const auto tall = ShippingSamples::page(Layout::topHalf, 1);
    EXPECT_FALSE(ShippingDetector::looksLikeShippingLabel(
        pdfOf(QSizeF(792, 1224), 1, [&](int, Canvas& canvas) { tall.draw(canvas); })));
    // More than 50 pages.
    const auto many = ShippingSamples::page(Layout::fourBySix, 1);
    EXPECT_FALSE(ShippingDetector::looksLikeShippingLabel(
        pdfOf(many.size, 51, [&](int, Canvas& canvas) { many.draw(canvas); })));
}

TEST(ConversionCheck, ASampleLabelStillReadsAfterConverting)
{
    const auto source = ShippingSource::open(samplePdf(Layout::topHalfSideways));
    ASSERT_TRUE(source);
    const auto page = (*source)->page(1);
    ASSERT_TRUE(page);
    const QRectF crop(87, 411, 438, 294);
    const ConversionCheck check = ConversionCheck::run(*page, crop, QuarterTurn::right, {288, 432}, 203);
    EXPECT_EQ(check.before, QSet<QString>{QStringLiteral("TEST0000000001")});
    EXPECT_TRUE(check.isOK()) << check.summary().toStdString();
    const auto image = ShippingRenderer::labelImage(*page, crop, QuarterTurn::right, {288, 432}, 203, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(812, 1218));
    EXPECT_EQ(ShippingRenderer::pageImage(*page, 150)->size(), QSize(1275, 1650));
    EXPECT_FALSE(ShippingRenderer::cropImage(*page, QRectF(0, 0, 0.4, 10), 72));
}

// A document kept open for checks reads its labels' crops while their page
// is scanned; each label's check takes that read and answers as a check
// alone does, and the reads of crops that turned out no label are dropped.
TEST(ConversionCheck, ALabelLeftInDoubtIsSaidSo)
{
    // A label shrunk to a speck, or one on which no barcode reads to check,
    // is named before it goes out; a label that reads isn't.
    const QByteArray label = samplePdf(Layout::fourBySix);
    const auto boxed = [&](const char* box) {
        return LabelPdfs::edited(label, [box](QPDF&, QPDFObjectHandle page) {
            page.replaceKey("/MediaBox", QPDFObjectHandle::parse(box));
        });
    };
    // A label amid a page 200 in square, 20 pt marks in the page's corners.
    const QByteArray marked = pdfOf(QSizeF(14400, 14400), 1, [](int, Canvas& canvas) {
        ShippingSamples::drawLabel(canvas, QRectF(QPointF(7056, 6984), ShippingSamples::labelSize), QuarterTurn::none,
                                   1);
        canvas.setFill(Qt::black);
        for (const QPointF corner : {QPointF(0, 0), QPointF(0, 14380), QPointF(14380, 14380), QPointF(14380, 0)})
            canvas.fillRect(QRectF(corner, QSizeF(20, 20)));
    });
    // A 4 × 6 label printed pale, but for its dark QR code.
    const QByteArray pale = pdfOf(ShippingSamples::labelSize, 1, [](int, Canvas& canvas) {
        ShippingSamples::drawLabel(canvas, QRectF(QPointF(0, 0), ShippingSamples::labelSize), QuarterTurn::none, 1);
        canvas.setFill(QColor(255, 255, 255, 200));
        canvas.fillRect(QRectF(QPointF(0, 0), ShippingSamples::labelSize));
        LabelPdfs::drawQR(canvas, QStringLiteral("TEST0000000001"), QPointF(220, 250), 2.5);
    });
    const QByteArray words = pdfOf(ShippingSamples::labelSize, 1, [](int, Canvas& canvas) {
        canvas.setFill(Qt::black);
        canvas.fillRect(QRectF(30, 200, 228, 40));
        canvas.fillRect(QRectF(30, 100, 150, 40));
    });
    struct Case {
        QByteArray pdf;
        ShippingPreset preset;
        QString warning;
        const char* why;
    };
    const QString speck = QStringLiteral("Label 1: the drawing comes out far smaller than the label");
    const QString unread = QStringLiteral("Label 1: no barcode could be read on the PDF");
    const Case cases[] = {
        {label, ShippingPreset::automatic, QString(), "a label that reads"},
        {boxed("[0 0 14400 432]"), ShippingPreset::wholePage, speck, "a page 200 in wide, taken whole"},
        {boxed("[0 0 14400 14400]"), ShippingPreset::automatic, speck, "a page 200 in square"},
        {marked, ShippingPreset::automatic, speck, "a page 200 in square with marks in its corners"},
        {pale, ShippingPreset::automatic, QString(), "a pale label with a dark QR code"},
        {words, ShippingPreset::automatic, unread, "a label without a barcode"},
    };
    for (const Case& c : cases) {
        const auto scan = ShippingDetector::scan(c.pdf, c.preset, {});
        ASSERT_TRUE(scan) << c.why;
        ASSERT_EQ(scan->items.size(), 1) << c.why;
        const ShippingItem& item = scan->items[0];
        const auto source = ShippingSource::open(c.pdf);
        ASSERT_TRUE(source) << c.why;
        const auto page = (*source)->page(item.page + 1);
        ASSERT_TRUE(page) << c.why;
        const ConversionCheck check = ConversionCheck::run(*page, item.crop, item.turn, QSizeF(288, 432), 203);
        const QStringList warnings = ShippingJob::checkWarnings({check, std::nullopt});
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << c.why << ": " << warnings.join(u'|').toStdString();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1) << c.why << ": " << check.summary().toStdString();
        EXPECT_TRUE(warnings[0].startsWith(c.warning)) << c.why << ": " << warnings[0].toStdString();
    }
}

TEST(ConversionCheck, ACropReadAheadAnswersAsTheCheckAlone)
{
    struct Case {
        LabelPdfs::Case pdf;
        ShippingPreset preset;
    };
    const Case cases[] = {
        {LabelPdfs::Case::letterTopHalf, ShippingPreset::automatic},
        {LabelPdfs::Case::sideBySide, ShippingPreset::automatic},
        {LabelPdfs::Case::slipRepeatsBarcode, ShippingPreset::automatic},
        {LabelPdfs::Case::slipOnlyPage, ShippingPreset::automatic},
        {LabelPdfs::Case::fourBySix, ShippingPreset::automatic},
        {LabelPdfs::Case::qrOnly, ShippingPreset::automatic},
        {LabelPdfs::Case::rotated90, ShippingPreset::automatic},
        {LabelPdfs::Case::sideways, ShippingPreset::topHalfSideways},
        {LabelPdfs::Case::letterTopHalf, ShippingPreset::wholePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pdf));
        SCOPED_TRACE(rawValue(c.preset).toStdString());
        const QByteArray data = LabelPdfs::make(c.pdf);
        const auto alone = ShippingSource::open(data), ahead = ShippingSource::open(data);
        ASSERT_TRUE(alone && ahead);
        QThreadPool pool;
        (*ahead)->readAheadOn(&pool);
        int checked = 0;
        for (int number = 1; number <= (*ahead)->numberOfPages(); ++number) {
            const auto page = (*ahead)->page(number), same = (*alone)->page(number);
            const ShippingDetector::PageResult result = ShippingDetector::analyze(*page, c.preset);
            const ShippingDetector::PageResult expected = ShippingDetector::analyze(*same, c.preset);
            EXPECT_EQ(result.labels, expected.labels);
            EXPECT_EQ(result.others, expected.others);
            for (const ShippingDetector::Found& label : result.labels) {
                EXPECT_TRUE((*ahead)->ahead(page->index, label.crop)) << text(label.crop);
                EXPECT_EQ(ConversionCheck::run(*page, label.crop, label.turn, {288, 432}, 203),
                          ConversionCheck::run(*same, label.crop, label.turn, {288, 432}, 203));
                ++checked;
            }
            for (const QRectF& other : result.others)
                EXPECT_FALSE((*ahead)->ahead(page->index, other)) << text(other);
        }
        EXPECT_GT(checked, 0);
        (*ahead)->stopReadingAhead();
        pool.waitForDone();
    }
}

// A read given up leaves nothing behind: once stopped, a check reads the crop
// itself, and a document dropped while its reads run ends cleanly.
TEST(ConversionCheck, AStoppedReadAheadLeavesTheCheckItsOwnRead)
{
    const QByteArray data = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
    ASSERT_TRUE(scan && !scan->items.isEmpty());
    const ShippingItem& item = scan->items.first();
    const auto alone = ShippingSource::open(data);
    ASSERT_TRUE(alone);
    const ConversionCheck expected = ConversionCheck::run(*(*alone)->page(1), item.crop, item.turn, {288, 432}, 203);
    QThreadPool pool;
    {
        const auto ahead = ShippingSource::open(data);
        ASSERT_TRUE(ahead);
        (*ahead)->readAheadOn(&pool);
        const auto page = (*ahead)->page(1);
        (void)ShippingDetector::analyze(*page, ShippingPreset::automatic);
        (*ahead)->stopReadingAhead();
        EXPECT_FALSE((*ahead)->ahead(0, item.crop));
        ConversionCheck::readAhead(*page, item.crop);
        EXPECT_FALSE((*ahead)->ahead(0, item.crop));
        EXPECT_EQ(ConversionCheck::run(*page, item.crop, item.turn, {288, 432}, 203), expected);
    }
    pool.waitForDone();
}

// Writes the sample pages, and sheets of small labels, for a look:
// TAGSMITH_DUMP=folder ShippingTests --gtest_filter=*Dump*
TEST(ShippingSamples, Dump)
{
    const QByteArray folder = qgetenv("TAGSMITH_DUMP");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TAGSMITH_DUMP to a folder to write the sample pages";
    const auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    for (Layout layout : ShippingSamples::allLayouts)
        write(ShippingSamples::rawValue(layout), samplePdf(layout));
    const Sheet sheets[] = {
        {2, 3, 0.44, true, "sheet-6-sideways-44", 100, false},   {3, 4, 0.40, false, "sheet-12-upright-40", 26, false},
        {2, 2, 0.44, true, "sheet-4-sideways-44", 60, false},    {4, 2, 0.44, false, "sheet-8-upright-44", 26, false},
        {4, 5, 0.30, false, "sheet-20-upright-30", 20, false},   {4, 5, 0.30, false, "sheet-20-unreadable", 20, false, 20},
        {2, 1, 0.44, false, "sheet-2-touching", 0, false},       {3, 5, 0.28, false, "sheet-15-upright-28", 20, false},
        {3, 7, 0.28, true, "sheet-21-sideways-28", 20, true},
    };
    for (const Sheet& sheet : sheets)
        write(QString::fromLatin1(sheet.why), sheet.pdf());

    // Everyday downloads: a label with its till receipt beside it, a
    // scanned sheet of small labels with a QR code beside their bars, and
    // labels each followed by its packing slip.
    namespace Sheets = SheetGenerator;
    Sheets::Design framed;
    {
        Sheets::Plan plan;
        Sheets::Page page;
        const QRectF label(612 - 24 - 288, 330, 288, 432);
        page.labels << Sheets::Placed{framed, label, QuarterTurn::none, 1};
        page.receipts << QRectF(label.left() - 20 - 190, label.bottom() - 300, 190, 300);
        plan.pages << page;
        write(QStringLiteral("label-with-receipt"), Sheets::make(plan, QStringLiteral("receipt")).pdf);
    }
    {
        Sheets::Plan plan;
        plan.rasterDPI = 200;
        Sheets::Design small;
        small.size = Sheets::Size::threeByFive;
        small.frame = false;
        small.code2D = Sheets::Code2D::qr;
        small.code2DBeside = true;
        Sheets::Page page;
        const QSizeF size = Sheets::fullSize(small.size);
        for (int i = 0; i < 4; ++i)
            page.labels << Sheets::Placed{
                small, QRectF(QPointF(60 + (i % 2) * (size.width() + 14), 40 + (i / 2) * (size.height() + 14)), size),
                QuarterTurn::none, i + 1};
        plan.pages << page;
        write(QStringLiteral("raster-3x5-qr-sheet"), Sheets::make(plan, QStringLiteral("small labels")).pdf);
    }
    {
        Sheets::Plan plan;
        for (int i = 0; i < 3; ++i) {
            Sheets::Page label;
            label.labels << Sheets::Placed{framed, QRectF(162, 792 - 40 - 432, 288, 432), QuarterTurn::none, i + 1};
            Sheets::Page slip;
            slip.slips << QRectF(60, 120, 492, 600);
            slip.slipLook = Sheets::SlipLook(i % 3);
            plan.pages << label << slip;
        }
        write(QStringLiteral("labels-and-slips"), Sheets::make(plan, QStringLiteral("slips")).pdf);
    }
}

TEST(ShippingJob, DrawsLabelSlipAndStickerPagesForAPrinter)
{
    const auto source = ShippingSource::open(samplePdf(Layout::topHalf));
    ASSERT_TRUE(source);
    ShippingItem item;
    item.crop = QRectF(51, 411, 246, 366);
    item.slip = ShippingSlip{0, QRectF(51, 57, 510, 306), QuarterTurn::right};
    ShippingOptions options;
    options.print.rotate = true;
    LabelTemplate sticker = ShippingSamples::sampleLabel(9);
    sticker.margin = 4;

    auto render = [&](ShippingPage page, std::optional<LabelTemplate> withSticker, bool* drawn = nullptr) {
        // Turned sideways: 432 × 288 points, at 2 pixels a point.
        QImage image(864, 576, QImage::Format_Grayscale8);
        image.fill(128);
        QPainter painter(&image);
        Canvas canvas(painter, QSizeF(432, 288), 2.0);
        const bool result = ShippingJob::draw(page, **source, {item}, options, withSticker, canvas, Calibration{},
                                              InkMode::blackOnly);
        if (drawn)
            *drawn = result;
        return image;
    };
    bool drawn = false;
    const QImage label = render(ShippingPage::label(0), std::nullopt, &drawn);
    EXPECT_TRUE(drawn);
    // Upright label turned a quarter counter-clockwise: its barcode reads at 90°.
    const QList<FoundBarcode> codes = BarcodeReader::read(label);
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes[0].payload, QStringLiteral("TEST0000000001"));
    EXPECT_NEAR(codes[0].degrees, 90, 2);

    const QImage sticky = render(ShippingPage::sticker(0), sticker);
    const QList<FoundBarcode> stickerCodes = BarcodeReader::read(sticky);
    ASSERT_EQ(stickerCodes.size(), 1);
    EXPECT_EQ(stickerCodes[0].payload, QStringLiteral("TEST0000000009"));

    // Nothing there to draw: the page is left as it was, and counts as drawn.
    for (const auto& [page, withSticker] : {std::pair{ShippingPage::label(5), std::optional<LabelTemplate>()},
                                            std::pair{ShippingPage::sticker(0), std::optional<LabelTemplate>()}}) {
        const QImage untouched = render(page, withSticker, &drawn);
        EXPECT_TRUE(drawn);
        EXPECT_EQ(untouched.pixelColor(432, 288), QColor(128, 128, 128));
    }
}

TEST(ShippingSamples, ThePdfOfAllLayoutsScansBackInTrackingOrder)
{
    QList<Layout> layouts(ShippingSamples::allLayouts.begin(), ShippingSamples::allLayouts.end());
    const ShippingSamples::Samples samples = ShippingSamples::pdf(layouts);
    ASSERT_FALSE(samples.data.isEmpty());
    ASSERT_EQ(samples.placements.size(), 9);
    QList<ShippingSamples::Placement> placed;
    for (const auto& page : samples.placements)
        placed << page;
    ASSERT_EQ(placed.size(), 13);
    EXPECT_EQ(placed.last().tracking, QStringLiteral("TEST0000000013"));
    EXPECT_EQ(samples.placements[5].size(), 2); // twoUp: 6 and 7

    // Pages keep their own exact boxes; the document names only its creator.
    QPDF pdf;
    pdf.processMemoryFile("samples", samples.data.constData(), size_t(samples.data.size()));
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 9u);
    EXPECT_EQ(const_cast<QPDFPageObjectHelper&>(pages[7]).getMediaBox().getArrayAsRectangle().urx, 288);
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKeys(), std::set<std::string>{"/Creator"});
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Tagsmith samples");

    // qpdf's own check reads every stream, and poppler draws every page.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("samples.pdf"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(samples.data);
    }
    for (const auto& [program, arguments] :
         {std::pair{QStringLiteral("qpdf"), QStringList{QStringLiteral("--check"), path}},
          std::pair{QStringLiteral("pdftotext"), QStringList{path, dir.filePath(QStringLiteral("samples.txt"))}}}) {
        QProcess tool;
        tool.start(program, arguments);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << program.toStdString();
        EXPECT_FALSE(tool.readAllStandardError().contains("rror")) << program.toStdString();
    }

    const auto scan = ShippingDetector::scan(samples.data, ShippingPreset::automatic, {});
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->items.size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_TRUE(scan->items[i].barcodes.contains(placed[i].tracking)) << i;
        EXPECT_EQ(scan->items[i].turn, placed[i].turn) << i;
        EXPECT_TRUE(near(scan->items[i].crop, placed[i].rect, 5)) << i;
    }
}

// What goes to the printer is the picture the barcode check read, dot for dot.
TEST(ShippingJob, APrinterPageIsTheCheckedPicture)
{
    const auto source = ShippingSource::open(samplePdf(Layout::topHalfSideways));
    ASSERT_TRUE(source);
    const auto page = (*source)->page(1);
    ASSERT_TRUE(page);
    ShippingItem item;
    item.crop = QRectF(87, 411, 438, 294);
    item.turn = QuarterTurn::right;
    struct Case {
        LabelSize size;
        int dpi;
    };
    for (const Case& c : {Case{LabelSize::inches(4, 6), 203}, Case{LabelSize::inches(4, 6), 300},
                          Case{LabelSize::inches(4, 4), 600}}) {
        SCOPED_TRACE(c.dpi);
        ShippingOptions options;
        options.size = c.size;
        options.print.dpi = c.dpi;
        const QSizeF points(c.size.width, c.size.height);
        const auto checked = ShippingRenderer::labelImage(*page, item.crop, item.turn, points, c.dpi, false);
        ASSERT_TRUE(checked);
        QImage printed(checked->size(), QImage::Format_Grayscale8);
        printed.fill(128);
        QPainter painter(&printed);
        Canvas canvas(painter, points, c.dpi / 72.0);
        ASSERT_TRUE(ShippingJob::draw(ShippingPage::label(0), **source, {item}, options, std::nullopt, canvas,
                                      Calibration{}, InkMode::color));
        painter.end();
        EXPECT_EQ(printed, *checked);
    }
}
