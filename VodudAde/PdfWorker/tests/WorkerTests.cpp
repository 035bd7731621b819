// The PDF worker through its client: the same answers as the engine in
// process, and a refusal (never a crash of the caller) from whatever a
// hostile file or a dying worker does.
#include "HostilePdfs.h"
#include "Output/PDFFindings.h"
#include "PdfWorker/PdfWorkerServer.h"
#include "PdfWorker/Sandbox.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/ShippingJob.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <future>
#include <thread>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VodudAde;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<PdfWorker> worker(PdfWorkerLimits limits = {})
{
    return std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER), limits);
}

std::shared_ptr<WorkerPDF> opened(const QByteArray& data, PdfWorkerLimits limits = {})
{
    auto pdf = WorkerPDF::open(data, worker(limits));
    EXPECT_TRUE(pdf.has_value()) << "failure " << int(pdf.error().failure);
    return pdf ? *pdf : nullptr;
}

QByteArray hostile(const char* name)
{
    for (const HostilePdfs::Case& c : HostilePdfs::all()) {
        if (QByteArrayView(c.name) == name)
            return c.make();
    }
    ADD_FAILURE() << name;
    return {};
}

// A label page, then `count` pages that each take a while to scan (many
// short strokes).
QByteArray labelThenSlowPages(int count)
{
    QByteArray lines = "0.5 w\n";
    for (int i = 0; i < 40'000; ++i) {
        const int x = (i * 37) % 600, y = (i * 91) % 780;
        lines += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " + QByteArray::number(x + 9) + ' ' +
                 QByteArray::number(y + 5) + " l S\n";
    }
    const QByteArray label = LabelPdfs::make(LabelPdfs::Case::fourBySix);
    const QByteArray slow = HostilePdfs::onePage(lines, "");
    QPDF out;
    out.processMemoryFile("label", label.constData(), std::size_t(label.size()));
    QPDF from;
    from.processMemoryFile("slow", slow.constData(), std::size_t(slow.size()));
    const QPDFObjectHandle page =
        out.copyForeignObject(QPDFPageDocumentHelper(from).getAllPages().front().getObjectHandle());
    QPDFPageDocumentHelper pages(out);
    for (int i = 0; i < count; ++i)
        pages.addPage(QPDFPageObjectHelper(page).shallowCopyPage(), false);
    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The address space a process has mapped, in bytes; 0 when unknown.
qint64 mappedBytes(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// Neither gone nor a zombie waiting for whoever adopted it.
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state > 1 && state < text.size() && text[state] != 'Z' && text[state] != 'X';
}

// `count` blank 4 × 6 pages, made straight away (drawing labels on ten
// thousand pages would take most of a minute).
QByteArray blankPages(int count)
{
    QPDF out;
    out.emptyPDF();
    const QPDFObjectHandle content = QPDFObjectHandle::newStream(&out, "");
    QPDFPageDocumentHelper pages(out);
    for (int i = 0; i < count; ++i) {
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, 288, 432}));
        page.replaceKey("/Contents", content);
        pages.addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
    }
    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The processor time this thread has used, in seconds.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

TEST(PdfWorker, AnswersAsTheEngineDoesInProcess)
{
    for (const auto which : {LabelPdfs::Case::letterTopHalf, LabelPdfs::Case::sideBySide,
                             LabelPdfs::Case::slipOnlyPage, LabelPdfs::Case::rotated90}) {
        SCOPED_TRACE(int(which));
        const QByteArray data = LabelPdfs::make(which);
        const auto local = ShippingSource::open(data);
        ASSERT_TRUE(local.has_value());
        const auto remote = opened(data);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->numberOfPages(), (*local)->numberOfPages());
        EXPECT_EQ(remote->producer(), (*local)->producer());
        EXPECT_EQ(remote->redactionPages(), (*local)->redactionPages());
        EXPECT_EQ(remote->isPrintOnly(), (*local)->isPrintOnly());
        for (int number = 1; number <= remote->numberOfPages(); ++number) {
            EXPECT_EQ(remote->page(number)->cropBox, (*local)->page(number)->cropBox);
            EXPECT_EQ(remote->page(number)->rotation, (*local)->page(number)->rotation);
        }

        const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
        const auto remoteScan = remote->scan(ShippingPreset::automatic, {});
        ASSERT_TRUE(scan && remoteScan && *remoteScan);
        EXPECT_EQ((*remoteScan)->items, scan->items);
        EXPECT_EQ((*remoteScan)->pageSizes, scan->pageSizes);
        EXPECT_EQ((*remoteScan)->producer, scan->producer);
        ASSERT_FALSE(scan->items.isEmpty());

        const ShippingItem& item = scan->items.first();
        const auto page = (*local)->page(item.page + 1);
        const QSizeF label(288, 432);
        EXPECT_EQ(remote->check(item.page, item.crop, item.turn, label, 203),
                  ConversionCheck::run(*page, item.crop, item.turn, label, 203));
        const auto picture = remote->picture({PdfProtocol::Picture::Kind::page, item.page, {}, {}, {}, 100, true});
        ASSERT_TRUE(picture && *picture);
        EXPECT_EQ(**picture, *ShippingRenderer::pageImage(*page, 100));
        const auto labelPicture = remote->picture(
            {PdfProtocol::Picture::Kind::label, item.page, item.crop, item.turn, label, 203, false});
        ASSERT_TRUE(labelPicture && *labelPicture);
        EXPECT_EQ(**labelPicture, *ShippingRenderer::labelImage(*page, item.crop, item.turn, label, 203, false));

        ShippingOptions options;
        options.packingSlips = true;
        EXPECT_EQ(remote->findings(ShippingJob::findingPages(scan->items, options, remote->numberOfPages())),
                  ShippingJob::findings(**local, scan->items, options));
        const auto converted = remote->convert(scan->items, options, std::nullopt);
        const auto expected = ShippingJob::pdf(data, scan->items, options, std::nullopt);
        ASSERT_TRUE(converted && converted->pdf && expected);
        const auto reopened = ShippingSource::open(*converted->pdf);
        ASSERT_TRUE(reopened.has_value());
        EXPECT_EQ((*reopened)->numberOfPages(), (*ShippingSource::open(*expected))->numberOfPages());
        EXPECT_EQ(converted->textLost, FaithfulPDF::textLost(*expected));
    }
}

TEST(PdfWorker, RefusesWhatTheEngineRefuses)
{
    struct Case {
        QByteArray data;
        FaithfulPDF::Refusal refusal;
    } cases[] = {
        {QByteArray("not a PDF at all"), FaithfulPDF::Refusal::unreadable},
        {QByteArray(), FaithfulPDF::Refusal::unreadable},
        {LabelPdfs::make(LabelPdfs::Case::fourBySix).left(200), FaithfulPDF::Refusal::unreadable},
    };
    for (const Case& c : cases) {
        const auto pdf = WorkerPDF::open(c.data, worker());
        ASSERT_FALSE(pdf.has_value());
        EXPECT_EQ(pdf.error().refusal, c.refusal);
        EXPECT_EQ(WorkerPDF::message(pdf.error(), QStringLiteral("label.pdf")),
                  ShippingSource::refusalMessage(c.refusal, QStringLiteral("label.pdf")));
    }
}

TEST(PdfWorker, AWorkerKilledMidRequestRefusesItsDocumentAndNoOther)
{
    auto process = worker();
    const PdfWorker* running = process.get();
    const auto slow = WorkerPDF::open(HostilePdfs::all().last().make(), std::move(process)).value_or(nullptr);
    ASSERT_TRUE(slow);
    auto drawing = std::async(std::launch::async, [&] {
        return slow->picture({PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 300, true});
    });
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(drawing.wait_for(0ms), std::future_status::timeout);
    const pid_t found = running->processId();
    ASSERT_GT(found, 0);
    ::kill(found, SIGKILL);
    // Killed from outside, as the system's memory killer does: not the
    // file's fault, so the answer says the reading stopped.
    const auto result = drawing.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), PdfWorker::Failure::stopped);
    EXPECT_EQ(slow->failure(), PdfWorker::Failure::stopped);
    EXPECT_EQ(slow->analyze(0, ShippingPreset::automatic).error(), PdfWorker::Failure::stopped);
    EXPECT_EQ(WorkerPDF::message(PdfWorker::Failure::stopped, QStringLiteral("label.pdf")),
              (ShippingSource::Message{QStringLiteral("“label.pdf” couldn’t be read: the reading stopped before it "
                                                      "finished."),
                                       QStringLiteral("This computer may have run short of memory. Close other "
                                                      "programs, then open the file again.")}));

    const auto next = opened(LabelPdfs::make(LabelPdfs::Case::fourBySix));
    ASSERT_TRUE(next);
    const auto scan = next->scan(ShippingPreset::automatic, {});
    ASSERT_TRUE(scan && *scan);
    EXPECT_EQ((*scan)->items.size(), 1);
}

// The window asks whether a document's worker died, and lets go of a
// document it keeps only for undo, while another thread's request is in the
// worker: neither waits for that request, and the worker goes once it ends.
TEST(PdfWorker, ADocumentInUseAnswersAndLetsGoWithoutWaiting)
{
    PdfWorkerLimits limits;
    limits.pageDeadline = 5s;
    const auto pdf = opened(LabelPdfs::make(LabelPdfs::Case::fourBySix), limits);
    ASSERT_TRUE(pdf);
    const pid_t first = pdf->processId();
    ASSERT_GT(first, 0);
    ::kill(first, SIGSTOP); // the request waits in the worker until it goes on
    auto reading = std::async(std::launch::async, [&] { return pdf->analyze(0, ShippingPreset::automatic); });
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(reading.wait_for(0ms), std::future_status::timeout);

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(pdf->failure());
    pdf->release();
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(pdf->processId(), first);
    ::kill(first, SIGCONT);
    const auto read = reading.get();
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(pdf->processId(), 0);
    EXPECT_FALSE(pdf->failure());

    // The next request opens the bytes again.
    const auto again = pdf->analyze(0, ShippingPreset::automatic);
    ASSERT_TRUE(again.has_value());
    EXPECT_GT(pdf->processId(), 0);
    EXPECT_EQ(again->labels.size(), read->labels.size());
}

// Whatever ends the program that started a worker, the worker ends with it,
// even in the middle of a drawing that would go on for minutes.
TEST(PdfWorker, AWorkerEndsWithTheProgramThatStartedIt)
{
    const QByteArray neverDrawn = hostile("huge-jpx");
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(::strsignal(signal));
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const pid_t starter = ::fork();
        ASSERT_GE(starter, 0);
        if (starter == 0) {
            ::close(told[0]);
            PdfWorker process(QStringLiteral(PDF_WORKER));
            if (!process.call(PdfProtocol::Open{neverDrawn}, 10s))
                ::_exit(1);
            const pid_t worker = process.processId();
            if (::write(told[1], &worker, sizeof worker) != sizeof worker)
                ::_exit(2);
            (void)process.call(PdfProtocol::Picture{PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 300, true}, 600s);
            ::_exit(0);
        }
        ::close(told[1]);
        pid_t worker = 0;
        const bool heard = ::read(told[0], &worker, sizeof worker) == sizeof worker;
        ::close(told[0]);
        if (heard)
            std::this_thread::sleep_for(500ms); // well into the drawing
        ::kill(starter, signal);
        ASSERT_EQ(::waitpid(starter, nullptr, 0), starter);
        ASSERT_TRUE(heard);
        QElapsedTimer clock;
        clock.start();
        while (running(worker) && clock.elapsed() < 2000)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(running(worker));
        if (running(worker))
            ::kill(worker, SIGKILL);
    }
}

// A clean conversion says nothing on the terminal, and the worker's private
// runtime folder is gone with it.
TEST(PdfWorker, ACleanConversionPrintsNothing)
{
    QTemporaryFile said;
    ASSERT_TRUE(said.open());
    const int terminal = ::dup(STDERR_FILENO);
    ::dup2(said.handle(), STDERR_FILENO);
    QString runtime;
    {
        auto process = worker();
        const PdfWorker* started = process.get();
        const auto pdf = WorkerPDF::open(LabelPdfs::make(LabelPdfs::Case::letterTopHalf), std::move(process));
        if (pdf) {
            QFile environment(QStringLiteral("/proc/%1/environ").arg(started->processId()));
            if (environment.open(QIODevice::ReadOnly)) {
                for (const QByteArray& entry : environment.readAll().split('\0')) {
                    if (entry.startsWith("XDG_RUNTIME_DIR="))
                        runtime = QFile::decodeName(entry.mid(16));
                }
            }
            const auto scan = (*pdf)->scan(ShippingPreset::automatic, {});
            if (scan && *scan) {
                EXPECT_TRUE((*pdf)->convert((*scan)->items, {}, std::nullopt).has_value());
            } else {
                ADD_FAILURE() << "no scan";
            }
        }
    }
    ::dup2(terminal, STDERR_FILENO);
    ::close(terminal);
    EXPECT_EQ(said.readAll(), QByteArray());
    ASSERT_FALSE(runtime.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(runtime));
}

// Opening looks every page up once: ten times the pages take about ten times
// the work, not a hundred times, so a file of as many pages as may be opened
// opens, and its first pages are read.
TEST(PdfWorker, OpeningTakesWorkInProportionToThePages)
{
    const auto openingWork = [](const QByteArray& data) {
        PdfWorkerServer server;
        const double before = threadSeconds();
        const QCborMap answer = server.answer(PdfProtocol::Open{data});
        const double used = threadSeconds() - before;
        EXPECT_FALSE(answer.contains(QStringLiteral("refusal")));
        return used;
    };
    const QByteArray most = blankPages(FaithfulPDF::maxPages);
    const double few = openingWork(blankPages(FaithfulPDF::maxPages / 10));
    const double many = openingWork(most);
    EXPECT_LT(many, 25 * few) << few << " s for a tenth of the pages, " << many << " s for all";

    const auto pdf = opened(most);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->numberOfPages(), FaithfulPDF::maxPages);
    const auto scan = pdf->scan(ShippingPreset::wholePage, {});
    ASSERT_TRUE(scan && *scan);
    EXPECT_EQ((*scan)->pageCount, ShippingDetector::maxPages);
    EXPECT_EQ((*scan)->pagesLeft, FaithfulPDF::maxPages - ShippingDetector::maxPages);
}

// A document of many slow pages is read for its time and no longer: the
// labels of the pages read are kept, and the pages left are named.
TEST(PdfWorker, ADocumentIsReadWithinItsTime)
{
    PdfWorkerLimits limits;
    limits.documentBudget = 1s;
    // However slow this build reads a page, no page passes a deadline of its
    // own: the document's time alone ends the reading.
    limits.pageDeadline = std::chrono::minutes(5);
    constexpr int slowPages = 40;
    const auto pdf = opened(labelThenSlowPages(slowPages), limits);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->numberOfPages(), slowPages + 1);
    // The worker's own processor time is what is bounded, against what one
    // slow page takes this build.
    const auto watchOne = pdf->budget(std::chrono::hours(1));
    ASSERT_TRUE(pdf->analyze(1, ShippingPreset::automatic));
    const auto onePage = std::chrono::hours(1) - watchOne.left();
    const auto watch = pdf->budget(std::chrono::hours(1));
    const auto scan = pdf->scan(ShippingPreset::automatic, {});
    const auto spent = std::chrono::hours(1) - watch.left();
    ASSERT_TRUE(scan && *scan);
    // Only the page under way when the time ran out goes past it.
    EXPECT_LT(spent, 1s + 2 * onePage + 500ms) << "one slow page took " << onePage.count() << " ms";
    EXPECT_EQ((*scan)->items.size(), 1);
    const QList<int> slow = (*scan)->slowPages;
    ASSERT_FALSE(slow.isEmpty());
    EXPECT_GT(slow.first(), 0);
    EXPECT_EQ(slow.last(), slowPages);
    EXPECT_EQ(slow.size(), slow.last() - slow.first() + 1);
    EXPECT_EQ(pdf->slowPagesMessage(slow).detail,
              QStringLiteral("Reading this PDF took too long, so pages %1 weren’t looked at, and any labels there "
                             "are left out. Open those pages as a PDF of their own.")
                  .arg(PDFFindings::list([&] {
                      QList<int> numbers;
                      for (int index : slow)
                          numbers << index + 1;
                      return numbers;
                  }())));
}

// A page that takes past its deadline is left out and named, not the file:
// wherever it lies, the labels of the other pages are found, checked and
// converted, and the page is named as those the document's time leaves
// unread. A label on it is left out of a job.
TEST(PdfWorker, ASlowPageIsLeftOutNotTheFile)
{
    PdfWorkerLimits limits;
    // A label page reads in well under this on a busy machine; the stalled
    // page never finishes.
    limits.pageDeadline = 4s;
    constexpr int labels = 4;
    const struct {
        const char* order;
        QList<int> stalled; // 0-based positions in the file
    } orders[] = {
        {"first", {0}},
        {"in the middle", {2}},
        {"last", {labels}},
        {"several", {0, 3, labels + 2}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.order);
        const QByteArray data = LabelPdfs::withStalledPages(labels, order.stalled);
        const auto pdf = opened(data, limits);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->numberOfPages(), labels + order.stalled.size());
        const auto scan = pdf->scan(ShippingPreset::automatic, {});
        ASSERT_TRUE(scan.has_value()) << "refused: " << int(scan.error());
        ASSERT_TRUE(*scan);
        EXPECT_FALSE(pdf->failure());
        EXPECT_EQ((*scan)->slowPages, order.stalled);
        EXPECT_EQ(pdf->slowPages(), order.stalled);
        QList<ShippingItem> items = (*scan)->items;
        ASSERT_EQ(items.size(), labels);
        for (const ShippingItem& item : items) {
            EXPECT_FALSE(order.stalled.contains(item.page)) << item.page;
            const auto check = pdf->check(item.page, item.crop, item.turn, QSizeF(288, 432), 203);
            ASSERT_TRUE(check.has_value()) << item.page;
            EXPECT_TRUE(check->isOK()) << item.page;
        }

        // A label on the stalled page (a job printed again, say) is left
        // out of the job at once, the others kept.
        ShippingItem onSlowPage = items.first();
        onSlowPage.id = 100;
        onSlowPage.page = order.stalled.first();
        QList<ShippingItem> job = items;
        job.insert(1, onSlowPage);
        QElapsedTimer clock;
        clock.start();
        const auto found = pdf->jobFindings(job, {});
        EXPECT_LT(clock.elapsed(), 3000) << "a slow page isn't asked again";
        ASSERT_TRUE(found.has_value()) << int(found.error());
        EXPECT_EQ(found->kept, items);
        EXPECT_EQ(found->slow, QList<ShippingItem>{onSlowPage});
        EXPECT_FALSE(found->findings.refused());
        const auto picture = pdf->picture({PdfProtocol::Picture::Kind::page, order.stalled.first(), {}, {}, {}, 72, true});
        ASSERT_FALSE(picture.has_value());
        EXPECT_EQ(picture.error(), PdfWorker::Failure::tooSlow);
        EXPECT_EQ(pdf->leavingOutSlow(job, {}).kept, items);

        const auto converted = pdf->convert(found->kept, {}, std::nullopt, pdf->budgetEnd());
        ASSERT_TRUE(converted.has_value()) << int(converted.error());
        EXPECT_FALSE(converted->late);
        EXPECT_EQ(converted->labels, labels);
        ASSERT_TRUE(converted->pdf);
        QPDF made;
        made.processMemoryFile("converted", converted->pdf->constData(), std::size_t(converted->pdf->size()));
        EXPECT_EQ(QPDFPageDocumentHelper(made).getAllPages().size(), std::size_t(labels));
        EXPECT_FALSE(pdf->failure());

        // Named as too slow on its own: a file of its own wouldn't help.
        if (order.stalled == QList<int>{0}) {
            EXPECT_EQ(pdf->slowPagesMessage((*scan)->slowPages),
                      (ShippingSource::Message{QStringLiteral("Not every page was read"),
                                               QStringLiteral("Page 1 takes too long to read, so any label on it is "
                                                              "left out. Open the PDF in a PDF viewer, print it to "
                                                              "PDF, then open that.")}));
            EXPECT_EQ(pdf->lateLabelsMessage({onSlowPage}, false).detail,
                      QStringLiteral("Converting this PDF took too long, so the label on page 1 is left out. Open "
                                     "the PDF in a PDF viewer, print it to PDF, then open that."));
        }
    }
}

// A conversion given a time ends with it: the labels made by then come back
// with how many they are, and running out before the first leaves the
// document open, not refused as too slow.
TEST(PdfWorker, AConversionEndsWithItsTime)
{
    constexpr int labels = 12;
    const auto pdf = opened(LabelPdfs::slowPages(labels));
    ASSERT_TRUE(pdf);
    QList<ShippingItem> items;
    for (int page = 0; page < labels; ++page) {
        ShippingItem item;
        item.id = page;
        item.page = page;
        item.crop = QRectF(0, 0, 288, 432);
        items << item;
    }

    const auto none = pdf->convert(items, {}, std::nullopt, pdf->budget(-1s));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->late);
    EXPECT_EQ(none->labels, 0);
    EXPECT_FALSE(none->pdf);

    // Each of these labels takes a good part of a second to copy.
    QElapsedTimer clock;
    clock.start();
    const auto some = pdf->convert(items, {}, std::nullopt, pdf->budget(1s));
    const qint64 took = clock.elapsed();
    ASSERT_TRUE(some.has_value());
    EXPECT_LT(took, 1000 + PdfWorkerLimits{}.pageDeadline.count());
    EXPECT_TRUE(some->late);
    EXPECT_LT(some->labels, labels);
    if (some->labels > 0) {
        ASSERT_TRUE(some->pdf);
        QPDF made;
        made.processMemoryFile("converted", some->pdf->constData(), std::size_t(some->pdf->size()));
        EXPECT_EQ(QPDFPageDocumentHelper(made).getAllPages().size(), std::size_t(some->labels));
    }

    const auto all = pdf->convert(items.mid(0, 2), {}, std::nullopt);
    ASSERT_TRUE(all.has_value());
    EXPECT_FALSE(all->late);
    EXPECT_EQ(all->labels, 2);
    EXPECT_TRUE(all->pdf);
}

// The labels left out for time are counted, on the pages they lie on, and
// the help fits the file: a file of their pages alone when other pages took
// the time, a copy printed again when their pages are the whole file.
TEST(PdfWorker, LabelsLeftOutForTimeAreCountedWithWhatHelps)
{
    const auto one = opened(LabelPdfs::scannedSheet());
    const auto twelve = opened(LabelPdfs::manyPages(12));
    ASSERT_TRUE(one && twelve);
    const auto on = [](QList<int> pages) {
        QList<ShippingItem> items;
        for (int page : pages) {
            ShippingItem item;
            item.id = int(items.size());
            item.page = page;
            items << item;
        }
        return items;
    };
    const QString printAgain = QStringLiteral(" Open the PDF in a PDF viewer, print it to PDF, then open that.");
    const struct {
        const WorkerPDF* pdf;
        QList<ShippingItem> left;
        QString detail;
    } cases[] = {
        {one.get(), on({0, 0, 0, 0, 0, 0}), QStringLiteral("the 6 labels on page 1 are left out.") + printAgain},
        {one.get(), on({0}), QStringLiteral("the label on page 1 is left out.") + printAgain},
        {twelve.get(), on({1}), QStringLiteral("the label on page 2 is left out. Open that page as a PDF of its own.")},
        {twelve.get(), on({9, 10, 11}),
         QStringLiteral("the 3 labels on pages 10–12 are left out. Open those pages as a PDF of their own, a few at "
                        "a time.")},
        {twelve.get(), on({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
         QStringLiteral("the 12 labels on pages 1–12 are left out.") + printAgain},
    };
    for (const auto& c : cases) {
        const ShippingSource::Message message = c.pdf->lateLabelsMessage(c.left, true);
        EXPECT_EQ(message.title, QStringLiteral("The labels couldn’t be converted"));
        EXPECT_EQ(message.detail, QStringLiteral("Converting this PDF took too long, so ") + c.detail);
    }
    EXPECT_EQ(twelve->lateLabelsMessage(on({4}), false).title, QStringLiteral("Not every label was converted"));
}

// A page that needs more memory than the worker may have is too complex to
// read: the answer says so (not "damaged", not nothing), and the document
// stays open for what fits.
TEST(PdfWorker, APageOverTheMemoryCapIsTooComplex)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the worker runs without its memory cap under the sanitizers";
#endif
    const QByteArray data = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    const auto box = [](double dpi) {
        return PdfProtocol::Picture{PdfProtocol::Picture::Kind::box, 0, {}, {}, {}, dpi, true};
    };
    qint64 used = 0;
    {
        auto process = worker();
        const PdfWorker* running = process.get();
        const auto pdf = WorkerPDF::open(data, std::move(process));
        ASSERT_TRUE(pdf.has_value());
        ASSERT_TRUE((*pdf)->picture(box(72)).has_value());
        used = mappedBytes(running->processId());
    }
    ASSERT_GT(used, 0);
    // Room for a Letter page at 72 dpi, not for one at 700 (180 MB).
    PdfWorkerLimits limits;
    limits.memoryBytes = used + (qint64(64) << 20);
    const auto pdf = opened(data, limits);
    ASSERT_TRUE(pdf);
    const auto large = pdf->picture(box(700));
    ASSERT_FALSE(large.has_value());
    EXPECT_EQ(large.error(), PdfWorker::Failure::tooComplex);
    EXPECT_EQ(WorkerPDF::message(large.error(), QStringLiteral("label.pdf")).title,
              QStringLiteral("“label.pdf” couldn’t be read: a page is too complex to read."));
    const auto small = pdf->picture(box(72));
    ASSERT_TRUE(small.has_value());
    EXPECT_TRUE(*small);
}

// The limits count the worker's own processor time: a page that is fine is
// read however long the machine keeps the worker from running (here it is
// stopped for longer than the page's whole time), while a page that never
// ends is cut off by the work it did, and a worker that never runs again
// by the clock, the wall-clock factor times later.
TEST(PdfWorker, LimitsCountTheWorkersOwnProcessorTime)
{
    PdfWorkerLimits limits;
    // A label page takes a fraction of this, under the sanitizers too.
    limits.pageDeadline = 3s;
    {
        const auto pdf = opened(LabelPdfs::make(LabelPdfs::Case::fourBySix), limits);
        ASSERT_TRUE(pdf);
        const pid_t pid = pdf->processId();
        ASSERT_GT(pid, 0);
        std::thread starver([pid] {
            ::kill(pid, SIGSTOP);
            std::this_thread::sleep_for(4s);
            ::kill(pid, SIGCONT);
        });
        QElapsedTimer clock;
        clock.start();
        const auto found = pdf->analyze(0, ShippingPreset::automatic);
        const qint64 took = clock.elapsed();
        starver.join();
        ASSERT_TRUE(found.has_value()) << int(found.error());
        EXPECT_GE(took, 4000) << "the worker was stopped for 4 s";
        EXPECT_EQ(found->labels.size(), 1);
        EXPECT_FALSE(pdf->isSlow(0));
        EXPECT_FALSE(pdf->budget(3s).passed());
    }

    limits.pageDeadline = 400ms;
    const PdfProtocol::Picture page{PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 300, true};
    {
        // Far more drawing than 0.4 s of work: ended when the work is done,
        // however slowly the machine lets it get there.
        PdfWorkerLimits patient = limits;
        patient.wallClockFactor = 100;
        PdfWorker spinning(QStringLiteral(PDF_WORKER), patient);
        ASSERT_TRUE(spinning.call(PdfProtocol::Open{hostile("many-lines")}, limits.openDeadline).has_value());
        const auto spentBefore = spinning.spent();
        const auto drawn = spinning.call(page, limits.pageDeadline);
        ASSERT_FALSE(drawn.has_value());
        EXPECT_EQ(drawn.error(), PdfWorker::Failure::tooSlow);
        EXPECT_GE(spinning.spent() - spentBefore, limits.pageDeadline);
        EXPECT_EQ(spinning.processId(), 0);
    }
    {
        // Stopped for good: no work is done, and the clock ends it.
        PdfWorker stopped(QStringLiteral(PDF_WORKER), limits);
        ASSERT_TRUE(stopped.call(PdfProtocol::Open{hostile("many-lines")}, limits.openDeadline).has_value());
        ::kill(stopped.processId(), SIGSTOP);
        const auto spentBefore = stopped.spent();
        QElapsedTimer clock;
        clock.start();
        const auto drawn = stopped.call(page, limits.pageDeadline);
        const qint64 took = clock.elapsed();
        ASSERT_FALSE(drawn.has_value());
        EXPECT_EQ(drawn.error(), PdfWorker::Failure::tooSlow);
        EXPECT_GE(took, limits.pageDeadline.count() * limits.wallClockFactor);
        EXPECT_LT(stopped.spent() - spentBefore, limits.pageDeadline);
    }
}

TEST(PdfWorker, ARequestPastItsDeadlineIsTooSlowAndEndsTheWorker)
{
    PdfWorkerLimits limits;
    limits.pageDeadline = 400ms;
    const auto slow = opened(HostilePdfs::all().last().make(), limits);
    ASSERT_TRUE(slow);
    QElapsedTimer clock;
    clock.start();
    const auto drawn = slow->picture({PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 300, true});
    EXPECT_LT(clock.elapsed(), 3000);
    ASSERT_FALSE(drawn.has_value());
    EXPECT_EQ(drawn.error(), PdfWorker::Failure::tooSlow);
    EXPECT_EQ(WorkerPDF::message(PdfWorker::Failure::tooSlow, QStringLiteral("label.pdf")).title,
              QStringLiteral("“label.pdf” couldn’t be read: it takes too long to draw."));
}

// The watched folder's quick test: a library failing on the bytes is no
// label, but a worker that went past its deadline is the file's refusal,
// and the next download is tested in a fresh worker.
TEST(PdfWorker, TheQuickTestSaysWhenTheWorkerGaveUpOnAFile)
{
    PdfWorkerLimits limits;
    limits.openDeadline = 3s;
    PdfWorker quick(QStringLiteral(PDF_WORKER), limits);
    // The many lines draw in about the deadline on a quiet machine; the
    // image's decoder doesn't finish in any time a test can wait.
    const QList<HostilePdfs::Case> hostile = HostilePdfs::all();
    const auto slowest = std::ranges::find_if(hostile, [](const HostilePdfs::Case& c) {
        return QByteArrayView(c.name) == "huge-jpx";
    });
    ASSERT_NE(slowest, hostile.end());
    const QByteArray neverDrawn = slowest->make();
    using Verdict = std::expected<bool, PdfWorker::Failure>;
    const struct {
        const char* name;
        QByteArray data;
        Verdict verdict;
    } cases[] = {
        {"label", LabelPdfs::make(LabelPdfs::Case::fourBySix), true},
        {"not a PDF", "not a pdf at all", false},
        {"too slow to draw", neverDrawn, std::unexpected(PdfWorker::Failure::tooSlow)},
        {"label after", LabelPdfs::make(LabelPdfs::Case::letterTopHalf), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikeShippingLabel(quick, c.data), c.verdict);
    }
}

TEST(PdfWorker, AMissingWorkerProgramIsAnAnswer)
{
    const auto pdf = WorkerPDF::open(LabelPdfs::make(LabelPdfs::Case::fourBySix),
                                     std::make_unique<PdfWorker>(QStringLiteral("/nonexistent/tagsmith-pdf-worker")));
    ASSERT_FALSE(pdf.has_value());
    EXPECT_FALSE(pdf.error().refusal);
    EXPECT_EQ(pdf.error().failure, PdfWorker::Failure::unavailable);
}

// Every hostile file ends in answers or a refusal, quickly, and the next
// document opens in a fresh worker. Short deadlines keep the test short; the
// commands run the same files under the real ones.
TEST(PdfWorker, HostileFilesEndInAnAnswerOrARefusal)
{
    const QString dump = qEnvironmentVariable("TAGSMITH_DUMP");
    PdfWorkerLimits limits;
    limits.openDeadline = limits.pageDeadline = limits.jobDeadline = 3s;
    for (const HostilePdfs::Case& c : HostilePdfs::all()) {
        SCOPED_TRACE(c.name);
        const QByteArray data = c.make();
        if (!dump.isEmpty()) {
            QFile file(QDir(dump).filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
        }
        QElapsedTimer clock;
        clock.start();
        const auto pdf = WorkerPDF::open(data, worker(limits));
        if (pdf) {
            const auto scan = (*pdf)->scan(ShippingPreset::automatic, {});
            (void)(*pdf)->picture({PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 100, true});
            (void)(*pdf)->findings({0});
            if (scan && *scan && !(*scan)->items.isEmpty()) {
                const ShippingItem& item = (*scan)->items.first();
                (void)(*pdf)->check(item.page, item.crop, item.turn, QSizeF(288, 432), 203);
                (void)(*pdf)->convert((*scan)->items, {}, std::nullopt);
            }
        }
        EXPECT_LT(clock.elapsed(), 25'000);
    }
    const auto next = opened(LabelPdfs::make(LabelPdfs::Case::fourBySix));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->numberOfPages(), 1);
}

// The worker runs without the network: its system calls are filtered, and
// under the filter a socket of any family but a local one is refused.
TEST(PdfWorker, TheWorkerHasNoNetwork)
{
    auto process = worker();
    const PdfWorker* running = process.get();
    const auto pdf = WorkerPDF::open(LabelPdfs::make(LabelPdfs::Case::fourBySix), std::move(process));
    ASSERT_TRUE(pdf.has_value());
    QFile status(QStringLiteral("/proc/%1/status").arg(running->processId()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    EXPECT_TRUE(text.contains("\nNoNewPrivs:\t1\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nSeccomp:\t2\n")) << text.constData();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!Sandbox::denyNetwork())
            ::_exit(100);
        int refused = 0;
        for (int family : {AF_INET, AF_INET6, AF_NETLINK, AF_PACKET}) {
            const int s = ::socket(family, SOCK_DGRAM, 0);
            refused += s < 0 && errno == EACCES;
        }
        const int local = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(refused * 10 + (local >= 0 ? 1 : 0));
    }
    int how = 0;
    ASSERT_EQ(::waitpid(child, &how, 0), child);
    ASSERT_TRUE(WIFEXITED(how));
    EXPECT_EQ(WEXITSTATUS(how), 41) << "four families refused, a local socket kept";
}

TEST(PdfProtocol, RequestsTravelWholeAndNonsenseIsRefused)
{
    ShippingItem item;
    item.page = 2;
    item.crop = QRectF(1.5, 2.25, 288, 432);
    item.turn = QuarterTurn::left;
    item.barcodes = {QStringLiteral("1Z999")};
    const PdfProtocol::Request requests[] = {
        PdfProtocol::Open{QByteArray("%PDF")},
        PdfProtocol::Analyze{3, ShippingPreset::topHalfSideways},
        PdfProtocol::Check{1, QRectF(0.1, 0.2, 30, 40), QuarterTurn::right, QSizeF(288, 432), 300},
        PdfProtocol::Picture{PdfProtocol::Picture::Kind::label, 0, QRectF(1, 2, 3, 4), QuarterTurn::half,
                             QSizeF(5, 6), 203.5, false},
        PdfProtocol::Convert{{item}, ShippingOptions{}, std::nullopt},
    };
    for (const PdfProtocol::Request& request : requests) {
        const auto frame = PdfProtocol::frame(PdfProtocol::encode(request));
        const auto body = PdfProtocol::body(frame.mid(PdfProtocol::headerBytes));
        ASSERT_TRUE(body.has_value());
        const auto decoded = PdfProtocol::decode(*body);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(PdfProtocol::encode(*decoded), PdfProtocol::encode(request));
    }

    const QCborMap nonsense[] = {
        {},
        {{QStringLiteral("op"), QStringLiteral("format-disk")}},
        {{QStringLiteral("op"), QStringLiteral("analyze")}, {QStringLiteral("page"), -1}},
        {{QStringLiteral("op"), QStringLiteral("analyze")}, {QStringLiteral("page"), 0}},
        {{QStringLiteral("op"), QStringLiteral("open")}, {QStringLiteral("data"), QStringLiteral("text")}},
        {{QStringLiteral("op"), QStringLiteral("picture")}, {QStringLiteral("page"), 0},
         {QStringLiteral("kind"), QStringLiteral("page")}, {QStringLiteral("dpi"), qQNaN()}},
    };
    PdfWorkerServer server;
    for (const QCborMap& message : nonsense) {
        EXPECT_FALSE(PdfProtocol::decode(message).has_value()) << message.toJsonObject().size();
        EXPECT_EQ(PdfProtocol::failure(server.answer(message.toCborValue().toCbor())), PdfProtocol::Failed::request);
    }
    EXPECT_EQ(PdfProtocol::failure(server.answer(QByteArray("\xFF\x00garbage", 9))), PdfProtocol::Failed::request);
    // Work on a document before one is open is refused, not guessed at.
    EXPECT_EQ(PdfProtocol::failure(server.answer(PdfProtocol::Findings{0})), PdfProtocol::Failed::noDocument);
    const char huge[PdfProtocol::headerBytes] = {'\x7F', '\xFF', '\xFF', '\xFF'};
    EXPECT_FALSE(PdfProtocol::frameLength(huge, PdfProtocol::maxRequestBytes));

    // A picture's header announces exactly the bytes of its bitmap, padded
    // rows and all; any other is refused before a bitmap is made.
    for (const QSize size : {QSize(2550, 3), QSize(3, 2), QSize(812, 1218)}) {
        QImage grey(size, QImage::Format_Grayscale8);
        grey.fill(7);
        const auto made = PdfProtocol::pictureFor(PdfProtocol::pictureHeader(grey));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->size(), size);
        EXPECT_EQ(made->sizeInBytes(), grey.sizeInBytes());
    }
    const auto header = [](QVariant w, QVariant h, QVariant bytes) {
        return QCborMap{{QStringLiteral("width"), QCborValue::fromVariant(w)},
                        {QStringLiteral("height"), QCborValue::fromVariant(h)},
                        {QStringLiteral("bytes"), QCborValue::fromVariant(bytes)}};
    };
    for (const QCborMap& wrong : {header(3, 2, 6), header(3, 2, 9), header(-4, 2, -8), header(4, 0, 0),
                                  header(1'000'000, 1'000'000, qint64(1'000'000) * 1'000'000), header("4", 1, 4),
                                  header(4.5, 1, 4)})
        EXPECT_FALSE(PdfProtocol::pictureFor(wrong)) << wrong.toJsonObject().size();
}

namespace {

// What the starter tells on its pipe: its worker's process, then, once told
// to go on, how the reading after the signal ended.
enum Outcome : int { scanned = 1, failedAfterSignal = 2, noWorker = 3 };

} // namespace

// A signal sent to the process group of a program that started a worker:
// what the program ignores, its worker ignores too, so a job started in the
// background of a script (whose shell ignores SIGINT there) reads its file
// to the end; what ends the program ends its worker with it.

TEST(PdfWorker, AWorkerIgnoresWhatItsStarterIgnores)
{
    // A starter already ended takes the byte that would tell it to go on.
    ::signal(SIGPIPE, SIG_IGN);
    const QByteArray label = LabelPdfs::make(LabelPdfs::Case::fourBySix);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const bool ignored : {true, false}) {
            SCOPED_TRACE(std::string(::strsignal(signal)) + (ignored ? ", ignored" : ", not ignored"));
            int told[2], go[2];
            ASSERT_EQ(::pipe(told), 0);
            ASSERT_EQ(::pipe(go), 0);
            const pid_t starter = ::fork();
            ASSERT_GE(starter, 0);
            if (starter == 0) {
                // A group of its own, as a background job has, so the signal
                // reaches the starter and its worker and nothing else.
                ::setpgid(0, 0);
                const rlimit noCore{0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                ::signal(signal, ignored ? SIG_IGN : SIG_DFL);
                PdfWorker::removeFoldersOnSignals();
                ::close(told[0]);
                ::close(go[1]);
                const auto pdf = WorkerPDF::open(label, std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER)));
                pid_t worker = pdf ? (*pdf)->processId() : 0;
                if (::write(told[1], &worker, sizeof worker) != sizeof worker || worker == 0)
                    ::_exit(noWorker);
                char byte = 0;
                if (::read(go[0], &byte, 1) != 1)
                    ::_exit(noWorker);
                const auto scan = (*pdf)->scan(ShippingPreset::automatic, {});
                const Outcome outcome = scan && *scan && (*scan)->items.size() == 1 ? scanned : failedAfterSignal;
                ::_exit(outcome);
            }
            ::close(told[1]);
            ::close(go[0]);
            pid_t worker = 0;
            const bool heard = ::read(told[0], &worker, sizeof worker) == sizeof worker && worker > 0;
            ::close(told[0]);
            if (heard)
                ::kill(-starter, signal);
            // The signal has done what it does before the reading goes on.
            std::this_thread::sleep_for(300ms);
            const char byte = 1;
            (void)!::write(go[1], &byte, 1);
            ::close(go[1]);
            int status = 0;
            ASSERT_EQ(::waitpid(starter, &status, 0), starter);
            ASSERT_TRUE(heard);
            if (ignored) {
                ASSERT_TRUE(WIFEXITED(status)) << "ended by " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
                EXPECT_EQ(WEXITSTATUS(status), scanned);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), signal);
                // Its worker goes with it.
                for (int i = 0; i < 100 && running(worker); ++i)
                    std::this_thread::sleep_for(20ms);
                EXPECT_FALSE(running(worker));
            }
            if (running(worker))
                ::kill(worker, SIGKILL);
        }
    }
}

// A worker ended from outside by a signal that ends programs is stopped, not
// a sign of a damaged file.
TEST(PdfWorker, AWorkerEndedBySignalIsStoppedNotDamaged)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL}) {
        SCOPED_TRACE(::strsignal(signal));
        const auto pdf = WorkerPDF::open(LabelPdfs::make(LabelPdfs::Case::fourBySix),
                                         std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER)));
        ASSERT_TRUE(pdf.has_value());
        const pid_t worker = (*pdf)->processId();
        ASSERT_GT(worker, 0);
        ::kill(worker, signal);
        for (int i = 0; i < 100 && running(worker); ++i)
            std::this_thread::sleep_for(20ms);
        const auto scan = (*pdf)->analyze(0, ShippingPreset::automatic);
        ASSERT_FALSE(scan.has_value());
        EXPECT_EQ(scan.error(), PdfWorker::Failure::stopped);
    }
}
