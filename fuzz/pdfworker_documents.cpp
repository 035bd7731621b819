// A PDF through the client, as the converter and the commands read one:
// opened in a worker, its first pages scanned, their findings and pictures,
// the check of a label found, the converted PDF, every page through the
// vector path, and the byte tests. The client must never crash or hang
// whatever the bytes; a worker that dies on them (a crash, a sanitizer
// report in the worker) is the finding, while a deadline passed or a page
// that failed is the answer a hostile file is meant to get.
#include "PdfWorker/WorkerPDF.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace VodudAde;
using namespace std::chrono_literals;

// Short enough that the requests of one input end well within the
// driver's own timeout.
PdfWorkerLimits limits()
{
    PdfWorkerLimits limits;
    limits.openDeadline = limits.pageDeadline = 5s;
    limits.jobDeadline = 10s;
    // A page past its deadline no longer ends the reading: the scan goes on
    // with the next page for the document's time.
    limits.documentBudget = 10s;
    return limits;
}

// A worker's death, not its deadline nor a failed page, is a finding.
template <class T> bool survived(const std::expected<T, PdfWorker::Failure>& result)
{
    if (result || result.error() == PdfWorker::Failure::tooSlow || PdfWorker::keepsDocument(result.error()))
        return true;
    std::fprintf(stderr, "The PDF worker died on this input (failure %d).\n", int(result.error()));
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The worker runs without its address-space cap under the sanitizers;
    // an allocation they would refuse must fail as it does under the cap.
    ::setenv("ASAN_OPTIONS", "allocator_may_return_null=1:detect_leaks=0", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto opened = WorkerPDF::open(bytes, std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER), limits()));
    if (!opened) {
        if (!opened.error().refusal)
            survived(std::expected<void, PdfWorker::Failure>(std::unexpected(opened.error().failure)));
        return 0;
    }
    WorkerPDF& pdf = **opened;
    if (pdf.numberOfPages() <= 0 || pdf.printing() == FaithfulPDF::Printing::none)
        __builtin_trap();
    const auto scan = pdf.scan(ShippingPreset::automatic, {});
    if (!survived(scan) || !scan)
        return 0;
    for (int i = 0; i < std::min(pdf.numberOfPages(), 2); ++i) {
        if (!survived(pdf.findings({i})) ||
            !survived(pdf.picture({PdfProtocol::Picture::Kind::page, i, {}, {}, {}, 20, i % 2 == 0})) ||
            !survived(pdf.picture({PdfProtocol::Picture::Kind::box, i, {}, {}, {}, 20, true})))
            return 0;
    }
    if (*scan && !(*scan)->items.isEmpty()) {
        const ShippingItem& item = (*scan)->items.first();
        if (!survived(pdf.check(item.page, item.crop, item.turn, QSizeF(288, 432), 203)) ||
            !survived(pdf.convert((*scan)->items, ShippingOptions{}, std::nullopt)))
            return 0;
    }
    if (!survived(pdf.vectors()) || !survived(pdf.inspect()))
        return 0;
    // The watched folder's test keeps one worker for every download.
    static PdfWorker quick(QStringLiteral(PDF_WORKER), limits());
    survived(looksLikeShippingLabel(quick, bytes));
    return 0;
}
