/*
 * Turns resolved labels into PDF bytes or streams, sheet PDFs and folders of PNG files. Both kinds
 * of PDF share one path: labels are recorded as display lists ahead of time by Prepared, then
 * taken in page order and replayed while PdfPages writes. PNG export uses Prepared too, but its
 * items are encoded pictures that the calling thread saves one by one. The in-memory PDF functions
 * wrap the streaming ones around a buffer and reduce an error to none. File naming is kept apart:
 * safeName makes the base, fileName adds the number, and writeNewFile finds a name that is free.
 */
#include "Output/LabelExport.h"

#include "Core/Background.h"
#include "Core/Files.h"
#include "Core/Prepared.h"
#include "Core/Text.h"
#include "Output/LabelPages.h"
#include "Output/PngFile.h"
#include "Output/SheetPages.h"
#include "Render/LabelRenderer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QThread>
#include <cerrno>
#include <cmath>

namespace VodudAde::LabelExport {

namespace {

// Room kept for " <number>.png" after a base name: a blank, up to 19 digits
// and the extension.
constexpr qsizetype numberingBytes = 1 + 19 + 4;
// Less the 24 bytes for numbering, a base name has 231 bytes.
constexpr qsizetype maxFileNameBytes = 255;

QString folderFailure(const QString& folder)
{
    return QStringLiteral("The folder %1 couldn’t be made.").arg(folder);
}

QSizeF sizeOf(const LabelTemplate& tmpl)
{
    return QSizeF(tmpl.size.width, tmpl.size.height);
}

// An empty progress must give an empty callback: a lambda around it would throw bad_function_call
// at the first page.
PdfPages::AfterPage pagesDone(const Progress& progress)
{
    if (!progress)
        return {};
    return [progress](std::int64_t finished) { return progress(finished); };
}

// Drops the reason for a failure, for callers that only tell bytes from none.
std::optional<QByteArray> value(std::expected<QByteArray, PdfPages::Error> result)
{
    if (!result)
        return std::nullopt;
    return std::move(*result);
}

// The slots of each page, with running totals that turn a count of finished pages into a count of
// labels.
struct SheetJob {
    QList<QList<SheetPages::Slot>> pages;
    // Pages of 28, 30 and 5 slots give 28, 58 and 63.
    std::vector<std::int64_t> placedAfter; // pageSlots placed up to and including each page
};

// The start position is passed on to SheetPages::pages; only the running totals are worked out
// here.
SheetJob paginate(const QList<ResolvedLabel>& labels, const SheetLayout& layout, int start)
{
    SheetJob job;
    job.pages = SheetPages::pages(labels.size(), layout, start);
    std::int64_t placed = 0;
    for (const auto& page : job.pages) {
        placed += page.size();
        job.placedAfter.push_back(placed);
    }
    return job;
}

// One label drawn into a display list, on whichever thread prepares it.
DisplayList recorded(const ResolvedLabel& label, const LabelTemplate& tmpl)
{
    DisplayList list;
    Canvas canvas(list, sizeOf(tmpl));
    LabelRenderer::draw(label, tmpl, canvas, InkMode::color);
    return list;
}

// Labels are drawn into display lists on every core, ahead of the one
// thread that writes the pages in order.
std::expected<void, PdfPages::Error> writeLabelPages(QIODevice& out, const QList<ResolvedLabel>& labels,
                                                     const LabelTemplate& tmpl, const PdfPages::AfterPage& after)
{
    // The lambda refers to labels and tmpl and may run on other threads, so neither may change
    // until the write has returned.
    Prepared<DisplayList> prepared(labels.size(),
                                   [&labels, &tmpl](std::int64_t i) { return recorded(labels[i], tmpl); });
    return PdfPages::write(
        out, sizeOf(tmpl), labels.size(),
        [&prepared](std::int64_t i) {
            // The closure owns its list, so it can be run after this callback has returned.
            return [list = prepared.take(i)](Canvas& canvas) { list.replay(canvas); };
        },
        PdfPages::writersFor(labels.size()), after);
}

// Whole pixels of a picture, for sizing the batch to memory.
std::int64_t pictureBytes(const LabelTemplate& tmpl, int dpi)
{
    // Counts four bytes a pixel for grey pictures too, which overestimates them. A size that gives
    // no picture counts as 0, which the caller must not divide by.
    const auto pixels = LabelRenderer::bitmapSize(sizeOf(tmpl), dpi / 72.0);
    return pixels ? std::int64_t(pixels->width()) * pixels->height() * 4 : 0;
}

} // namespace

std::optional<QByteArray> pdf(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl)
{
    return pdf(labels, tmpl, Progress());
}

std::optional<QByteArray> pdf(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl, const Progress& progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // On failure or cancellation the bytes written so far are dropped, so no caller sees half a
    // document.
    if (!writeLabelPages(buffer, labels, tmpl, pagesDone(progress)))
        return std::nullopt;
    return bytes;
}

std::expected<void, PdfPages::Error> writePDF(QIODevice& out, const QList<ResolvedLabel>& labels,
                                              const LabelTemplate& tmpl, const Progress& progress)
{
    return writeLabelPages(out, labels, tmpl, pagesDone(progress));
}

std::optional<QByteArray> sheetPDF(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl,
                                   const SheetLayout& layout, int start, const Progress& progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writeSheetPDF(buffer, labels, tmpl, layout, start, progress))
        return std::nullopt;
    return bytes;
}

std::expected<void, PdfPages::Error> writeSheetPDF(QIODevice& out, const QList<ResolvedLabel>& labels,
                                                   const LabelTemplate& tmpl, const SheetLayout& layout, int start,
                                                   const Progress& progress)
{
    // Refused before paginating, so that the layout arithmetic never sees a sheet without
    // positions.
    if (layout.columns <= 0 || layout.rows <= 0)
        return std::unexpected(PdfPages::Error{PdfPages::Failure::failed, QStringLiteral("The sheet has no labels.")});
    const SheetJob job = paginate(labels, layout, start);
    PdfPages::AfterPage after;
    // The callback gets the number of pages finished, from 1, hence the index less one. With
    // totals of 28, 58 and 63, finishing page 2 reports 58.
    if (progress)
        after = [&](std::int64_t pagesFinished) { return progress(job.placedAfter[pagesFinished - 1]); };
    // Every slot's label is prepared in page order; slots past the labels
    // prepare nothing.
    const std::int64_t slotCount = job.placedAfter.empty() ? 0 : job.placedAfter.back();
    // All pages' slots in one row: item i of the preparation is the i-th slot of the document,
    // whatever page it is on.
    std::vector<SheetPages::Slot> order;
    order.reserve(size_t(slotCount));
    for (const auto& page : job.pages)
        order.insert(order.end(), page.begin(), page.end());
    Prepared<DisplayList> prepared(slotCount, [&](std::int64_t i) {
        const qsizetype label = order[size_t(i)].label;
        return label >= 0 && label < labels.size() ? recorded(labels[label], tmpl) : DisplayList();
    });
    // Runs on across pages, so the page callback has to be called once per page and in order;
    // otherwise lists would end up in other pages' slots.
    std::int64_t taken = 0;
    return PdfPages::write(
        out, PaperInfo::size(layout.paper), job.pages.size(),
        [&](std::int64_t i) {
            // Refers into job, which is const and outlives the write, so the drawing closure below
            // can hold the reference too.
            const auto& pageSlots = job.pages[i];
            std::vector<DisplayList> lists;
            lists.reserve(size_t(pageSlots.size()));
            for (qsizetype k = 0; k < pageSlots.size(); ++k)
                lists.push_back(prepared.take(taken++));
            return [&pageSlots, &tmpl, &layout, lists = std::move(lists)](Canvas& canvas) {
                // drawSheet passes the slot's index within the page, which is also its index in
                // lists. It counts positions without a cell as well, so the two stay in step.
                LabelRenderer::drawSheet(pageSlots, tmpl, layout, canvas, Calibration::none(), false,
                                         [&](qsizetype k, const SheetPages::Slot&, Canvas& cell) {
                                             lists[size_t(k)].replay(cell);
                                         });
            };
        },
        PdfPages::writersFor(std::int64_t(job.pages.size())), after);
}

// The scale is pixels per point: a label 144 points wide at 203 dpi becomes 406 pixels wide.
std::optional<QByteArray> png(const ResolvedLabel& label, const LabelTemplate& tmpl, int dpi)
{
    const auto bitmap = LabelRenderer::image(label, tmpl, dpi / 72.0, InkMode::color);
    if (!bitmap)
        return std::nullopt;
    return PngFile::encode(*bitmap, dpi);
}

// Asks the same bitmapSize that drawing uses, so the refusal and the renderer agree on which sizes
// are possible. The rest only finds the wording: below one pixel, or above the limit.
std::optional<QString> pictureRefusal(const LabelTemplate& tmpl, int dpi)
{
    const QLocale locale;
    if (dpi < 1)
        return QStringLiteral("A picture needs a resolution of 1 dpi or more, not %1 dpi.").arg(locale.toString(dpi));
    const QSizeF size = sizeOf(tmpl);
    if (LabelRenderer::bitmapSize(size, dpi / 72.0))
        return std::nullopt;
    const auto number = [&](double value) {
        return std::isfinite(value) ? locale.toString(value, 'g', 6) : QStringLiteral("%1").arg(value);
    };
    const QString label = QStringLiteral("%1 × %2 pt").arg(number(size.width()), number(size.height()));
    // Rounded as in bitmapSize, so the message quotes the pixels that were judged: 0.3 points at
    // 100 dpi is 0.42 and rounds to 0.
    const double w = std::round(size.width() * dpi / 72.0), h = std::round(size.height() * dpi / 72.0);
    if (!(w >= 1 && h >= 1)) // NaN too
        return QStringLiteral("A label of %1 is less than a pixel across at %2 dpi, so no picture can be made of it.")
            .arg(label, locale.toString(dpi));
    // Converting a double beyond the range of a 64-bit integer is undefined, so huge or infinite
    // counts are written as floating-point numbers instead.
    const auto pixels = [&](double count) { return count < 1e15 ? locale.toString(qlonglong(count)) : number(count); };
    return QStringLiteral("A label of %1 at %2 dpi would be a picture of %3 × %4 pixels; a picture may have up to "
                          "%5 pixels.")
        .arg(label, locale.toString(dpi), pixels(w), pixels(h), locale.toString(qlonglong(LabelRenderer::maxBitmapPixels)));
}

FolderExport writePNGs(const QString& folder, const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl, int dpi,
                       const QString& base, const Progress& progress)
{
    const std::int64_t count = labels.size();
    // Nothing drawn could be kept: say so at once instead of drawing every label.
    if (auto refusal = pictureRefusal(tmpl, dpi))
        return {count, 0, *refusal};
    // Every picture counts as both failed and unwritten, whereas a refused size above leaves
    // unwritten at 0 because the folder was not at fault.
    if (!QDir().mkpath(folder))
        return {count, count, folderFailure(folder)};
    // Comes after mkpath, so an export without labels still makes the folder.
    if (count == 0)
        return {};
    // Pictures are drawn and encoded on every core, as many at once as half
    // a gigabyte of bitmaps allows, each wholly by the thread that draws it,
    // and written here in order. Writing takes this thread little time, so
    // the workers take every core; this thread draws one itself only when
    // no worker has begun it, hence one picture less for the workers.
    constexpr std::int64_t bitmapBudget = std::int64_t(512) << 20;
    const std::int64_t bytes = std::max<std::int64_t>(pictureBytes(tmpl, dpi), 1);
    // Also keeps the upper bound of the clamp below from falling under its lower bound, which
    // would be undefined.
    const int cores = std::max(1, QThread::idealThreadCount());
    // A picture of 1200 × 1800 pixels takes 8,640,000 bytes: 62 fit the budget, 61 are left for
    // workers, and the number of cores is then the limit. At 60,000,000 pixels only 2 fit, which
    // leaves one worker.
    const int threads = int(std::clamp<std::int64_t>(bitmapBudget / bytes - 1, 1, cores));
    using Pictures = Prepared<std::optional<QByteArray>>;
    Pictures prepared(
        count, [&](std::int64_t i) { return png(labels[i], tmpl, dpi); }, threads, 2 * threads, Pictures::Pool::global);
    FolderExport result;
    // Counts every failure but keeps only the first reason.
    const auto failed = [&result](const QString& why) {
        if (result.failed++ == 0)
            result.firstFailure = why;
    };
    for (std::int64_t i = 0; i < count; ++i) {
        std::optional<QByteArray> data;
        // An exception from a picture is caught inside the loop, so it costs that label alone and
        // the export goes on.
        try {
            data = prepared.take(i);
            if (!data)
                failed(QStringLiteral("Label %1 couldn’t be drawn as a picture at %2 dpi.").arg(i + 1).arg(dpi));
        } catch (...) {
            failed(Background::currentFailure());
        }
        // A picture that failed above has no data and is skipped here, so no label is counted as
        // failed twice.
        if (data) {
            if (auto written = writeNewFile(folder, fileName(i, count, base), *data); !written) {
                failed(written.error());
                ++result.unwritten;
            }
        }
        // Called for failed labels too, so the count always reaches the total. A false answer
        // after the last label still marks the export as cancelled.
        if (progress && !progress(i + 1)) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

std::optional<QByteArray> page(QSizeF size, const std::function<void(Canvas&)>& draw)
{
    return value(PdfPages::make(size, 1, [&](std::int64_t, Canvas& canvas) { draw(canvas); }));
}

// The steps build on each other: " ..a/b:c " is trimmed, becomes "..a-b-c", and loses its full
// stops to give "a-b-c". The test for an empty name comes after all of them, as a name of full
// stops alone ends up empty.
QString safeName(const QString& name)
{
    // Control characters left inside after trimming go too: a NUL would end
    // the name early on disk.
    QString text = Text::trimWhitespace(name);
    for (QChar& c : text) {
        if (c == u'/' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'-';
    }
    qsizetype dots = 0;
    while (dots < text.size() && text[dots] == u'.')
        ++dots;
    text.remove(0, dots);
    if (text.isEmpty())
        return QStringLiteral("Labels");
    // Cuts between graphemes, so an accent or a joined emoji is not split. The limit in bytes is
    // separate, because 200 characters can take far more than 231 bytes.
    text = Text::graphemePrefix(text, 200);
    // Keep whole characters while the UTF-8 bytes leave room for numbering.
    const qsizetype budget = maxFileNameBytes - numberingBytes;
    if (text.toUtf8().size() > budget) {
        // Adds up the UTF-8 length of each grapheme and stops before the one that would pass the
        // budget. With emoji of 4 bytes each, 57 take 228 bytes and the 58th would make 232, so
        // the cut falls after 57.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype cut = 0;
        qsizetype bytes = 0;
        qsizetype from = 0;
        while (true) {
            const qsizetype next = finder.toNextBoundary();
            if (next < 0)
                break;
            const qsizetype length = text.mid(from, next - from).toUtf8().size();
            if (bytes + length > budget)
                break;
            bytes += length;
            cut = next;
            from = next;
        }
        text.truncate(cut);
        // Happens when the first grapheme alone is longer than the budget, as with a long run of
        // combining marks.
        if (text.isEmpty())
            return QStringLiteral("Labels");
    }
    return text;
}

QString fileName(std::int64_t index, std::int64_t count, const QString& base)
{
    // Counts the digits of count, so that names sort in label order within one export. With count
    // 1200 the width is 4, and index 6 becomes 0007.
    int width = 1;
    for (std::int64_t n = count; n >= 10; n /= 10)
        ++width;
    width = std::max(width, 3);
    const QString number = QString::number(index + 1);
    return base + u' ' + number.rightJustified(width, u'0') + QStringLiteral(".png");
}

std::expected<QString, QString> writeNewFile(const QString& folder, const QString& name, const QByteArray& data)
{
    // A name with a slash, or one of the two dot names, would point outside the folder or at a
    // folder; a NUL would end the path early.
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(0)) || name == u"." || name == u"..")
        return std::unexpected(QStringLiteral("“%1” can’t be used as a file name.").arg(name));
    if (!QDir().mkpath(folder))
        return std::unexpected(folderFailure(folder));
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // Only the part after the last full stop is the suffix, so the second try for "a.tar.gz" is
    // "a.tar 2.gz".
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    for (int attempt = 1; attempt <= 10000; ++attempt) {
        const QString candidate = attempt == 1 ? name
                                               : stem + u' ' + QString::number(attempt)
                                                     + (suffix.isEmpty() ? QString() : u'.' + suffix);
        const QString path = QDir(folder).filePath(candidate);
        QFile file(path);
        // NewOnly lets the open itself fail when the file exists. A separate check beforehand
        // would leave a moment in which another program could create it and be overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // exists is false for a link whose target is gone, yet the link still takes the name.
            // Other errors, such as a missing permission, would recur under each name, so they end
            // the search.
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                continue;
            return std::unexpected(file.errorString());
        }
        // Cleared so that a code left by an earlier call is not reported as the reason this write
        // failed.
        errno = 0;
        // The flush hands buffered bytes to the system now, so that a full disk shows up here and
        // not unnoticed later.
        const bool written = file.write(data) == data.size() && file.flush();
        const QString why = written ? file.errorString() : Files::writeFailure(file, errno);
        file.close();
        // Closing can report an error of its own, so the state is checked again. Removal follows
        // the close because some systems won't delete an open file.
        if (!written || file.error() != QFileDevice::NoError) {
            QFile::remove(path);
            return std::unexpected(why);
        }
        return path;
    }
    return std::unexpected(QStringLiteral("Every name for “%1” is taken.").arg(name));
}

} // namespace VodudAde::LabelExport
