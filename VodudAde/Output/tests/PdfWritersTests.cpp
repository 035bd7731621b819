// Long documents drawn by several PDF writers at once and joined: the
// document reads and looks as one writer would have made it.
#include "OutputTestSupport.h"

#include "Core/Files.h"
#include "Output/PdfJoin.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "TestSupport/DiskFull.h"
#include "TestSupport/PeakMemory.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QTemporaryDir>
#include <cerrno>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace VodudAde;
using namespace VodudAde::OutputTest;

namespace {

// Page `index`: a square that moves along with the page, its number, on
// odd pages a word in bold, so that the writers embed different fonts, and
// on every third page a picture with a see-through half (an image and its
// mask, objects that refer to each other).
void drawPage(std::int64_t index, Canvas& canvas)
{
    if (index % 3 == 0) {
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                picture.setPixel(x, y, qRgba(200, 40 + 20 * y, int(index % 200), 255));
        canvas.drawImage(picture, QRectF(100, 30, 32, 32));
    }
    canvas.setFill(Qt::black);
    canvas.fillRect(QRectF(4 + 6 * double(index % 16), 4, 5, 5));
    canvas.drawLine(Fonts::line(QStringLiteral("Page %1").arg(index + 1), TextFont(QStringLiteral("DejaVu Sans"), 11)),
                    QPointF(6, 20));
    if (index % 2)
        canvas.drawLine(Fonts::line(QStringLiteral("Odd"), TextFont(QStringLiteral("DejaVu Sans"), 9, QFont::Bold)),
                        QPointF(70, 20));
}

PdfPages::PreparePage preparing()
{
    return [](std::int64_t index) { return [index](Canvas& canvas) { drawPage(index, canvas); }; };
}

std::expected<QByteArray, PdfPages::Error> written(QSizeF size, std::int64_t pages, const PdfPages::PreparePage& prepare,
                                                   int writers, const PdfPages::AfterPage& after = {},
                                                   PdfPages::Info info = PdfPages::Info::asWritten)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (auto result = PdfPages::write(buffer, size, pages, prepare, writers, after, info); !result)
        return std::unexpected(result.error());
    return bytes;
}

} // namespace

TEST(PdfWriters, SeveralWritersMakeTheDocumentOneWould)
{
    const struct {
        int pages;
        int writers;
        QSizeF size;
        PdfPages::Info info;
    } cases[] = {
        {2, 2, {144, 72}, PdfPages::Info::asWritten},
        {7, 3, {144.5, 72.25}, PdfPages::Info::creatorOnly}, // boxes rewritten after the join
        {9, 4, {612, 792}, PdfPages::Info::asWritten},       // the last writer has two pages
        {3, 8, {144, 72}, PdfPages::Info::creatorOnly},      // no more writers than pages
    };
    for (const auto& c : cases) {
        const std::string why = std::to_string(c.pages) + " pages, " + std::to_string(c.writers) + " writers";
        const auto one = PdfPages::make(c.size, c.pages, drawPage, {}, c.info);
        const auto many = written(c.size, c.pages, preparing(), c.writers, {}, c.info);
        ASSERT_TRUE(one && many) << why;
        const PdfFacts a = inspect(*one), b = inspect(*many);
        EXPECT_TRUE(b.checked) << why << b.checkOutput.toStdString();
        EXPECT_EQ(b.pages, c.pages) << why;
        EXPECT_EQ(b.mediaBoxes, a.mediaBoxes) << why;
        EXPECT_EQ(b.creator, "Tagsmith") << why;
        EXPECT_EQ(many->contains("/Producer"), c.info == PdfPages::Info::asWritten) << why;
        EXPECT_TRUE(many->contains("/SMask ")) << why << ": the pictures' masks";
        for (int page = 1; page <= c.pages; ++page)
            EXPECT_EQ(renderPage(*many, page, 144), renderPage(*one, page, 144)) << why << ", page " << page;
        // Every embedded subset is named apart from the others.
        QStringList tags;
        for (const auto& m : QRegularExpression("/FontName /([A-Z]{6})\\+").globalMatch(QString::fromLatin1(*many)))
            tags << m.captured(1);
        EXPECT_GE(tags.size(), 2) << why;
        EXPECT_EQ(QSet<QString>(tags.begin(), tags.end()).size(), tags.size()) << why << tags.join(' ').toStdString();
    }
}

// Progress is told in turn on the calling thread; being told to stop, a
// page that fails on its writer and a page that can't be made each end the
// document with what happened.
TEST(PdfWriters, ProgressStoppingAndFailures)
{
    const QSizeF size(144, 72);
    const auto caller = std::this_thread::get_id();
    QList<std::int64_t> told;
    bool elsewhere = false;
    const auto all = written(size, 9, preparing(), 3, [&](std::int64_t finished) {
        told << finished;
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        return true;
    });
    ASSERT_TRUE(all);
    EXPECT_EQ(told, (QList<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(elsewhere);

    int calls = 0;
    const auto stopped = written(size, 40, preparing(), 3, [&](std::int64_t finished) {
        ++calls;
        return finished < 4;
    });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, PdfPages::Failure::cancelled);
    EXPECT_EQ(calls, 4);

    // With nowhere for the writers' working files, one writer makes it.
    const QByteArray temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", "/proc"); // where no file can be made, even by root
    const auto alone = written(size, 5, preparing(), 3);
    temp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", temp);
    ASSERT_TRUE(alone) << alone.error().message.toStdString();
    EXPECT_EQ(inspect(*alone).pages, 5);

    const auto throwing = [](std::int64_t at, std::function<void()> fail) {
        return [at, fail](std::int64_t index) -> std::function<void(Canvas&)> {
            return [=](Canvas& canvas) {
                if (index == at)
                    fail();
                drawPage(index, canvas);
            };
        };
    };
    const auto memory = written(size, 8, throwing(5, [] { throw std::bad_alloc(); }), 3);
    ASSERT_FALSE(memory);
    EXPECT_EQ(memory.error().kind, PdfPages::Failure::failed);
    EXPECT_TRUE(memory.error().message.startsWith(u"There wasn’t enough memory")) << memory.error().message.toStdString();

    const auto unmade = written(
        size, 8,
        [](std::int64_t index) -> std::function<void(Canvas&)> {
            if (index == 6)
                throw std::runtime_error("no room");
            return [index](Canvas& canvas) { drawPage(index, canvas); };
        },
        2);
    ASSERT_FALSE(unmade);
    EXPECT_EQ(unmade.error().kind, PdfPages::Failure::failed);
    EXPECT_EQ(unmade.error().message, QStringLiteral("Something unexpected stopped it: no room."));
}

// A writer slower than the others (its core shared, its pages longer) is
// handed fewer pages instead of holding the others to its pace, and the
// document still has every page in its place.
TEST(PdfWriters, ASlowWriterTakesFewerPages)
{
    const QSizeF size(144, 72);
    const int pages = 90;
    std::mutex mutex;
    std::condition_variable drew;
    std::optional<std::thread::id> slow; // the first writer to draw
    QHash<std::thread::id, int> drawnBy;
    int drawnByOthers = 0;
    // The slow writer's first page takes until the others have drawn half
    // the document (at most 10 s): handed every third page, they never could.
    const PdfPages::PreparePage prepare = [&](std::int64_t index) {
        return [&, index](Canvas& canvas) {
            {
                std::unique_lock lock(mutex);
                const auto self = std::this_thread::get_id();
                if (!slow)
                    slow = self;
                if (*slow == self && !drawnBy.contains(self))
                    drew.wait_for(lock, std::chrono::seconds(10), [&] { return drawnByOthers >= pages / 2; });
                ++drawnBy[self];
                if (*slow != self)
                    ++drawnByOthers;
            }
            drew.notify_all();
            drawPage(index, canvas);
        };
    };
    const auto many = written(size, pages, prepare, 3);
    ASSERT_TRUE(many) << many.error().message.toStdString();
    EXPECT_EQ(drawnBy.size(), 3);
    // In turn, each writer would draw 30.
    EXPECT_LT(drawnBy.value(*slow), pages / 3) << drawnBy.value(*slow) << " pages on the slow writer";
    const PdfFacts facts = inspect(*many);
    EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
    ASSERT_EQ(facts.pages, pages);
    QTemporaryDir dir;
    QProcess text;
    text.start("pdftotext", {"-layout", writeTemp(dir, *many), "-"});
    text.waitForFinished(60000);
    QStringList numbers;
    for (const auto& m : QRegularExpression("Page (\\d+)").globalMatch(QString::fromUtf8(text.readAllStandardOutput())))
        numbers << m.captured(1);
    QStringList expected;
    for (int page = 1; page <= pages; ++page)
        expected << QString::number(page);
    EXPECT_EQ(numbers, expected);
    const auto one = PdfPages::make(size, pages, drawPage);
    ASSERT_TRUE(one);
    for (const int page : {1, 2, 45, 89, 90})
        EXPECT_EQ(renderPage(*many, page, 144), renderPage(*one, page, 144)) << "page " << page;
}

// A disk that fills while the PDF is written: the failure names the disk's
// reason, for the output and for the writers' working files.
TEST(PdfWriters, AFullDiskIsToldInTheSystemsWords)
{
    const QSizeF size(144, 72);
    const std::int64_t pages = 60;
    const auto whole = written(size, pages, preparing(), 2);
    ASSERT_TRUE(whole);
    const qint64 bytes = whole->size();
    const QString tooLarge = Files::systemReason(EFBIG);
    const QString workingFiles = QStringLiteral("The PDF’s working files in “%1” couldn’t be written: %2")
                                     .arg(QDir::toNativeSeparators(QDir::tempPath()), tooLarge);
    const struct {
        const char* why;
        std::int64_t pages;
        int writers;
        qint64 room;
        QString told;
    } cases[] = {
        {"one writer", pages, 1, bytes / 2, QStringLiteral("The PDF couldn’t be written: ") + tooLarge},
        // Each part fits; the joined document doesn't.
        {"the joined parts", pages, 2, bytes * 3 / 4, QStringLiteral("The PDF couldn’t be written: ") + tooLarge},
        {"the working files", pages, 2, bytes / 8, workingFiles},
        // Parts small enough to wait whole in their files' buffers, which
        // fail only when written out for the join.
        {"the working files' last bytes", 4, 2, 1000, workingFiles},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // Unbuffered, so that the disk fills while pages are written (a
        // buffered file's last bytes fail in Files::commit, tested there).
        QFile out(dir.filePath("labels.pdf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        std::expected<void, PdfPages::Error> result;
        {
            const TestSupport::DiskFullAt full(rlim_t(c.room));
            ASSERT_TRUE(full.set());
            result = PdfPages::write(out, size, c.pages, preparing(), c.writers);
        }
        ASSERT_FALSE(result) << c.why << ": a cut-short PDF was taken for written";
        EXPECT_EQ(result.error().kind, PdfPages::Failure::failed) << c.why;
        EXPECT_EQ(result.error().message, c.told) << c.why;
    }
}

// Every writer's working file fills the disk at about the same time: the
// first to fail stops the others, whose ends (stopped, as if cancelled)
// must not be what is told. Several writers and several rooms, as a long
// list of envelopes with its working files on a small disk.
TEST(PdfWriters, WritersStoppedByAnothersFailureTellItsReason)
{
    const QSizeF size(144, 72);
    const std::int64_t pages = 1200;
    const int writers = 6;
    const auto whole = written(size, pages, preparing(), writers);
    ASSERT_TRUE(whole);
    const QString workingFiles = QStringLiteral("The PDF’s working files in “%1” couldn’t be written: %2")
                                     .arg(QDir::toNativeSeparators(QDir::tempPath()), Files::systemReason(EFBIG));
    // Each part is a sixth of the whole: rooms from a tenth of a part to nearly all of it.
    const qint64 part = whole->size() / writers;
    for (const qint64 room : {part / 10, part / 4, part / 2, part * 3 / 4, part * 9 / 10}) {
        for (int run = 0; run < 3; ++run) {
            QTemporaryDir dir;
            QFile out(dir.filePath("envelopes.pdf"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            std::expected<void, PdfPages::Error> result;
            {
                const TestSupport::DiskFullAt full{rlim_t(room)};
                ASSERT_TRUE(full.set());
                result = PdfPages::write(out, size, pages, preparing(), writers, {}, PdfPages::Info::creatorOnly);
            }
            ASSERT_FALSE(result) << room << " bytes of room";
            EXPECT_EQ(result.error().kind, PdfPages::Failure::failed) << room << " bytes of room, run " << run;
            EXPECT_EQ(result.error().message.toStdString(), workingFiles.toStdString())
                << room << " bytes of room, run " << run;
        }
    }
}

// A long document's writers and their join keep a few bytes a page (where
// each object went, for the table), never a record of every object: the
// peak of writing 50,000 pages is close to that of writing 5,000. The join
// kept each part's objects, a hash of their numbers and every part's page
// list as text and as words: some 480 bytes a page, 480 MB for a million.
TEST(PdfWriters, MemoryDoesNotGrowWithEveryPage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "The sanitizer's allocator keeps freed blocks resident.";
#endif
    const QSizeF size(144.5, 72); // boxes rewritten too
    const PdfPages::PreparePage square = [](std::int64_t index) {
        return [index](Canvas& canvas) {
            canvas.setFill(Qt::black);
            canvas.fillRect(QRectF(4 + 6 * double(index % 16), 4, 5, 5));
        };
    };
    const auto peakKiB = [&](std::int64_t pages) -> std::optional<qint64> {
        QTemporaryFile out;
        TestSupport::PeakMemory peak;
        if (!out.open() || !peak.start())
            return std::nullopt;
        const auto written = PdfPages::write(out, size, pages, square, 3, {}, PdfPages::Info::creatorOnly);
        const qint64 grown = peak.grownKiB();
        EXPECT_TRUE(written) << pages << " pages: " << written.error().message.toStdString();
        // Its writers each started a new file after 10,000 pages.
        out.flush();
        QProcess check;
        check.start("qpdf", {"--show-npages", out.fileName()});
        check.waitForFinished(120000);
        EXPECT_EQ(check.readAllStandardOutput().trimmed(), QByteArray::number(pages));
        return grown;
    };
    ASSERT_TRUE(peakKiB(5'000)); // the writers' threads and their buffers come once
    const auto few = peakKiB(5'000), many = peakKiB(50'000);
    if (!few || !many)
        GTEST_SKIP() << "The peak resident size can't be measured here.";
    // Generous for a busy machine: 150 bytes a page, where the writers'
    // own bookkeeping and the table take under 80.
    EXPECT_LT(*many - *few, 45'000 * 150 / 1024) << *few << " KiB for 5,000 pages, " << *many << " for 50,000";
}

// Parts that aren't what the PDF writer writes are refused with a sentence,
// never joined into a damaged file.
TEST(PdfJoin, PartsUnlikeTheWritersAreRefused)
{
    const QSizeF size(144, 72);
    const QByteArray two = *PdfPages::make(size, 2, drawPage);
    const QByteArray one = *PdfPages::make(size, 1, drawPage);
    QByteArray strayReference = two;
    // Same lengths, so that the table still finds every object.
    strayReference.replace("/Parent 3 0 R\n/", "/Parent 99 0 R/");
    QByteArray unendedString = two;
    unendedString.replace("/Title ()", "/Title (x");
    QByteArray catalogAsPage = two;
    catalogAsPage.replace("[\n6 0 R\n", "[\n2 0 R\n");
    ASSERT_NE(catalogAsPage, two);
    const struct {
        const char* what;
        QList<QByteArray> parts;
    } cases[] = {
        {"not a PDF", {two, "hello"}},
        {"cut short", {two, two.left(two.size() / 2)}},
        {"empty", {two, QByteArray()}},
        {"pages that don't take turns", {one, two}},
        {"a reference to nothing", {two, strayReference}},
        {"a string that doesn't end", {unendedString, two}},
        {"a catalogue for a page", {two, catalogAsPage}},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<QBuffer>> buffers;
        std::vector<QIODevice*> devices;
        for (const QByteArray& bytes : c.parts) {
            buffers.push_back(std::make_unique<QBuffer>());
            buffers.back()->setData(bytes);
            buffers.back()->open(QIODevice::ReadOnly);
            devices.push_back(buffers.back().get());
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const auto refused = PdfJoin::join(devices, out);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_FALSE(refused->isEmpty()) << c.what;
    }
    // Cut anywhere, a part is refused.
    for (qsizetype cut = 0; cut < two.size(); cut += 61) {
        QBuffer whole, shortened, out;
        whole.setData(two);
        shortened.setData(two.left(cut));
        whole.open(QIODevice::ReadOnly);
        shortened.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
        QIODevice* parts[] = {&whole, &shortened};
        EXPECT_NE(PdfJoin::join(parts, out), std::nullopt) << "cut at " << cut;
    }
    // The parts as the writers leave them join: two and one pages take turns.
    QBuffer a, b, out;
    a.setData(two);
    b.setData(one);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    QIODevice* parts[] = {&a, &b};
    EXPECT_EQ(PdfJoin::join(parts, out), std::nullopt);
    const PdfFacts facts = inspect(out.data());
    EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
    EXPECT_EQ(facts.pages, 3);
}

// A writer that started a new file partway joins its files one after the
// other, its pages still taking turns with the other writers'.
TEST(PdfJoin, AWritersSeveralPartsFollowOneAnother)
{
    const QSizeF size(144, 72);
    // Writer 0 holds pages 0, 2, 4 | 6, 8 and writer 1 pages 1, 3 | 5 | 7.
    const QList<QList<QList<int>>> writers = {{{0, 2, 4}, {6, 8}}, {{1, 3}, {5}, {7}}};
    std::vector<std::unique_ptr<QBuffer>> buffers;
    std::vector<std::vector<QIODevice*>> devices;
    for (const auto& parts : writers) {
        devices.emplace_back();
        for (const QList<int>& pages : parts) {
            const auto bytes = PdfPages::make(size, pages.size(), [&](std::int64_t i, Canvas& canvas) {
                drawPage(pages[qsizetype(i)], canvas);
            });
            ASSERT_TRUE(bytes);
            buffers.push_back(std::make_unique<QBuffer>());
            buffers.back()->setData(*bytes);
            buffers.back()->open(QIODevice::ReadOnly);
            devices.back().push_back(buffers.back().get());
        }
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_EQ(PdfJoin::join(devices, out), std::nullopt);
    const PdfFacts facts = inspect(out.data());
    EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
    ASSERT_EQ(facts.pages, 9);
    const auto one = PdfPages::make(size, 9, drawPage);
    ASSERT_TRUE(one);
    for (int page = 1; page <= 9; ++page)
        EXPECT_EQ(renderPage(out.data(), page, 144), renderPage(*one, page, 144)) << "page " << page;

    // A writer with a page too many or too few is refused.
    devices[1].pop_back();
    QBuffer shortOut;
    shortOut.open(QIODevice::WriteOnly);
    EXPECT_NE(PdfJoin::join(devices, shortOut), std::nullopt);
}

// Parts of many megabytes are read and renumbered a run of objects at a
// time, several runs at once: the runs come out in turn, a picture's
// stream larger than a run passes whole, and an object spoilt far into a
// part still refuses the join.
TEST(PdfJoin, LargePartsJoinInTurnAndRefuseWhatIsSpoilt)
{
    const QSizeF size(144, 144);
    // Noise hardly compresses: each picture's stream is some 190 KB.
    const auto picturePage = [](int index, Canvas& canvas) {
        QImage noise(400, 400, QImage::Format_RGB32);
        quint32 seed = quint32(index) * 2654435761u + 1;
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                noise.setPixel(x, y, seed >> 8);
            }
        canvas.drawImage(noise, QRectF(10, 10, 100, 100));
        drawPage(index, canvas);
    };
    const int pages = 40, writers = 2;
    std::vector<QByteArray> parts;
    for (int k = 0; k < writers; ++k) {
        const auto bytes = PdfPages::make(size, pages / writers, [&](std::int64_t i, Canvas& canvas) {
            picturePage(int(i) * writers + k, canvas);
        });
        ASSERT_TRUE(bytes);
        ASSERT_GT(bytes->size(), 2'000'000) << "each part spans many runs";
        parts.push_back(*bytes);
    }
    const auto join = [](const std::vector<QByteArray>& parts, QBuffer& out) {
        std::vector<std::unique_ptr<QBuffer>> buffers;
        std::vector<QIODevice*> devices;
        for (const QByteArray& bytes : parts) {
            buffers.push_back(std::make_unique<QBuffer>());
            buffers.back()->setData(bytes);
            buffers.back()->open(QIODevice::ReadOnly);
            devices.push_back(buffers.back().get());
        }
        out.open(QIODevice::WriteOnly);
        return PdfJoin::join(devices, out);
    };
    QBuffer out;
    ASSERT_EQ(join(parts, out), std::nullopt);
    const PdfFacts facts = inspect(out.data());
    EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
    ASSERT_EQ(facts.pages, pages);
    const auto one = PdfPages::make(size, pages, [&](std::int64_t i, Canvas& canvas) { picturePage(int(i), canvas); });
    ASSERT_TRUE(one);
    for (const int page : {1, 2, 21, 39, 40})
        EXPECT_EQ(renderPage(out.data(), page, 72), renderPage(*one, page, 72)) << "page " << page;

    // The last object of the second part numbered as another, at the same length.
    std::vector<QByteArray> spoilt = parts;
    const qsizetype at = spoilt[1].lastIndexOf(" 0 obj\n");
    ASSERT_GT(at, spoilt[1].size() / 2);
    char& digit = spoilt[1][at - 1];
    digit = digit == '9' ? '8' : char(digit + 1);
    QBuffer refusedOut;
    const auto refused = join(spoilt, refusedOut);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->isEmpty());
}
