#pragma once
// Made-up shipping labels laid out as postage sites' full-page downloads are
// (top half, sideways, quarter page, two or four a page, a bare 4 × 6 page,
// upside down), for trying the converter without a real label. Each page
// comes with the exact place, turn and tracking number of every label on it.
#include "Output/ShippingItem.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace VodudAde {

class Canvas;
struct LabelTemplate;

namespace ShippingSamples {

enum class Layout {
    topHalf,
    topHalfSideways,
    topHalfSidewaysOther,
    leftHalfSideways,
    topLeftQuarter,
    twoUp,
    fourUp,
    fourBySix,
    upsideDown
};

inline constexpr std::array allLayouts{Layout::topHalf,      Layout::topHalfSideways, Layout::topHalfSidewaysOther,
                                       Layout::leftHalfSideways, Layout::topLeftQuarter, Layout::twoUp,
                                       Layout::fourUp,       Layout::fourBySix,       Layout::upsideDown};

QString rawValue(Layout layout);
std::optional<Layout> layoutFromRaw(const QString& text);

// Where a label lies on its page, the turn that stands it upright again, and
// its tracking number.
struct Placement {
    QRectF rect;
    QuarterTurn turn = QuarterTurn::none;
    QString tracking;

    bool operator==(const Placement& other) const
    {
        return sameRect(rect, other.rect) && turn == other.turn && tracking == other.tracking;
    }
};

inline constexpr QSizeF labelSize{288, 432};
inline constexpr QSizeF letter{612, 792};

// "TEST" and the number in at least ten digits.
QString tracking(long long number);

// The sample label for a tracking number.
LabelTemplate sampleLabel(long long number);

// A sample label filling `rect`, drawn turned so that `turn` stands it upright.
void drawLabel(Canvas& canvas, const QRectF& rect, QuarterTurn turn, long long number);
// The sample packing slip in `rect`, for the page's first tracking number.
void drawSlip(Canvas& canvas, const QRectF& rect, long long first);
// A dashed cut line, 1 pt, 6 on and 4 off.
void drawCutLine(Canvas& canvas, QPointF from, QPointF to);

struct Page {
    QSizeF size;
    QList<Placement> placements;
    std::function<void(Canvas&)> draw;
};

// A page of a layout; `first` is the tracking number of its first label.
Page page(Layout layout, long long first);

struct Samples {
    QByteArray data;
    QList<QList<Placement>> placements; // one list a page
};

// One page a layout, tracking numbers counting on from 1 across pages; the
// document's information holds only the creator "Tagsmith samples".
Samples pdf(const QList<Layout>& layouts);

} // namespace ShippingSamples

} // namespace VodudAde
