#pragma once
// Saving labels instead of printing them: a PDF with one label a page, a PDF
// of sheet pages, one PNG picture per label, and safe file names.
//
// Every export draws in full colour and without any printer calibration. A
// failure is always none (never empty bytes), so a caller cannot mistake it
// for a file to write.
#include "Batch/ResolvedLabel.h"
#include "Model/LabelTemplate.h"
#include "Output/PdfPages.h"
#include "Output/SheetLayout.h"
#include "Render/Canvas.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace VodudAde::LabelExport {

// Told the number of pages (label PDF), labels placed (sheet PDF) or
// pictures written (PNG files) so far; returns false to stop.
using Progress = std::function<bool(std::int64_t)>;

// One label a page at the template's size. No labels: a valid PDF with no pages.
std::optional<QByteArray> pdf(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl);
// As above; none when cancelled or when the PDF cannot be made.
std::optional<QByteArray> pdf(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl,
                              const Progress& progress);

// The labels on sheet pages of the layout from the 1-based first position,
// shifted by the template's print offsets, without outlines or turns.
std::optional<QByteArray> sheetPDF(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl,
                                   const SheetLayout& layout, int start, const Progress& progress);

// The same two, streamed to a device open for writing (a file), so that the
// document is never held in memory whole.
std::expected<void, PdfPages::Error> writePDF(QIODevice& out, const QList<ResolvedLabel>& labels,
                                              const LabelTemplate& tmpl, const Progress& progress = {});
std::expected<void, PdfPages::Error> writeSheetPDF(QIODevice& out, const QList<ResolvedLabel>& labels,
                                                   const LabelTemplate& tmpl, const SheetLayout& layout, int start,
                                                   const Progress& progress = {});

// One label as a PNG picture at `dpi`, marked with that resolution: grey
// for a design without colour, else RGB. None when it cannot be made or
// would exceed 60,000,000 pixels.
std::optional<QByteArray> png(const ResolvedLabel& label, const LabelTemplate& tmpl, int dpi);

// Why no picture of the template's labels can be made at `dpi`, naming the
// resolution, the size and the pixels it gives; none when png can make one.
std::optional<QString> pictureRefusal(const LabelTemplate& tmpl, int dpi);

// What a folder of pictures came to. The export goes on past a picture that
// cannot be made or written, so that the user has every file there can be.
struct FolderExport {
    std::int64_t failed = 0;    // pictures not made, or not written
    std::int64_t unwritten = 0; // of those, the ones the folder didn't take
    QString firstFailure;       // why the first of them failed
    bool cancelled = false;     // `progress` answered false; files written stay
};

// One picture per label into `folder`, named fileName(index, count, base)
// and never replacing a file (see writeNewFile). Pictures are made on every
// core and written in order; `progress` is told the number done, written or
// failed. A size or resolution that gives no picture (pictureRefusal), or a
// folder that cannot be made, fails every picture before any is drawn.
FolderExport writePNGs(const QString& folder, const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl, int dpi,
                       const QString& base, const Progress& progress = {});

// One page of the given size drawn by `draw`.
std::optional<QByteArray> page(QSizeF size, const std::function<void(Canvas&)>& draw);

// A base file name from a design name: "/", ":" and control characters
// (U+0000 to U+001F, U+007F) as "-", trimmed, no
// leading full stops, "Labels" when empty, at most 200 characters, and
// short enough in UTF-8 that a numbered name fits a file name (255 bytes).
QString safeName(const QString& name);

// "Labels 001.png": the 1-based number padded to the digits of `count`
// (at least 3).
QString fileName(std::int64_t index, std::int64_t count, const QString& base);

// Writes `data` as a new file in `folder`, never replacing one: when the
// name is taken, "name 2.ext", "name 3.ext" … are tried. Returns the path
// written. A partly written file is removed.
std::expected<QString, QString> writeNewFile(const QString& folder, const QString& name, const QByteArray& data);

} // namespace VodudAde::LabelExport
