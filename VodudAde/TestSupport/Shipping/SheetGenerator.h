#pragma once
// Shipping-label PDFs made up from a seed, varied the way real downloads
// vary: Letter, A4 and Legal pages, turned pages and offset page boxes,
// vector or one grey picture, 4 × 6, 4 × 4, 3 × 5 and 2.25 × 7 labels with a
// frame or none, laid out sparse or dense, a frameless label's last line set
// apart at its bottom right, 2D codes beside the tracking barcode, sheets
// with cut lines of several styles, labels beside packing slips, receipts or
// on an invoice (whose strip may repeat a label's barcode), pages in a frame,
// label pages between packing slip pages, labels printed small, and barcodes
// that don't read.
// Each label comes with where it lies, its first and last words, its
// tracking barcode and the turn that stands it upright.
#include "Model/Symbology.h"
#include "Output/ShippingItem.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>

namespace VodudAde::SheetGenerator {

// One label as drawn, in points of its displayed page.
struct Label {
    int page = 0; // from 0
    QRectF rect;
    QuarterTurn turn = QuarterTurn::none; // the turn that stands it upright
    QString tracking;
    QRectF barcode;      // the tracking barcode's bars
    QRectF top, bottom;  // the label's first and last words
    bool readable = true; // false: its barcodes are struck through
    double scale = 1;     // printed at this share of its size
};

// An area that belongs to no label (a packing slip, an invoice's words).
struct Other {
    int page = 0;
    QRectF rect;
};

struct Sheet {
    QString why; // what was made, for a failure's message
    QByteArray pdf;
    QList<Label> labels;
    QList<Other> others;
};

// The sheet for a seed; the same seed always gives the same sheet.
Sheet generated(std::uint32_t seed);

// The parts a generated label is made of, for cases built by hand.
enum class Size { fourBySix, fourByFour, threeByFive, strip };
enum class Code2D { none, qr, dataMatrix, pdf417 };
struct Design {
    Size size = Size::fourBySix;
    bool frame = true;
    // White between the address and the barcode block, in points at full
    // size; a dense label fills it with more lines of text.
    double gap = 8;
    // White between the barcode block and the last words, in points at full
    // size, as far as the address above leaves room: the last words then
    // stand alone at the label's bottom right corner. 0: they sit right under
    // the tracking number.
    double endApart = 0;
    bool dense = false;
    Code2D code2D = Code2D::none;
    // The 2D code beside the bars even on a narrow label, which leaves the
    // bars narrower; else a stacked code, or a square one on a narrow
    // label, stands above them.
    bool code2DBeside = false;
    Symbology symbology = Symbology::code128;
    int trackingLength = 22;
    bool readable = true;
};
enum class Paper { letter, a4, legal, label };
enum class Cut { none, dashed, dotted, longDash, fine };

struct Placed {
    Design design;
    QRectF rect; // on the displayed page; sideways turns lie on their side
    QuarterTurn turn = QuarterTurn::none;
    int number = 1; // names its words and tracking number
};

// How a packing slip looks: order lines in a frame; with a heading and a
// thanks in large bold type; with every other line shaded grey.
enum class SlipLook { plain, bold, shaded };

// An invoice strip that repeats the tracking barcode of the label of this
// `number` on its page, under a few lines of invoice text, its bars
// `module` wide.
struct Copy {
    QRectF rect;
    int number = 1;
    double module = 1;
};

// A Code 128 barcode standing on its own, its text under its bars: a routing
// code beside a label, say.
struct Bars {
    QRectF rect; // the bars and the text under them
    QString payload;
};

struct Page {
    QList<Placed> labels;
    QList<QRectF> slips;   // packing slips: a framed box of order lines
    SlipLook slipLook = SlipLook::plain;
    QList<QRectF> invoice; // blocks of invoice text, no frame
    QList<QRectF> receipts; // a till receipt's narrow column of lines, no frame
    double frame = 0;       // a plain frame round the whole page this far in; 0: none
    QList<std::pair<QPointF, QPointF>> cuts;
    QList<Copy> copies;
    QList<Bars> bars;
};

struct Plan {
    Paper paper = Paper::letter;
    int rotate = 0;      // the pages' /Rotate
    bool offset = false; // page boxes away from the origin, ink outside the crop box
    int rasterDPI = 0;   // 0: vector; else each page is one grey picture
    Cut cut = Cut::dashed;
    QList<Page> pages;
};

// A label's full size, upright, in points.
QSizeF fullSize(Size size);
// The displayed size of a paper.
QSizeF paperSize(Paper paper);
// The sheet of a plan, named `why`.
Sheet make(const Plan& plan, const QString& why);

} // namespace VodudAde::SheetGenerator
