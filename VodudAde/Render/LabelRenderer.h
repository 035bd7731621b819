#pragma once
// Drawing labels: one resolved label into any canvas, and the text, barcode
// and price tools every other drawing of the product uses. All coordinates
// are label points, origin bottom-left, y up (see Render/Canvas.h).
#include "Barcode/LinearBarcode.h"
#include "Batch/BatchIssue.h"
#include "Batch/ResolvedLabel.h"
#include "Format/PriceFormat.h"
#include "Model/InkMode.h"
#include "Model/LabelBorder.h"
#include "Model/LabelField.h"
#include "Model/LabelTemplate.h"
#include "Render/Canvas.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace VodudAde::LabelRenderer {

// ---- One label ----

// Draws `label` with its template into the label rectangle (0, 0, width,
// height) of `canvas`: background, bands, border, then every line. In
// black-only ink every colour is snapped to black or white. The canvas's
// state is restored on return.
void draw(const ResolvedLabel& label, const LabelTemplate& tmpl, Canvas& canvas, InkMode ink);

// Whether a line's rectangle has room to draw in: finite, and more than a
// point each way.
bool hasRoom(const QRectF& frame);

// The labels that would come out blank: a line has something to show, yet
// no line with something to show has room to draw it. One problem for each
// such row (for each label without rows), naming the first line with
// something to show; at most `limit`.
QList<BatchIssue> blankLabels(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl, int limit);

// The rectangle a band behind a line covers: it bleeds to every label edge
// within margin + 2 of the line's frame, else surrounds it by 1.5 points
// sideways and by `reach` up and down.
QRectF bandRect(const QRectF& rect, const QRectF& bounds, double margin, double reach);

// Strokes the border inside `rect` in the current stroke colour.
void drawBorder(LabelBorder border, Canvas& canvas, const QRectF& rect);

// ---- Text ----

// The flush factor of an alignment: leading 0, center 0.5, trailing 1.
double flush(TextAlignment alignment);

// Draws `text` fitted into `rect` by the line's alignment, weight, line limit,
// largest size and stacking, vertically centred, in the current fill colour.
void drawText(const QString& text, const LabelField& field, Canvas& canvas, const QRectF& rect);

// One line of text in a font, drawn in the fill colour current at drawing time.
TextLine makeLine(const QString& text, const TextFont& font);

// The dashed box with a message that stands in for content that cannot be drawn.
void drawRefusal(const QString& message, Canvas& canvas, const QRectF& rect);

// ---- Barcodes ----

// Encodes `value` for the line and draws the symbol with its caption, bars
// and positions on whole dots of `dpi` (below 1: no snapping); a refused
// value draws the refusal box "Can’t make <symbology>: <value>".
void drawBarcode(const QString& value, const LabelField& field, qint64 dpi, Canvas& canvas, const QRectF& rect);

// Draws the bars, bearer bars and caption of a linear symbol.
void drawLinear(const LinearBarcode& symbol, const LabelField& field, qint64 dpi, Canvas& canvas, const QRectF& rect);

// ---- Prices ----

// Draws a price: plain as one fitted text, raisedCents with the symbol and
// cents at half size, their tops level with the whole number's.
void drawPrice(const PriceParts& parts, const LabelField& field, Canvas& canvas, const QRectF& rect);

struct MarkdownBoxes {
    QRectF old;  // the former price
    QRectF new_; // the current price
    bool operator==(const MarkdownBoxes&) const = default;
};

// Side by side when the rectangle is at least 2.2 times as wide as high,
// else the former price on top.
MarkdownBoxes markdownBoxes(const QRectF& rect);

// Draws the former price small and struck through, and the current price.
void drawMarkdownPrice(const PriceParts& current, const PriceParts& former, const LabelField& field, Canvas& canvas,
                       const QRectF& rect);

} // namespace VodudAde::LabelRenderer
