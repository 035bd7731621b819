#include "Output/PdfPages.h"

#include "Core/Allocator.h"
#include "Core/Background.h"
#include "Core/Files.h"
#include "Output/PdfJoin.h"

#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace VodudAde::PdfPages {

namespace {

std::unexpected<Error> failed(const QString& message)
{
    return std::unexpected(Error{Failure::failed, message});
}

// PDF numbers are plain decimals: an exponent ("1.4e-14") is a syntax error
// that makes viewers drop the whole page. The shortest fixed form that reads
// back as the same double keeps page boxes exact; anything below a millionth
// of a point (a rounding error, far under any device dot) is 0. Never
// through the C locale.
std::string number(double value)
{
    if (std::abs(value) < 1e-6)
        return "0";
    char buffer[400]; // the longest fixed form of a double
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Page sizes QPdfWriter keeps exactly: whole points within its range.
bool isWhole(double points)
{
    return points == std::round(points) && points >= 1 && points <= 14400;
}

// Passes writes on to a device and keeps the system's reason for the first
// that fails (a full disk), which QFile only calls an unknown error; later
// writes fail at once, so nothing is written after the gap.
class WriteWatch final : public QIODevice {
public:
    // `failing` is told of the first failed write, on the writing thread.
    explicit WriteWatch(QIODevice& device, std::function<void(const WriteWatch&)> failing = {})
        : m_device(device), m_failing(std::move(failing))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Whether a write failed: QPdfWriter goes on as if it hadn't.
    bool failed() const { return m_failed; }
    // The reason, when a write failed and the system gave one.
    std::optional<QString> failure() const
    {
        return m_reason != 0 ? std::optional(Files::systemReason(m_reason)) : std::nullopt;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_failed)
            return -1;
        errno = 0;
        if (m_device.write(data, length) != length) {
            m_failed = true;
            m_reason = errno;
            if (m_failing)
                m_failing(*this);
            return -1;
        }
        return length;
    }

private:
    QIODevice& m_device;
    std::function<void(const WriteWatch&)> m_failing;
    bool m_failed = false;
    int m_reason = 0;
};

const QString couldntBeWritten = QStringLiteral("The PDF couldn’t be written: %1");

// The result of writing through `watch`: a write that failed fails it,
// even where the drawing went on as if it hadn't, in the system's words
// when they are known; a cancel stays a cancel.
std::expected<void, Error> explained(std::expected<void, Error> result, const WriteWatch& watch, const QString& what)
{
    if (!watch.failed() || (!result && result.error().kind == Failure::cancelled))
        return result;
    if (const auto reason = watch.failure())
        return failed(what.arg(*reason));
    return result ? failed(QStringLiteral("The PDF couldn’t be written.")) : result;
}

class DevicePipeline final : public Pipeline {
public:
    explicit DevicePipeline(QIODevice& device) : Pipeline("device", nullptr), m_device(device) {}
    void write(unsigned char const* data, size_t length) override
    {
        if (m_ok && m_device.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            m_ok = false;
    }
    void finish() override {}
    bool ok() const { return m_ok; }

private:
    QIODevice& m_device;
    bool m_ok = true;
};

// Rewrites QPdfWriter's output on its way to `out`: each page's MediaBox
// becomes the exact size and, for Info::creatorOnly, the document
// information keeps the creator alone. Nothing is held but the line being
// read and where the rewrites changed the shift, so memory stays flat
// however many pages pass; the cross-reference table's offsets are moved by
// what the rewrites added before them. QPdfWriter's output is plain:
// objects, dictionaries one key a line, "stream" and "\nendstream\n" around
// every stream's bytes, then the table. Anything unlike that leaves `finished()` false, so the export
// fails instead of writing a damaged file.
class BoxFixer final : public QIODevice {
public:
    BoxFixer(QIODevice& out, QSizeF pageSize, Info info)
        : m_out(out),
          m_mediaBox("/MediaBox [0 0 " + QByteArray::fromStdString(number(pageSize.width())) + " "
                     + QByteArray::fromStdString(number(pageSize.height())) + "]\n"),
          m_creatorOnly(info == Info::creatorOnly)
    {
        m_block.reserve(blockSize);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // The whole document passed, every page and the information rewritten,
    // and all of it written out.
    bool finished(std::int64_t pageCount)
    {
        flush();
        return m_ok && m_part == Part::end && m_line.isEmpty() && m_pages == pageCount
            && (!m_creatorOnly || m_infoRewritten);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 length) override
    {
        QByteArrayView rest(data, length);
        while (!rest.isEmpty()) {
            if (m_part == Part::stream) {
                rest = streamBytes(rest);
                continue;
            }
            const qsizetype end = rest.indexOf('\n');
            if (end < 0) {
                m_line.append(rest);
                break;
            }
            if (m_line.isEmpty()) { // a whole line in this write
                line(rest.first(end + 1));
            } else {
                m_line.append(rest.first(end + 1));
                line(m_line);
                m_line.clear();
            }
            rest = rest.sliced(end + 1);
        }
        return length;
    }

private:
    enum class Part { objects, stream, table, trailer, start, end };

    static constexpr QByteArrayView streamEnd = "\nendstream\n";
    // QPdfWriter writes a few bytes at a time: they go out in blocks.
    static constexpr qsizetype blockSize = 1 << 14;

    void out(QByteArrayView bytes)
    {
        m_block.append(bytes);
        if (m_block.size() >= blockSize)
            flush();
    }

    void flush()
    {
        if (m_ok && m_out.write(m_block.constData(), m_block.size()) != m_block.size())
            m_ok = false;
        m_block.resize(0); // its room kept for the next block
    }

    void pass(QByteArrayView bytes)
    {
        out(bytes);
        m_read += bytes.size();
        m_written += bytes.size();
    }

    // `bytes` instead of the `read` bytes of the input.
    void replace(qsizetype read, QByteArrayView bytes)
    {
        out(bytes);
        m_read += read;
        m_written += bytes.size();
        // Only where the shift changes: a box as long as the one it
        // replaces moves nothing, and then a long document keeps no list.
        const qint64 by = m_written - m_read;
        if (by != (m_moves.empty() ? 0 : m_moves.back().by))
            m_moves.push_back({m_read, by});
    }

    // Where the input's offset `at` now is.
    qint64 moved(qint64 at) const
    {
        const auto after = std::upper_bound(m_moves.begin(), m_moves.end(), at,
                                            [](qint64 offset, const Move& move) { return offset < move.from; });
        return at + (after == m_moves.begin() ? 0 : std::prev(after)->by);
    }

    // A stream's bytes go through untouched up to its end marker, which may
    // arrive split over several writes.
    QByteArrayView streamBytes(QByteArrayView data)
    {
        const qsizetype held = m_line.size();
        m_line.append(data);
        const qsizetype end = m_line.indexOf(streamEnd);
        if (end < 0) {
            const qsizetype keep = std::min<qsizetype>(m_line.size(), streamEnd.size() - 1);
            pass(QByteArrayView(m_line).first(m_line.size() - keep));
            m_line.remove(0, m_line.size() - keep);
            return {};
        }
        const qsizetype used = end + streamEnd.size();
        pass(QByteArrayView(m_line).first(used));
        m_line.clear();
        m_part = Part::objects;
        return data.sliced(used - held);
    }

    static std::optional<qint64> integer(QByteArrayView text)
    {
        qint64 value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

    void line(QByteArrayView text)
    {
        const QByteArrayView bare = text.chopped(1);
        switch (m_part) {
        case Part::objects:
            if (bare.endsWith(" 0 obj")) {
                m_object = integer(bare.chopped(6)).value_or(-1);
                if (m_infoObject < 0)
                    m_infoObject = m_object; // QPdfWriter writes the information first
                m_inPage = false;
            } else if (bare == "/Type /Page") {
                m_inPage = true;
            } else if (bare == "stream") {
                m_part = Part::stream;
            } else if (bare == "xref") {
                m_part = Part::table;
            } else if (m_inPage && bare.startsWith("/MediaBox [")) {
                ++m_pages;
                return replace(text.size(), m_mediaBox);
            } else if (m_creatorOnly && m_object == m_infoObject && bare.startsWith('/')) {
                if (!bare.startsWith("/Creator "))
                    return replace(text.size(), {});
                m_infoRewritten = true;
                return replace(text.size(), "/Creator (" + QByteArray(creator) + ")\n");
            }
            return pass(text);
        case Part::table:
            // "nnnnnnnnnn ggggg n " entries move; subsection heads and free entries stay.
            if (bare == "trailer") {
                m_part = Part::trailer;
            } else if (text.size() == 20 && bare.endsWith(" n ")) {
                const auto offset = integer(bare.first(10));
                if (!offset) {
                    m_ok = false;
                    return;
                }
                const QByteArray entry =
                    QByteArray::number(moved(*offset)).rightJustified(10, '0').append(text.sliced(10));
                if (entry.size() != text.size()) {
                    m_ok = false;
                    return;
                }
                // Same length: the table's own offset doesn't move.
                out(entry);
                m_read += text.size();
                m_written += text.size();
                return;
            }
            return pass(text);
        case Part::trailer:
            if (bare.startsWith("/Info ") && bare != QByteArrayView("/Info " + QByteArray::number(m_infoObject) + " 0 R"))
                m_ok = false;
            if (bare == "startxref")
                m_part = Part::start;
            return pass(text);
        case Part::start:
            if (const auto offset = integer(bare.trimmed())) {
                m_part = Part::end;
                return replace(text.size(), QByteArray::number(moved(*offset)) + "\n");
            }
            m_ok = false;
            return pass(text);
        case Part::end:
        case Part::stream: return pass(text);
        }
    }

    struct Move {
        qint64 from; // input offset where the rewrite ended
        qint64 by;   // bytes added before it, in all
    };

    QIODevice& m_out;
    QByteArray m_block;
    const QByteArray m_mediaBox;
    const bool m_creatorOnly;
    Part m_part = Part::objects;
    QByteArray m_line;
    qint64 m_read = 0;
    qint64 m_written = 0;
    std::vector<Move> m_moves;
    qint64 m_object = -1;
    qint64 m_infoObject = -1;
    bool m_inPage = false;
    bool m_infoRewritten = false;
    std::int64_t m_pages = 0;
    bool m_ok = true;
};

// Draws every page with QPdfWriter into `device`. Qt's pages are whole
// points, their drawing placed from the top: moved by what the rounding
// added, the drawing sits on the exact page BoxFixer writes.
// With `more`, pages up to pageCount while it says another is coming.
std::expected<void, Error> drawPages(QIODevice& device, QSizeF pageSize, std::int64_t pageCount,
                                     const DrawPage& draw, const AfterPage& afterPage,
                                     const std::function<bool()>& more = {})
{
    QPdfWriter writer(&device);
    writer.setCreator(QString::fromLatin1(creator));
    // Device units of one point: the canvas then needs no matrix, and every
    // coordinate is written in points.
    writer.setResolution(72);
    const QPageSize size(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        return failed(QStringLiteral("The page size couldn’t be set."));
    const double rounding = writer.pageLayout().fullRectPoints().height() - pageSize.height();
    QPainter painter;
    if (!painter.begin(&writer))
        return failed(QStringLiteral("The PDF couldn’t be started."));
    for (std::int64_t i = 0; i < pageCount; ++i) {
        if (i > 0 && more && !more())
            break;
        if (i > 0 && !writer.newPage()) {
            painter.end();
            return failed(QStringLiteral("A new page couldn’t be started."));
        }
        painter.save();
        try {
            painter.translate(0, rounding);
            Canvas canvas(painter, pageSize);
            canvas.setBlankPaper();
            draw(i, canvas);
        } catch (...) {
            // A page that can't be drawn (memory ran out, a label prepared
            // on another thread failed) fails the export, not the program.
            const QString failure = Background::currentFailure();
            painter.restore();
            painter.end();
            return failed(failure);
        }
        painter.restore();
        if (afterPage && !afterPage(i + 1)) {
            painter.end();
            return std::unexpected(Error{Failure::cancelled, QStringLiteral("The export was cancelled.")});
        }
    }
    if (!painter.end())
        return failed(QStringLiteral("The PDF couldn’t be finished."));
    return {};
}

// A valid document with no pages, which QPdfWriter can't write: its one
// blank page is taken out again.
std::expected<void, Error> writeEmpty(QIODevice& out, QSizeF pageSize, Info info)
{
    QTemporaryFile pages;
    if (!pages.open())
        return failed(pages.errorString());
    if (auto drawn = drawPages(pages, pageSize, 1, [](std::int64_t, Canvas&) {}, {}); !drawn)
        return drawn;
    if (!pages.flush())
        return failed(pages.errorString());
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(pages.fileName().toLocal8Bit().constData());
        if (info == Info::creatorOnly) {
            QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
            dictionary.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator));
            pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(dictionary));
            // The XMP stream repeats the producer and the dates.
            pdf.getRoot().removeKey("/Metadata");
        }
        QPDFPageDocumentHelper document(pdf);
        for (QPDFPageObjectHelper& page : document.getAllPages())
            document.removePage(page);
        DevicePipeline pipeline(out);
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&pipeline);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.write();
        if (!pipeline.ok())
            return failed(QStringLiteral("The PDF couldn’t be written."));
        return {};
    } catch (const std::exception& e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

std::optional<QString> sizeRefusal(QSizeF pageSize)
{
    const auto fits = [](double side) { return side >= minSide && side <= maxSide; }; // false for NaN
    if (fits(pageSize.width()) && fits(pageSize.height()))
        return std::nullopt;
    const QLocale locale;
    const auto side = [&](double points) {
        return std::isfinite(points) ? locale.toString(points, 'g', 6) : QStringLiteral("%1").arg(points);
    };
    return QStringLiteral("The page size %1 × %2 pt is outside what a PDF can hold (%3 to %4 points a side).")
        .arg(side(pageSize.width()), side(pageSize.height()), locale.toString(minSide), locale.toString(maxSide));
}

namespace {

std::optional<Error> refusal(QIODevice& out, QSizeF pageSize, std::int64_t pageCount)
{
    if (auto refused = sizeRefusal(pageSize))
        return Error{Failure::failed, *refused};
    if (pageCount < 0)
        return Error{Failure::failed, QStringLiteral("The page count isn’t usable.")};
    if (!out.isWritable())
        return Error{Failure::failed, QStringLiteral("The PDF has nowhere to go.")};
    return std::nullopt;
}

// What QPdfWriter writes goes straight out when its boxes are exact and its
// information stays, and through BoxFixer otherwise. `pageCount` is read
// once the drawing ends: a writer learns its count as it draws.
std::expected<void, Error> writeThrough(QIODevice& out, QSizeF pageSize, const std::int64_t& pageCount, Info info,
                                        const std::function<std::expected<void, Error>(QIODevice&)>& drawInto)
{
    if (info == Info::asWritten && isWhole(pageSize.width()) && isWhole(pageSize.height()))
        return drawInto(out);
    BoxFixer fixer(out, pageSize, info);
    if (auto drawn = drawInto(fixer); !drawn)
        return drawn;
    if (!fixer.finished(pageCount))
        return failed(QStringLiteral("The PDF couldn’t be written."));
    return {};
}

// Pages drawn by several writers into files of their own, then joined into
// `out`. The calling thread makes each page's drawing in turn and hands it
// to the writer with the fewest waiting, which holds a few; it tells the
// progress as pages finish, and stops every writer when told to or when one
// fails. Writers draw at different speeds (one shares its core, another
// draws longer pages): handing each every n-th page held them all to the
// slowest, idle a sixth of the time. Pages are handed over in batches: a
// writer whose queue runs dry and a caller whose writers' queues are full
// each wait for the other, but waking a thread for every page cost a
// quarter of the time it saved.
std::expected<void, Error> drawInParts(QIODevice& out, QSizeF pageSize, std::int64_t pageCount,
                                       const PreparePage& prepare, int writers, const AfterPage& afterPage, Info info)
{
    using Page = std::function<void(Canvas&)>;
    // A working file, of at most piecePages of one writer's pages.
    struct Piece {
        QTemporaryFile file;
        std::unique_ptr<WriteWatch> watch;
        std::int64_t pages = 0;
    };
    struct Part {
        std::vector<std::unique_ptr<Piece>> pieces; // the first opened ahead, the others by the writer
        std::deque<Page> waiting;
        std::condition_variable arrived; // a page waits, every page is handed out, or the writers stop
        std::expected<void, Error> result;
    };
    // The caller refills the queues once one is down to half.
    constexpr size_t waitingPages = 16;
    // QPdfWriter keeps some 80 bytes for every page it has written, until
    // it ends: a writer starts a new file every so many pages, so that a
    // million pages don't hold 80 MB. Each file embeds its fonts again, a
    // few kilobytes.
    constexpr std::int64_t piecePages = 10'000;
    const QString workingFiles = QStringLiteral("The PDF’s working files in “%1” couldn’t be written: %2")
                                     .arg(QDir::toNativeSeparators(QDir::tempPath()));
    std::mutex mutex;
    std::condition_variable room; // for the caller: a queue half empty, a writer done or stopped
    bool stop = false;
    // What stopped the writers first, as it is to be told: a writer stopped
    // by another's failure ends cancelled, and only says so.
    std::optional<Error> first;
    std::vector<std::unique_ptr<Part>> parts;
    // Under the lock: the first failure stops every writer.
    const auto stopFor = [&](const Error& error) {
        if (!first)
            first = error;
        stop = true;
    };
    // A working file the disk refused stops the writers at once, in the
    // system's words: QPdfWriter would go on drawing into nothing.
    const auto refused = [&](const WriteWatch& watch) {
        const auto reason = watch.failure();
        {
            std::lock_guard lock(mutex);
            stopFor(Error{Failure::failed, reason ? workingFiles.arg(*reason)
                                                  : QStringLiteral("The PDF couldn’t be written.")});
        }
        for (const auto& part : parts)
            part->arrived.notify_all();
        room.notify_one();
    };
    // A writer's next file; none when it can't be made, with the reason.
    const auto opened = [&](Part& part) -> std::optional<QString> {
        auto piece = std::make_unique<Piece>();
        if (!piece->file.open())
            return piece->file.errorString();
        piece->watch = std::make_unique<WriteWatch>(piece->file, refused);
        part.pieces.push_back(std::move(piece));
        return std::nullopt;
    };
    for (int k = 0; k < writers; ++k) {
        parts.push_back(std::make_unique<Part>());
        if (opened(*parts.back())) // no room for working files: one writer needs none
            return writeThrough(out, pageSize, pageCount, info, [&](QIODevice& device) {
                return drawPages(device, pageSize, pageCount,
                                 [&](std::int64_t i, Canvas& canvas) { prepare(i)(canvas); }, afterPage);
            });
    }
    std::int64_t finished = 0;
    int running = writers;
    bool handedOut = false;        // every page is with a writer
    std::vector<quint8> writerOf;  // each page's writer, in turn
    writerOf.reserve(size_t(pageCount));
    std::vector<std::thread> threads;
    const auto stopAll = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        for (const auto& part : parts)
            part->arrived.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    };
    for (int k = 0; k < writers; ++k) {
        const auto writer = [&, k] {
            Part& part = *parts[size_t(k)];
            std::int64_t drawn = 0; // in the file being written
            // Whether a page waits for this writer: false once every page
            // is handed out and none is left here, or the writers stop.
            const auto pageWaits = [&] {
                std::unique_lock lock(mutex);
                part.arrived.wait(lock, [&] { return stop || handedOut || !part.waiting.empty(); });
                return !stop && !part.waiting.empty();
            };
            const auto nextPage = [&](std::int64_t, Canvas& canvas) {
                Page page;
                bool halfEmpty = false;
                {
                    std::unique_lock lock(mutex);
                    part.arrived.wait(lock, [&] { return stop || !part.waiting.empty(); });
                    if (part.waiting.empty())
                        return; // stopped: the page after tells drawPages
                    page = std::move(part.waiting.front());
                    part.waiting.pop_front();
                    halfEmpty = part.waiting.size() == waitingPages / 2;
                }
                if (halfEmpty)
                    room.notify_one();
                ++drawn;
                page(canvas);
            };
            const auto pageDone = [&](std::int64_t) {
                std::lock_guard lock(mutex);
                ++finished;
                return !stop;
            };
            for (bool first = true; part.result && pageWaits(); first = false) {
                if (const auto refused = first ? std::nullopt : opened(part)) {
                    part.result = failed(workingFiles.arg(*refused));
                    break;
                }
                drawn = 0;
                // Each file's boxes and information are put right as it is
                // written, by its own thread; the join copies them as they are.
                part.result = writeThrough(*part.pieces.back()->watch, pageSize, drawn, info, [&](QIODevice& device) {
                    return drawPages(device, pageSize, piecePages, nextPage, pageDone, pageWaits);
                });
                part.pieces.back()->pages = drawn;
            }
            {
                std::lock_guard lock(mutex);
                // A writer that ends cancelled was stopped by another; one
                // whose working file failed was told as it failed.
                if (!part.result) {
                    if (part.result.error().kind == Failure::failed)
                        stopFor(part.result.error());
                    stop = true;
                }
                --running;
            }
            room.notify_one();
        };
        try {
            threads.emplace_back(writer);
        } catch (const std::system_error&) {
            stopAll();
            return failed(QStringLiteral("The PDF couldn’t be started: no thread was free to write it."));
        }
    }

    std::optional<Error> failure;
    std::int64_t next = 0, told = 0;
    std::optional<Page> made;
    while (true) {
        if (!made && next < pageCount && !failure) {
            try {
                made = prepare(next);
            } catch (...) {
                failure = Error{Failure::failed, Background::currentFailure()};
            }
        }
        std::int64_t done = 0;
        {
            std::unique_lock lock(mutex);
            if (failure)
                stopFor(*failure);
            // The writer with the fewest pages waiting; on a tie, the first
            // from writer next mod n, so that ties go round the writers.
            const auto fewest = [&] {
                size_t best = size_t(next % writers);
                for (size_t k = 0; k < size_t(writers); ++k) {
                    const size_t at = (size_t(next) + k) % size_t(writers);
                    if (parts[at]->waiting.size() < parts[best]->waiting.size())
                        best = at;
                }
                return best;
            };
            size_t k = made ? fewest() : 0;
            if (!stop && made && parts[k]->waiting.size() >= waitingPages) {
                room.wait(lock, [&] {
                    return stop || std::ranges::any_of(parts, [](const auto& part) {
                               return part->waiting.size() <= waitingPages / 2;
                           });
                });
                k = fewest();
            } else if (!stop && !made && running > 0) {
                // All handed over: progress is told as the last pages finish.
                room.wait_for(lock, std::chrono::milliseconds(20), [&] { return stop || running == 0; });
            }
            Part* const to = made ? parts[k].get() : nullptr;
            bool handed = false;
            if (!stop && to && to->waiting.size() < waitingPages) {
                handed = to->waiting.empty();
                to->waiting.push_back(std::move(*made));
                writerOf.push_back(quint8(k));
                made.reset();
                ++next;
            }
            // The last page handed out: writers with none waiting end.
            const bool last = next == pageCount && !handedOut;
            if (last)
                handedOut = true;
            done = finished;
            if (stop || (running == 0 && told == done))
                break;
            lock.unlock();
            if (last) {
                for (const auto& part : parts)
                    part->arrived.notify_all();
            } else if (handed) {
                to->arrived.notify_one();
            }
        }
        if (!afterPage)
            told = done;
        while (told < done) {
            if (!afterPage(++told)) {
                failure = Error{Failure::cancelled, QStringLiteral("The export was cancelled.")};
                break;
            }
        }
    }
    stopAll();
    // What the writers kept goes back before the join needs its own.
    Allocator::giveBack();
    // What stopped the writers first is told, whatever the others, stopped
    // by it, made of their own ends.
    if (first)
        return std::unexpected(*first);
    // Working files the disk had no room for fail the document, whatever
    // their writers made of it.
    if (!failure || failure->kind != Failure::cancelled) {
        for (const auto& part : parts)
            for (const auto& piece : part->pieces)
                if (piece->watch->failed())
                    return explained(part->result, *piece->watch, workingFiles);
    }
    // A writer's own failure says more than the others' stopping.
    for (const auto& part : parts)
        if (!part->result && part->result.error().kind == Failure::failed)
            return std::unexpected(part->result.error());
    if (failure)
        return std::unexpected(*failure);
    for (const auto& part : parts)
        if (!part->result)
            return std::unexpected(part->result.error());

    // Only the files with pages, of the writers that had any.
    std::vector<std::vector<QIODevice*>> devices;
    std::vector<quint8> joined(parts.size(), 0); // each writer's place among those joined
    for (size_t k = 0; k < parts.size(); ++k) {
        std::vector<QIODevice*> files;
        for (const auto& piece : parts[k]->pieces) {
            if (piece->pages == 0)
                continue;
            // Their last bytes go out here, past the watch.
            errno = 0;
            if (!piece->file.flush() || piece->file.error() != QFileDevice::NoError)
                return failed(workingFiles.arg(Files::writeFailure(piece->file, errno)));
            files.push_back(&piece->file);
        }
        joined[k] = quint8(devices.size());
        if (!files.empty())
            devices.push_back(std::move(files));
    }
    for (quint8& k : writerOf)
        k = joined[k];
    if (const auto refused = PdfJoin::join(devices, writerOf, out))
        return failed(*refused);
    return {};
}

} // namespace

std::expected<void, Error> write(QIODevice& out, QSizeF pageSize, std::int64_t pageCount, const DrawPage& draw,
                                 const AfterPage& afterPage, Info info)
{
    if (auto refused = refusal(out, pageSize, pageCount))
        return std::unexpected(*refused);
    WriteWatch watched(out);
    if (pageCount == 0)
        return explained(writeEmpty(watched, pageSize, info), watched, couldntBeWritten);
    return explained(writeThrough(watched, pageSize, pageCount, info,
                                  [&](QIODevice& device) { return drawPages(device, pageSize, pageCount, draw, afterPage); }),
                     watched, couldntBeWritten);
}

std::expected<void, Error> write(QIODevice& out, QSizeF pageSize, std::int64_t pageCount, const PreparePage& prepare,
                                 int writers, const AfterPage& afterPage, Info info)
{
    writers = int(std::clamp<std::int64_t>(writers, 1, std::max<std::int64_t>(pageCount, 1)));
    if (writers == 1)
        return write(out, pageSize, pageCount, [&](std::int64_t i, Canvas& canvas) { prepare(i)(canvas); }, afterPage,
                     info);
    if (auto refused = refusal(out, pageSize, pageCount))
        return std::unexpected(*refused);
    WriteWatch watched(out);
    return explained(drawInParts(watched, pageSize, pageCount, prepare, writers, afterPage, info), watched,
                     couldntBeWritten);
}

int writersFor(std::int64_t pageCount, Drawing drawing)
{
    // Each writer needs enough pages that its fonts are worth embedding again.
    constexpr std::int64_t pagesPerWriter = 100;
    const int cores = QThread::idealThreadCount();
    if (cores < 2)
        return 1;
    // Two writers from two cores on: the pages are then made on the calling
    // thread while the writers draw, which on two cores alone takes 20,000
    // sheet labels from 4.8 s to 3.5 s, and on four from 2.5 s to 1.7 s;
    // more pay only past eight cores, the others preparing what they draw.
    // Writers that draw their pages themselves leave the calling thread
    // little to do: all cores but two, which on eight cores take a million
    // envelopes in 21-23 s with six. Seven are a second or two faster on
    // an idle machine, no faster beside other work, and leave the window
    // less.
    const int byCores = drawing == Drawing::prepared ? std::clamp(cores / 4, 2, 4) : std::clamp(cores - 2, 2, 8);
    return int(std::clamp<std::int64_t>(std::min<std::int64_t>(byCores, pageCount / pagesPerWriter), 1, 8));
}

std::expected<QByteArray, Error> make(QSizeF pageSize, std::int64_t pageCount, const DrawPage& draw,
                                      const AfterPage& afterPage, Info info)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (auto written = write(buffer, pageSize, pageCount, draw, afterPage, info); !written)
        return std::unexpected(written.error());
    buffer.close();
    return bytes;
}

} // namespace VodudAde::PdfPages
