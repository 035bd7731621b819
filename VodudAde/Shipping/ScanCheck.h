#pragma once
// The converter's check of its own result, apart from the rules that find
// labels, so that no layout rule can switch it off. After a page is analysed
// it looks at each label found with what the finder already has (the page's
// barcodes, its ink map, its picture) and names what it can't stand behind:
// a crop that holds the tracking barcodes of several labels, a crop that
// leaves out ink belonging with its barcode, a turn that doesn't stand the
// main barcode upright, a label printed too small to be one. After the scan
// it makes sure every area that looks like a label is converted as a label
// or named, and carries each page's doubts over to the items.
#include "Shipping/InkMap.h"
#include "Shipping/ShippingDetector.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace VodudAde::ScanCheck {

// Whether ink of this size can be one shipping label: up to 4.6 × 6.6 in, or
// a strip up to 2.5 × 7.5 in, either way round.
bool fitsALabel(const QSizeF& size);

// Whether ink of this size is large enough to be converted as a label: a
// label printed at a quarter of 4 × 6 in and more.
bool largeEnoughForALabel(const QSizeF& size);

// The 2D codes of the labels a crop holds, where their linear barcodes may
// not all read: two or more of one kind and size with different texts, each
// a label's; none where the crop holds fewer.
QList<QRectF> squareCodes(const QList<ShippingDetector::PageBarcode>& barcodes, const QRectF& crop);

// The tracking barcodes of the labels a crop holds: its main barcode (the
// longest linear one), and each other linear barcode that is plainly another
// label's: of the same kind and as long (labels on a sheet), or set apart
// from the main one by white or a cut line right across the crop while the
// crop is larger than one label or its two sides are alike, or while both
// are tracking numbers of different kinds or lengths (two carriers' labels)
// and the white runs along the bars of one of them.
QList<QRectF> trackingBarcodes(const std::optional<InkMap>& map, const InkMap::Grid& mask,
                               const QList<ShippingDetector::PageBarcode>& barcodes, const QRectF& crop);

// Whether a linear barcode reads across the page, its bars standing.
bool readsAcross(const ShippingDetector::PageBarcode& code);

// Whether ink in a rectangle is closed by a frame: inked all along each of
// its four edges. A framed label is whole within its frame.
bool framed(const InkMap& map, const InkMap::Grid& mask, const QRectF& rect);

// Which way the top of a label in `crop` lies on the page, by its main
// (longest linear) barcode, one of (0, ±1) or (±1, 0) in page points (y runs
// up); none where no linear barcode reads there.
QPointF topOf(const QList<ShippingDetector::PageBarcode>& barcodes, const QRectF& crop);

// Whether a label in `crop` already holds its address: its ink reaches
// farther beyond its barcodes towards its top than a 2D code standing there
// could (its address lines, or the frame round it). A frameless label whose
// address stands apart holds no more there than its 2D code.
bool holdsItsTop(const InkMap& map, const InkMap::Grid& mask,
                 const QList<ShippingDetector::PageBarcode>& barcodes, const QRectF& crop);

// Where blocks that belong with a label are looked for: square across from
// its top's side (where a frameless label's address stands apart from its
// barcode), or on any side and off its corners (a last line set apart).
enum class Reach { top, around };

// The blocks of ink (each reaching 14 pt for more, as the finder groups
// them) that belong with a label at `crop` whose main barcode is `main`, but
// lie outside it: beside it across nothing but white, no cut line or other
// ink between, no other barcode in them, none inside another label's crop
// (of a block that runs out of one, its part beyond), and together with the
// label no larger than one. Around the label, only a
// crop already as large as a label reaches, only for blocks a few lines
// deep, and only where every other label's crop stays clear of the two
// together.
QList<QRectF> belonging(const InkMap& map, const InkMap::Grid& mask, const QList<InkRegion>& blocks,
                        const QList<ShippingDetector::PageBarcode>& barcodes, const QRectF& crop,
                        const QList<QRectF>& otherCrops, Reach reach = Reach::around);

// An area of the page drawn grey at a resolution, for a closer look.
using CloseLook = std::function<std::optional<QImage>(const QRectF& area, double dpi)>;

// Checks the labels of one analysed page: sets each label's count of labels
// it holds and its doubt, and adds the areas of labels printed too small to
// convert to the page's unread areas. `picture` is the page's picture the
// barcodes were read on, at `dpi`; `closer` draws a small area where that
// picture is too coarse to show a small label's bars.
void page(ShippingDetector::PageResult& result, const QList<ShippingDetector::PageBarcode>& barcodes,
          const std::optional<InkMap>& map, const InkMap::Grid& mask, const std::optional<QImage>& picture,
          double dpi, const CloseLook& closer = {});

// Checks a whole scan against its pages: each item taken from a label in
// doubt is named, and an area that looks like a label but went no further
// than a packing slip is named as not converted.
void scan(ShippingDetector::ShippingScan& scan, const QList<ShippingDetector::PageResult>& pages);

} // namespace VodudAde::ScanCheck
