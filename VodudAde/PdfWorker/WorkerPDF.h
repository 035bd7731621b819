#pragma once
// A PDF opened in a worker process: what opening it found (pages, their
// boxes, permissions, producer, pending redactions) and the requests that
// read or draw it there, each under its deadline. The worker keeps the
// document between requests. Once the worker has died, the document is
// refused: every later request fails as that one did.
#include "PdfWorker/PdfProtocol.h"
#include "PdfWorker/PdfWorker.h"
#include "Shipping/CropMemory.h"
#include "Shipping/ShippingSource.h"

#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace VodudAde {

class WorkerPDF {
public:
    using Failure = PdfWorker::Failure;

    // Why a file can't be used: the engine's refusal, else the worker's failure.
    struct OpenFailure {
        std::optional<FaithfulPDF::Refusal> refusal;
        Failure failure = Failure::damaged;
    };
    static ShippingSource::Message message(const OpenFailure& failure, const QString& name);
    static ShippingSource::Message message(Failure failure, const QString& name);
    // Pages (0-based) of this document left unread: those that took too
    // long to read themselves, those whose reading needed more memory than
    // the worker may have, and those the document's time ran out before.
    // Each is told what can help: a page too slow or too large on its own
    // doesn't get easier in a file of its own, a page never reached does.
    ShippingSource::Message slowPagesMessage(const QList<int>& pages) const;
    // Labels a conversion of this document left out because its time ran
    // out, or because their page takes too long or too much memory to read;
    // `noneMade` when it ran out before the first.
    ShippingSource::Message lateLabelsMessage(const QList<ShippingItem>& left, bool noneMade) const;

    using Clock = std::chrono::steady_clock;

    // Opens the bytes in the worker, which from now on belongs to the document.
    static std::expected<std::shared_ptr<WorkerPDF>, OpenFailure> open(const QByteArray& data,
                                                                       std::unique_ptr<PdfWorker> worker);

    const QByteArray& data() const { return m_data; }
    int numberOfPages() const { return int(m_pages.size()); }
    // May be printed but not saved again as a new PDF.
    bool isPrintOnly() const { return m_restricted; }
    FaithfulPDF::Printing printing() const { return m_printing; }
    int permissions() const { return m_permissions; }
    const QString& producer() const { return m_producer; }
    const QList<int>& redactionPages() const { return m_redactionPages; }
    // 1-based; none outside 1 … numberOfPages. The page's geometry only:
    // its source is none, since the document lives in the worker.
    std::optional<ShippingSourcePage> page(int number) const;

    // The failure that ended the worker and refused the document, if one did.
    // A request of one page past its deadline doesn't: see slowPages.
    std::optional<Failure> failure() const;
    // Pages (0-based, ascending) that a request of one page (its labels, its
    // findings, a check, a picture) took past its deadline. The worker was
    // ended on it, but the document is not refused: the next request opens
    // the bytes again in a fresh worker, and a request of a slow page fails
    // as too slow at once from then on, so the page is left out, not the file.
    QList<int> slowPages() const;
    bool isSlow(int index) const;
    // Whether a request of the page (0-based) ran out of memory and ended
    // the worker. As with a slow page, the document is not refused, and the
    // page is not asked again: its requests fail as too complex at once.
    bool isTooComplex(int index) const;
    // Slow or too complex: the page is left out, not the file.
    bool isLeftOut(int index) const { return isSlow(index) || isTooComplex(index); }
    // The items (in their order) that use a page left out, as their label's
    // page or, when packing slips are on, their slip's page; and the others.
    struct Split {
        QList<ShippingItem> kept;
        QList<ShippingItem> slow;
    };
    Split leavingOutSlow(const QList<ShippingItem>& items, const ShippingOptions& options) const;
    // The worker process answering now, 0 for none (tests end it).
    pid_t processId() const { return m_worker->processId(); }
    // Ends the worker of a document not in use now (one kept for undo); the
    // next request opens the bytes again in a fresh one. It never waits: a
    // request under way keeps the worker until it ends.
    void release();

    std::expected<ShippingDetector::PageResult, Failure> analyze(int index, ShippingPreset preset);
    // A time for a reading of the document that starts now: the processor
    // time its worker spends from now on (on this request and the ones
    // after), or for a worker that doesn't get to run, the wall-clock factor
    // times as long on the clock.
    class Budget {
    public:
        bool passed() const { return left() <= std::chrono::milliseconds(0); }
        // The processor time left, none left once the clock has run out.
        std::chrono::milliseconds left() const;

    private:
        friend class WorkerPDF;
        const PdfWorker* m_worker = nullptr;
        std::chrono::milliseconds m_spentBefore{0};
        std::chrono::milliseconds m_allowed{0};
        Clock::time_point m_wallEnd;
    };
    Budget budget(std::chrono::milliseconds processorTime) const;
    // The document's budget (PdfWorkerLimits::documentBudget) from now.
    Budget budgetEnd() const { return budget(m_worker->limits().documentBudget); }
    // The scan of the first pages; none when `stop` said stop. Past `end`
    // (by default the document's budget from now) no further page is
    // read: those left are the scan's slow pages, and so is a page whose
    // reading passed its deadline or ran out of memory (the scan goes on
    // with the next).
    std::expected<std::optional<ShippingDetector::ShippingScan>, Failure>
    scan(ShippingPreset preset, const CropMemory& memory, const ShippingDetector::StopCheck& stop = {},
         std::optional<Budget> end = std::nullopt);
    // The findings of every page given; any failure, a slow page's too, is
    // the answer.
    std::expected<PDFFindings, Failure> findings(const QList<int>& indices);
    // What a job of these items may print: the findings of the pages it uses
    // (ShippingJob::findingPages), read page by page. A label on a page left
    // out (now or before) is left out with its slip, not the job:
    // `kept` are the items left, `slow` those left out (in their order), and
    // the findings are those of the pages the kept items use. Any other
    // failure is the answer.
    struct JobFindings {
        PDFFindings findings;
        QList<ShippingItem> kept;
        QList<ShippingItem> slow;
    };
    std::expected<JobFindings, Failure> jobFindings(const QList<ShippingItem>& items, const ShippingOptions& options);
    std::expected<ConversionCheck, Failure> check(int index, const QRectF& crop, QuarterTurn turn, const QSizeF& size,
                                                  std::int64_t dpi);
    // None when the picture would be too large or the page can't be drawn.
    std::expected<std::optional<QImage>, Failure> picture(const PdfProtocol::Picture& request);

    struct Converted {
        std::optional<QByteArray> pdf; // none: see ShippingJob::pdf, or no label made it in time
        QList<int> textLost;           // pages of the converted PDF whose text is lost
        int labels = 0;                // the first labels of the request that the PDF holds
        bool late = false;             // the time ran out before the last label (or the first: no PDF)
    };
    // With `end`, the labels converted by then (ShippingJob::pdf with a
    // time); a label under way when it comes may go on for a page's deadline.
    std::expected<Converted, Failure> convert(const QList<ShippingItem>& items, const ShippingOptions& options,
                                              const std::optional<LabelTemplate>& sticker,
                                              std::optional<Budget> end = std::nullopt);
    // Every page through the vector path, each on a page of its visible box.
    std::expected<std::optional<QByteArray>, Failure> vectors();

    struct Inspection {
        QList<FaithfulPDF::EncryptEntry> encryptEntries;
        QList<int> textLost; // 1-based pages whose fonts lose their text
    };
    std::expected<Inspection, Failure> inspect();

    WorkerPDF(const QByteArray& data, std::unique_ptr<PdfWorker> worker) : m_data(data), m_worker(std::move(worker)) {}

private:
    std::expected<void, OpenFailure> read(const QCborMap& answer);
    std::expected<QCborMap, Failure> call(const PdfProtocol::Request& request, std::chrono::milliseconds deadline,
                                          QImage* picture = nullptr);

    QByteArray m_data;
    std::unique_ptr<PdfWorker> m_worker;
    // Held by a request for its whole time in the worker.
    std::mutex m_lock;
    // Read without the lock, so the window never waits for a request to
    // learn whether the worker died; -1 for none.
    std::atomic<int> m_failure = -1;
    std::atomic<bool> m_releaseWanted = false;
    mutable std::mutex m_slowLock;
    QSet<int> m_slowPages;
    QSet<int> m_tooComplexPages;
    QList<ShippingSourcePage> m_pages;
    bool m_restricted = false;
    FaithfulPDF::Printing m_printing = FaithfulPDF::Printing::high;
    int m_permissions = 255;
    QString m_producer;
    QList<int> m_redactionPages;
};

// The quick test of a new download (ShippingDetector::looksLikeShippingLabel)
// in a worker kept for it: false when a library failed on the bytes, the
// worker's failure when it died on them or went past its deadline.
std::expected<bool, PdfWorker::Failure> looksLikeShippingLabel(PdfWorker& worker, const QByteArray& data);

} // namespace VodudAde
