#include "Shipping/ShippingDetector.h"

#include "Shipping/Alongside.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/ConverterMeasures.h"
#include "Shipping/InkMap.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ScanCheck.h"

#include "Render/Canvas.h"

#include <QPainter>
#include <QSet>
#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <tuple>
#include <utility>

namespace VodudAde::ShippingDetector {

using namespace ConverterMeasures;

namespace {

QString whole(double value)
{
    return QString::number((long long)std::round(value));
}

bool containsCentre(const QRectF& rect, const QPointF& p)
{
    const QRectF r = rect.normalized();
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// Where a barcode read in a picture of an area lies in page points.
QRectF inArea(const FoundBarcode& barcode, const QRectF& area)
{
    const QRectF a = area.normalized();
    const QRectF& b = barcode.box;
    return QRectF(a.left() + b.x() * a.width(), a.top() + b.y() * a.height(), b.width() * a.width(),
                  b.height() * a.height());
}

double longerSide(const QRectF& rect)
{
    return std::max(std::abs(rect.width()), std::abs(rect.height()));
}

} // namespace

QString layoutKey(const QString& producer, const QSizeF& page, ShippingPreset preset, int position, int count,
                  const QRectF& crop)
{
    const QRectF c = crop.normalized();
    return QStringList{producer,
                       whole(page.width()) + u'x' + whole(page.height()),
                       rawValue(preset),
                       QString::number(position + 1) + u'/' + QString::number(count),
                       QStringList{whole(c.x() / 36), whole(c.y() / 36), whole(c.width() / 36),
                                   whole(c.height() / 36)}
                           .join(u',')}
        .join(u'|');
}

QStringList barcodesInside(const QList<PageBarcode>& barcodes, const QRectF& rect)
{
    QStringList payloads;
    for (const PageBarcode& found : barcodes) {
        if (containsCentre(rect, found.rect.center()))
            payloads << found.barcode.payload;
    }
    return payloads;
}

QuarterTurn turn(const QList<PageBarcode>& barcodes, std::optional<QuarterTurn> fallback, const QRectF& label,
                 const Reread& reread)
{
    const PageBarcode* main = nullptr;
    double longest = -1;
    bool squareCode = false;
    for (const PageBarcode& found : barcodes) {
        if (!containsCentre(label, found.rect.center()))
            continue;
        if (!found.barcode.isLinear) {
            squareCode = true;
            continue;
        }
        const double side = longerSide(found.rect);
        if (side > longest) {
            longest = side;
            main = &found;
        }
    }
    if (!main) {
        // A square code that reads while no linear barcode does is most often
        // a label whose tracking barcode, beside it, is drawn too finely for
        // the page's picture (a scan's bars resampled between pixels): the
        // label is read again closer, and stands by that barcode rather than
        // by its shape, which can't tell upright from upside down.
        if (squareCode && reread) {
            const FoundBarcode* closer = nullptr;
            const QList<FoundBarcode> again = reread(label);
            for (const FoundBarcode& found : again) {
                if (found.isLinear && (!closer || longerSide(inArea(found, label)) > longerSide(inArea(*closer, label))))
                    closer = &found;
            }
            if (closer)
                return QuarterTurns::undoing(closer->degrees);
        }
        if (fallback && label.width() > label.height())
            return *fallback;
        return label.width() > sidewaysBeyond * label.height() ? QuarterTurn::right : QuarterTurn::none;
    }
    double angle = main->barcode.degrees;
    if (QuarterTurns::vote(angle, main->rect) == false && reread) {
        const double grow = 0.15 * longest;
        const QRectF area = main->rect.normalized().adjusted(-grow, -grow, grow, grow);
        for (const FoundBarcode& again : reread(area)) {
            if (again.payload == main->barcode.payload && QuarterTurns::vote(again.degrees, main->rect) == true) {
                angle = again.degrees;
                break;
            }
        }
    }
    return QuarterTurns::undoing(angle);
}

void orderLabels(QList<Found>& labels)
{
    auto before = [](const Found& a, const Found& b) {
        const double topA = a.crop.normalized().bottom(), topB = b.crop.normalized().bottom();
        if (std::abs(topA - topB) > sameRow)
            return topA > topB;
        return a.crop.normalized().left() < b.crop.normalized().left();
    };
    for (qsizetype i = 1; i < labels.size(); ++i) {
        for (qsizetype j = i; j > 0 && before(labels[j], labels[j - 1]); --j)
            labels.swapItemsAt(j, j - 1);
    }
}

void orderByArea(QList<QRectF>& areas)
{
    auto area = [](const QRectF& r) { return std::abs(r.width() * r.height()); };
    for (qsizetype i = 1; i < areas.size(); ++i) {
        for (qsizetype j = i; j > 0 && area(areas[j]) > area(areas[j - 1]); --j)
            areas.swapItemsAt(j, j - 1);
    }
}

bool isLabelSized(const QSizeF& size)
{
    const double shorter = std::min(size.width(), size.height()), longer = std::max(size.width(), size.height());
    return shorter <= largestLabelShorter && longer <= largestLabelLonger;
}

namespace {

QuarterTurn shapeTurn(const QRectF& area)
{
    return area.width() > sidewaysBeyond * area.height() ? QuarterTurn::right : QuarterTurn::none;
}

// The longest linear barcode whose centre lies in an area.
std::optional<QRectF> longestLinear(const QList<PageBarcode>& barcodes, const QRectF& area)
{
    std::optional<QRectF> longest;
    for (const PageBarcode& b : barcodes) {
        if (b.barcode.isLinear && containsCentre(area, b.rect.center()) &&
            (!longest || longerSide(b.rect) > longerSide(*longest)))
            longest = b.rect.normalized();
    }
    return longest;
}

QRectF grown(const QRectF& rect, double by, const QRectF& page)
{
    return rect.normalized().adjusted(-by, -by, by, by) & page;
}

// The barcodes on the page's picture; `beforeReading` runs once the picture
// is known to show something a barcode could be, before the search.
QList<PageBarcode> pageBarcodes(const ShippingSourcePage& page, const std::optional<QImage>& image, double dpi,
                                const QSizeF& size, const std::function<void()>& beforeReading)
{
    QList<PageBarcode> list;
    if (!image)
        return list;
    if (!BarcodeReader::mayHoldSymbols(*image, dpi)) {
        if (page.source)
            page.source->noteNoSymbols(page.index);
        return list;
    }
    beforeReading();
    for (const FoundBarcode& barcode : BarcodeReader::read(*image)) {
        const QRectF& b = barcode.box;
        list << PageBarcode{QRectF(b.x() * size.width(), b.y() * size.height(), b.width() * size.width(),
                                   b.height() * size.height()),
                            barcode};
    }
    return list;
}

// The coarse map of the page's ink.
std::optional<InkMap> inkMap(const ShippingSourcePage& page, const QSizeF& size)
{
    const auto pixels = InkMap::pixelSize(size, inkMapDPI);
    if (!pixels)
        return std::nullopt;
    QImage grey(*pixels, QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    grey.fill(255);
    {
        QPainter painter(&grey);
        Canvas canvas(painter, QSizeF(*pixels), 1.0);
        canvas.scale(pixels->width() / size.width(), pixels->height() / size.height());
        canvas.clip(QRectF(QPointF(0, 0), size));
        ShippingRenderer::drawPDFPage(page, canvas, true);
    }
    return InkMap::fromImage(grey, size);
}

// A plain frame larger than any label, round a label's barcode (round the
// whole page, or round a label and what is printed beside it), is no label's
// edge, but would hold all it encloses in one block: its lines are masked as
// cut lines are. A line of the frame is a row or column at the block's edge
// inked nearly all along it. A packing slip's own frame, round no barcode,
// stays. Whether any was masked.
bool maskFrames(const InkMap& map, InkMap::Grid& mask, const QList<PageBarcode>& barcodes)
{
    bool masked = false;
    // A frame within a frame is found once the outer one is masked.
    for (int round = 0; round < 3; ++round) {
        bool found = false;
        for (const InkRegion& region : map.regions(mask, blockGap)) {
            if (ScanCheck::fitsALabel(region.rect.size()) ||
                std::none_of(barcodes.begin(), barcodes.end(),
                             [&](const PageBarcode& b) { return containsCentre(region.rect, b.rect.center()); }))
                continue;
            const InkMap::PixelBounds b = map.pixelBounds(region.rect.adjusted(0.1, 0.1, -0.1, -0.1));
            if (b.x1 - b.x0 < 8 || b.y1 - b.y0 < 8)
                continue;
            const auto clean = [&](int x, int y) {
                const std::size_t i = std::size_t(y) * map.width + x;
                return map.ink[i] && !mask[i];
            };
            // A frame's line is unbroken but for a speck, though it may
            // fall short of the block's corners: framed labels set side by
            // side, joined in one block, leave the gap between them in the
            // line their frames' edges make.
            const auto line = [&](int length, const std::function<bool(int)>& inkedAt) {
                int inked = 0, blank = 0, widestGap = 0;
                for (int i = 0; i < length; ++i) {
                    if (inkedAt(i)) {
                        widestGap = std::max(widestGap, inked > 0 ? blank : 0);
                        blank = 0;
                        ++inked;
                    } else {
                        ++blank;
                    }
                }
                return inked >= frameInked * length && widestGap <= 1;
            };
            const auto rowLine = [&](int y) {
                return line(b.x1 - b.x0 + 1, [&](int i) { return clean(b.x0 + i, y); });
            };
            const auto columnLine = [&](int x) {
                return line(b.y1 - b.y0 + 1, [&](int i) { return clean(x, b.y0 + i); });
            };
            // Within two pixels of each edge, for a line drawn between two.
            QList<int> top, bottom, left, right;
            for (int d = 0; d <= 2; ++d) {
                if (rowLine(b.y0 + d))
                    top << b.y0 + d;
                if (rowLine(b.y1 - d))
                    bottom << b.y1 - d;
                if (columnLine(b.x0 + d))
                    left << b.x0 + d;
                if (columnLine(b.x1 - d))
                    right << b.x1 - d;
            }
            if (top.isEmpty() || bottom.isEmpty() || left.isEmpty() || right.isEmpty())
                continue;
            for (const int y : top + bottom) {
                for (int x = b.x0; x <= b.x1; ++x)
                    mask[std::size_t(y) * map.width + x] = 1;
            }
            for (const int x : left + right) {
                for (int y = b.y0; y <= b.y1; ++y)
                    mask[std::size_t(y) * map.width + x] = 1;
            }
            found = masked = true;
        }
        if (!found)
            break;
    }
    return masked;
}

// A label's converted picture shows something: a crop of blank paper, or a
// page so large that its label shrinks to a speck, is no label.
bool hasInk(const ShippingSourcePage& page, const std::optional<InkMap>& map, const InkMap::Grid& mask,
            const Found& label)
{
    if (map)
        return map->tighten(mask, label.crop).has_value();
    const auto picture = ShippingRenderer::labelImage(page, label.crop, label.turn, QSizeF(labelWidth, labelLength), inkMapDPI, true);
    if (!picture)
        return false;
    for (int y = 0; y < picture->height(); ++y) {
        const uchar* row = picture->constScanLine(y);
        if (std::any_of(row, row + picture->width(), [](uchar grey) { return grey < InkMap::inkBelow; }))
            return true;
    }
    return false;
}

bool largeEnoughForALabel(const QRectF& rect)
{
    return ScanCheck::largeEnoughForALabel(rect.size());
}

int countInside(const QList<QRectF>& rects, const QRectF& area)
{
    return int(std::count_if(rects.begin(), rects.end(),
                             [&](const QRectF& r) { return containsCentre(area, r.center()); }));
}

using Sides = std::pair<QRectF, QRectF>;

// Of the bands of blank paper right across an area, either way, at least
// `narrowestBand` wide and with ink on both sides, the one that `rank` (given
// the two sides, cut in the band's middle, and the band's width in pixels)
// puts highest above 0, whose sides `accept` takes.
std::optional<Sides> bestCut(const InkMap& map, const InkMap::Grid& mask, const QRectF& area,
                             const std::function<bool(const Sides&)>& accept,
                             const std::function<double(const Sides&, int)>& rank, double narrowestBand = ConverterMeasures::narrowestBand)
{
    const InkMap::PixelBounds b = map.pixelBounds(area);
    if (b.x1 < b.x0 || b.y1 < b.y0)
        return std::nullopt;
    const int columns = b.x1 - b.x0 + 1, rows = b.y1 - b.y0 + 1;
    std::vector<int> inColumn(columns, 0), inRow(rows, 0);
    for (int y = b.y0; y <= b.y1; ++y) {
        for (int x = b.x0; x <= b.x1; ++x) {
            const std::size_t i = std::size_t(y) * map.width + x;
            if (map.ink[i] && !mask[i]) {
                ++inColumn[x - b.x0];
                ++inRow[y - b.y0];
            }
        }
    }
    // Wider than the widest space between the bars of a barcode, unless
    // the caller knows what lies on each side.
    const int narrowest = map.pixels(narrowestBand);
    std::optional<Sides> best;
    double highest = 0;
    const auto bands = [&](const std::vector<int>& profile, const std::function<Sides(double)>& split) {
        const int n = int(profile.size());
        int i = 0;
        while (i < n && profile[i] == 0)
            ++i;
        while (i < n) {
            if (profile[i] != 0) {
                ++i;
                continue;
            }
            int end = i;
            while (end < n && profile[end] == 0)
                ++end;
            if (end < n && end - i >= narrowest) {
                const Sides sides = split((i + end) / 2.0);
                const double score = rank(sides, end - i);
                if (score > highest && accept(sides)) {
                    highest = score;
                    best = sides;
                }
            }
            i = end;
        }
    };
    const QRectF r = area.normalized();
    bands(inColumn, [&](double middle) {
        const double x = std::clamp((b.x0 + middle) * map.unit, r.left(), r.right());
        return Sides(QRectF(QPointF(r.left(), r.top()), QPointF(x, r.bottom())),
                     QRectF(QPointF(x, r.top()), QPointF(r.right(), r.bottom())));
    });
    bands(inRow, [&](double middle) {
        const double y = std::clamp(map.pageSize.height() - (b.y0 + middle) * map.unit, r.top(), r.bottom());
        return Sides(QRectF(QPointF(r.left(), y), QPointF(r.right(), r.bottom())),
                     QRectF(QPointF(r.left(), r.top()), QPointF(r.right(), y)));
    });
    return best;
}

// The widest band of blank paper right across an area, at least
// `narrowestBand` wide, whose two sides `accept` takes.
std::optional<Sides> widestCut(const InkMap& map, const InkMap::Grid& mask, const QRectF& area,
                               const std::function<bool(const Sides&)>& accept, double narrowestBand = ConverterMeasures::narrowestBand)
{
    return bestCut(
        map, mask, area, accept, [](const Sides&, int width) { return double(width); }, narrowestBand);
}

// An area cut along blank bands for as long as `accept` takes the two sides.
QList<QRectF> cutWhile(const InkMap& map, const InkMap::Grid& mask, const QRectF& area,
                       const std::function<bool(const Sides&)>& accept, double narrowestBand = ConverterMeasures::narrowestBand)
{
    // A narrower band only where no band wider than a barcode's spaces
    // will do: small labels' own blocks stand that close.
    auto cut = widestCut(map, mask, area, accept);
    if (!cut && narrowestBand < ConverterMeasures::narrowestBand)
        cut = widestCut(map, mask, area, accept, narrowestBand);
    if (!cut)
        return {area};
    return cutWhile(map, mask, cut->first, accept, narrowestBand) +
           cutWhile(map, mask, cut->second, accept, narrowestBand);
}

// Labels set closer than the gap that joins blocks of ink make one block: the
// parts of an area, cut along blank bands, that could each be a label.
QList<QRectF> possibleLabels(const InkMap& map, const InkMap::Grid& mask, const QRectF& area)
{
    const auto labelSized = [&](const QRectF& side) {
        const auto inked = map.tighten(mask, side);
        return inked && largeEnoughForALabel(*inked);
    };
    const auto accept = [&](const Sides& sides) { return labelSized(sides.first) && labelSized(sides.second); };
    // Ink too large for one label is parted along narrower bands too:
    // framed labels 8 pt apart leave no wider one.
    QList<QRectF> parts;
    for (const QRectF& part : cutWhile(map, mask, area, accept)) {
        const auto inked = map.tighten(mask, part);
        if (inked && !ScanCheck::fitsALabel(inked->size()))
            parts << cutWhile(map, mask, part, accept, narrowestGap);
        else
            parts << part;
    }
    return parts;
}

// An area that holds several labels, cut apart along the blank bands between
// them for as long as a part still holds more than one: labels set closer
// than the gap that joins blocks of ink make one block. A label is known by
// its main barcode, or by an area that looks like a label where nothing reads
// (`unread`). One label's parts, held together by its frame or by a barcode
// right across it, rarely have a band between them, and then seldom with a
// main barcode on each side; but a frameless label's words above its barcode
// may look like a label where nothing reads. So with fewer than two main
// barcodes the parts must all be the same size, as labels on a sheet are,
// within a twentieth. `codes` are every barcode read on the page.
QList<QRectF> labelsApart(const InkMap& map, const InkMap::Grid& mask, const QRectF& area, const QList<QRectF>& mains,
                          const QList<QRectF>& unread, const QList<QRectF>& codes)
{
    QList<QRectF> marks;
    for (const QRectF& r : mains + unread) {
        if (containsCentre(area, r.center()))
            marks << r;
    }
    // One label's ink joined to more than one label holds (a neighbour's
    // address or a slip closer than the gap that joins ink): what holds no
    // barcode is cut off, to join its own label or stay apart.
    if (marks.size() == 1) {
        const auto tooLarge = [&](const QRectF& r) {
            const auto inked = map.tighten(mask, r);
            return inked && !ScanCheck::fitsALabel(inked->size());
        };
        if (!tooLarge(area))
            return {area};
        return cutWhile(map, mask, area, [&](const Sides& sides) {
            const int first = countInside(marks, sides.first), second = countInside(marks, sides.second);
            const QRectF& bare = first > 0 ? sides.second : sides.first;
            return first + second == 1 && countInside(codes, bare) == 0 && tooLarge(sides.first | sides.second);
        });
    }
    if (marks.size() < 2)
        return {area};
    // A band narrower than a barcode's widest space is enough here: each
    // side must hold a label's mark, and framed labels 8 pt apart leave
    // little more than that between their frames.
    const QList<QRectF> parts = cutWhile(
        map, mask, area,
        [&](const Sides& sides) {
            return countInside(marks, sides.first) > 0 && countInside(marks, sides.second) > 0;
        },
        narrowestGap);
    const auto near = [](double x, double y) { return std::abs(x - y) <= 0.05 * std::max(x, y); };
    const auto alike = [&](const QRectF& a, const QRectF& b) {
        const auto one = map.tighten(mask, a), two = map.tighten(mask, b);
        return one && two && near(one->width(), two->width()) && near(one->height(), two->height());
    };
    if (countInside(mains, area) >= 2) {
        // A part known only by an area where nothing reads must look like
        // a label known by its barcode: on a sheet of labels filled with
        // lines, a label's address may stand apart from its barcode's
        // block and look like a label of its own.
        const bool unreadAlike = std::all_of(parts.begin(), parts.end(), [&](const QRectF& part) {
            return countInside(mains, part) > 0 || std::any_of(parts.begin(), parts.end(), [&](const QRectF& other) {
                       return countInside(mains, other) > 0 && alike(part, other);
                   });
        });
        if (unreadAlike || marks.size() == countInside(mains, area))
            return parts;
        return cutWhile(
            map, mask, area,
            [&](const Sides& sides) {
                return countInside(mains, sides.first) > 0 && countInside(mains, sides.second) > 0;
            },
            narrowestGap);
    }
    const auto first = map.tighten(mask, parts.first());
    for (const QRectF& part : parts) {
        const auto inked = map.tighten(mask, part);
        if (!first || !inked || !near(first->width(), inked->width()) || !near(first->height(), inked->height()))
            return {area};
    }
    return parts;
}

// A label's block of ink may hold more than one label can be: a receipt or a
// note set beside it closer than the gap that joins blocks. What stands
// across a blank band from the label, holding no barcode and nothing that
// looks like a label where nothing reads (`unread`), and no band as wide
// within it (the band runs between it and the label, not between its own
// lines), is cut away, as little as leaves the label no larger than one: a
// frameless label's address, across white from its barcode, stays with it.
// An area that holds no more than one label can is kept whole, but for what
// stands off the ends of the label's lines (the way its main linear barcode
// runs): a white band that runs the label's whole length there parts no
// label's own blocks, which its barcode and address lines span. Across its
// lines too, a framed label is whole within its frame, and a frameless one
// takes nothing on its bottom side deeper than a last line set apart: a 4 × 4
// label and a receipt beside it together are no larger than one 4 × 6 label.
QRectF withoutBeside(const InkMap& map, const InkMap::Grid& mask, const QRectF& area,
                     const QList<PageBarcode>& barcodes, const QList<QRectF>& unread)
{
    QRectF kept = area;
    const auto inside = [&](const QRectF& side) {
        return std::count_if(barcodes.begin(), barcodes.end(),
                             [&](const PageBarcode& b) { return containsCentre(side, b.rect.center()); });
    };
    const auto label = [&](const Sides& sides) { return inside(sides.first) > 0 ? sides.first : sides.second; };
    const auto beside = [&](const Sides& sides) { return inside(sides.first) > 0 ? sides.second : sides.first; };
    const std::optional<QRectF> main = longestLinear(barcodes, area);
    // Whether the label's lines run along the page's rows, as its main
    // barcode's bars lie: by their shape, or, for bars about as long as they
    // are tall (a short code on a narrow label), by the way the code reads.
    const bool alongRows = [&] {
        if (!main)
            return false;
        if (std::max(main->width(), main->height()) >= squareBarsBelow * std::min(main->width(), main->height()))
            return main->width() > main->height();
        const auto code = std::find_if(barcodes.begin(), barcodes.end(), [&](const PageBarcode& b) {
            return b.barcode.isLinear && sameRect(b.rect.normalized(), *main);
        });
        return code != barcodes.end() ? ScanCheck::readsAcross(*code) : main->width() > main->height();
    }();
    // What stands at the end of the main barcode's bars, within their rows
    // and a line or two beyond them, is the barcode's own block: a 2D code
    // beside them that doesn't read, with their number under it. A receipt
    // or a note beside a label runs past them.
    const auto byTheBars = [&](const Sides& sides) {
        const auto other = map.tighten(mask, beside(sides));
        if (!main || !other)
            return false;
        return alongRows
                   ? other->top() >= main->top() - fewLines && other->bottom() <= main->bottom() + fewLines
                   : other->left() >= main->left() - fewLines && other->right() <= main->right() + fewLines;
    };
    // Sides cut by a band that stands share their top and bottom.
    const auto standing = [](const Sides& sides) {
        return std::abs(sides.first.top() - sides.second.top()) < 0.01 &&
               std::abs(sides.first.bottom() - sides.second.bottom()) < 0.01;
    };
    const auto offLineEnds = [&](const Sides& sides) {
        return main && standing(sides) == alongRows && !byTheBars(sides);
    };
    // A framed label: a barcode's bars alone, inked along all four edges,
    // are no frame.
    const auto framedLabel = [&](const QRectF& r) {
        const auto ink = map.tighten(mask, r);
        return ink && largeEnoughForALabel(*ink) && ScanCheck::framed(map, mask, r);
    };
    // Across the label's lines, a framed label is whole within its frame;
    // a frameless one takes nothing on its bottom side deeper than a last
    // line set apart. On its top side, a frameless label's own address lines
    // may stand as far apart as a receipt or a note: they stay.
    const auto notItsOwn = [&](const Sides& sides) {
        const QRectF own = label(sides);
        const QPointF up = ScanCheck::topOf(barcodes, own);
        const auto ink = map.tighten(mask, own), other = map.tighten(mask, beside(sides));
        if (up.isNull() || !ink || !other)
            return false;
        if (framedLabel(own))
            return true;
        // Off the ends of its lines, what stands beside is the question
        // above, not this one.
        if (standing(sides) == (up.x() == 0))
            return false;
        return QPointF::dotProduct(other->center() - ink->center(), up) < 0 &&
               (up.x() != 0 ? other->width() : other->height()) > fewLines;
    };
    while (true) {
        const auto inked = map.tighten(mask, kept);
        if (!inked)
            return kept;
        const bool oversized = !ScanCheck::fitsALabel(inked->size());
        const qsizetype codes = inside(kept);
        const auto accept = [&](const Sides& sides) {
            const auto whole = map.tighten(mask, label(sides));
            return inside(label(sides)) == codes && whole && ScanCheck::fitsALabel(whole->size()) &&
                   countInside(unread, beside(sides)) == 0 && (oversized || offLineEnds(sides) || notItsOwn(sides));
        };
        const auto rank = [&](const Sides& sides, int width) {
            const QRectF r = label(sides);
            if (inside(r) != codes)
                return 0.0;
            // The widest band within what stands beside: ranked, none
            // taken.
            int within = 0;
            bestCut(map, mask, map.tighten(mask, beside(sides)).value_or(beside(sides)),
                    [](const Sides&) { return true; },
                    [&](const Sides&, int inner) {
                        within = std::max(within, inner);
                        return 0.0;
                    });
            return within < width ? r.width() * r.height() : 0.0;
        };
        // A framed label's side is known: a narrower band parts it from
        // what stands beside its frame, as it parts framed labels, before
        // any band within what stands there, and however wide those are.
        auto cut = bestCut(
            map, mask, kept,
            [&](const Sides& sides) { return accept(sides) && framedLabel(label(sides)); },
            [&](const Sides& sides, int) {
                const QRectF r = label(sides);
                return inside(r) == codes ? r.width() * r.height() : 0.0;
            },
            narrowestGap);
        if (!cut)
            cut = bestCut(map, mask, kept, accept, rank);
        if (!cut)
            return kept;
        kept = label(*cut);
    }
}

// Barcodes printed small, as on a sheet of labels at less than half their
// size, don't read at the page's resolution, though the check reads them at
// its own. The parts of the page's areas that could be labels and hold no
// barcode read yet are read again closer where a glance at the page's picture
// shows something a barcode could be; what reads there joins the page's list.
// A small part is read as close as a whole label is at the check's
// resolution, up to twice that, but never closer than the page holds: a page
// that is nothing but pictures shows nothing finer than they do, and where
// they are no finer than the page's picture, its part of that picture is read
// again instead of drawn anew. The parts where even that reads nothing are
// returned.
QList<QRectF> readCloser(const ShippingSourcePage& page, const std::optional<QImage>& picture, double dpi,
                         const InkMap& map, const InkMap::Grid& mask, const QList<QRectF>& areas,
                         QList<PageBarcode>& barcodes)
{
    QList<QRectF> unread;
    if (!picture)
        return unread;
    const QSizeF size = ShippingRenderer::size(page);
    const QRect pixels = picture->rect();
    const QRectF whole(QPointF(0, 0), size);
    const double k = dpi / 72;
    const double finest = page.source ? page.source->finestResolution(page.index).value_or(qInf()) : qInf();
    for (const QRectF& area : areas) {
        for (const QRectF& part : possibleLabels(map, mask, area)) {
            // A 2D code that reads says nothing of the tracking barcode
            // beside it, whose finer bars may not read at the page's
            // resolution: only a linear barcode read makes a part known.
            const QRectF close = grown(part, cropMargin, whole);
            if (std::any_of(barcodes.begin(), barcodes.end(), [&](const PageBarcode& b) {
                    return b.barcode.isLinear && containsCentre(close, b.rect.center());
                }))
                continue;
            const QRect glance = QRectF(close.left() * k, (size.height() - close.bottom()) * k, close.width() * k,
                                        close.height() * k)
                                     .toAlignedRect() &
                                 pixels;
            if (glance.isEmpty())
                continue;
            const QImage seen = picture->copy(glance);
            if (!BarcodeReader::mayHoldSymbols(seen, dpi))
                continue;
            const double longer = std::max(close.width(), close.height());
            const double wantedDPI = std::clamp(ConversionCheck::sourceDPI * labelLength / longer,
                                                ConversionCheck::sourceDPI, 2 * ConversionCheck::sourceDPI);
            const double closeDPI = std::min(wantedDPI, finest);
            // What the picture read covers, in page points.
            QRectF drawn = close;
            std::optional<QImage> image;
            if (closeDPI <= dpi) {
                image = seen;
                drawn = QRectF(glance.x() / k, size.height() - (glance.y() + glance.height()) / k, glance.width() / k,
                               glance.height() / k);
            } else {
                image = ShippingRenderer::cropImage(page, close, closeDPI);
            }
            // A picture holds nothing finer than its own pixels, but bars a
            // pixel or so wide read far better once smoothly enlarged: a
            // small part is enlarged to what it would be drawn at, which
            // costs little beside drawing it again.
            if (image && wantedDPI > 1.05 * std::max(closeDPI, dpi) && !image->isNull()) {
                const double by = wantedDPI / (closeDPI <= dpi ? dpi : closeDPI);
                image = image->scaled(qRound(image->width() * by), qRound(image->height() * by), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation);
            }
            const QList<FoundBarcode> read = image ? BarcodeReader::read(*image) : QList<FoundBarcode>();
            for (const FoundBarcode& barcode : read) {
                const QRectF& b = barcode.box;
                const QRectF rect(drawn.left() + b.x() * drawn.width(), drawn.top() + b.y() * drawn.height(),
                                  b.width() * drawn.width(), b.height() * drawn.height());
                // The 2D code already read on the page, read again.
                if (std::none_of(barcodes.begin(), barcodes.end(), [&](const PageBarcode& known) {
                        return known.barcode.payload == barcode.payload && known.rect.intersects(rect);
                    }))
                    barcodes << PageBarcode{rect, barcode};
            }
            // Bold type or shading may pass the glance, and are read; but
            // only bars as a barcode prints them make an area look like a
            // label, unless it is as small as a label printed at half its
            // size or less, whose bars print short and run together.
            if (read.isEmpty() && (longer < halfSizeLabel || BarcodeReader::showsBarcodeBars(seen, dpi)))
                unread << close;
        }
    }
    return unread;
}

// The barcodes in an area that each stand for a label of their own, as on a
// sheet of labels: linear ones of distinct payloads that look like the area's
// longest, of its symbology, with as many characters and bars at least 0.8 as
// long. A label's second barcode (a postal code beside the tracking number)
// differs in one of these.
QList<QRectF> mainBarcodes(const QList<PageBarcode>& barcodes, const QRectF& area)
{
    const PageBarcode* longest = nullptr;
    const auto length = [](const QRectF& r) { return std::max(std::abs(r.width()), std::abs(r.height())); };
    for (const PageBarcode& found : barcodes) {
        if (found.barcode.isLinear && containsCentre(area, found.rect.center()) &&
            (!longest || length(found.rect) > length(longest->rect)))
            longest = &found;
    }
    QList<QRectF> mains;
    if (!longest)
        return mains;
    QSet<QString> payloads;
    for (const PageBarcode& found : barcodes) {
        const FoundBarcode& b = found.barcode;
        if (b.isLinear && containsCentre(area, found.rect.center()) && b.symbology == longest->barcode.symbology &&
            b.payload.size() == longest->barcode.payload.size() &&
            length(found.rect) >= asLongAsMain * length(longest->rect) && !payloads.contains(b.payload)) {
            payloads.insert(b.payload);
            mains << found.rect;
        }
    }
    return mains;
}

} // namespace

QList<FoundBarcode> rereadBarcodes(const ShippingSourcePage& page, const QRectF& area)
{
    for (double dpi : {300.0, 220.0, 170.0}) {
        const auto image = ShippingRenderer::cropImage(page, area, dpi);
        if (!image)
            continue;
        // Each barcode's angle is weighed against its own bars, not the
        // area's shape: an area around one barcode has the barcode's shape,
        // but a whole label read again seldom does (the bars of an upright
        // label lie across its length).
        QList<FoundBarcode> selected;
        for (const FoundBarcode& barcode : BarcodeReader::read(*image)) {
            if (QuarterTurns::vote(barcode.degrees, inArea(barcode, area)) != false)
                selected << barcode;
        }
        if (!selected.isEmpty())
            return selected;
    }
    return {};
}

namespace {

// What the analysis of a page keeps for the check of its result.
struct Seen {
    std::optional<InkMap> map;
    InkMap::Grid mask;
    QList<PageBarcode> barcodes;
    std::optional<QImage> picture;
    double dpi = 0;
};

PageResult analyzeInk(const ShippingSourcePage& page, ShippingPreset preset, Seen& seen);

// Where the labels of a page are looked for: with the page's own size, or
// a label sized page in the automatic preset, the whole page.
bool wholePageLabel(ShippingPreset preset, const QSizeF& size)
{
    return preset == ShippingPreset::wholePage || (preset == ShippingPreset::automatic && isLabelSized(size));
}

// A label found by its ink: the ink's region, grown a little.
QRectF regionCrop(const InkRegion& region, const QRectF& whole)
{
    return grown(region.rect, cropMargin, whole);
}

bool largeEnoughForALabel(const InkRegion& region)
{
    return largeEnoughForALabel(region.rect);
}

// A preset's label: its region tightened to its ink, grown a little.
QRectF presetCrop(const InkMap& map, const InkMap::Grid& mask, ShippingPreset preset, const QSizeF& size)
{
    const QRectF whole(QPointF(0, 0), size);
    const QRectF p = *ShippingPresets::region(preset, size);
    const auto tight = map.tighten(mask, p);
    return tight ? grown(*tight, cropMargin, whole) : p;
}

// The crops the page's labels can take, before its barcodes are known: the
// checks of those that turn out labels can read them ahead.
QList<QRectF> possibleCrops(const std::optional<InkMap>& map, const InkMap::Grid& mask, ShippingPreset preset,
                           const QSizeF& size)
{
    const QRectF whole(QPointF(0, 0), size);
    if (!map || wholePageLabel(preset, size))
        return {whole};
    if (preset != ShippingPreset::automatic)
        return {presetCrop(*map, mask, preset, size)};
    QList<QRectF> crops;
    for (const InkRegion& region : map->regions(mask, blockGap)) {
        if (largeEnoughForALabel(region))
            crops << regionCrop(region, whole);
    }
    return crops;
}

} // namespace

PageResult analyze(const ShippingSourcePage& page, ShippingPreset preset)
{
    Seen seen;
    PageResult result = analyzeInk(page, preset, seen);
    result.labels.removeIf([&](const Found& label) { return !hasInk(page, seen.map, seen.mask, label); });
    ScanCheck::page(result, seen.barcodes, seen.map, seen.mask, seen.picture, seen.dpi,
                    [&page](const QRectF& area, double dpi) { return ShippingRenderer::cropImage(page, area, dpi); });
    if (page.source && page.source->aheadPool()) {
        QList<QRectF> crops;
        for (const Found& label : result.labels)
            crops << label.crop;
        page.source->keepAheadOnly(page.index, crops);
    }
    return result;
}

namespace {

// A label without a frame may have white right across it, between its
// address and its barcode: its blocks of ink then stand apart, and only the
// barcode's is found as the label. Each block that belongs with a label (on
// its top's side, across nothing but white, with no other barcode, the two
// together no larger than a label) joins it, the nearest first, so that on a
// sheet each label's blocks join their own barcode and not a neighbour's. A
// packing slip or instructions beside a label make it larger than one and
// stay off it. Only once every label has its address do blocks around it
// join (a last line set apart below the barcode): by then a neighbour's
// address is in the neighbour's crop, and no longer beside this one. A line
// nearer the label above, around which it belongs, waits for that label
// rather than join the one below as its top; and a line waits for the label
// whose main barcode stands nearer while that label may still take it (it
// belongs around it, or it hasn't its address yet): on a sheet the label
// above's last line, set apart below its barcode, may stand nearer the edge
// of the label below, across the gutter, than its own label's.
void joinBelonging(PageResult& result, const InkMap& map, const InkMap::Grid& mask, const QList<InkRegion>& blocks,
                   const QList<PageBarcode>& barcodes)
{
    const QRectF whole(QPointF(0, 0), result.size);
    const auto gapBetween = [](const QRectF& crop, const QRectF& block) {
        return std::max({block.top() - crop.bottom(), crop.top() - block.bottom(), block.left() - crop.right(),
                         crop.left() - block.right()});
    };
    while (true) {
        const qsizetype count = result.labels.size();
        QList<QList<QRectF>> tops(count), arounds(count);
        for (qsizetype i = 0; i < count; ++i) {
            if (result.labels[i].labels > 1)
                continue;
            QList<QRectF> others;
            for (qsizetype k = 0; k < count; ++k) {
                if (k != i)
                    others << result.labels[k].crop;
            }
            const QRectF crop = result.labels[i].crop.normalized();
            tops[i] = ScanCheck::belonging(map, mask, blocks, barcodes, crop, others, ScanCheck::Reach::top);
            arounds[i] = ScanCheck::belonging(map, mask, blocks, barcodes, crop, others, ScanCheck::Reach::around);
        }
        const auto nearerElsewhere = [&](qsizetype i, const QRectF& block, double gap) {
            for (qsizetype k = 0; k < count; ++k) {
                if (k != i && arounds[k].contains(block) &&
                    gapBetween(result.labels[k].crop.normalized(), block) < gap)
                    return true;
            }
            return false;
        };
        QList<std::optional<QRectF>> mains;
        for (const Found& label : result.labels)
            mains << longestLinear(barcodes, label.crop);
        const auto nearerBarcodeElsewhere = [&](qsizetype i, const QRectF& block) {
            if (!mains[i])
                return false;
            const double own = gapBetween(*mains[i], block);
            for (qsizetype k = 0; k < count; ++k) {
                if (k != i && mains[k] && gapBetween(*mains[k], block) < own &&
                    (arounds[k].contains(block) || !tops[k].isEmpty()))
                    return true;
            }
            return false;
        };
        qsizetype best = -1;
        QRectF bestBlock;
        double nearest = 0;
        for (const bool top : {true, false}) {
            for (qsizetype i = 0; i < count; ++i) {
                const QRectF crop = result.labels[i].crop.normalized();
                for (const QRectF& block : top ? tops[i] : arounds[i]) {
                    const double gap = gapBetween(crop, block);
                    if ((top && nearerElsewhere(i, block, gap)) || nearerBarcodeElsewhere(i, block))
                        continue;
                    if (best < 0 || gap < nearest) {
                        best = i;
                        bestBlock = block;
                        nearest = gap;
                    }
                }
            }
            if (best >= 0)
                break;
        }
        if (best < 0)
            return;
        Found& label = result.labels[best];
        label.crop = label.crop.normalized() | grown(bestBlock, cropMargin, whole);
        label.barcodes = barcodesInside(barcodes, label.crop);
        result.others.removeIf([&](const QRectF& other) { return containsCentre(label.crop, other.center()); });
    }
}

// The page's picture, its barcodes and its ink map, left in `seen`. The
// picture is drawn at the resolution the page's size calls for: a label-sized
// page's barcodes print at their own size, a sheet's smaller.
void lookAtPage(const ShippingSourcePage& page, ShippingPreset preset, const QSizeF& size, Seen& seen)
{
    const double dpi = seen.dpi = isLabelSized(size) ? labelPageDPI : sheetPageDPI;
    const std::optional<QImage>& picture = seen.picture = ShippingRenderer::pageImage(page, dpi);
    // The ink map is drawn and measured while the barcodes are read: the
    // drawing waits for the document, the reading doesn't need it. Where the
    // document is kept open for checks to come, the crops the labels may take
    // are then read for them while this page's search goes on, if the page
    // may show a barcode at all.
    const bool readsAhead = page.source && page.source->aheadPool();
    auto mayShowBarcodes = std::make_shared<std::promise<bool>>();
    bool told = false;
    const auto tell = [&](bool value) {
        if (!std::exchange(told, true))
            mayShowBarcodes->set_value(value);
    };
    // The map comes with its mask: its ink less the cut lines.
    auto drawnMap = alongside([&page, size, preset, readsAhead, mayRead = mayShowBarcodes->get_future().share()] {
        std::optional<InkMap> map = inkMap(page, size);
        InkMap::Grid mask = map ? map->erase(map->cutLines()) : InkMap::Grid();
        if (readsAhead && mayRead.get()) {
            for (const QRectF& crop : possibleCrops(map, mask, preset, size))
                ConversionCheck::readAhead(page, crop);
        }
        return std::pair(std::move(map), std::move(mask));
    });
    // Told before the map is let go of (which waits for it), should the
    // barcodes' reading throw.
    const auto tellNone = qScopeGuard([&] { tell(false); });
    seen.barcodes = pageBarcodes(page, picture, dpi, size, [&] { tell(true); });
    tell(false);
    std::tie(seen.map, seen.mask) = drawnMap.get();
}

// The page's blocks of ink, where labels are looked for among them. Blocks
// smaller than a label may be a frameless label's barcode, standing apart
// from its address: what reads there joins the page's barcodes, so that a
// neighbour's address isn't taken for this label's; where nothing reads, a
// block that small is nothing to name, unless it shows bars as a barcode
// prints them at their full height: the barcode of a frameless label whose
// address stands apart, which doesn't read. Areas that could be labels and
// read nothing yet are read closer too; where still nothing reads they are
// the page's unread areas.
QList<InkRegion> blocksReadCloser(const ShippingSourcePage& page, Seen& seen, PageResult& result)
{
    const InkMap& map = *seen.map;
    InkMap::Grid& mask = seen.mask;
    QList<InkRegion> regions = map.regions(mask, blockGap);
    if (page.source && page.source->holdsNoSymbols(page.index))
        return regions;
    QList<QRectF> areas, blocks;
    for (const InkRegion& region : regions) {
        const double shorter = std::min(region.rect.width(), region.rect.height());
        const double longer = std::max(region.rect.width(), region.rect.height());
        if (largeEnoughForALabel(region))
            areas << region.rect;
        else if (shorter >= barcodeBlockShorter && longer >= barcodeBlockLonger)
            blocks << region.rect;
    }
    const QSizeF size = result.size;
    const std::optional<QImage>& picture = seen.picture;
    const double dpi = seen.dpi;
    result.unread = readCloser(page, picture, dpi, map, mask, areas, seen.barcodes);
    const double k = dpi / 72;
    for (const QRectF& block : readCloser(page, picture, dpi, map, mask, blocks, seen.barcodes)) {
        const QRect glance = QRectF(block.left() * k, (size.height() - block.bottom()) * k, block.width() * k,
                                    block.height() * k)
                                 .toAlignedRect() &
                             picture->rect();
        if (!glance.isEmpty() && BarcodeReader::showsBarcodeBars(picture->copy(glance), dpi))
            result.unread << block;
    }
    // A frame round a label whose barcodes read only closer (fine bars
    // beside a 2D code) is known once they do.
    if (maskFrames(map, mask, seen.barcodes))
        regions = map.regions(mask, blockGap);
    return regions;
}

// A linear barcode that another away from it repeats (an invoice or a
// packing strip printing the label's tracking barcode again; not the same
// bars read twice, a little apart) is a copy: it tells no label of its own,
// nor a label missed. Where only one of them stands in a block of ink the
// size of a label, the other is the copy (an invoice may print the number
// larger); else the smaller, or where they are alike, the one in the far
// smaller block. Alike ones in one block are told apart once the block is
// cut: `twins`.
struct Copies {
    QList<QRectF> copies;
    QList<std::pair<QRectF, QRectF>> twins;

    // Whether the linear barcodes in a crop are all copies, and there is one.
    bool onlyCopies(const QList<PageBarcode>& barcodes, const QRectF& crop) const
    {
        bool copy = false;
        for (const PageBarcode& b : barcodes) {
            if (!b.barcode.isLinear || !containsCentre(crop, b.rect.center()))
                continue;
            if (!copies.contains(b.rect))
                return false;
            copy = true;
        }
        return copy;
    }
};

Copies findCopies(const QList<PageBarcode>& barcodes, const QList<InkRegion>& regions)
{
    const auto blockOf = [&](const QRectF& r) -> std::optional<QRectF> {
        for (const InkRegion& region : regions) {
            if (containsCentre(region.rect, r.center()))
                return region.rect;
        }
        return std::nullopt;
    };
    const auto blockArea = [&](const QRectF& r) {
        const auto block = blockOf(r);
        return block ? block->width() * block->height() : 0.0;
    };
    const auto inALabel = [&](const QRectF& r) {
        const auto block = blockOf(r);
        return block && ScanCheck::fitsALabel(block->size()) && largeEnoughForALabel(*block);
    };
    Copies found;
    for (qsizetype i = 0; i < barcodes.size(); ++i) {
        const PageBarcode& b = barcodes[i];
        for (qsizetype k = 0; k < barcodes.size() && b.barcode.isLinear; ++k) {
            const PageBarcode& o = barcodes[k];
            const double grow = 0.25 * longerSide(o.rect);
            if (k == i || !o.barcode.isLinear || o.barcode.payload != b.barcode.payload ||
                o.rect.normalized().adjusted(-grow, -grow, grow, grow).intersects(b.rect.normalized()))
                continue;
            const bool alike = longerSide(b.rect) > 0.9 * longerSide(o.rect) &&
                               longerSide(b.rect) < 1.1 * longerSide(o.rect);
            const bool labelLike = inALabel(b.rect), otherLabelLike = inALabel(o.rect);
            if (labelLike != otherLabelLike ? otherLabelLike
                                            : longerSide(b.rect) <= 0.9 * longerSide(o.rect) ||
                                                  (alike && blockArea(b.rect) < 0.5 * blockArea(o.rect))) {
                found.copies << b.rect;
                break;
            }
            if (alike && blockArea(b.rect) == blockArea(o.rect))
                found.twins << std::pair(b.rect, o.rect);
        }
    }
    return found;
}

// A page taken whole: its one label, turned by its barcodes where `turned`.
// Where nothing reads, though its picture shows bars as a barcode prints
// them, it looks like a label whose barcode doesn't read.
void takeWholePage(const ShippingSourcePage& page, const Seen& seen, bool turned, PageResult& result)
{
    const QRectF whole(QPointF(0, 0), result.size);
    const Reread reread = [&page](const QRectF& area) { return rereadBarcodes(page, area); };
    const QuarterTurn upright = turned ? turn(seen.barcodes, std::nullopt, whole, reread) : QuarterTurn::none;
    result.labels << Found{whole, upright, barcodesInside(seen.barcodes, whole)};
    if (seen.barcodes.isEmpty() && seen.picture && BarcodeReader::showsBarcodeBars(*seen.picture, seen.dpi))
        result.unread << whole;
}

// What tells the labels of one block apart: their tracking barcodes,
// whatever their kinds and sizes, or, where only their 2D codes read, those;
// and the copies and twins of a barcode in it, so that a strip beside a
// label that repeats its barcode is cut off it.
QList<QRectF> labelMarks(const Seen& seen, const QRectF& area, const Copies& copies)
{
    QList<QRectF> marks = ScanCheck::trackingBarcodes(seen.map, seen.mask, seen.barcodes, area);
    if (const QList<QRectF> codes = ScanCheck::squareCodes(seen.barcodes, area); codes.size() > marks.size())
        marks = codes;
    for (const QRectF& copy : copies.copies) {
        if (containsCentre(area, copy.center()))
            marks << copy;
    }
    for (const auto& [one, other] : copies.twins) {
        if (containsCentre(area, one.center()))
            marks << one;
    }
    return marks;
}

// A block of ink large enough for a label, with barcodes: labels set closer
// than the gap that joins ink are cut apart wherever their marks tell them
// apart. Each part with barcodes is a label, but one that holds copies only,
// which is something else on the page.
void cutBlockIntoLabels(const ShippingSourcePage& page, const Seen& seen, const InkRegion& region,
                        const Copies& copies, PageResult& result)
{
    const InkMap& map = *seen.map;
    const InkMap::Grid& mask = seen.mask;
    const QList<PageBarcode>& barcodes = seen.barcodes;
    const QRectF whole(QPointF(0, 0), result.size);
    const QRectF g = regionCrop(region, whole);
    const Reread reread = [&page](const QRectF& area) { return rereadBarcodes(page, area); };
    const QList<QRectF> marks = labelMarks(seen, g, copies);
    QList<QRectF> codes;
    for (const PageBarcode& b : barcodes)
        codes << b.rect;
    const QList<QRectF> parts = labelsApart(map, mask, region.rect, marks, result.unread, codes);
    const auto inkedArea = [&](const QRectF& r) {
        const auto inked = map.tighten(mask, r);
        return inked ? inked->width() * inked->height() : 0.0;
    };
    // A part whose every linear barcode has its twin in a part of twice its
    // ink or more holds copies only.
    const auto twinCopy = [&](const QRectF& part) {
        bool any = false;
        for (const PageBarcode& b : barcodes) {
            if (!b.barcode.isLinear || !containsCentre(part, b.rect.center()))
                continue;
            const bool copy = std::any_of(copies.twins.begin(), copies.twins.end(), [&](const auto& twin) {
                return twin.first == b.rect && std::any_of(parts.begin(), parts.end(), [&](const QRectF& other) {
                           return containsCentre(other, twin.second.center()) &&
                                  inkedArea(part) < 0.5 * inkedArea(other);
                       });
            });
            if (!copy)
                return false;
            any = true;
        }
        return any;
    };
    for (const QRectF& piece : parts) {
        // A label alone in its part leaves out what stands beside it apart
        // (a receipt, a note).
        QRectF part = piece;
        if (countInside(marks, part) == 1)
            part = withoutBeside(map, mask, part, barcodes, result.unread);
        const QRectF crop =
            part == region.rect ? g : grown(map.tighten(mask, part).value_or(part), cropMargin, whole);
        const QStringList payloads = barcodesInside(barcodes, crop);
        if (copies.onlyCopies(barcodes, crop) || twinCopy(piece))
            result.others << crop;
        else if (!payloads.isEmpty())
            result.labels << Found{crop, turn(barcodes, std::nullopt, crop, reread), payloads,
                                   std::max(1, countInside(mainBarcodes(barcodes, crop), crop))};
    }
}

// Once the blocks that belong with labels have joined them: a partial label
// (a barcode's block alone) that they didn't make a label's size is none; a
// label holding only copies is something else on the page; and a label whose
// crop grew is turned again by what it now holds.
void settleJoined(const ShippingSourcePage& page, const Seen& seen, const Copies& copies,
                  const QList<bool>& partial, const QList<QRectF>& before, PageResult& result)
{
    const Reread reread = [&page](const QRectF& area) { return rereadBarcodes(page, area); };
    for (qsizetype i = result.labels.size() - 1; i >= 0; --i) {
        Found& label = result.labels[i];
        const auto inked = seen.map->tighten(seen.mask, label.crop);
        if (partial[i] && !(inked && largeEnoughForALabel(*inked)))
            result.labels.removeAt(i);
        else if (copies.onlyCopies(seen.barcodes, label.crop))
            result.others << result.labels.takeAt(i).crop;
        else if (partial[i] || !sameRect(label.crop, before[i]))
            label.turn = turn(seen.barcodes, std::nullopt, label.crop, reread);
    }
}

// The automatic layout: each block of ink with barcodes is a label, or the
// labels it holds cut apart; a large block without is something else on the
// page. A linear barcode's block of ink smaller than a label may be the lower
// part of a frameless label, whose address stands apart: it is a label only
// once the blocks that belong with it make it one.
void findByInk(const ShippingSourcePage& page, const Seen& seen, const QList<InkRegion>& regions,
               const Copies& copies, PageResult& result)
{
    const QList<PageBarcode>& barcodes = seen.barcodes;
    const QRectF whole(QPointF(0, 0), result.size);
    QList<bool> partial;
    const auto linearInside = [&](const QRectF& area) {
        return std::any_of(barcodes.begin(), barcodes.end(), [&](const PageBarcode& b) {
            return b.barcode.isLinear && containsCentre(area, b.rect.center());
        });
    };
    for (const InkRegion& region : regions) {
        const QRectF g = regionCrop(region, whole);
        const QStringList inside = barcodesInside(barcodes, g);
        if (!inside.isEmpty() && !largeEnoughForALabel(region) && linearInside(g)) {
            result.labels << Found{g, QuarterTurn::none, inside};
            partial.resize(result.labels.size(), false);
            partial.last() = true;
        } else if (!inside.isEmpty() && largeEnoughForALabel(region)) {
            cutBlockIntoLabels(page, seen, region, copies, result);
        } else if (region.rect.width() >= leastOther && region.rect.height() >= leastOther) {
            result.others << g;
        }
    }
    partial.resize(result.labels.size(), false);
    QList<QRectF> before;
    for (const Found& label : result.labels)
        before << label.crop;
    joinBelonging(result, *seen.map, seen.mask, regions, barcodes);
    settleJoined(page, seen, copies, partial, before, result);
    orderLabels(result.labels);
    orderByArea(result.others);
}

// A preset's layout: its region tightened to its ink is the label, turned
// right where the preset lies sideways and the barcodes can't tell; large ink
// outside the region is something else on the page.
void takePresetRegion(const ShippingSourcePage& page, ShippingPreset preset, const Seen& seen, PageResult& result)
{
    const QSizeF size = result.size;
    const QRectF whole(QPointF(0, 0), size);
    const InkMap& map = *seen.map;
    const Reread reread = [&page](const QRectF& area) { return rereadBarcodes(page, area); };
    const QRectF p = *ShippingPresets::region(preset, size);
    const QRectF crop = presetCrop(map, seen.mask, preset, size);
    const QRectF strips[] = {QRectF(0, 0, size.width(), p.top()),
                             QRectF(p.right(), 0, size.width() - p.right(), size.height()),
                             QRectF(0, p.bottom(), size.width(), size.height() - p.bottom()),
                             QRectF(0, 0, p.left(), size.height())};
    for (const QRectF& strip : strips) {
        if (!(strip.width() > 1 && strip.height() > 1))
            continue;
        const auto inked = map.tighten(seen.mask, strip);
        if (inked && inked->width() >= leastOtherOutsidePreset && inked->height() >= leastOtherOutsidePreset)
            result.others << grown(*inked, cropMargin, whole);
    }
    const bool sideways = preset == ShippingPreset::topHalfSideways || preset == ShippingPreset::leftHalfSideways;
    const std::optional<QuarterTurn> fallback = sideways ? std::optional(QuarterTurn::right) : std::nullopt;
    result.labels << Found{crop, turn(seen.barcodes, fallback, crop, reread), barcodesInside(seen.barcodes, crop)};
    orderByArea(result.others);
}

// The labels of one page, ink or none; what it saw is left in `seen`. The
// rules apply in this order: look at the page; find its blocks of ink and
// read the small ones closer; tell copies of a barcode from labels; then take
// the page whole, or find its labels by ink, or take the preset's region.
PageResult analyzeInk(const ShippingSourcePage& page, ShippingPreset preset, Seen& seen)
{
    PageResult result;
    result.size = ShippingRenderer::size(page);
    lookAtPage(page, preset, result.size, seen);
    if (seen.map)
        maskFrames(*seen.map, seen.mask, seen.barcodes);
    const bool whole = wholePageLabel(preset, result.size);
    const QList<InkRegion> regions = seen.map && !whole ? blocksReadCloser(page, seen, result) : QList<InkRegion>();
    const Copies copies = findCopies(seen.barcodes, regions);
    for (const PageBarcode& found : seen.barcodes) {
        if (!copies.copies.contains(found.rect))
            result.barcodes << found.rect;
    }
    if (!seen.map || whole)
        takeWholePage(page, seen, seen.map.has_value(), result);
    else if (preset == ShippingPreset::automatic)
        findByInk(page, seen, regions, copies, result);
    else
        takePresetRegion(page, preset, seen, result);
    return result;
}

} // namespace

std::optional<ShippingScan> scan(const QByteArray& data, ShippingPreset preset, const CropMemory& memory,
                                 const StopCheck& stop)
{
    const auto source = ShippingSource::open(data);
    if (!source)
        return std::nullopt;
    const int count = std::min((*source)->numberOfPages(), maxPages);
    QList<PageResult> pages;
    for (int i = 0; i < count; ++i) {
        if (stop && stop())
            return std::nullopt;
        const auto page = (*source)->page(i + 1);
        pages << (page ? analyze(*page, preset) : PageResult{});
    }
    ShippingScan result = assemble(pages, (*source)->producer(), preset, memory);
    result.pagesLeft = (*source)->numberOfPages() - count;
    return result;
}

ShippingScan assemble(QList<PageResult> pages, const QString& producer, ShippingPreset preset,
                      const CropMemory& memory)
{
    ShippingScan result;
    result.pageCount = int(pages.size());
    result.producer = producer;
    for (const PageResult& page : pages)
        result.pageSizes << page.size;

    bool barcodeMode = false;
    if (preset == ShippingPreset::automatic) {
        for (const PageResult& page : pages) {
            for (const Found& label : page.labels)
                barcodeMode = barcodeMode || !label.barcodes.isEmpty();
        }
    }

    for (int i = 0; i < pages.size(); ++i) {
        PageResult& page = pages[i];
        const QRectF whole(QPointF(0, 0), page.size);
        const qsizetype firstItem = result.items.size();
        // Whatever happens to the page, a barcode read on it, or an area that
        // looks like a label though nothing reads there, must end up in a
        // label or a slip, or the user hears of it.
        const auto strays = qScopeGuard([&] {
            QList<QRectF> kept;
            for (qsizetype k = firstItem; k < result.items.size(); ++k)
                kept << result.items[k].detectedCrop;
            for (const ShippingItem& item : result.items)
                if (item.slip && item.slip->page == i)
                    kept << item.slip->crop;
            const auto isKept = [&](const QRectF& area) {
                return std::any_of(kept.begin(), kept.end(),
                                   [&](const QRectF& r) { return containsCentre(r, area.center()); });
            };
            if (!std::all_of(page.barcodes.begin(), page.barcodes.end(), isKept))
                result.strayBarcodePages << i + 1;
            for (const QRectF& area : page.unread) {
                if (!isKept(area))
                    result.unreadAreas << PageArea{i + 1, area};
            }
        });
        QList<Found> used;
        if (!barcodeMode) {
            used = page.labels;
            // Without a layout chosen, the largest inked area stands in for a
            // label; with one, what lies outside its place never does.
            // A block that holds several areas that look like labels is no
            // one label: they are named instead.
            if (used.isEmpty() && !page.others.isEmpty() && preset == ShippingPreset::automatic &&
                countInside(page.unread, page.others.first()) < 2) {
                const QRectF area = page.others.takeFirst();
                used << Found{area, shapeTurn(area), {}};
            }
        } else {
            for (const Found& label : page.labels) {
                if (!label.barcodes.isEmpty())
                    used << label;
            }
            // A page where no barcode reads but an area looks like a label (its
            // barcode damaged, blurred or scanned coarsely) is no packing slip,
            // nor a label the scan can stand behind: with no barcode to read,
            // which way up it stands can't be told. Its areas are named, as on
            // a first page. Only a page without one is the previous label's
            // slip.
            if (used.isEmpty() && !page.unread.isEmpty())
                continue;
            if (used.isEmpty()) {
                std::optional<QRectF> slipArea;
                if (!page.others.isEmpty())
                    slipArea = page.others.first();
                else if (!page.labels.isEmpty())
                    slipArea = page.labels.first().crop;
                if (slipArea && !result.items.isEmpty() && !result.items.last().slip)
                    result.items.last().slip = ShippingSlip{i, *slipArea, shapeTurn(*slipArea)};
                continue;
            }
        }
        const int count = int(used.size());
        for (int k = 0; k < count; ++k) {
            const Found& label = used[k];
            ShippingItem item;
            item.id = int(result.items.size());
            item.page = i;
            item.crop = item.detectedCrop = label.crop;
            item.turn = item.detectedTurn = label.turn;
            item.layoutKey = layoutKey(result.producer, page.size, preset, k, count, label.crop);
            item.barcodes = label.barcodes;
            if (const auto entry = memory[item.layoutKey]) {
                item.crop = entry->crop.normalized() & whole;
                item.turn = entry->turn;
                item.remembered = true;
            }
            if (count == 1 && !page.others.isEmpty())
                item.slip = ShippingSlip{i, page.others.first(), shapeTurn(page.others.first())};
            if (label.labels > 1)
                result.crowdedLabels << Crowded{item.id, label.labels};
            result.items << item;
        }
    }
    ScanCheck::scan(result, pages);
    return result;
}

bool looksLikeShippingLabel(const QByteArray& data)
{
    const auto source = ShippingSource::open(data);
    if (!source)
        return false;
    const int count = (*source)->numberOfPages();
    if (count > quickTestPages)
        return false;
    for (int number = 1; number <= std::min(count, quickTestPagesRead); ++number) {
        const auto page = (*source)->page(number);
        if (!page)
            continue;
        const QSizeF size = ShippingRenderer::size(*page);
        if (std::max(size.width(), size.height()) > quickTestLongest)
            return false;
        const auto image = ShippingRenderer::pageImage(*page, isLabelSized(size) ? quickTestLabelDPI : quickTestSheetDPI);
        if (!image)
            continue;
        for (const FoundBarcode& barcode : BarcodeReader::read(*image)) {
            if (barcode.payload.size() >= quickTestPayload)
                return true;
        }
    }
    return false;
}

} // namespace VodudAde::ShippingDetector