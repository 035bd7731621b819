#include "Shipping/ScanCheck.h"

#include "Shipping/BarcodeReader.h"
#include "Shipping/ConverterMeasures.h"
#include "Shipping/QuarterTurns.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace VodudAde::ScanCheck {

using namespace ConverterMeasures;
using ShippingDetector::Doubt;
using ShippingDetector::Found;
using ShippingDetector::PageBarcode;

namespace {

bool containsCentre(const QRectF& rect, const QPointF& p)
{
    const QRectF r = rect.normalized();
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

double length(const QRectF& r)
{
    return std::max(std::abs(r.width()), std::abs(r.height()));
}

// The linear barcodes of distinct payloads whose centre lies in the crop,
// the longest first; of a payload read twice (or printed again, smaller, on
// an invoice), the longest.
QList<const PageBarcode*> linearIn(const QList<PageBarcode>& barcodes, const QRectF& crop)
{
    QList<const PageBarcode*> found;
    for (const PageBarcode& b : barcodes) {
        if (b.barcode.isLinear && containsCentre(crop, b.rect.center()))
            found << &b;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const PageBarcode* a, const PageBarcode* b) { return length(a->rect) > length(b->rect); });
    QList<const PageBarcode*> distinct;
    QSet<QString> payloads;
    for (const PageBarcode* b : found) {
        if (!payloads.contains(b->barcode.payload)) {
            payloads.insert(b->barcode.payload);
            distinct << b;
        }
    }
    return distinct;
}

// Clean ink (inked, not a cut line) and cut lines in each column, or each
// row, of an area.
struct Profile {
    std::vector<int> clean, masked;
    int first = 0; // the first column or row
};

Profile profile(const InkMap& map, const InkMap::Grid& mask, const QRectF& area, bool columns)
{
    Profile p;
    const InkMap::PixelBounds b = map.pixelBounds(area);
    if (b.x1 < b.x0 || b.y1 < b.y0)
        return p;
    const int n = columns ? b.x1 - b.x0 + 1 : b.y1 - b.y0 + 1;
    p.clean.assign(n, 0);
    p.masked.assign(n, 0);
    p.first = columns ? b.x0 : b.y0;
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            const std::size_t i = std::size_t(y) * map.width + x;
            const int at = columns ? x - b.x0 : y - b.y0;
            if (mask[i])
                ++p.masked[at];
            else if (map.ink[i])
                ++p.clean[at];
        }
    }
    return p;
}

// Where a band of blank paper or a cut line runs right across the crop
// between two barcodes, as a page coordinate across it (x for a band that
// stands, y for one that lies); none when the barcodes overlap both ways
// or nothing separates them.
std::optional<std::pair<bool, double>> bandBetween(const InkMap& map, const InkMap::Grid& mask, const QRectF& crop,
                                                   const QRectF& a, const QRectF& b)
{
    const bool apartX = a.right() <= b.left() || b.right() <= a.left();
    const bool apartY = a.bottom() <= b.top() || b.bottom() <= a.top();
    for (const bool columns : {true, false}) {
        if (columns ? !apartX : !apartY)
            continue;
        const double from = columns ? std::min(a.right(), b.right()) : std::min(a.bottom(), b.bottom());
        const double to = columns ? std::max(a.left(), b.left()) : std::max(a.top(), b.top());
        const QRectF between = columns ? QRectF(QPointF(from, crop.top()), QPointF(to, crop.bottom()))
                                       : QRectF(QPointF(crop.left(), from), QPointF(crop.right(), to));
        const Profile p = profile(map, mask, between, columns);
        const int narrowest = map.pixels(narrowestGap);
        int run = 0;
        for (int i = 0; i < int(p.clean.size()); ++i) {
            const bool blank = p.clean[i] == 0;
            if (p.masked[i] > 0 && blank) {
                run = narrowest; // a cut line
            } else {
                run = blank ? run + 1 : 0;
            }
            if (run >= narrowest) {
                const int at = p.first + i;
                const double middle = columns ? (at + 0.5) * map.unit
                                              : map.pageSize.height() - (at + 0.5) * map.unit;
                return std::pair(columns, middle);
            }
        }
    }
    return std::nullopt;
}

// A routing code: "420" and a ZIP code of 5 or 9 digits, set beside a postal
// label's tracking barcode, across white from it on some labels.
bool routing(const QString& payload)
{
    static const QRegularExpression shape(QStringLiteral("^\\(?420\\)?(\\d{5}|\\d{9})$"));
    return shape.match(payload).hasMatch();
}

bool alike(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (!a || !b)
        return false;
    const auto near = [](double x, double y) { return std::abs(x - y) <= 0.1 * std::max(x, y); };
    return near(a->width(), b->width()) && near(a->height(), b->height());
}

// The way the label's top points on the page: from its main barcode's angle
// where that agrees with the barcode's shape, else from the label's turn.
QPointF upOf(const PageBarcode* main, QuarterTurn turn)
{
    if (main && QuarterTurns::vote(main->barcode.degrees, main->rect) != false) {
        const double a = main->barcode.degrees * M_PI / 180;
        return QPointF(-std::sin(a), std::cos(a));
    }
    switch (turn) {
    case QuarterTurn::right: return QPointF(-1, 0);
    case QuarterTurn::half: return QPointF(0, -1);
    case QuarterTurn::left: return QPointF(1, 0);
    case QuarterTurn::none: break;
    }
    return QPointF(0, 1);
}

bool blankBetween(const InkMap& map, const InkMap::Grid& mask, const QRectF& bridge)
{
    const InkMap::PixelBounds b = map.pixelBounds(bridge);
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            const std::size_t i = std::size_t(y) * map.width + x;
            if (map.ink[i] || mask[i])
                return false;
        }
    }
    return true;
}

} // namespace

bool readsAcross(const PageBarcode& code)
{
    const double a = code.barcode.degrees * M_PI / 180;
    return std::abs(std::cos(a)) >= std::abs(std::sin(a));
}

// Whether ink in a rectangle is closed by a frame: inked all along each of
// its four edges. A framed label is whole within its frame.
bool framed(const InkMap& map, const InkMap::Grid& mask, const QRectF& rect)
{
    const auto tight = map.tighten(mask, rect);
    if (!tight)
        return false;
    const InkMap::PixelBounds b = map.pixelBounds(tight->adjusted(0.1, 0.1, -0.1, -0.1));
    if (b.x1 - b.x0 < 4 || b.y1 - b.y0 < 4)
        return false;
    const auto inked = [&](int x, int y) {
        // Within a pixel of the edge, for a frame that falls between two.
        for (int d = -1; d <= 1; ++d) {
            const int xx = std::clamp(x + (y == b.y0 || y == b.y1 ? 0 : d), b.x0, b.x1);
            const int yy = std::clamp(y + (y == b.y0 || y == b.y1 ? d : 0), b.y0, b.y1);
            const std::size_t i = std::size_t(yy) * map.width + xx;
            if (map.ink[i] && !mask[i])
                return true;
        }
        return false;
    };
    int along = 0, hits = 0;
    for (int x = b.x0; x <= b.x1; ++x) {
        hits += inked(x, b.y0) + inked(x, b.y1);
        along += 2;
    }
    for (int y = b.y0 + 1; y < b.y1; ++y) {
        hits += inked(b.x0, y) + inked(b.x1, y);
        along += 2;
    }
    return hits >= frameInked * along;
}

QPointF topOf(const QList<PageBarcode>& barcodes, const QRectF& crop)
{
    const QList<const PageBarcode*> codes = linearIn(barcodes, crop);
    if (codes.isEmpty())
        return {};
    const QPointF up = upOf(codes.first(), QuarterTurn::none);
    if (std::abs(up.y()) >= std::abs(up.x()))
        return QPointF(0, up.y() >= 0 ? 1 : -1);
    return QPointF(up.x() >= 0 ? 1 : -1, 0);
}

bool holdsItsTop(const InkMap& map, const InkMap::Grid& mask, const QList<PageBarcode>& barcodes, const QRectF& crop)
{
    const QPointF up = topOf(barcodes, crop);
    const auto ink = map.tighten(mask, crop.normalized());
    if (up.isNull() || !ink)
        return false;
    QRectF codes;
    for (const PageBarcode& b : barcodes) {
        if (containsCentre(crop, b.rect.center()))
            codes |= b.rect.normalized();
    }
    const double reach = up.y() > 0   ? ink->bottom() - codes.bottom()
                         : up.y() < 0 ? codes.top() - ink->top()
                         : up.x() > 0 ? ink->right() - codes.right()
                                      : codes.left() - ink->left();
    return reach > addressBeyondCodes;
}

bool fitsALabel(const QSizeF& size)
{
    const double shorter = std::min(std::abs(size.width()), std::abs(size.height()));
    const double longer = std::max(std::abs(size.width()), std::abs(size.height()));
    return (shorter <= largestLabelShorter && longer <= largestLabelLonger) ||
           (shorter <= largestStripShorter && longer <= largestStripLonger);
}

bool largeEnoughForALabel(const QSizeF& size)
{
    const double shorter = std::min(std::abs(size.width()), std::abs(size.height()));
    const double longer = std::max(std::abs(size.width()), std::abs(size.height()));
    return shorter >= smallestLabelShorter && longer >= smallestLabelLonger;
}

QList<QRectF> squareCodes(const QList<PageBarcode>& barcodes, const QRectF& crop)
{
    const auto near = [](double x, double y) { return std::abs(x - y) <= 0.2 * std::max(x, y); };
    QList<QRectF> best;
    for (const PageBarcode& first : barcodes) {
        if (first.barcode.isLinear || !containsCentre(crop, first.rect.center()))
            continue;
        QList<QRectF> alike;
        QSet<QString> payloads;
        for (const PageBarcode& b : barcodes) {
            if (!b.barcode.isLinear && containsCentre(crop, b.rect.center()) &&
                b.barcode.symbology == first.barcode.symbology && near(length(b.rect), length(first.rect)) &&
                !payloads.contains(b.barcode.payload)) {
                payloads.insert(b.barcode.payload);
                alike << b.rect;
            }
        }
        if (alike.size() > best.size())
            best = alike;
    }
    if (best.size() < 2)
        best.clear();
    return best;
}

QList<QRectF> trackingBarcodes(const std::optional<InkMap>& map, const InkMap::Grid& mask,
                               const QList<PageBarcode>& barcodes, const QRectF& crop)
{
    const QList<const PageBarcode*> codes = linearIn(barcodes, crop);
    QList<QRectF> found;
    if (codes.isEmpty())
        return found;
    const PageBarcode& main = *codes.first();
    found << main.rect;
    const auto tight = map ? map->tighten(mask, crop) : std::optional<QRectF>();
    const bool oversized = !fitsALabel((tight ? *tight : crop).size());
    for (qsizetype i = 1; i < codes.size(); ++i) {
        const PageBarcode& other = *codes[i];
        const bool sameKind = other.barcode.symbology == main.barcode.symbology &&
                              other.barcode.payload.size() == main.barcode.payload.size() &&
                              length(other.rect) >= asLongAsMain * length(main.rect);
        bool apart = false;
        if (!sameKind && map) {
            if (const auto band = bandBetween(*map, mask, crop, main.rect, other.rect)) {
                const auto [columns, at] = *band;
                const QRectF c = crop.normalized();
                const QRectF one = columns ? QRectF(QPointF(c.left(), c.top()), QPointF(at, c.bottom()))
                                           : QRectF(QPointF(c.left(), at), QPointF(c.right(), c.bottom()));
                const QRectF two = columns ? QRectF(QPointF(at, c.top()), QPointF(c.right(), c.bottom()))
                                           : QRectF(QPointF(c.left(), c.top()), QPointF(c.right(), at));
                // Tracking codes of two carriers with white between them
                // down the crop, along the bars of one of them, are labels
                // side by side: one label's sections stack the other way,
                // across its bars, and a routing code beside its tracking
                // barcode is its own.
                const bool otherCarrier = other.barcode.symbology != main.barcode.symbology ||
                                          other.barcode.payload.size() != main.barcode.payload.size();
                const bool alongBars = columns ? readsAcross(main) || readsAcross(other)
                                               : !readsAcross(main) || !readsAcross(other);
                const auto tracking = [](const PageBarcode& code) {
                    return code.barcode.payload.size() >= shortestTracking && !routing(code.barcode.payload);
                };
                apart = oversized || alike(map->tighten(mask, one), map->tighten(mask, two)) ||
                        (otherCarrier && alongBars && tracking(main) && tracking(other));
            }
        }
        if (sameKind || apart)
            found << other.rect;
    }
    return found;
}

QList<QRectF> belonging(const InkMap& map, const InkMap::Grid& mask, const QList<InkRegion>& blocks,
                        const QList<PageBarcode>& barcodes, const QRectF& crop, const QList<QRectF>& otherCrops,
                        Reach reach)
{
    QList<QRectF> found;
    const QList<const PageBarcode*> codes = linearIn(barcodes, crop);
    if (framed(map, mask, crop))
        return found;
    // The label's top is where its main barcode says; with a 2D code alone
    // it may be on any side.
    QList<QPointF> ups;
    if (!codes.isEmpty())
        ups << upOf(codes.first(), QuarterTurn::none);
    else if (std::any_of(barcodes.begin(), barcodes.end(),
                         [&](const PageBarcode& b) { return containsCentre(crop, b.rect.center()); }))
        ups << QPointF(0, 1) << QPointF(0, -1) << QPointF(1, 0) << QPointF(-1, 0);
    const QRectF c = crop.normalized();
    const QRectF ink = map.tighten(mask, c).value_or(c);
    // A label that already holds its address takes no block apart from it
    // on its top side: a receipt or a note set there is no part of it.
    const bool hasTop = holdsItsTop(map, mask, barcodes, c);
    for (const QPointF& up : ups) {
        const bool upright = std::abs(up.y()) >= std::abs(up.x());
        // A block the crop cuts through counts by its part beyond the crop's
        // edge on the label's top side.
        QList<QRectF> candidates;
        for (const InkRegion& block : blocks) {
            const QRectF r = block.rect;
            if (!r.intersects(c)) {
                if (!hasTop)
                    candidates << r;
                continue;
            }
            // Straight across from the crop: what lies aside belongs to
            // whatever stands there.
            const double x0 = std::max(r.left(), c.left()), x1 = std::min(r.right(), c.right());
            const double y0 = std::max(r.top(), c.top()), y1 = std::min(r.bottom(), c.bottom());
            const QRectF beyond = upright ? (up.y() > 0 ? QRectF(QPointF(x0, c.bottom()), QPointF(x1, r.bottom()))
                                                        : QRectF(QPointF(x0, r.top()), QPointF(x1, c.top())))
                                          : (up.x() > 0 ? QRectF(QPointF(c.right(), y0), QPointF(r.right(), y1))
                                                        : QRectF(QPointF(r.left(), y0), QPointF(c.left(), y1)));
            if (beyond.width() > 3 && beyond.height() > 3) {
                if (const auto inked = map.tighten(mask, beyond.normalized()); inked && !inked->intersects(c))
                    candidates << *inked;
            }
        }
        // A block that runs out of another label's crop towards this one
        // counts by its part beyond that crop: a frameless label's address
        // set closer to its neighbour's ink than the gap that joins blocks is
        // one block with the neighbour, its own barcode across wider white.
        for (QRectF& r : candidates) {
            for (const QRectF& o : otherCrops) {
                const QRectF other = o.normalized();
                if (!containsCentre(other, r.center()) || other.contains(r))
                    continue;
                // The part on this label's side of the other crop.
                QRectF part = r;
                if (upright && up.y() < 0)
                    part.setTop(std::max(r.top(), other.bottom()));
                else if (upright)
                    part.setBottom(std::min(r.bottom(), other.top()));
                else if (up.x() < 0)
                    part.setLeft(std::max(r.left(), other.right()));
                else
                    part.setRight(std::min(r.right(), other.left()));
                if (part.width() > 3 && part.height() > 3)
                    r = map.tighten(mask, part.normalized()).value_or(QRectF());
            }
        }
        for (const QRectF& r : candidates) {
            if (r.isEmpty())
                continue;
            if (std::any_of(otherCrops.begin(), otherCrops.end(),
                            [&](const QRectF& o) { return containsCentre(o, r.center()); }))
                continue;
            // Beside the label on its top's side, square across from it.
            QRectF bridge;
            if (upright) {
                const double left = std::max(r.left(), c.left()), right = std::min(r.right(), c.right());
                const bool above = up.y() > 0;
                if (right - left < 1 || (above ? r.top() < c.bottom() : r.bottom() > c.top()))
                    continue;
                bridge = above ? QRectF(QPointF(left, c.bottom()), QPointF(right, r.top()))
                               : QRectF(QPointF(left, r.bottom()), QPointF(right, c.top()));
            } else {
                const double low = std::max(r.top(), c.top()), high = std::min(r.bottom(), c.bottom());
                const bool toRight = up.x() > 0;
                if (high - low < 1 || (toRight ? r.left() < c.right() : r.right() > c.left()))
                    continue;
                bridge = toRight ? QRectF(QPointF(c.right(), low), QPointF(r.left(), high))
                                 : QRectF(QPointF(r.right(), low), QPointF(c.left(), high));
            }
            const double gap = upright ? bridge.height() : bridge.width();
            if (gap > farthestBlock)
                continue;
            // The bridge's ends touch the two blocks' outermost pixels.
            const QRectF inner = upright ? bridge.adjusted(0, mapPixel, 0, -mapPixel)
                                         : bridge.adjusted(mapPixel, 0, -mapPixel, 0);
            if (!inner.isEmpty() && !blankBetween(map, mask, inner))
                continue;
            if (!fitsALabel((ink | r).size()))
                continue;
            const QRectF joined = c | r;
            const bool otherCode = std::any_of(barcodes.begin(), barcodes.end(), [&](const PageBarcode& b) {
                return b.barcode.isLinear && containsCentre(joined, b.rect.center()) &&
                       !containsCentre(c, b.rect.center());
            });
            if (!otherCode)
                found << r;
        }
    }
    // Around the label: a last line below its barcode, or off a corner of
    // its crop, stands apart as its address may above. Only what is already
    // as large as a label reaches for it, and only for a few lines at most:
    // a barcode's block alone, or a label printed too small, would take in a
    // neighbour's words, and a label whose barcode doesn't read, printed
    // small beside this one, is a block as deep as an address. Between the
    // two lies the white square across, or the corner's.
    if (reach == Reach::top || ups.isEmpty() || !largeEnoughForALabel(ink.size()))
        return found;
    for (const InkRegion& block : blocks) {
        const QRectF r = block.rect;
        if (r.isEmpty() || r.intersects(c) || found.contains(r) || std::min(r.width(), r.height()) > fewLines)
            continue;
        const QRectF joined = c | r;
        if (std::any_of(otherCrops.begin(), otherCrops.end(),
                        [&](const QRectF& o) { return o.normalized().intersects(joined); }))
            continue;
        const bool acrossX = std::min(r.right(), c.right()) - std::max(r.left(), c.left()) >= 1;
        const bool acrossY = std::min(r.bottom(), c.bottom()) - std::max(r.top(), c.top()) >= 1;
        const double left = acrossX ? std::max(r.left(), c.left())
                            : r.left() >= c.right() ? c.right() : r.right();
        const double right = acrossX ? std::min(r.right(), c.right())
                             : r.left() >= c.right() ? r.left() : c.left();
        const double low = acrossY ? std::max(r.top(), c.top())
                           : r.top() >= c.bottom() ? c.bottom() : r.bottom();
        const double high = acrossY ? std::min(r.bottom(), c.bottom())
                            : r.top() >= c.bottom() ? r.top() : c.top();
        const QRectF bridge(QPointF(left, low), QPointF(right, high));
        if (std::max(acrossX ? 0 : bridge.width(), acrossY ? 0 : bridge.height()) > farthestBlock)
            continue;
        // As above, the bridge's ends touch the two blocks' outermost pixels.
        const QRectF inner = bridge.adjusted(acrossX ? 0 : mapPixel, acrossY ? 0 : mapPixel,
                                             acrossX ? 0 : -mapPixel, acrossY ? 0 : -mapPixel);
        if (!inner.isEmpty() && !blankBetween(map, mask, inner))
            continue;
        if (!fitsALabel((ink | r).size()))
            continue;
        const bool otherCode = std::any_of(barcodes.begin(), barcodes.end(), [&](const PageBarcode& b) {
            return b.barcode.isLinear && containsCentre(joined, b.rect.center()) &&
                   !containsCentre(c, b.rect.center());
        });
        if (!otherCode)
            found << r;
    }
    return found;
}

namespace {

// What the check of one page looks with: the finder's barcodes, ink map and
// picture, and the page's ink grouped three ways.
struct PageSight {
    const QList<PageBarcode>& barcodes;
    const std::optional<InkMap>& map;
    const InkMap::Grid& mask;
    const std::optional<QImage>& picture;
    double dpi;
    QSizeF size;
    const CloseLook& closer;
    // As the finder groups ink into a label's blocks.
    QList<InkRegion> blocks;
    // Lines and words: a crop's edge that runs through one cuts the label.
    QList<InkRegion> words;
    // Closer than the blocks of a label: labels set a little apart stay apart.
    QList<InkRegion> parts;
};

// Smaller than a label but shaped like one (not squeezed): a label printed
// small.
bool smallLabelShaped(const QRectF& r)
{
    const double shorter = std::min(r.width(), r.height()), longer = std::max(r.width(), r.height());
    return !largeEnoughForALabel(r.size()) && shorter >= smallLabelShorter && longer >= smallLabelLonger &&
           longer <= squeezedBeyond * shorter;
}

// No barcode read on the page lies in the rectangle, not even in part.
bool noBarcodeIn(const PageSight& sight, const QRectF& r)
{
    return std::none_of(sight.barcodes.begin(), sight.barcodes.end(),
                        [&](const PageBarcode& b) { return r.intersects(b.rect); });
}

// Names ink that looks like a label not converted: the area, grown by a
// crop's margin, joins the page's unread areas.
void nameUnread(ShippingDetector::PageResult& result, const QRectF& ink)
{
    const QRectF whole(QPointF(0, 0), result.size);
    result.unread << (ink.adjusted(-cropMargin, -cropMargin, cropMargin, cropMargin) & whole);
}

// A glance at the page's picture shows marks a barcode could be.
bool showsBars(const PageSight& sight, const QRectF& r)
{
    const double k = sight.dpi / 72;
    const QRect glance =
        QRectF(r.left() * k, (sight.size.height() - r.bottom()) * k, r.width() * k, r.height() * k).toAlignedRect() &
        sight.picture->rect();
    return !glance.isEmpty() && BarcodeReader::mayHoldSymbols(sight.picture->copy(glance), sight.dpi);
}

// A small label's bars drawn as large as a full-size label's, at the
// resolution the page's picture would give those: printed at a fifth of its
// size, a label's bars run together into one grey block on the page's
// picture, and show as bars only closer.
bool showsBarsCloser(const PageSight& sight, const QRectF& r)
{
    if (!sight.closer)
        return false;
    const double longer = std::max(r.width(), r.height());
    if (!(longer > 0))
        return false;
    const double dpi = std::min(closestLook, sight.dpi * labelLength / longer);
    if (dpi < 1.5 * sight.dpi)
        return false;
    const auto image = sight.closer(r, dpi);
    return image && BarcodeReader::mayHoldSymbols(*image, dpi);
}

// Of areas taken for labels printed alike, those of about the largest one's
// size: a label's smaller bits (a logo, a code beside its bars) are none.
QList<QRectF> aboutTheLargest(QList<QRectF> areas)
{
    const auto area = [](const QRectF& r) { return r.width() * r.height(); };
    double largest = 0;
    for (const QRectF& r : areas)
        largest = std::max(largest, area(r));
    areas.removeIf([&](const QRectF& r) { return area(r) < 0.7 * largest; });
    return areas;
}

// Small labels side by side whose barcodes don't all read: each is a block
// of its own shaped like a label, of one size, with marks a barcode could be.
// A label's own blocks never look alike that way: its barcode's block is long
// and thin, its address shows no bars. Strip labels are narrower than a
// label's shape, as narrow as a barcode's block: in a crop taken for one
// label each counts only where it fills as much of it as a label side by
// side with another does, a third at least. Framed labels set closer than a
// label's parts are looked at as their frames, as words group.
QList<QRectF> labelLikeBlocks(const PageSight& sight, const QRectF& crop)
{
    if (!sight.picture)
        return {};
    const QRectF c = crop.normalized();
    const auto stripShaped = [&](const QRectF& r) {
        const double shorter = std::min(r.width(), r.height()), longer = std::max(r.width(), r.height());
        return longer > squeezedBeyond * shorter && longer <= stripBeyond * shorter && fitsALabel(r.size()) &&
               r.width() * r.height() >= c.width() * c.height() / 3;
    };
    QList<QRectF> best;
    for (const QList<InkRegion>* grouped : {&sight.parts, &sight.words}) {
        QList<QRectF> found;
        for (const InkRegion& block : *grouped) {
            const QRectF r = block.rect;
            if (containsCentre(crop, r.center()) &&
                ((grouped == &sight.parts && smallLabelShaped(r)) || stripShaped(r)) && showsBars(sight, r))
                found << r;
        }
        found = aboutTheLargest(found);
        if (found.size() > best.size())
            best = found;
    }
    return best;
}

// Bars printed like the crop's main barcode's where nothing reads: a
// label whose barcode is spoiled, beside the one whose barcode reads. Labels
// of one sheet print their tracking barcodes alike, so its bars with their
// number, grouped as words are, come out as long and as deep as the main
// barcode's, either way round, and show as bars, though no barcode read
// there.
int spoiledLikeTheMain(const PageSight& sight, const QRectF& crop)
{
    const QList<const PageBarcode*> codes = linearIn(sight.barcodes, crop);
    if (codes.isEmpty() || !sight.picture)
        return 0;
    const QPointF centre = codes.first()->rect.center();
    const auto main = std::find_if(sight.words.begin(), sight.words.end(),
                                   [&](const InkRegion& word) { return word.rect.contains(centre); });
    if (main == sight.words.end())
        return 0;
    const auto near = [](double a, double b) { return std::abs(a - b) <= 0.1 * std::max(a, b); };
    const double w = main->rect.width(), h = main->rect.height();
    int spoiled = 0;
    for (const InkRegion& word : sight.words) {
        const QRectF r = word.rect;
        if (!containsCentre(crop, r.center()) ||
            !((near(r.width(), w) && near(r.height(), h)) || (near(r.width(), h) && near(r.height(), w))))
            continue;
        if (noBarcodeIn(sight, r) && showsBars(sight, r))
            ++spoiled;
    }
    return spoiled;
}

// How many labels a crop holds: as many as its tracking barcodes or its 2D
// codes of one kind tell, those with bars printed like theirs where nothing
// reads counted in, or, where those tell one at most, its blocks that look
// like small labels.
int labelsHeld(const PageSight& sight, const Found& label)
{
    const int tracking = int(trackingBarcodes(sight.map, sight.mask, sight.barcodes, label.crop).size());
    int labels = std::max({label.labels, tracking + spoiledLikeTheMain(sight, label.crop),
                           int(squareCodes(sight.barcodes, label.crop).size())});
    if (labels <= 1 && sight.map)
        labels = std::max(labels, int(labelLikeBlocks(sight, label.crop).size()));
    return labels;
}

QList<QRectF> otherCrops(const ShippingDetector::PageResult& result, qsizetype n)
{
    QList<QRectF> crops;
    for (qsizetype k = 0; k < result.labels.size(); ++k) {
        if (k != n)
            crops << result.labels[k].crop;
    }
    return crops;
}

// A label known by a 2D code alone is turned by its shape, which can't tell
// upright from upside down: a square code that reads turned another way says
// it may not stand upright. Else it is whole, at least: no ink that belongs
// with it lies outside its crop.
std::optional<Doubt> doubtByItsCode(const PageSight& sight, const ShippingDetector::PageResult& result, qsizetype n)
{
    const Found& label = result.labels[n];
    if (std::any_of(sight.barcodes.begin(), sight.barcodes.end(), [&](const PageBarcode& b) {
            return !b.barcode.isLinear && containsCentre(label.crop, b.rect.center()) &&
                   QuarterTurns::undoing(b.barcode.degrees) != label.turn;
        }))
        return Doubt::turned;
    if (!belonging(*sight.map, sight.mask, sight.blocks, sight.barcodes, label.crop, otherCrops(result, n)).isEmpty())
        return Doubt::cut;
    return std::nullopt;
}

// A label with a linear barcode stands upright by its main one, where the
// barcode's angle can be trusted (it agrees with the bars' shape on the
// page). Its crop, unless the whole page, runs through no line or word and
// leaves out no ink that belongs with it.
std::optional<Doubt> doubtByMainBarcode(const PageSight& sight, const ShippingDetector::PageResult& result,
                                        qsizetype n, const PageBarcode& main)
{
    const Found& label = result.labels[n];
    if (QuarterTurns::vote(main.barcode.degrees, main.rect) != false &&
        QuarterTurns::undoing(main.barcode.degrees) != label.turn)
        return Doubt::turned;
    const QRectF c = label.crop.normalized();
    if (sameRect(c, QRectF(QPointF(0, 0), result.size)))
        return std::nullopt;
    const bool cutThrough = std::any_of(sight.words.begin(), sight.words.end(), [&](const InkRegion& word) {
        return word.rect.intersects(c) && !c.adjusted(-mapPixel, -mapPixel, mapPixel, mapPixel).contains(word.rect) &&
               (word.rect & c).width() * (word.rect & c).height() >= 0.25 * word.rect.width() * word.rect.height();
    });
    if (cutThrough ||
        !belonging(*sight.map, sight.mask, sight.blocks, sight.barcodes, c, otherCrops(result, n)).isEmpty())
        return Doubt::cut;
    return std::nullopt;
}

// Each label's count of labels it holds and, when it holds one, its doubt.
void judgeLabels(const PageSight& sight, ShippingDetector::PageResult& result)
{
    for (qsizetype n = 0; n < result.labels.size(); ++n) {
        Found& label = result.labels[n];
        label.labels = labelsHeld(sight, label);
        if (label.labels > 1 || !sight.map)
            continue;
        const QList<const PageBarcode*> codes = linearIn(sight.barcodes, label.crop);
        const std::optional<Doubt> doubt =
            codes.isEmpty() ? doubtByItsCode(sight, result, n) : doubtByMainBarcode(sight, result, n, *codes.first());
        if (doubt)
            label.doubt = *doubt;
    }
}

// A page taken whole where no barcode reads, though bars show as a barcode
// prints them: a label whose barcode doesn't read, which must be converted as
// one or named, never taken as another's packing slip.
void nameUnreadWholePage(const PageSight& sight, ShippingDetector::PageResult& result)
{
    const QRectF whole(QPointF(0, 0), result.size);
    if (result.labels.size() == 1 && sameRect(result.labels.first().crop, whole) &&
        result.labels.first().barcodes.isEmpty() && !result.unread.contains(whole) && sight.picture &&
        BarcodeReader::showsBarcodeBars(*sight.picture, sight.dpi))
        result.unread << whole;
}

// Labels printed too small to convert: blocks smaller than a label but
// shaped like one (not squeezed), with marks a barcode could be, that no
// label or other area takes in. A label printed at a quarter to a third of
// its size may be large enough to count as a label and still too small for
// the finder: named too. Small labels set closer than the blocks of one
// label make blocks of rows: where nothing else tells of them (the blocks,
// or barcodes read outside every label, which have the page named), the
// closer parts are looked at.
void nameLabelsPrintedSmall(const PageSight& sight, ShippingDetector::PageResult& result)
{
    if (!sight.map || !sight.picture)
        return;
    const auto printedSmall = [&](const QRectF& r) {
        const double shorter = std::min(r.width(), r.height()), longer = std::max(r.width(), r.height());
        return smallLabelShaped(r) ||
               (shorter >= smallLabelShorter && longer <= squeezedBeyond * shorter && longer < tooSmallForTheFinder);
    };
    const qsizetype unreadBefore = result.unread.size();
    const bool strays = std::any_of(sight.barcodes.begin(), sight.barcodes.end(), [&](const PageBarcode& b) {
        return std::none_of(result.labels.begin(), result.labels.end(),
                            [&](const Found& f) { return containsCentre(f.crop, b.rect.center()); });
    });
    for (const QList<InkRegion>* regions : {&sight.blocks, &sight.parts}) {
        if (regions == &sight.parts && (strays || result.unread.size() > unreadBefore))
            break;
        for (const InkRegion& block : *regions) {
            const QRectF r = block.rect;
            if (!printedSmall(r))
                continue;
            const auto taken = [&](const QRectF& area) { return area.intersects(r); };
            if (std::any_of(result.labels.begin(), result.labels.end(),
                            [&](const Found& f) { return taken(f.crop); }) ||
                std::any_of(result.others.begin(), result.others.end(), taken) ||
                std::any_of(result.unread.begin(), result.unread.end(), taken))
                continue;
            if (showsBars(sight, r) || showsBarsCloser(sight, r))
                nameUnread(result, r);
        }
    }
}

// A page where nothing at all was found (no label, nothing else, nothing
// named, no barcode read), though marks on it show as bars closer: labels
// printed so small that the ink of a row runs together into one block, or a
// strip label too narrow to look like a label, each named by its barcode's
// mark, never a blank page. Marks of about the largest one's size count.
void nameBarsOnAnEmptyPage(const PageSight& sight, ShippingDetector::PageResult& result)
{
    if (!sight.map || !sight.picture || !sight.barcodes.isEmpty() || !result.labels.isEmpty() ||
        !result.others.isEmpty() || !result.unread.isEmpty())
        return;
    QList<QRectF> marks;
    for (const InkRegion& part : sight.parts) {
        const QRectF r = part.rect;
        if (std::max(r.width(), r.height()) < tooSmallForTheFinder && showsBarsCloser(sight, r))
            marks << r;
    }
    marks = aboutTheLargest(marks);
    if (marks.isEmpty())
        return;
    for (const QRectF& r : marks)
        nameUnread(result, r);
}

// Shaped like a label of any kind, a strip label's narrow shape included,
// and no larger than one.
bool labelShaped(const QRectF& r)
{
    const double shorter = std::min(r.width(), r.height()), longer = std::max(r.width(), r.height());
    return shorter >= smallLabelShorter && longer >= smallLabelLonger && longer <= stripBeyond * shorter &&
           fitsALabel(r.size());
}

// A page where no label was found has its largest inked area stand in for
// one. An area that holds several blocks shaped like labels, of one size,
// with marks a barcode could be and none that reads, is no one label (a
// sheet of labels set closer than a label's parts, framed ones grouped by
// their frames as words are): they are named instead, as labels whose
// barcodes don't read.
void nameLabelsInTheLargestArea(const PageSight& sight, ShippingDetector::PageResult& result)
{
    if (!result.labels.isEmpty() || result.others.isEmpty() || !sight.map || !sight.picture)
        return;
    const QRectF area = result.others.first();
    QList<QRectF> blocks;
    for (const QList<InkRegion>* grouped : {&sight.parts, &sight.words}) {
        for (const InkRegion& block : *grouped) {
            const QRectF r = block.rect;
            if (containsCentre(area, r.center()) && labelShaped(r) && noBarcodeIn(sight, r) && showsBars(sight, r))
                blocks << r;
        }
        blocks = aboutTheLargest(blocks);
        if (blocks.size() > 1)
            break;
        blocks.clear();
    }
    if (blocks.isEmpty())
        return;
    // An area named whole that holds them is named by them instead.
    result.unread.removeIf([&](const QRectF& named) {
        return std::count_if(blocks.begin(), blocks.end(),
                             [&](const QRectF& r) { return containsCentre(named, r.center()); }) > 1;
    });
    for (const QRectF& r : blocks) {
        if (std::none_of(result.unread.begin(), result.unread.end(), [&](const QRectF& u) { return u.intersects(r); }))
            nameUnread(result, r);
    }
}

// Labels no crop takes, among those converted: on a sheet whose labels
// stand closer than the blocks of one label, a label whose barcode doesn't
// read at the page's look runs into its neighbours' block, which the labels
// that read account for. With every crop, area named and area taken for
// something else left out of the ink, what stays behind with marks a
// barcode could be is such a label: named, never lost unsaid. Blocks shaped
// like a label (a strip label's narrow shape included) and no larger than
// one count; so do, grouped closer (labels in frames a few points apart), the
// parts and words of the size a converted label's crop has, either way
// round: a label of the sheet's own.
void nameLabelsLeftOut(const PageSight& sight, ShippingDetector::PageResult& result)
{
    if (!sight.map || !sight.picture || result.labels.isEmpty())
        return;
    const InkMap& map = *sight.map;
    InkMap::Grid mask = sight.mask;
    mask.resize(map.ink.size(), 0);
    const auto leaveOut = [&](const QRectF& area) {
        const InkMap::PixelBounds b = map.pixelBounds(area.normalized());
        for (int y = b.y0; y <= b.y1; ++y)
            std::fill(mask.begin() + std::ptrdiff_t(y) * map.width + b.x0,
                      mask.begin() + std::ptrdiff_t(y) * map.width + b.x1 + 1, std::uint8_t(1));
    };
    for (const Found& label : result.labels)
        leaveOut(label.crop);
    for (const QRectF& area : result.others)
        leaveOut(area);
    for (const QRectF& area : result.unread)
        leaveOut(area);
    const auto near = [](double a, double b) { return std::abs(a - b) <= 0.15 * std::max(a, b); };
    const auto aCropsSize = [&](const QRectF& r) {
        return std::any_of(result.labels.begin(), result.labels.end(), [&](const Found& label) {
            const QSizeF c = label.crop.normalized().size();
            return (near(r.width(), c.width()) && near(r.height(), c.height())) ||
                   (near(r.width(), c.height()) && near(r.height(), c.width()));
        });
    };
    // Ink that runs round a crop (labels on either side of a converted one)
    // spans it: only ink that stands clear of the crops is a label left out.
    const auto clearOfCrops = [&](const QRectF& r) {
        return std::none_of(result.labels.begin(), result.labels.end(), [&](const Found& label) {
            const QRectF shared = r & label.crop.normalized();
            return shared.width() * shared.height() > 0.1 * r.width() * r.height();
        });
    };
    QList<QRectF> left;
    for (const double gap : {blockGap, partGap, wordGap}) {
        for (const InkRegion& block : map.regions(mask, gap)) {
            const QRectF r = block.rect;
            if (clearOfCrops(r) && (gap == blockGap ? labelShaped(r) : aCropsSize(r)) &&
                (showsBars(sight, r) || showsBarsCloser(sight, r)))
                left << r;
        }
        if (!left.isEmpty())
            break;
    }
    for (const QRectF& r : aboutTheLargest(left))
        nameUnread(result, r);
}

} // namespace

// The rules apply in this order: what each label holds and doubts, then the
// page taken whole that reads nothing, then the labels printed too small,
// then the labels an area standing in for one holds, then the labels no
// crop takes among those that are, then, on a page where nothing was found,
// their barcodes' marks.
void page(ShippingDetector::PageResult& result, const QList<PageBarcode>& barcodes, const std::optional<InkMap>& map,
          const InkMap::Grid& mask, const std::optional<QImage>& picture, double dpi, const CloseLook& closer)
{
    PageSight sight{barcodes, map, mask, picture, dpi, result.size, closer, {}, {}, {}};
    if (map) {
        sight.blocks = map->regions(mask, blockGap);
        sight.words = map->regions(mask, wordGap);
        sight.parts = map->regions(mask, partGap);
    }
    judgeLabels(sight, result);
    nameUnreadWholePage(sight, result);
    nameLabelsPrintedSmall(sight, result);
    nameLabelsInTheLargestArea(sight, result);
    nameLabelsLeftOut(sight, result);
    nameBarsOnAnEmptyPage(sight, result);
}

void scan(ShippingDetector::ShippingScan& scan, const QList<ShippingDetector::PageResult>& pages)
{
    for (const ShippingItem& item : scan.items) {
        if (item.page < 0 || item.page >= pages.size())
            continue;
        for (const Found& label : pages[item.page].labels) {
            if (label.doubt != Doubt::none && label.labels <= 1 && sameRect(label.crop, item.detectedCrop)) {
                scan.unsureLabels << ShippingDetector::Unsure{item.id, label.doubt};
                break;
            }
        }
    }
    // An area that looks like a label is converted as one or named; as a
    // packing slip it would print after another label with no word.
    for (int i = 0; i < pages.size(); ++i) {
        for (const QRectF& area : pages[i].unread) {
            const bool converted = std::any_of(scan.items.begin(), scan.items.end(), [&](const ShippingItem& item) {
                return item.page == i && containsCentre(item.detectedCrop, area.center());
            });
            const ShippingDetector::PageArea named{i + 1, area};
            if (!converted && !scan.unreadAreas.contains(named))
                scan.unreadAreas << named;
        }
    }
    // A page whose barcodes outside every label all lie in labels named as
    // not converted needs no second word for them.
    scan.strayBarcodePages.removeIf([&](int number) {
        const int i = number - 1;
        if (i < 0 || i >= pages.size())
            return false;
        QList<QRectF> kept;
        for (const ShippingItem& item : scan.items) {
            if (item.page == i)
                kept << item.detectedCrop;
            if (item.slip && item.slip->page == i)
                kept << item.slip->crop;
        }
        for (const ShippingDetector::PageArea& area : scan.unreadAreas) {
            if (area.page == number)
                kept << area.rect;
        }
        return std::all_of(pages[i].barcodes.begin(), pages[i].barcodes.end(), [&](const QRectF& barcode) {
            return std::any_of(kept.begin(), kept.end(),
                               [&](const QRectF& r) { return containsCentre(r, barcode.center()); });
        });
    });
}

} // namespace VodudAde::ScanCheck

