#pragma once
// A check of the converter's result as it will print, apart from everything
// that found the labels: each label page is drawn at the printer's sharpness
// and read whole, and its crop's edges are looked at on the source page. The
// label pages are then judged together: one page holding several labels, one
// tracking number on two pages, a label not upright, a crop's edge running
// through ink, a crop larger than any label. Its only inputs are the source
// pages, the label pages and the barcode reader.
#include "Shipping/BarcodeReader.h"
#include "Shipping/ShippingSource.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <optional>

namespace VodudAde::PrintedCheck {

// What one label page shows as it will print.
struct Printed {
    // Every barcode read on the page drawn at the printer's sharpness, with
    // boxes and angles as the page prints.
    QList<FoundBarcode> barcodes;
    // What the crop holds on the source page, read there: a page holds its
    // labels' numbers even where they print too small to read.
    QSet<QString> source;
    // Whether ink on the source page runs across the crop's edge, the crop
    // leaves out the number printed beside a barcode, it holds the barcode
    // block alone with the rest of the label beyond, or it holds something
    // printed beside its label's frame.
    bool crossed = false;
    // How many labels the page's tracking barcodes stand apart as on the
    // source: codes with white between them across the whole crop are
    // different labels', whatever their kinds.
    int apart = 0;
    // The crop's size in points, and the share of it the page prints at.
    QSizeF crop;
    double scale = 1;

    bool operator==(const Printed&) const = default;
};

// The largest shipping label, either way round: 4 × 6 in with a quarter
// inch of paper round it, and a strip of 2.25 × 7 in likewise. A crop past
// both holds more than a label, whatever the page it prints on.
inline constexpr QSizeF largestLabel{324, 468}, largestStrip{180, 522};
// A tracking number is at least this long: shorter linear codes on a label
// are routing and postal codes, which repeat from label to label.
inline constexpr int trackingLength = 10;

// Looks at one label page: `printed` is the page as the printer gets it (the
// crop fitted into the label at the printer's sharpness, no antialiasing),
// none when a look at the source showed nothing a barcode could be; `page`,
// `crop` and `turn` are where it comes from, and `source` what the crop holds
// read there.
Printed look(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
             const std::optional<QImage>& printed, const QSet<QString>& source = {});
// Whether ink on the page runs across the crop's edge (not merely up to it),
// the crop stops flush against its ink with more just beyond, or its edge
// runs through the narrow white between two lines of ink with no frame
// closing the label inside it.
bool inkCrossesEdge(const ShippingSourcePage& page, const QRectF& crop);

// Whether the crop holds, beyond the frame round the label whose barcode
// lies at `barcode` (a point of the source page; none: the largest frame in
// the crop), ink more than a few lines deep: something printed beside the
// label (a receipt, a note), though no ink crosses the crop's edge and the
// crop is no larger than a label.
bool inkBesideFrame(const ShippingSourcePage& page, const QRectF& crop, const std::optional<QPointF>& barcode);

// Whether the crop leaves out a line of the source page's text that prints a
// barcode's number just beyond its edge, and prints it nowhere inside: the
// label is cut short there, though no ink crosses the edge. The numbers are
// those of `barcodes`, read on the label page `label` made from the crop
// (the line close beside their bars), and of `source`, read on the crop.
// Pages of pictures carry no such text.
bool numberLeftOut(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
                   const QList<FoundBarcode>& barcodes, const QSet<QString>& source = {});

// Whether the label page `printed`, made from the crop, prints its barcodes
// and hardly a line beside them (their number, a reference) while the
// source page shows more ink close beyond the crop: the crop holds a
// label's barcode block and leaves the rest of the label, its addresses,
// out. `barcodes` are those read on `printed`.
bool barcodeBlockAlone(const ShippingSourcePage& page, const QRectF& crop, const QSizeF& label, const QImage& printed,
                       const QList<FoundBarcode>& barcodes);

// How many labels the crop holds by where their tracking barcodes lie: codes
// with different numbers on either side of a band of white that runs across
// the whole crop, along the bars of one of them (as between two labels side
// by side), are two labels'. The codes are those of `barcodes`, read on the
// label page `label` made from the crop, or, when those hold fewer than two
// of the numbers read on the crop (`source`), the crop read again. A
// routing code ("420" and a ZIP code) is no label's tracking number.
int labelsApart(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
                const QList<FoundBarcode>& barcodes, const QSet<QString>& source = {});

// What can be wrong with a label page.
enum class Fault { labels, twice, turned, cut, more };
struct Finding {
    int label = 0; // position among the label pages, from 0
    Fault fault = Fault::labels;
    int count = 0;  // labels: how many the page holds; twice: the other page; more: the printed share in percent
    bool operator==(const Finding&) const = default;
};

// The label pages judged together, in page order; a page not looked at
// (none) takes part in nothing.
QList<Finding> judge(const QList<std::optional<Printed>>& pages);

// One sentence for each kind of fault, labels counted from 1.
QStringList notes(const QList<Finding>& findings);

// What the findings say of one label page (`label`, from 0), a short
// sentence each, for the line that shows that label's check; empty when
// nothing is wrong with it.
QStringList labelNotes(const QList<Finding>& findings, int label);

} // namespace VodudAde::PrintedCheck
