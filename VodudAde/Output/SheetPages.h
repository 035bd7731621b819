#pragma once
// Distributing the labels of a batch over sheet pages.
#include "Output/SheetLayout.h"

#include <QList>

namespace VodudAde::SheetPages {

struct Slot {
    int label = 0;    // 0-based index of the label in the batch
    int position = 0; // 1-based position on the page, across each row from the top left
    bool operator==(const Slot&) const = default;
};

// Labels 0 … count − 1 on pages, the first page starting at `start`
// (clamped to the sheet), every further page at position 1. No pages for
// no labels or a sheet without positions.
QList<QList<Slot>> pages(qint64 count, const SheetLayout& layout, int start);

// The number of pages `pages` gives, computed without building them.
qint64 pageCount(qint64 count, const SheetLayout& layout, int start);

} // namespace VodudAde::SheetPages
