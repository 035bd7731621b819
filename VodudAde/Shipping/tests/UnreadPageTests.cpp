// Files of several label pages where one label's barcode doesn't read
// (struck through, blurred, scanned coarsely): that page is never passed off
// as the packing slip of the label before it.
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

using namespace VodudAde;

namespace {

enum class Spoilt { struck, blurred, coarse, slip };

const char* name(Spoilt spoilt)
{
    switch (spoilt) {
    case Spoilt::struck: return "bars struck through";
    case Spoilt::blurred: return "a blurred scan";
    case Spoilt::coarse: return "a 70 dpi scan";
    case Spoilt::slip: return "a packing slip";
    }
    return "";
}

// A box blur of `radius` pixels each way, three times over: about a
// Gaussian blur, as an out-of-focus scan.
QImage blurred(const QImage& grey, int radius)
{
    QImage image = grey;
    const int w = image.width(), h = image.height();
    std::vector<int> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (const bool across : {true, false}) {
            const int n = across ? w : h, lines = across ? h : w;
            line.resize(n);
            for (int l = 0; l < lines; ++l) {
                const auto at = [&](int i) -> uchar& {
                    return across ? image.scanLine(l)[i] : image.scanLine(i)[l];
                };
                for (int i = 0; i < n; ++i)
                    line[i] = at(i);
                int sum = 0;
                for (int i = -radius; i <= radius; ++i)
                    sum += line[std::clamp(i, 0, n - 1)];
                for (int i = 0; i < n; ++i) {
                    at(i) = uchar(sum / (2 * radius + 1));
                    sum += line[std::min(i + radius + 1, n - 1)] - line[std::max(i - radius, 0)];
                }
            }
        }
    }
    return image;
}

// The sample label `number` in `rect`, its barcode spoilt as asked, or the
// sample packing slip in its place.
void drawSpoilt(Canvas& canvas, const QRectF& rect, long long number, std::optional<Spoilt> spoilt)
{
    if (spoilt == Spoilt::slip) {
        ShippingSamples::drawSlip(canvas, rect.adjusted(0, rect.height() * 0.2, 0, 0), number);
        return;
    }
    if (spoilt == Spoilt::blurred || spoilt == Spoilt::coarse) {
        const double k = (spoilt == Spoilt::coarse ? 70 : 200) / 72.0;
        QImage scan(qRound(rect.width() * k), qRound(rect.height() * k), QImage::Format_Grayscale8);
        scan.fill(255);
        {
            QPainter painter(&scan);
            Canvas label(painter, rect.size(), k);
            ShippingSamples::drawLabel(label, QRectF(QPointF(0, 0), rect.size()), QuarterTurn::none, number);
        }
        canvas.drawImage(spoilt == Spoilt::blurred ? blurred(scan, 6) : scan, rect);
        return;
    }
    ShippingSamples::drawLabel(canvas, rect, QuarterTurn::none, number);
    if (spoilt == Spoilt::struck) {
        canvas.save();
        canvas.setFill(Qt::white);
        for (double at : {0.3, 0.5, 0.7})
            canvas.fillRect(QRectF(rect.left() + at * rect.width() - 1.5, rect.top() + 4, 3, rect.height() * 0.45));
        canvas.restore();
    }
}

// A file of `count` label pages, 4 × 6 in or Letter with the label in the top
// half, labels 1, 2, … in page order; the label of page `spoilt` (from 0)
// spoilt.
struct File {
    bool labelSized = true;
    int count = 2;
    int page = 1;
    Spoilt spoilt = Spoilt::struck;

    std::string why() const
    {
        return std::string(labelSized ? "4 × 6 pages" : "Letter pages") + ", page " + std::to_string(page + 1) +
               " of " + std::to_string(count) + " with " + name(spoilt);
    }
    QRectF rect() const { return labelSized ? QRectF(0, 0, 288, 432) : QRectF(54, 414, 240, 360); }
    QByteArray pdf() const
    {
        const QSizeF size = labelSized ? ShippingSamples::labelSize : ShippingSamples::letter;
        const auto bytes = PdfPages::make(size, count, [&](std::int64_t i, Canvas& canvas) {
            drawSpoilt(canvas, rect(), i + 1, i == page ? std::optional(spoilt) : std::nullopt);
        });
        EXPECT_TRUE(bytes);
        return bytes.value_or(QByteArray());
    }
};

} // namespace

TEST(ShippingDetector, AnUnreadLabelOnALaterPageIsNoPackingSlip)
{
    // The label whose barcode doesn't read is named, or converted with its
    // check saying so; never taken silently for the packing slip of the label
    // before it. A real packing slip on a page of its own still is one.
    const File files[] = {
        {true, 2, 1, Spoilt::struck},   {true, 4, 2, Spoilt::blurred},  {true, 4, 3, Spoilt::struck},
        {false, 3, 2, Spoilt::struck},  {false, 3, 1, Spoilt::blurred}, {false, 2, 1, Spoilt::coarse},
        {false, 4, 3, Spoilt::coarse},  {true, 2, 1, Spoilt::slip},     {true, 3, 1, Spoilt::slip},
        {false, 2, 1, Spoilt::slip},
    };
    for (const File& file : files) {
        const QByteArray data = file.pdf();
        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        ASSERT_TRUE(scan) << file.why();
        const auto source = ShippingSource::open(data);
        ASSERT_TRUE(source);
        QList<std::optional<ConversionCheck>> checks;
        for (const ShippingItem& item : scan->items)
            checks << ConversionCheck::run(*(*source)->page(item.page + 1), item.crop, item.turn, {288, 432}, 203);
        const QStringList warnings = ShippingJob::checkWarnings(checks);
        for (int n = 0; n < file.count; ++n) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < scan->items.size(); ++i) {
                if (scan->items[i].page == n && scan->items[i].crop.contains(file.rect().center()))
                    at = i;
            }
            if (n != file.page) {
                ASSERT_GE(at, 0) << file.why() << ": page " << n + 1;
                EXPECT_TRUE(scan->items[at].barcodes.contains(ShippingSamples::tracking(n + 1))) << file.why();
                continue;
            }
            if (file.spoilt == Spoilt::slip) {
                EXPECT_LT(at, 0) << file.why();
                ASSERT_GE(file.page, 1);
                const auto before = std::find_if(scan->items.begin(), scan->items.end(),
                                                 [&](const ShippingItem& item) { return item.page == n - 1; });
                ASSERT_NE(before, scan->items.end()) << file.why();
                EXPECT_TRUE(before->slip && before->slip->page == n) << file.why();
                EXPECT_TRUE(scan->unreadAreas.isEmpty()) << file.why();
                continue;
            }
            for (const ShippingItem& item : scan->items)
                EXPECT_FALSE(item.slip && item.slip->page == n) << file.why() << ": a slip of label " << item.id + 1;
            const bool named = std::any_of(scan->unreadAreas.begin(), scan->unreadAreas.end(),
                                           [&](const ShippingDetector::PageArea& area) { return area.page == n + 1; });
            if (at < 0) {
                EXPECT_TRUE(named) << file.why() << ": neither converted nor named";
                continue;
            }
            // Converted whole, and said to be unchecked unless a closer look
            // reads it after all.
            EXPECT_TRUE(scan->items[at].crop.adjusted(-4, -4, 4, 4).contains(file.rect())) << file.why();
            if (!checks[at]->before.isEmpty())
                continue;
            const QString label = QStringLiteral("Label %1: no barcode could be read on the PDF").arg(at + 1);
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(),
                                    [&](const QString& line) { return line.startsWith(label); }))
                << file.why() << ": " << warnings.join(u'|').toStdString();
        }
    }
}
