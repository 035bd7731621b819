// What stands beside a label on its page stays off it: a receipt a little
// apart, a frame round the whole page, the neighbouring labels of a sheet;
// and pages of an ordinary file that hold no label (packing slips) raise no
// alarm, while a label whose barcode doesn't read among them is still named.
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "TestSupport/Shipping/SheetGenerator.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using SheetGenerator::Design;
using SheetGenerator::Paper;
using SheetGenerator::Placed;
using SheetGenerator::Plan;
using SheetGenerator::Size;

namespace {

QString text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(qRound(r.x())).arg(qRound(r.y())).arg(qRound(r.width())).arg(
        qRound(r.height()));
}

// What is wrong with the labels of a sheet as scanned: each must come out
// alone, whole and at its own size (its crop no larger than the label as
// drawn and a little white), upright; and nothing may be said.
QStringList faults(const SheetGenerator::Sheet& sheet, const ShippingDetector::ShippingScan& scan)
{
    QStringList found;
    for (const SheetGenerator::Label& label : sheet.labels) {
        const ShippingItem* item = nullptr;
        for (const ShippingItem& candidate : scan.items) {
            if (candidate.page == label.page && candidate.detectedCrop.normalized().contains(label.barcode.center()))
                item = &candidate;
        }
        if (!item) {
            found << label.tracking + QStringLiteral(": not converted");
            continue;
        }
        const QRectF crop = item->detectedCrop.normalized();
        const QRectF near = crop.adjusted(-2, -2, 2, 2);
        if (!near.contains(label.top) || !near.contains(label.bottom))
            found << label.tracking + QStringLiteral(": cut, crop ") + text(crop);
        if (!label.rect.adjusted(-8, -8, 8, 8).contains(crop))
            found << label.tracking + QStringLiteral(": crop ") + text(crop) + QStringLiteral(" takes more than ") +
                         text(label.rect);
        for (const SheetGenerator::Label& other : sheet.labels) {
            if (&other == &label || other.page != label.page)
                continue;
            for (const QRectF& part : {other.top, other.bottom, other.barcode}) {
                if (crop.contains(part.center()))
                    found << label.tracking + QStringLiteral(": holds words of ") + other.tracking;
            }
        }
        if (item->detectedTurn != label.turn)
            found << label.tracking + QStringLiteral(": turned %1 for %2").arg(int(item->detectedTurn)).arg(int(label.turn));
    }
    if (scan.items.size() != sheet.labels.size())
        found << QStringLiteral("%1 labels converted for %2").arg(scan.items.size()).arg(sheet.labels.size());
    if (const auto note = ShippingJob::missedNote(scan))
        found << QStringLiteral("said: ") + *note;
    return found;
}

void expectClean(const Plan& plan, const QString& why)
{
    const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, why);
    ASSERT_FALSE(sheet.pdf.isEmpty()) << why.toStdString();
    const auto scan = ShippingDetector::scan(sheet.pdf, ShippingPreset::automatic, {});
    ASSERT_TRUE(scan) << why.toStdString();
    const QStringList wrong = faults(sheet, *scan);
    EXPECT_TRUE(wrong.isEmpty()) << why.toStdString() << "\n  " << wrong.join(QStringLiteral("\n  ")).toStdString();
}

// A label framed, or without a frame filled with lines down to its barcode
// as most are: a sparse frameless label and a receipt right above or below
// it may together be no larger than one label, and can't be told apart.
Design design(bool frame, int trackingLength = 22)
{
    Design d;
    d.frame = frame;
    d.dense = !frame;
    d.trackingLength = trackingLength;
    return d;
}

QString rasterWhy(int dpi)
{
    return dpi ? QStringLiteral("one grey picture at %1 dpi").arg(dpi) : QStringLiteral("drawn");
}

// Where a receipt or note stands beside a label.
enum class Side { left, right, above, below };

// A label of `size` on `paper`, and `breadth` × `length` of something on
// `side` of it, `gap` away: beside it, the label stands `edge` from the
// paper's edge, `down` from the top, the thing level with its top; above or
// below, 24 pt from the edge and `in` from the left, the thing level with
// its left side.
std::pair<QRectF, QRectF> besideALabel(Side side, const QSizeF& size, const QSizeF& paper, double edge, double down,
                                       double in, double gap, double breadth, double length)
{
    QRectF label(QPointF(0, 0), size), other;
    switch (side) {
    case Side::left:
        label.moveTopLeft(QPointF(paper.width() - edge - size.width(), down));
        other = QRectF(label.left() - gap - breadth, label.bottom() - length, breadth, length);
        break;
    case Side::right:
        label.moveTopLeft(QPointF(edge, down));
        other = QRectF(label.right() + gap, label.bottom() - length, breadth, length);
        break;
    case Side::above:
        label.moveTopLeft(QPointF(in, 24));
        other = QRectF(label.left(), label.bottom() + gap, breadth, length);
        break;
    case Side::below:
        label.moveTopLeft(QPointF(in, paper.height() - 24 - size.height()));
        other = QRectF(label.left(), label.top() - gap - length, breadth, length);
        break;
    }
    return {label, other};
}

} // namespace

TEST(ShippingDetector, AReceiptBesideALabelStaysOffIt)
{
    // A receipt on each side of a 4 × 6 label, from closer than the finder
    // joins blocks of ink to farther; receipts of several heights, labels
    // framed or not, drawn or as a picture, pages turned.
    const char* sides[] = {"left of", "right of", "above", "below"};
    int n = 0;
    for (const Side side : {Side::left, Side::right, Side::above, Side::below}) {
        for (const double gap : {12.0, 16.0, 20.0, 24.0, 28.0, 32.0}) {
            ++n;
            const bool frame = n % 2 == 0;
            const int dpi = n % 3 == 0 ? 200 : 0;
            const int rotate = n % 4 == 1 ? 90 : n % 5 == 2 ? 180 : 0;
            const bool across = side == Side::above || side == Side::below;
            // Beside, a narrow column as tall as a third to all of the label;
            // above or below, a short strip.
            const double length = across ? std::vector{80.0, 140.0, 220.0}[n % 3] : std::vector{150.0, 300.0, 432.0}[n % 3];
            const double breadth = across ? 200 : 190;
            Plan plan;
            plan.rotate = rotate;
            plan.rasterDPI = dpi;
            SheetGenerator::Page page;
            const auto [label, receipt] =
                besideALabel(side, QSizeF(288, 432), QSizeF(612, 792), 24, 330, 162, gap, breadth, length);
            Design d = design(frame, n % 3 == 1 ? 12 : 22);
            // Off the ends of its lines, even a frameless label with white
            // in it and the receipt, together no larger than one label.
            d.dense = d.dense && (across || n % 4 != 3);
            page.labels << Placed{d, label, QuarterTurn::none, n};
            page.receipts << receipt;
            plan.pages << page;
            expectClean(plan, QStringLiteral("a receipt %1 pt high %2 pt %3 a %4 4 × 6 label, /Rotate %5, %6")
                                  .arg(length)
                                  .arg(gap)
                                  .arg(QString::fromLatin1(sides[int(side)]))
                                  .arg(frame      ? QStringLiteral("framed")
                                       : d.dense ? QStringLiteral("frameless")
                                                 : QStringLiteral("sparse frameless"))
                                  .arg(rotate)
                                  .arg(rasterWhy(dpi)));
        }
    }
}

TEST(ShippingDetector, AReceiptOrNoteOnAnySideOfALabelStaysOffIt)
{
    // A receipt, or a note of a few lines, on the top or bottom side of a
    // 4 × 4 or 4 × 6 label, across its lines, or off their ends, from closer
    // than the finder joins blocks of ink to twice as far; labels upright,
    // sideways or upside down, framed or filled with lines, 2D codes above
    // the bars or none, drawn or as a picture, pages turned. A 4 × 4 label
    // and a receipt across its lines together are no larger than one 4 × 6
    // label. A frameless label with white between its address and its
    // barcode stands only with a receipt off the ends of its lines: across
    // them, the receipt looks like its address.
    enum class Where { top, bottom, lineEnds };
    const char* sides[] = {"left of", "right of", "above", "below"};
    const char* wheres[] = {"on its top side", "on its bottom side", "off its lines’ ends"};
    const char* turns[] = {"upright", "turned right", "upside down", "turned left"};
    const QSizeF paper = SheetGenerator::paperSize(Paper::letter);
    std::vector<std::pair<double, bool>> gapsAndLooks;
    for (const double gap : {10.0, 20.0, 29.0, 36.0, 60.0}) {
        for (const bool framed : {true, false})
            gapsAndLooks.emplace_back(gap, framed);
    }
    int n = 0;
    for (const Size size : {Size::fourByFour, Size::fourBySix}) {
        for (const QuarterTurn turn : {QuarterTurn::none, QuarterTurn::right, QuarterTurn::half, QuarterTurn::left}) {
            for (const Where where : {Where::top, Where::bottom, Where::lineEnds}) {
                for (const auto& [gap, framed] : gapsAndLooks) {
                    if (size == Size::fourBySix && gap != 10 && gap != 60)
                        continue; // fewer for the 4 × 6 label, which a receipt across makes too large
                    ++n;
                    const bool sideways = turn == QuarterTurn::right || turn == QuarterTurn::left;
                    // The side of the page the label's top faces.
                    const Side top = std::vector{Side::above, Side::left, Side::below, Side::right}[int(turn)];
                    const Side opposite = std::vector{Side::right, Side::left, Side::below, Side::above}[int(top)];
                    const Side side = where == Where::top      ? top
                                      : where == Where::bottom ? opposite
                                      : sideways               ? (n % 2 ? Side::above : Side::below)
                                                               : (n % 2 ? Side::left : Side::right);
                    const bool across = side == Side::above || side == Side::below;
                    const QSizeF s =
                        sideways ? SheetGenerator::fullSize(size).transposed() : SheetGenerator::fullSize(size);
                    // A note of four lines, or a receipt, its lines 130 pt and
                    // more wide.
                    const double lines = std::vector{50.0, 120.0, 190.0}[n % 3];
                    const double room = paper.width() - 24 - s.width() - gap;
                    if (!across && room < 130)
                        continue; // no room beside a sideways 4 × 6 label
                    const double breadth = across ? 200 : std::min(std::vector{130.0, 160.0, 190.0}[(n / 3) % 3], room);
                    const double length = across ? lines : std::min(s.height(), lines < 100 ? lines : 432.0);
                    Plan plan;
                    plan.rotate = std::vector{0, 90, 180, 270}[(n / 2) % 4];
                    plan.rasterDPI = std::vector{0, 150, 200, 240, 300}[n % 5];
                    SheetGenerator::Page page;
                    const auto [label, receipt] =
                        besideALabel(side, s, paper, 12, 200, 100, gap, breadth, length);
                    // Close enough to join its lines in one block, what stands
                    // on a frameless label's top side can't be told from its
                    // address lines, which stand as far apart.
                    if (where == Where::top && !framed && gap < 20)
                        continue;
                    Design d = design(framed);
                    d.size = size;
                    d.dense = !d.frame && (where != Where::lineEnds || n % 4 != 1);
                    d.code2D = std::vector{SheetGenerator::Code2D::none, SheetGenerator::Code2D::pdf417,
                                           SheetGenerator::Code2D::none, SheetGenerator::Code2D::qr}[(n / 2) % 4];
                    page.labels << Placed{d, label, turn, n};
                    page.receipts << receipt;
                    plan.pages << page;
                    expectClean(plan,
                                QStringLiteral("a %1 %2 × %3 pt %4 pt %5 a %6 %7 label %8 (%9), /Rotate %10, %11")
                                    .arg(lines < 100 ? QStringLiteral("note") : QStringLiteral("receipt"))
                                    .arg(receipt.width())
                                    .arg(receipt.height())
                                    .arg(gap)
                                    .arg(QString::fromLatin1(sides[int(side)]))
                                    .arg(d.frame   ? QStringLiteral("framed")
                                         : d.dense ? QStringLiteral("frameless")
                                                   : QStringLiteral("sparse frameless"))
                                    .arg(size == Size::fourByFour ? QStringLiteral("4 × 4") : QStringLiteral("4 × 6"))
                                    .arg(QString::fromLatin1(turns[int(turn)]))
                                    .arg(QString::fromUtf8(wheres[int(where)]))
                                    .arg(plan.rotate)
                                    .arg(rasterWhy(plan.rasterDPI)));
                }
            }
        }
    }
}

TEST(ShippingDetector, AFrameRoundThePageIsNoPartOfItsLabel)
{
    // Among them narrow labels whose 2D code stands beside their bars, which
    // read only closer than the page is first read.
    struct Case {
        Paper paper;
        double inset;
        bool frame;
        int dpi;
        int rotate;
        Size size = Size::fourBySix;
        SheetGenerator::Code2D beside = SheetGenerator::Code2D::none;
    };
    const Case cases[] = {
        {Paper::letter, 18, true, 0, 0},   {Paper::letter, 36, false, 0, 0}, {Paper::a4, 24, false, 200, 0},
        {Paper::a4, 12, true, 0, 90},      {Paper::letter, 24, false, 240, 180},
        {Paper::a4, 14, false, 0, 0, Size::strip, SheetGenerator::Code2D::dataMatrix},
        {Paper::letter, 28, false, 200, 0, Size::strip, SheetGenerator::Code2D::dataMatrix},
        {Paper::letter, 22, true, 200, 0, Size::threeByFive, SheetGenerator::Code2D::pdf417},
    };
    for (const Case& c : cases) {
        const QSizeF paper = SheetGenerator::paperSize(c.paper);
        const QSizeF size = SheetGenerator::fullSize(c.size);
        Plan plan;
        plan.paper = c.paper;
        plan.rotate = c.rotate;
        plan.rasterDPI = c.dpi;
        SheetGenerator::Page page;
        page.frame = c.inset;
        Design d = design(c.frame);
        d.size = c.size;
        d.code2D = c.beside;
        d.code2DBeside = c.beside != SheetGenerator::Code2D::none;
        const QPointF at((paper.width() - size.width()) / 2, paper.height() - 60 - size.height());
        page.labels << Placed{d, QRectF(at, size), QuarterTurn::none, 1};
        plan.pages << page;
        expectClean(plan, QStringLiteral("a %1 %2 × %3 label%4 on %5 in a frame %6 pt in, /Rotate %7, %8")
                              .arg(c.frame ? QStringLiteral("framed") : QStringLiteral("frameless"))
                              .arg(size.width() / 72)
                              .arg(size.height() / 72)
                              .arg(d.code2DBeside ? QStringLiteral(", its 2D code beside its bars") : QString())
                              .arg(c.paper == Paper::a4 ? QStringLiteral("A4") : QStringLiteral("Letter"))
                              .arg(c.inset)
                              .arg(c.rotate)
                              .arg(rasterWhy(c.dpi)));
    }
}

TEST(ShippingDetector, BorderlessLabelsOnASheetKeepTheirOwnLines)
{
    // Two to four frameless labels filling an A4 or Letter sheet, a gutter
    // of 10 to 28 pt between them, their last lines right under their
    // barcodes or set apart at their bottom right corners, drawn and as one
    // picture, pages turned.
    struct Case {
        Paper paper;
        int count; // 2: one above the other; 3 or 4: two rows of two
        double gutter;
        double apart; // the last line below the barcode block, 0: right under it
        int dpi;
        int rotate;
    };
    const Case cases[] = {
        {Paper::a4, 4, 14, 60, 0, 0},      {Paper::a4, 4, 18, 40, 0, 0},      {Paper::a4, 4, 24, 60, 0, 0},
        {Paper::a4, 4, 10, 16, 0, 90},     {Paper::a4, 4, 20, 30, 200, 0},    {Paper::a4, 4, 28, 60, 0, 270},
        {Paper::a4, 3, 16, 24, 0, 0},      {Paper::a4, 2, 22, 60, 0, 180},    {Paper::a4, 4, 18, 0, 0, 0},
        {Paper::letter, 4, 14, 40, 0, 0},  {Paper::letter, 4, 24, 30, 240, 0}, {Paper::letter, 2, 18, 60, 0, 0},
        {Paper::letter, 3, 12, 20, 0, 90}, {Paper::letter, 4, 20, 0, 200, 0},
    };
    for (const Case& c : cases) {
        const QSizeF paper = SheetGenerator::paperSize(c.paper);
        const int columns = c.count == 2 ? 1 : 2;
        // Each label fills its share of the sheet, as wide as its height lets
        // it be.
        const double margin = 6;
        const double height = (paper.height() - 2 * margin - c.gutter) / 2;
        const double width = std::min(height * 288 / 432, (paper.width() - 2 * margin - (columns - 1) * c.gutter) / columns);
        const QSizeF size(width, width * 432 / 288);
        const double left = (paper.width() - columns * width - (columns - 1) * c.gutter) / 2;
        Plan plan;
        plan.paper = c.paper;
        plan.rotate = c.rotate;
        plan.rasterDPI = c.dpi;
        plan.cut = SheetGenerator::Cut::none;
        SheetGenerator::Page page;
        Design frameless = design(false);
        frameless.dense = false;
        frameless.gap = 24;
        frameless.endApart = c.apart;
        for (int i = 0; i < c.count; ++i) {
            const int row = i / columns, column = i % columns;
            page.labels << Placed{frameless,
                                  QRectF(QPointF(left + column * (width + c.gutter),
                                                 paper.height() - margin - (row + 1) * size.height() - row * c.gutter),
                                         size),
                                  QuarterTurn::none, i + 1};
        }
        plan.pages << page;
        expectClean(plan, QStringLiteral("%1 frameless labels on %2, %3 pt apart, last lines %4 pt apart, "
                                         "/Rotate %5, %6")
                              .arg(c.count)
                              .arg(c.paper == Paper::a4 ? QStringLiteral("A4") : QStringLiteral("Letter"))
                              .arg(c.gutter)
                              .arg(c.apart)
                              .arg(c.rotate)
                              .arg(rasterWhy(c.dpi)));
    }
}

TEST(ShippingDetector, PackingSlipPagesBetweenLabelsRaiseNothing)
{
    // Label pages each followed by a page of another look that holds no
    // label: a packing slip plain, with large bold words or shaded lines,
    // invoice lines, a receipt, a page in a frame with a slip; 2 to 6
    // labels, Letter or 4 × 6 pages.
    enum class Look { slip, bold, invoice, shaded, receipt, framedPage };
    struct Case {
        int labels;
        Paper paper;
        int dpi;
        int unread; // a later label page whose barcode doesn't read, 0 for none
    };
    const Case cases[] = {
        {2, Paper::letter, 0, 0}, {3, Paper::letter, 0, 0}, {4, Paper::letter, 200, 0}, {6, Paper::label, 0, 0},
        {3, Paper::label, 0, 0},  {4, Paper::letter, 0, 3}, {3, Paper::label, 0, 2},
    };
    for (const Case& c : cases) {
        const QSizeF paper = SheetGenerator::paperSize(c.paper);
        const bool small = c.paper == Paper::label;
        Plan plan;
        plan.paper = c.paper;
        plan.rasterDPI = c.dpi;
        int unreadPage = 0;
        for (int i = 0; i < c.labels; ++i) {
            SheetGenerator::Page labelPage;
            Design d = design(i % 2 == 0, i % 3 == 0 ? 12 : 22);
            d.readable = i + 1 != c.unread;
            if (!d.readable)
                unreadPage = int(plan.pages.size()) + 1;
            labelPage.labels << Placed{d,
                                       small ? QRectF(0, 0, 288, 432)
                                             : QRectF(QPointF(162, paper.height() - 40 - 432), QSizeF(288, 432)),
                                       QuarterTurn::none, i + 1};
            plan.pages << labelPage;
            SheetGenerator::Page other;
            const QRectF area = small ? QRectF(16, 40, 256, 376) : QRectF(60, 120, 492, 600);
            switch (Look((i + c.labels) % 6)) {
            case Look::slip: other.slips << area; break;
            case Look::bold:
                other.slips << area;
                other.slipLook = SheetGenerator::SlipLook::bold;
                break;
            case Look::shaded:
                other.slips << area;
                other.slipLook = SheetGenerator::SlipLook::shaded;
                break;
            case Look::invoice: other.invoice << area.adjusted(0, area.height() / 3, 0, 0); break;
            case Look::receipt: other.receipts << QRectF(area.left(), area.bottom() - 300, 190, 300); break;
            case Look::framedPage:
                other.frame = 12;
                other.slips << area.adjusted(20, 20, -20, -20);
                break;
            }
            plan.pages << other;
        }
        const QString why = QStringLiteral("%1 labels on %2 pages, each followed by a page without one, %3%4")
                                .arg(c.labels)
                                .arg(small ? QStringLiteral("4 × 6") : QStringLiteral("Letter"))
                                .arg(rasterWhy(c.dpi))
                                .arg(c.unread ? QStringLiteral(", page %1's barcode unreadable").arg(unreadPage)
                                              : QString());
        const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, why);
        const auto scan = ShippingDetector::scan(sheet.pdf, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << why.toStdString();
        EXPECT_EQ(scan->items.size(), c.labels - (c.unread ? 1 : 0)) << why.toStdString();
        const QString note = ShippingJob::missedNote(*scan).value_or(QString());
        if (c.unread) {
            // That page alone, in one sentence.
            EXPECT_TRUE(note.startsWith(QStringLiteral("Page %1: an area that looks like a label").arg(unreadPage)) &&
                        !note.contains(u'\n'))
                << why.toStdString() << ": " << note.toStdString();
        } else {
            EXPECT_TRUE(note.isEmpty()) << why.toStdString() << ": " << note.toStdString();
        }
    }
}

TEST(ShippingDetector, AnUnreadFramelessLabelOnASheetIsNamed)
{
    // Frameless labels printed at half their size, white between their
    // address and their barcode, so that each stands as blocks smaller than
    // a label; the last one's barcode doesn't read. It is named, and the
    // others convert.
    struct Case {
        Size size;
        bool sideways;
        int columns, rows;
        double gap, apart;
    };
    const Case cases[] = {
        {Size::threeByFive, true, 2, 4, 46, 30},
        {Size::fourBySix, false, 2, 2, 30, 0},
    };
    for (const Case& c : cases) {
        Design d = design(false);
        d.dense = false;
        d.size = c.size;
        d.gap = 80;
        d.endApart = c.apart;
        const QSizeF full = SheetGenerator::fullSize(c.size) * 0.5;
        const QSizeF size = c.sideways ? full.transposed() : full;
        SheetGenerator::Page page;
        for (int n = 0; n < c.columns * c.rows; ++n) {
            const int row = n / c.columns, column = n % c.columns;
            page.labels << Placed{d,
                                  QRectF(QPointF(60 + column * (size.width() + c.gap),
                                                 760 - (row + 1) * size.height() - row * c.gap),
                                         size),
                                  c.sideways ? QuarterTurn::right : QuarterTurn::none, n + 1};
        }
        page.labels.last().design.readable = false;
        Plan plan;
        plan.cut = SheetGenerator::Cut::none;
        plan.pages << page;
        const QString why = QStringLiteral("%1 frameless labels at half size, %2 pt apart, the last unreadable%3")
                                .arg(page.labels.size())
                                .arg(c.gap)
                                .arg(c.sideways ? QStringLiteral(", on their side") : QString());
        const SheetGenerator::Sheet sheet = SheetGenerator::make(plan, why);
        const auto scan = ShippingDetector::scan(sheet.pdf, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << why.toStdString();
        EXPECT_EQ(scan->items.size(), page.labels.size() - 1) << why.toStdString();
        const QRectF unread = sheet.labels.last().rect;
        EXPECT_TRUE(std::any_of(scan->unreadAreas.begin(), scan->unreadAreas.end(),
                                [&](const ShippingDetector::PageArea& area) {
                                    return area.page == 1 && unread.intersects(area.rect);
                                }))
            << why.toStdString();
    }
}
