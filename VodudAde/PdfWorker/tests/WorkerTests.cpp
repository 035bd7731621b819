// The PDF worker through its client: the same answers as the engine in
// process, and a refusal (never a crash of the caller) from whatever a
// hostile file or a dying worker does.
#include "HostilePdfs.h"
#include "PdfWorker/PdfWorkerServer.h"
#include "PdfWorker/Sandbox.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/ShippingJob.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <thread>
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
    EXPECT_TRUE(pdf.has_value());
    return pdf ? *pdf : nullptr;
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
    const auto result = drawing.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), PdfWorker::Failure::damaged);
    EXPECT_EQ(slow->failure(), PdfWorker::Failure::damaged);
    EXPECT_EQ(slow->analyze(0, ShippingPreset::automatic).error(), PdfWorker::Failure::damaged);
    EXPECT_EQ(WorkerPDF::message(PdfWorker::Failure::damaged, QStringLiteral("label.pdf")).title,
              QStringLiteral("“label.pdf” couldn’t be read: it is damaged."));

    const auto next = opened(LabelPdfs::make(LabelPdfs::Case::fourBySix));
    ASSERT_TRUE(next);
    const auto scan = next->scan(ShippingPreset::automatic, {});
    ASSERT_TRUE(scan && *scan);
    EXPECT_EQ((*scan)->items.size(), 1);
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
