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

} // namespace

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
