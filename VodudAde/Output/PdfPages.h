#pragma once
// Writing PDF pages whose boxes are exact to the fraction of a point.
//
// QPdfWriter rounds page boxes to whole points and cannot write a document
// without pages. Pages are drawn with QPdfWriter, moved by the rounding, and
// its output is rewritten on the way out: each page's MediaBox gets the
// exact size, and the document information the creator alone when asked.
// An empty document is one blank page that a qpdf pass takes out again.
// Each page's canvas starts as blank paper (see Canvas::setBlankPaper).
#include "Render/Canvas.h"

#include <QByteArray>
#include <QIODevice>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace VodudAde::PdfPages {

// Draws page `index` on a canvas of the page size, origin bottom-left.
using DrawPage = std::function<void(std::int64_t index, Canvas& canvas)>;
// Told the number of pages finished; false stops the export.
using AfterPage = std::function<bool(std::int64_t finished)>;

enum class Failure { cancelled, failed };

struct Error {
    Failure kind = Failure::failed;
    QString message;
};

inline constexpr const char* creator = "Tagsmith";

// The document information: as QPdfWriter writes it (creator, producer,
// dates), or the creator alone, with no metadata stream beside it.
enum class Info { asWritten, creatorOnly };

// The sides a PDF page may have, in points: the range of user space units
// PDF readers accept (14,400 is 200 inches).
inline constexpr int minSide = 3;
inline constexpr int maxSide = 14400;
// None when both sides are within minSide … maxSide; else a message that
// names the size. NaN and infinities never fit.
std::optional<QString> sizeRefusal(QSizeF pageSize);

// Writes `pageCount` pages of one size (0: a valid PDF with no pages) to
// `out`, which must be open for writing. Each page goes out as it is
// finished, so memory does not grow with the number of pages.
std::expected<void, Error> write(QIODevice& out, QSizeF pageSize, std::int64_t pageCount, const DrawPage& draw,
                                 const AfterPage& afterPage = {}, Info info = Info::asWritten);

// Makes what draws page `index` onto a canvas of the page size: called for
// 0, 1, 2, … in turn on the calling thread, while what it makes may run on
// another thread.
using PreparePage = std::function<std::function<void(Canvas&)>(std::int64_t index)>;

// The same pages drawn by `writers` QPdfWriters at once, each on a thread of
// its own with every writers-th page, joined into one document on the way
// out. Each writer embeds the fonts its pages use, so a writer more costs a
// few kilobytes; worth it for long documents, where one writer's drawing
// and compressing is what the export waits for. Memory stays flat however
// many pages pass but for a few bytes a page of the joined document's
// table. Progress is told on the calling thread, as pages finish. One
// writer draws on the calling thread.
std::expected<void, Error> write(QIODevice& out, QSizeF pageSize, std::int64_t pageCount, const PreparePage& prepare,
                                 int writers, const AfterPage& afterPage = {}, Info info = Info::asWritten);

// Where a page's drawing is made: ahead on a pool of threads, the writer
// only playing it (labels); or by the writer itself (envelopes).
enum class Drawing { prepared, byWriters };

// The writers for a document of `pageCount` pages on this machine: one for
// short documents and small machines, a few for long ones.
int writersFor(std::int64_t pageCount, Drawing drawing = Drawing::prepared);

// The same, into memory.
std::expected<QByteArray, Error> make(QSizeF pageSize, std::int64_t pageCount, const DrawPage& draw,
                                      const AfterPage& afterPage = {}, Info info = Info::asWritten);

} // namespace VodudAde::PdfPages
