#pragma once
// Finds the shipping labels on the pages of a postage site's PDF: by the
// barcodes read on a rendering of each page, by a coarse map of its ink with
// the dashed cut lines masked, or by the layout preset the user chose; and
// replaces detected crops by those the user corrected earlier for the same
// site layout.
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"
#include "Shipping/BarcodeReader.h"
#include "Shipping/CropMemory.h"
#include "Shipping/ShippingSource.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace VodudAde {

namespace ShippingDetector {

inline constexpr int maxPages = 200;

// An area of a page, the page counted from 1.
struct PageArea {
    int page = 1;
    QRectF rect;

    bool operator==(const PageArea& other) const { return page == other.page && sameRect(rect, other.rect); }
};

// A label found whose crop holds the main barcodes of several labels.
struct Crowded {
    int item = 0;   // the item's id
    int labels = 2; // how many labels

    bool operator==(const Crowded&) const = default;
};

// Why the scan can't stand behind a label it converts: its crop leaves out
// ink that belongs with its barcode, or its turn doesn't stand its main
// barcode upright.
enum class Doubt { none, cut, turned };

// A label converted in doubt.
struct Unsure {
    int item = 0; // the item's id
    Doubt why = Doubt::cut;

    bool operator==(const Unsure&) const = default;
};

// The result of scanning a whole PDF.
struct ShippingScan {
    QList<ShippingItem> items; // page order, ids 0, 1, 2, …
    int pageCount = 0;         // pages scanned, at most maxPages
    QString producer;
    QList<QSizeF> pageSizes;   // upright sizes of the scanned pages
    int pagesLeft = 0;         // pages past maxPages, not looked at
    // 1-based pages where a barcode reads that lies in no label or slip
    // found: a label the detector missed.
    QList<int> strayBarcodePages;
    QList<int> slowPages; // 0-based pages left unread when the document's time ran out
    // Areas that look like labels (large enough for one, with ink a barcode
    // could be) that no label or slip found takes, as no barcode reads there.
    QList<PageArea> unreadAreas;
    // Labels whose crop holds the main barcodes of several labels that
    // couldn't be cut apart.
    QList<Crowded> crowdedLabels;
    QList<Unsure> unsureLabels;
};

// One label found on a page.
struct Found {
    QRectF crop;
    QuarterTurn turn = QuarterTurn::none;
    QStringList barcodes;
    // How many labels' main barcodes the crop holds: more than one only for
    // labels that stand too close to be cut apart.
    int labels = 1;
    // What the page's check found wrong with it, when it took it as one label.
    Doubt doubt = Doubt::none;

    bool operator==(const Found& other) const
    {
        return sameRect(crop, other.crop) && turn == other.turn && barcodes == other.barcodes &&
               labels == other.labels && doubt == other.doubt;
    }
};

// The detector's result for one page.
struct PageResult {
    QSizeF size;
    QList<Found> labels; // rows from the top, left to right within a row
    QList<QRectF> others; // inked areas that are not labels, largest first
    QList<QRectF> barcodes; // every barcode read on the page
    // Areas large enough for a label that show ink a barcode could be, though
    // none reads there.
    QList<QRectF> unread;
};

// A barcode read on a page, with its rectangle in page points.
struct PageBarcode {
    QRectF rect;
    FoundBarcode barcode;
};

// "producer|WxH|preset|k/c|x,y,w,h": a label's site layout, from its detected
// crop in half inches.
QString layoutKey(const QString& producer, const QSizeF& page, ShippingPreset preset, int position, int count,
                  const QRectF& detectedCrop);

// Payloads of the barcodes whose centre lies inside the rectangle (minimum
// edges inclusive, maximum edges exclusive), in list order.
QStringList barcodesInside(const QList<PageBarcode>& barcodes, const QRectF& rect);

// Reads the barcodes of an area again from close-up renderings.
using Reread = std::function<QList<FoundBarcode>(const QRectF& area)>;

// The quarter turn that stands the label upright, from the angle of its main
// linear barcode (read again close up when the angle contradicts the
// barcode's shape), else from the label's shape or the fallback.
QuarterTurn turn(const QList<PageBarcode>& barcodes, std::optional<QuarterTurn> fallback, const QRectF& label,
                 const Reread& reread);

// Looked at between pages: true stops a scan that is no longer wanted.
using StopCheck = std::function<bool()>;

// Finds the labels of a PDF's first 200 pages; none when the bytes can't be
// opened (or the scan was stopped).
std::optional<ShippingScan> scan(const QByteArray& data, ShippingPreset preset, const CropMemory& memory,
                                 const StopCheck& stop = {});
// The scan of pages already analysed (the first ones of a PDF, in order):
// which of their labels are used, their slips and their remembered crops.
ShippingScan assemble(QList<PageResult> pages, const QString& producer, ShippingPreset preset,
                      const CropMemory& memory);
// One page: its labels, turns and barcodes, and its other inked areas.
PageResult analyze(const ShippingSourcePage& page, ShippingPreset preset);
// The quick test of a new download: a PDF of at most 50 pages whose first
// page or two, no longer than 14.5 in, hold a barcode of 8 or more characters.
bool looksLikeShippingLabel(const QByteArray& data);
// Close-up renderings of an area at 300, 220 and 170 dpi until one yields
// barcodes that agree with the area's shape.
QList<FoundBarcode> rereadBarcodes(const ShippingSourcePage& page, const QRectF& area);
// Whether a page is label-sized: at most 4.6 × 6.6 in either way.
bool isLabelSized(const QSizeF& size);

// Reading order: a higher top first unless the tops are within 24 pt, then
// the smaller left edge. The comparison is not transitive, so this is a plain
// stable insertion sort rather than a library sort that assumes it is.
void orderLabels(QList<Found>& labels);
// Largest area first, stable.
void orderByArea(QList<QRectF>& areas);

} // namespace ShippingDetector

} // namespace VodudAde
