#pragma once
// Packing slips on pages: which items go on which page of a slip, one page
// drawn into a canvas (the preview, a print page, a PDF page), and the whole
// set as one PDF. A slip takes one page, or more when its items do not fit;
// the first page carries the shop head and the ship-to address, continued
// pages a one-line title, the last page the item count and the thank-you note.
#include "PackingSlips/PackingSlip.h"
#include "Render/Canvas.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <cstdint>
#include <expected>
#include <optional>

namespace VodudAde::PackingSlipRenderer {

// Half-open range of item indices drawn on one page.
struct ItemRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool operator==(const ItemRange&) const = default;
};

// One page of a set of slips: the slip's index and the page within it.
struct PageRef {
    qsizetype slip = 0;
    qsizetype page = 0;
    bool operator==(const PageRef&) const = default;
};

// Item rows that fit on a first or a continued page of the slip; at least 1.
qsizetype rowsPerPage(const PackingSlip& slip, const PackingSlipDesign& design, bool firstPage);

// The item ranges of the slip's pages, in page order; one empty range for a
// slip without items.
QList<ItemRange> pages(const PackingSlip& slip, const PackingSlipDesign& design);

// Every page of every slip: slip 0's pages in order, then slip 1's, …
QList<PageRef> pageList(const QList<PackingSlip>& slips, const PackingSlipDesign& design);

// Draws page `page` of the slip on a canvas whose user space is one page of
// the design's paper in points. A page the slip does not have draws nothing
// at all. A null `logo` (or one without pixels) is left out.
void draw(const PackingSlip& slip, qsizetype page, const PackingSlipDesign& design, const QImage& logo,
          Canvas& canvas);

// The first page of the slip as an on-screen preview: twice the page's size
// in points, each side cut to whole pixels (576 × 864 for 4 × 6). None when
// the bitmap cannot be made.
std::optional<QImage> preview(const PackingSlip& slip, const PackingSlipDesign& design, const QImage& logo);

// All pages of all slips as one PDF of the paper's exact size. Empty data
// when there are no slips; the reason when the PDF cannot be made.
std::expected<QByteArray, QString> pdf(const QList<PackingSlip>& slips, const PackingSlipDesign& design,
                                       const QImage& logo);

// "1 item", "5 items", "0 items".
QString itemCountText(std::int64_t count);

} // namespace VodudAde::PackingSlipRenderer
