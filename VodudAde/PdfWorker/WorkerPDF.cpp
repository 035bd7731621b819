/*
 * Keeps a PDF that a separate worker process reads: each question about the document becomes a
 * request, and the CBOR map that answers it is checked and turned back into typed results. open()
 * sends the bytes and fills the document's fields through read(). After that, requests go through
 * call(), which lets one run at a time, turns away pages known to be slow or too complex, reopens
 * a worker that was let go and records what failed. The pages it records steer scan(),
 * jobFindings() and the messages to the user, while a failure recorded for the whole document is
 * returned by every later call().
 */
#include "PdfWorker/WorkerPDF.h"

#include "Model/TemplateJson.h"
#include "Shipping/ShippingJob.h"

#include <QCborArray>
#include <QHash>

#include <algorithm>
#include <limits>

namespace VodudAde {

namespace {

using namespace PdfProtocol;

// For an answer that arrived but doesn't decode into what was asked. The template parameter only
// picks the result type, so that a caller can return this directly.
template <class T> std::expected<T, PdfWorker::Failure> damaged()
{
    return std::unexpected(PdfWorker::Failure::damaged);
}

// The one page a request reads or draws; none for the document's requests.
std::optional<int> pageOf(const Request& request)
{
    // The choice is made at compile time by whether the request type has a member called page. A
    // new request for one page needs that name, or call() can't tell which page a timeout belongs
    // to.
    return std::visit(
        [](const auto& r) -> std::optional<int> {
            if constexpr (requires { r.page; })
                return r.page;
            else
                return std::nullopt;
        },
        request);
}

} // namespace

// A refusal takes precedence: where one is set, read() fills failure with damaged only as a
// placeholder.
ShippingSource::Message WorkerPDF::message(const OpenFailure& failure, const QString& name)
{
    return failure.refusal ? ShippingSource::refusalMessage(*failure.refusal, name) : message(failure.failure, name);
}

ShippingSource::Message WorkerPDF::message(Failure failure, const QString& name)
{
    const QString quoted = QChar(0x201C) + name + QStringLiteral("” couldn’t be read: ");
    const QString printItAnew = QStringLiteral("Open it in a PDF viewer, print it to PDF, then open that.");
    switch (failure) {
    case Failure::tooSlow:
        return {quoted + QStringLiteral("it takes too long to draw."), printItAnew};
    case Failure::unavailable:
        return {quoted + QStringLiteral("the PDF reader of Tagsmith is missing."),
                QStringLiteral("Install Tagsmith again, then open the file.")};
    case Failure::tooComplex:
        return {quoted + QStringLiteral("a page is too complex to read."), printItAnew};
    case Failure::tooLarge:
        return {quoted + QStringLiteral("a page is too large to draw."),
                QStringLiteral("Draw it at a lower resolution, or open it in a PDF viewer, print it to PDF on a smaller "
                               "paper size, then open that.")};
    case Failure::notDrawn:
        return {quoted + QStringLiteral("a page couldn’t be drawn."), printItAnew};
    case Failure::stopped:
        return {quoted + QStringLiteral("the reading stopped before it finished."),
                QStringLiteral("This computer may have run short of memory. Close other programs, then open the file "
                               "again.")};
    // These two share the closing message, which also serves a value outside the enumerators.
    case Failure::damaged:
    case Failure::page:
        break;
    }
    return {quoted + QStringLiteral("it is damaged."),
            QStringLiteral("Download the label again and open the new file.")};
}

namespace {

// What helps with a page that takes too long to read on its own: a copy of
// it printed to PDF again, which a viewer draws more simply.
const QString printItAgain = QStringLiteral("Open the PDF in a PDF viewer, print it to PDF, then open that.");

} // namespace

// Takes 0-based page indices and sorts them by why each was left. A page in neither recorded set
// is taken as one the time never reached. With pages 1, 4 and 5, of which only 1 is recorded as
// slow, the text names page 2 as too slow and pages 5 and 6 as not looked at.
ShippingSource::Message WorkerPDF::slowPagesMessage(const QList<int>& pages) const
{
    QList<int> tooSlow, tooComplex, unread; // 1-based
    for (int index : pages)
        (isSlow(index) ? tooSlow : isTooComplex(index) ? tooComplex : unread) << index + 1;
    QStringList sentences;
    if (!tooSlow.isEmpty()) {
        sentences << (tooSlow.size() == 1
                          ? QStringLiteral("Page %1 takes too long to read, so any label on it is left out.")
                          : QStringLiteral("Pages %1 take too long to read, so any labels on them are left out."))
                         .arg(PDFFindings::list(tooSlow));
    }
    if (!tooComplex.isEmpty()) {
        sentences << (tooComplex.size() == 1
                          ? QStringLiteral("Page %1 needs more memory to read than Tagsmith may use, so any label on "
                                           "it is left out.")
                          : QStringLiteral("Pages %1 need more memory to read than Tagsmith may use, so any labels "
                                           "on them are left out."))
                         .arg(PDFFindings::list(tooComplex));
    }
    // The same advice helps both groups above, so it is added once after them rather than to each
    // sentence.
    if (!tooSlow.isEmpty() || !tooComplex.isEmpty())
        sentences << printItAgain;
    // Pages the document's time ran out before read in a file of their own.
    if (!unread.isEmpty()) {
        sentences << (unread.size() == 1
                          ? QStringLiteral("Reading this PDF took too long, so page %1 wasn’t looked at, and any label "
                                           "there is left out. Open that page as a PDF of its own.")
                          : QStringLiteral("Reading this PDF took too long, so pages %1 weren’t looked at, and any "
                                           "labels there are left out. Open those pages as a PDF of their own."))
                         .arg(PDFFindings::list(unread));
    }
    return {QStringLiteral("Not every page was read"), sentences.join(u' ')};
}

namespace {

// The pages (1-based, each once, ascending) the items lie on.
QList<int> pageNumbers(const QList<ShippingItem>& items)
{
    // std::unique drops only neighbours that are equal, hence the sort before it. Items on pages
    // 2, 0 and 2 give 3, 1, 3, then 1, 3, 3, and finally 1, 3.
    QList<int> numbers;
    for (const ShippingItem& item : items)
        numbers << item.page + 1;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

} // namespace

// Builds up to one sentence for each cause and ends with a single piece of advice. That is to
// print the file again unless the late labels alone make a file of their own worthwhile. noneMade
// changes only the title.
ShippingSource::Message WorkerPDF::lateLabelsMessage(const QList<ShippingItem>& left, bool noneMade) const
{
    // Labels whose page (or slip's page) ran out of memory are told so; the
    // others were left for time.
    QList<ShippingItem> late, tooComplex;
    for (const ShippingItem& item : left) {
        const bool complex = isTooComplex(item.page) || (item.slip && isTooComplex(item.slip->page));
        (complex ? tooComplex : late) << item;
    }
    QStringList sentences;
    QString help = printItAgain;
    if (!tooComplex.isEmpty()) {
        const QList<int> numbers = pageNumbers(tooComplex);
        const QString list = PDFFindings::list(numbers);
        // Labels and pages are counted apart, because a page can hold several labels: three labels
        // on two pages need "Pages" in the first half and "the 3 labels on them" in the second.
        const qsizetype count = tooComplex.size();
        const QString pages = numbers.size() == 1
                                  ? QStringLiteral("Page %1 needs more memory to read than Tagsmith may use, so ")
                                  : QStringLiteral("Pages %1 need more memory to read than Tagsmith may use, so ");
        const QString which = count == 1             ? QStringLiteral("the label on it is left out.")
                              : numbers.size() == 1  ? QStringLiteral("the %1 labels on it are left out.").arg(count)
                                                     : QStringLiteral("the %1 labels on them are left out.").arg(count);
        sentences << pages.arg(list) + which;
    }
    if (!late.isEmpty()) {
        const QList<int> numbers = pageNumbers(late);
        // One slow page among these rules out the advice to open them as a file of their own, as
        // it would be just as slow there. The same goes when they are all the pages the document
        // has.
        bool pageTooSlow = false;
        for (const ShippingItem& item : late)
            pageTooSlow = pageTooSlow || isSlow(item.page);
        const QString list = PDFFindings::list(numbers);
        const qsizetype count = late.size();
        // Each arg() fills the lowest-numbered marker still left, so the count has to go in before
        // the list of pages.
        const QString which =
            count == 1           ? QStringLiteral("the label on page %1 is left out.").arg(list)
            : numbers.size() == 1 ? QStringLiteral("the %1 labels on page %2 are left out.").arg(count).arg(list)
                                  : QStringLiteral("the %1 labels on pages %2 are left out.").arg(count).arg(list);
        // A file of those pages alone helps only when other pages took the time.
        const bool ownFileHelps = !pageTooSlow && tooComplex.isEmpty() && numbers.size() < numberOfPages();
        sentences << QStringLiteral("Converting this PDF took too long, so ") + which;
        if (ownFileHelps)
            help = numbers.size() == 1 ? QStringLiteral("Open that page as a PDF of its own.")
                                       : QStringLiteral("Open those pages as a PDF of their own, a few at a time.");
    }
    sentences << help;
    return {noneMade ? QStringLiteral("The labels couldn’t be converted") : QStringLiteral("Not every label was converted"),
            sentences.join(u' ')};
}

// The worker must not be null. The request goes straight to it and not through call(), which would
// first open the document itself if the process hadn't started yet. No lock is needed, since no
// one else holds the new object until it is returned.
std::expected<std::shared_ptr<WorkerPDF>, WorkerPDF::OpenFailure> WorkerPDF::open(const QByteArray& data,
                                                                                  std::unique_ptr<PdfWorker> worker)
{
    auto pdf = std::make_shared<WorkerPDF>(data, std::move(worker));
    const auto answer = pdf->m_worker->call(Open{data}, pdf->m_worker->limits().openDeadline);
    if (!answer)
        return std::unexpected(OpenFailure{std::nullopt, answer.error()});
    if (const auto read = pdf->read(*answer); !read)
        return std::unexpected(read.error());
    return pdf;
}

// The numbers come from another process, so they are checked for range before they are cast to
// enumerators. The fields are assigned only after the last check that can fail, so a rejected
// answer leaves them as they were.
std::expected<void, WorkerPDF::OpenFailure> WorkerPDF::read(const QCborMap& answer)
{
    if (answer.contains(QStringLiteral("refusal"))) {
        // A value that is no integer turns into -1 and is rejected with the other out-of-range
        // ones. An enumerator added after pageTreeTooDeep needs this upper bound moved, or its
        // refusal is reported as a plain failure.
        const qint64 refusal = answer.value(QStringLiteral("refusal")).toInteger(-1);
        if (refusal < 0 || refusal > qint64(FaithfulPDF::Refusal::pageTreeTooDeep))
            return std::unexpected(OpenFailure{});
        return std::unexpected(OpenFailure{FaithfulPDF::Refusal(refusal), Failure::damaged});
    }
    const auto redactions = numbersFrom(answer.value(QStringLiteral("redactionPages")));
    const qint64 printing = answer.value(QStringLiteral("printing")).toInteger(-1);
    // A missing entry is caught here as well: printing then reads as -1, and opening fails instead
    // of going on with a guess.
    if (!redactions || printing < 0 || printing > qint64(FaithfulPDF::Printing::high))
        return std::unexpected(OpenFailure{});
    QList<ShippingSourcePage> pages;
    for (const QCborValue& item : answer.value(QStringLiteral("pages")).toArray()) {
        ShippingSourcePage page;
        // The index is the position in the answer, so m_pages[i] has index i. A crop box that
        // doesn't decode becomes an empty rectangle rather than dropping the page, which would
        // shift the numbers of those after it.
        page.index = int(pages.size());
        page.cropBox = rectFrom(item.toArray().at(0)).value_or(QRectF());
        page.rotation = int(item.toArray().at(1).toInteger());
        pages << page;
    }
    m_pages = pages;
    m_redactionPages = *redactions;
    m_printing = FaithfulPDF::Printing(printing);
    m_restricted = answer.value(QStringLiteral("restricted")).toBool();
    m_permissions = int(answer.value(QStringLiteral("permissions")).toInteger(255));
    m_producer = answer.value(QStringLiteral("producer")).toString();
    return {};
}

// Takes a 1-based number, unlike the 0-based indices in requests and in ShippingItem: page(1) is
// m_pages[0], and page(0) is none.
std::optional<ShippingSourcePage> WorkerPDF::page(int number) const
{
    if (number < 1 || number > numberOfPages())
        return std::nullopt;
    return m_pages[number - 1];
}

std::optional<WorkerPDF::Failure> WorkerPDF::failure() const
{
    // A negative value stands for no failure, since 0 may be an enumerator. It is loaded once, so
    // that the test and the cast see the same value even if another thread stores one in between.
    const int failure = m_failure.load();
    return failure < 0 ? std::nullopt : std::optional(Failure(failure));
}

// Ends the worker process but not the document: the next call() finds no process and opens m_data
// again.
void WorkerPDF::release()
{
    // Only tries the lock, because waiting for it could block the caller for as long as the
    // running request's deadline.
    std::unique_lock guard(m_lock, std::try_to_lock);
    if (!guard.owns_lock()) {
        m_releaseWanted = true; // done by the request under way as it ends
        return;
    }
    // A wish left over from before is met by the end() below. Left set, it would end the worker
    // again after the next request.
    m_releaseWanted = false;
    m_worker->end();
}

QList<int> WorkerPDF::slowPages() const
{
    // Has a lock of its own, so a reader needn't wait for a request that holds m_lock, and call()
    // can ask isSlow() while holding it. Where both are taken, m_lock comes first; keep that
    // order.
    std::lock_guard guard(m_slowLock);
    QList<int> pages(m_slowPages.cbegin(), m_slowPages.cend());
    std::sort(pages.begin(), pages.end());
    return pages;
}

bool WorkerPDF::isSlow(int index) const
{
    std::lock_guard guard(m_slowLock);
    return m_slowPages.contains(index);
}

bool WorkerPDF::isTooComplex(int index) const
{
    std::lock_guard guard(m_slowLock);
    return m_tooComplexPages.contains(index);
}

// Keeps the order of the items within both lists. The slip's page counts only when slips are
// wanted: a label on a good page whose slip lies on a slow one is kept without packingSlips and
// left out with it.
WorkerPDF::Split WorkerPDF::leavingOutSlow(const QList<ShippingItem>& items, const ShippingOptions& options) const
{
    Split split;
    for (const ShippingItem& item : items) {
        const bool slow = isLeftOut(item.page) || (options.packingSlips && item.slip && isLeftOut(item.slip->page));
        (slow ? split.slow : split.kept) << item;
    }
    return split;
}

// Holds m_lock from start to end, so none of the functions that use it may be called from code
// that already has the lock. A deadline covers the request itself; reopening the document
// beforehand has its own.
std::expected<QCborMap, WorkerPDF::Failure> WorkerPDF::call(const Request& request, std::chrono::milliseconds deadline,
                                                            QImage* picture)
{
    std::lock_guard guard(m_lock);
    if (const auto failed = failure())
        return std::unexpected(*failed);
    // A page that went past its deadline, or ran out of memory, would only
    // do so again.
    const std::optional<int> page = pageOf(request);
    // Asked before the reopening below, so that a page known to fail doesn't cost the start of a
    // process.
    if (page && isSlow(*page))
        return std::unexpected(Failure::tooSlow);
    if (page && isTooComplex(*page))
        return std::unexpected(Failure::tooComplex);
    if (m_worker->processId() == 0) {
        // Released (or never started): the same bytes open as they did.
        const auto reopened = m_worker->call(Open{m_data}, m_worker->limits().openDeadline);
        // The answer isn't passed to read() again: the same bytes were described at the first
        // opening, and the fields still hold. A refusal of bytes that opened before is treated as
        // damage, and like any failure here it ends the document for good.
        if (!reopened || reopened->contains(QStringLiteral("refusal"))) {
            const Failure failed = reopened ? Failure::damaged : reopened.error();
            m_failure = int(failed);
            return std::unexpected(failed);
        }
    }
    auto answer = m_worker->call(request, deadline, picture);
    // A failed page leaves the worker and its document as they were. A page
    // past its deadline, or one that ran out of memory, ended the worker,
    // but only that page is left out: the next request opens the bytes
    // again. (A picture's size is the caller's: one too large to make says
    // nothing of the page's other requests.) Any other failure ended the
    // worker, and the document with it.
    if (!answer && page && answer.error() == Failure::tooSlow) {
        std::lock_guard slowGuard(m_slowLock);
        m_slowPages.insert(*page);
    } else if (!answer && page && answer.error() == Failure::tooComplex && m_worker->processId() == 0 &&
               !std::holds_alternative<Picture>(request)) {
        // Recorded only if the process is gone. When it still runs, the same error leaves the page
        // free to be asked for again.
        std::lock_guard slowGuard(m_slowLock);
        m_tooComplexPages.insert(*page);
    } else if (!answer && !PdfWorker::keepsDocument(answer.error())) {
        // A request without a page has none to blame, so keepsDocument() alone decides about its
        // failure. Once stored, it is returned by later calls before the worker is touched.
        m_failure = int(answer.error());
    }
    // exchange() reads and clears the flag in one step, so a wish set by release() at that moment
    // isn't overwritten unseen. The lock is still held, so no other request can be using the
    // worker that ends here.
    if (m_releaseWanted.exchange(false))
        m_worker->end();
    return answer;
}

std::expected<ShippingDetector::PageResult, WorkerPDF::Failure> WorkerPDF::analyze(int index, ShippingPreset preset)
{
    const auto answer = call(Analyze{index, preset}, m_worker->limits().pageDeadline);
    if (!answer)
        return std::unexpected(answer.error());
    const auto result = pageResultFrom(answer->value(QStringLiteral("result")));
    // An answer that doesn't decode fails this request only; m_failure stays as it was, and the
    // next page can be asked for.
    return result ? std::expected<ShippingDetector::PageResult, Failure>(*result) : damaged<ShippingDetector::PageResult>();
}

// Two limits apply: the wall clock, and what the worker has spent since the budget began. With
// 1000 ms allowed, 300 spent at the start and 900 now, 1000 - (900 - 300) leaves 400 ms. A budget
// without a worker has nothing left.
std::chrono::milliseconds WorkerPDF::Budget::left() const
{
    if (!m_worker || Clock::now() >= m_wallEnd)
        return std::chrono::milliseconds(0);
    return std::max(m_allowed - (m_worker->spent() - m_spentBefore), std::chrono::milliseconds(0));
}

WorkerPDF::Budget WorkerPDF::budget(std::chrono::milliseconds processorTime) const
{
    Budget budget;
    // A plain pointer, not a share in the worker: the budget must not be used after this object is
    // gone.
    budget.m_worker = m_worker.get();
    budget.m_spentBefore = m_worker->spent();
    budget.m_allowed = processorTime;
    // Ends a budget even if spent() hardly grows. With 2000 ms and a factor of 3 the end lies 6
    // seconds from now; a factor below 1 counts as 1, and a negative time as none.
    budget.m_wallEnd = Clock::now() + std::max(processorTime, std::chrono::milliseconds(0)) *
                                          std::max(m_worker->limits().wallClockFactor, 1);
    return budget;
}

// An empty optional means that stop asked for an end, which is no failure. A failure that loses
// the document ends the scan, while one that concerns a single page only leaves that page without
// labels.
std::expected<std::optional<ShippingDetector::ShippingScan>, WorkerPDF::Failure>
WorkerPDF::scan(ShippingPreset preset, const CropMemory& memory, const ShippingDetector::StopCheck& stop,
                std::optional<Budget> end)
{
    const Budget until = end.value_or(budgetEnd());
    const int count = std::min(numberOfPages(), ShippingDetector::maxPages);
    QList<ShippingDetector::PageResult> pages;
    QList<int> slow;
    bool tooComplex = false;
    for (int i = 0; i < count; ++i) {
        if (stop && stop())
            return std::nullopt;
        // Looked at between pages, so a page already begun may run past the end. If the time is
        // over before index 3 of 5 pages, 3 and 4 are named as slow, and the labels found on the
        // earlier pages still count.
        if (until.passed()) {
            for (int left = i; left < count; ++left)
                slow << left;
            break;
        }
        auto result = analyze(i, preset);
        // A page whose reading failed has no labels; the others still count.
        // One that took too long is named with those the time left unread.
        if (!result && isLeftOut(i)) {
            // Comes before the keepsDocument() test, because a left-out page may have ended the
            // worker although the rest can still be read. The empty result holds its place, so
            // that entry i remains that of page i.
            slow << i;
            pages << ShippingDetector::PageResult{};
            continue;
        }
        if (!result && !PdfWorker::keepsDocument(result.error()))
            return std::unexpected(result.error());
        // Left-out pages have already moved on, so this notes only those that were too complex
        // without being recorded as such.
        tooComplex = tooComplex || (!result && result.error() == Failure::tooComplex);
        pages << result.value_or(ShippingDetector::PageResult{});
    }
    ShippingDetector::ShippingScan scanned = ShippingDetector::assemble(pages, m_producer, preset, memory);
    scanned.pagesLeft = numberOfPages() - count;
    scanned.slowPages = slow;
    // No label found, and a page too complex to read: that page is why.
    if (scanned.items.isEmpty() && tooComplex)
        return std::unexpected(Failure::tooComplex);
    return scanned;
}

// All or nothing: the first page that fails, a slow one included, fails the whole request.
// jobFindings() is the one that works around left-out pages.
std::expected<PDFFindings, WorkerPDF::Failure> WorkerPDF::findings(const QList<int>& indices)
{
    PDFFindings all;
    for (int index : indices) {
        const auto answer = call(Findings{index}, m_worker->limits().pageDeadline);
        if (!answer)
            return std::unexpected(answer.error());
        const auto found = pageFindingsFrom(answer->value(QStringLiteral("findings")));
        if (!found)
            return damaged<PDFFindings>();
        all.add(*found, index + 1);
    }
    return all;
}

// Works in two passes, as only reading shows which pages are too slow. If labels lie on pages 0
// and 1 and page 1 passes its deadline, the first label ends up in kept, the second in slow, and
// only the findings of the kept label's pages are added.
std::expected<WorkerPDF::JobFindings, WorkerPDF::Failure> WorkerPDF::jobFindings(const QList<ShippingItem>& items,
                                                                                const ShippingOptions& options)
{
    QHash<int, PageFindings> read;
    for (int index : ShippingJob::findingPages(items, options, numberOfPages())) {
        const auto answer = call(Findings{index}, m_worker->limits().pageDeadline);
        if (!answer && isLeftOut(index))
            continue; // left out below, with the labels that use it
        if (!answer)
            return std::unexpected(answer.error());
        const auto found = pageFindingsFrom(answer->value(QStringLiteral("findings")));
        if (!found)
            return damaged<JobFindings>();
        read.insert(index, *found);
    }
    JobFindings job;
    // Has to follow the loop, whose calls may have recorded more pages as left out.
    Split split = leavingOutSlow(items, options);
    job.kept = std::move(split.kept);
    job.slow = std::move(split.slow);
    // Asks again for the pages, now of the kept labels alone: a page that read well but served
    // only a label left out for its slip must not add findings to the job.
    for (int index : ShippingJob::findingPages(job.kept, options, numberOfPages()))
        job.findings.add(read.value(index), index + 1);
    return job;
}

std::expected<ConversionCheck, WorkerPDF::Failure> WorkerPDF::check(int index, const QRectF& crop, QuarterTurn turn,
                                                                    const QSizeF& size, std::int64_t dpi)
{
    const auto answer = call(Check{index, crop, turn, size, dpi}, m_worker->limits().pageDeadline);
    if (!answer)
        return std::unexpected(answer.error());
    const auto check = checkFrom(answer->value(QStringLiteral("check")));
    return check ? std::expected<ConversionCheck, Failure>(*check) : damaged<ConversionCheck>();
}

// The image comes beside the answer, through the pointer given to call(), and the map only
// announces it. No announcement gives an empty optional; an announced picture that is null counts
// as damage.
std::expected<std::optional<QImage>, WorkerPDF::Failure> WorkerPDF::picture(const Picture& request)
{
    QImage image;
    const auto answer = call(request, m_worker->limits().pageDeadline, &image);
    if (!answer)
        return std::unexpected(answer.error());
    if (!answer->contains(QStringLiteral("picture")))
        return std::optional<QImage>();
    return image.isNull() ? damaged<std::optional<QImage>>()
                          : std::expected<std::optional<QImage>, Failure>(std::optional<QImage>(std::move(image)));
}

std::expected<WorkerPDF::Converted, WorkerPDF::Failure>
WorkerPDF::convert(const QList<ShippingItem>& items, const ShippingOptions& options,
                   const std::optional<LabelTemplate>& sticker, std::optional<Budget> end)
{
    Convert request{items, options, sticker};
    std::chrono::milliseconds deadline = m_worker->limits().jobDeadline;
    if (end) {
        const std::chrono::milliseconds left = end->left();
        // A time already spent makes nothing: sent on as a moment, the worker
        // could look at its clock within it and make a label anyway.
        if (left.count() <= 0) {
            Converted none;
            none.late = true;
            return none;
        }
        // With 20000 ms left and a page deadline of 10000, the worker may start labels for 20000
        // ms and the call waits 30000. The upper bound keeps the number within 32 bits.
        request.milliseconds = std::clamp<qint64>(left.count(), 1, std::numeric_limits<qint32>::max());
        // The worker looks at the time between labels: the one under way
        // then may take up to a page's time, and the writing after it.
        deadline = std::chrono::milliseconds(request.milliseconds) + m_worker->limits().pageDeadline;
    }
    const auto answer = call(request, deadline);
    if (!answer)
        return std::unexpected(answer.error());
    Converted converted;
    if (answer->contains(QStringLiteral("labels"))) {
        // The count comes from the worker and is held within the items asked for. Of 5 items, 3
        // made means late, while an answer of 9 is cut to 5 and counts as complete.
        converted.labels =
            int(std::clamp<qint64>(answer->value(QStringLiteral("labels")).toInteger(), 0, items.size()));
        converted.late = converted.labels < items.size();
    }
    // A late answer with no label made has its pdf ignored. With no items at all, 0 labels isn't
    // late, and the pdf is taken.
    if (answer->contains(QStringLiteral("pdf")) && (converted.labels > 0 || !converted.late)) {
        converted.pdf = answer->value(QStringLiteral("pdf")).toByteArray();
        if (!converted.late)
            converted.labels = int(items.size());
    }
    // A list that doesn't decode is taken as empty, so the converted PDF isn't lost over it;
    // inspect() treats the same case as damage.
    converted.textLost = numbersFrom(answer->value(QStringLiteral("textLost"))).value_or(QList<int>());
    return converted;
}

// An empty optional means the worker answered without a PDF, which is told apart from a failed
// request.
std::expected<std::optional<QByteArray>, WorkerPDF::Failure> WorkerPDF::vectors()
{
    const auto answer = call(Vectors{}, m_worker->limits().jobDeadline);
    if (!answer)
        return std::unexpected(answer.error());
    if (!answer->contains(QStringLiteral("pdf")))
        return std::optional<QByteArray>();
    return std::optional(answer->value(QStringLiteral("pdf")).toByteArray());
}

std::expected<WorkerPDF::Inspection, WorkerPDF::Failure> WorkerPDF::inspect()
{
    // The request carries the bytes itself, yet call() still reopens a released worker first, so
    // this can last for two opening deadlines.
    const auto answer = call(Inspect{m_data}, m_worker->limits().openDeadline);
    if (!answer)
        return std::unexpected(answer.error());
    Inspection inspection;
    for (const QCborValue& entry : answer->value(QStringLiteral("encryptEntries")).toArray())
        inspection.encryptEntries << FaithfulPDF::EncryptEntry{entry.toArray().at(0).toInteger(),
                                                               entry.toArray().at(1).toInteger()};
    const auto lost = numbersFrom(answer->value(QStringLiteral("textLost")));
    if (!lost)
        return damaged<Inspection>();
    inspection.textLost = *lost;
    return inspection;
}

// Uses a worker directly, without a WorkerPDF, so no lock or record of failures stands behind it.
// A failure that keeps the worker usable just means no label; others are passed on, so the caller
// learns that the worker can't be relied on.
std::expected<bool, PdfWorker::Failure> looksLikeShippingLabel(PdfWorker& worker, const QByteArray& data)
{
    const auto answer = worker.call(QuickTest{data}, worker.limits().openDeadline);
    if (!answer && !PdfWorker::keepsDocument(answer.error()))
        return std::unexpected(answer.error());
    return answer && answer->value(QStringLiteral("label")).toBool();
}

} // namespace VodudAde
