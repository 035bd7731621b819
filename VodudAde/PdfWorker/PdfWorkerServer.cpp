/*
 * Answers requests inside the worker process, one at a time: bytes are decoded into a Request, its
 * type picks the work in run(), and the outcome, failures included, goes back as a CBOR map.
 * Opening a document keeps it in m_source, where the page requests that follow find it, so Open
 * has to come before them. The nesting of a page's forms is checked before its work begins, and
 * the verdict is remembered until the document is closed. A drawn picture isn't in the map: it
 * waits in m_picture until takePicture() fetches it.
 */
#include "PdfWorker/PdfWorkerServer.h"

#include "Pdf/PdfObjects.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"

#include <QCborArray>
#include <QPainter>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <ctime>
#include <new>
#include <utility>
#include <set>

namespace VodudAde {

namespace {

using namespace PdfProtocol;

// Every page through the vector path, each on a page of its visible box
// (the box the scan and the conversion take); a page that couldn't be
// drawn fails the whole, rather than leave a blank page in it.
std::expected<QByteArray, Failed> vectorPdf(const ShippingSource& source)
{
    FaithfulPDF& pdf = source.pdf();
    if (pdf.pageCount() == 0)
        return std::unexpected(Failed::page);
    QPDF out;
    out.emptyPDF();
    for (int i = 0; i < pdf.pageCount(); ++i) {
        // The source numbers its pages from 1, while the loop and draw() below count from 0.
        const auto shown = source.page(i + 1);
        if (!shown)
            return std::unexpected(Failed::notDrawn);
        const QRectF box = shown->cropBox;
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        // At least 1 by 1, so an empty crop box still gives a page with an area. The box starts at
        // 0, 0 because the translation below moves the content there: with a box whose left is 20
        // and top 30, the point (20, 30) lands on (0, 0).
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                         {0, 0, std::max(box.width(), 1.0), std::max(box.height(), 1.0)}));
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, std::string()));
        QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
        // addPage() was told to append, so the last page of `out` is the one just made.
        PdfPageTarget target{&out, out.getAllPages().back(), QTransform::fromTranslate(-box.left(), -box.top()), {}};
        if (!pdf.draw(i, target))
            return std::unexpected(Failed::notDrawn);
    }
    QPDFWriter writer(out);
    // The memory output has to be chosen before write(), and the buffer exists only after it. The
    // returned array copies the bytes, so it outlives the writer.
    writer.setOutputMemory();
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The page's visible box as it lies, unturned, in grey; a page that
// couldn't be drawn is a failure, not a white picture.
std::expected<QImage, Failed> boxPicture(const ShippingSourcePage& page, double dpi)
{
    const QRectF box = page.cropBox;
    const double scale = dpi / 72.0;
    // Rounded down to whole pixels, but at least one: 100 points at 100 dpi are 138.9, so 138
    // pixels. The sizes stay doubles until they have passed the limit, so a huge box can't
    // overflow an int on the way.
    const double w = std::max(1.0, std::floor(box.width() * scale)), h = std::max(1.0, std::floor(box.height() * scale));
    if (w * h > ShippingRenderer::maxPixels)
        return std::unexpected(Failed::tooLarge);
    QImage image(int(w), int(h), QImage::Format_RGB32);
    // Qt gives a null image when it can't allocate the pixels, which counts as the page needing
    // too much memory.
    if (image.isNull())
        return std::unexpected(Failed::tooComplex);
    image.fill(Qt::white);
    QPainter painter(&image);
    // PDF heights grow upwards and picture rows downwards, hence the negative scale. The
    // translation applies to a point first: at 72 dpi, in a box from 0 to 50, the height 50
    // becomes row 0 and the height 0 becomes row 50.
    painter.scale(scale, -scale);
    painter.translate(-box.left(), -box.bottom());
    const bool drawn = page.source && page.source->pdf().draw(page.index, painter);
    painter.end();
    if (!drawn)
        return std::unexpected(Failed::notDrawn);
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// This process's processor time, every thread's, in seconds.
double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Real pages nest forms a few levels deep; qpdf's copying and poppler's
// drawing recurse through every level, so a page past these bounds is
// refused before either sees it.
constexpr int maxFormDepth = 100;
constexpr int maxForms = 20'000;

// The forms a page draws (its resources' and its annotations' appearances),
// walked without recursion; false past the bounds.
bool formsWithin(QPDFObjectHandle page)
{
    // An object still to be looked at and its distance from the page, which itself has depth 0.
    struct Step {
        QPDFObjectHandle object;
        int depth;
    };
    std::vector<Step> todo{{page, 0}};
    // Indirect objects already queued, by their number. A form that refers back to itself
    // therefore ends the walk, and one shared by many parents counts once. Direct objects have no
    // number to recognise them by, so for them the two bounds are what holds.
    std::set<QPDFObjGen> seen;
    const auto push = [&](QPDFObjectHandle object, int depth) {
        if (!object.isStream() && !object.isDictionary())
            return;
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            return;
        todo.push_back({object, depth});
    };
    int forms = 0;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        // The page counts as the first step, so it passes with 19,999 forms below it, and a form
        // at depth 100 passes where one at 101 doesn't.
        if (step.depth > maxFormDepth || ++forms > maxForms)
            return false;
        QPDFObjectHandle dictionary = pdfDictionaryOf(step.object);
        for (QPDFObjectHandle xobject : pdfValues(pdfKey(pdfKey(dictionary, "Resources"), "XObject")))
            push(xobject, step.depth + 1);
        for (QPDFObjectHandle annotation : pdfDictionaries(dictionary, "Annots")) {
            for (QPDFObjectHandle appearance : pdfValues(pdfKey(annotation, "AP"))) {
                // An appearance is either a form itself or a dictionary with one form for each
                // state, so both shapes are looked into; push() drops values that are neither
                // streams nor dictionaries.
                if (appearance.isStream())
                    push(appearance, step.depth + 1);
                for (QPDFObjectHandle state : pdfValues(appearance))
                    push(state, step.depth + 1);
            }
        }
    }
    return true;
}

} // namespace

// Bytes that can't be parsed and maps that aren't a known request get the same failure, and
// neither reaches run(), so the open document stays as it was.
QCborMap PdfWorkerServer::answer(const QByteArray& bytes)
{
    const auto map = body(bytes);
    if (!map)
        return failed(Failed::request);
    const auto request = decode(*map);
    if (!request)
        return failed(Failed::request);
    return answer(*request);
}

QCborMap PdfWorkerServer::answer(const Request& request)
{
    // Both belong to one request: a picture nobody took and the memory flag of the request before
    // must not be taken for this one's.
    m_picture = QImage();
    m_outOfMemory = false;
    if (m_source)
        m_source->pdf().clearOutOfMemory();
    // What a page's work throws ends that request only: the libraries
    // report broken input and exhausted memory (under the worker's cap) so.
    try {
        QCborMap answered = run(request);
        // A drawing that ran out of memory gave up without throwing, and the
        // work went on with what it had: the page was too complex all the same.
        if (m_source && m_source->pdf().ranOutOfMemory()) {
            // The picture goes too, because a failure announces none and the client would not
            // expect its bytes.
            m_outOfMemory = true;
            m_picture = QImage();
            return failed(Failed::tooComplex);
        }
        return answered;
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so it has to be caught first, or running out of
        // memory would be reported as an ordinary page failure.
        m_outOfMemory = true;
        return failed(Failed::tooComplex);
    } catch (const std::exception&) {
        return failed(Failed::page);
    }
}

// Gathers the pages a request will touch and checks each one's forms. It uses m_source unchecked,
// so run() calls it only once a document is known to be open. Requests that name no page pass with
// an empty list.
bool PdfWorkerServer::pagesWithin(const Request& request)
{
    QList<int> pages;
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (requires { r.page; })
                pages << r.page;
            else if constexpr (std::is_same_v<R, Convert>) {
                // An item without a slip adds its own page twice; the second time is answered from
                // the remembered verdict.
                for (const ShippingItem& item : r.items)
                    pages << item.page << (item.slip ? item.slip->page : item.page);
            } else if constexpr (std::is_same_v<R, Vectors>) {
                for (int i = 0; i < m_source->numberOfPages(); ++i)
                    pages << i;
            }
        },
        request);
    FaithfulPDF& pdf = m_source->pdf();
    for (int index : pages) {
        // A page that doesn't exist has no forms to check; the request's own branch in run()
        // decides what to answer for it.
        if (index < 0 || index >= pdf.pageCount())
            continue;
        if (const auto known = m_formsWithin.find(index); known != m_formsWithin.end()) {
            if (!known->second)
                return false;
            continue;
        }
        // The document's lock is held during the walk, since the threads reading ahead may be
        // working on the same document.
        std::lock_guard lock(pdf.lock());
        const bool within = formsWithin(pdf.document().getAllPages().at(std::size_t(index)));
        m_formsWithin[index] = within;
        if (!within)
            return false;
    }
    return true;
}

PdfWorkerServer::PdfWorkerServer()
{
    // The scan's own search and drawing keep two threads busy; two more
    // read ahead.
    m_readsAhead.setMaxThreadCount(2);
}

PdfWorkerServer::~PdfWorkerServer()
{
    // Reading ahead is stopped first, so the wait is only for work already under way, and no task
    // outlives the members.
    close();
    m_readsAhead.waitForDone();
}

QImage PdfWorkerServer::takePicture()
{
    return std::exchange(m_picture, QImage());
}

// Also fine with nothing open. The order matters: reading ahead stops before the source goes, and
// the bytes it was opened from are cleared last. The verdicts are kept by page index, so they
// would be wrong for the next document.
void PdfWorkerServer::close()
{
    if (m_source)
        m_source->stopReadingAhead();
    m_source.reset();
    m_formsWithin.clear();
    m_data.clear();
}

// Goes through answer() as real requests do, so a failure here ends as an unused answer instead of
// an exception, and closing at the end leaves no sample behind.
void PdfWorkerServer::warmUp()
{
    const ShippingSamples::Samples sample = ShippingSamples::pdf({ShippingSamples::Layout::topHalf});
    answer(Open{sample.data});
    // The labels as the scan finds them, so that their checks take the
    // reads made ahead as a user's file's do.
    const auto scanned = pageResultFrom(answer(Analyze{0, ShippingPreset::automatic}).value(QStringLiteral("result")));
    for (const ShippingDetector::Found& label : scanned ? scanned->labels : QList<ShippingDetector::Found>())
        answer(Check{0, label.crop, label.turn, ShippingSamples::labelSize, 203});
    close();
}

std::optional<ShippingSourcePage> PdfWorkerServer::page(int index) const
{
    return m_source ? m_source->page(index + 1) : std::nullopt;
}

QCborMap PdfWorkerServer::open(const Open& request)
{
    // The document before is closed even if the new one is then refused, so after a refusal
    // nothing is open.
    close();
    m_data = request.data;
    auto source = ShippingSource::open(m_data);
    // A refusal is a proper answer with its reason as a number, not a failure of the request.
    if (!source)
        return ok({{QStringLiteral("refusal"), int(source.error())}});
    m_source = *source;
    m_source->readAheadOn(&m_readsAhead);
    const FaithfulPDF& pdf = m_source->pdf();
    QCborArray pages;
    for (int i = 0; i < pdf.pageCount(); ++i) {
        const auto p = page(i);
        // An unreadable page keeps its place as an empty array, so the position in the list
        // remains the page's index.
        pages.append(p ? QCborArray{encode(p->cropBox), p->rotation} : QCborArray{});
    }
    return ok({
        {QStringLiteral("pages"), pages},
        {QStringLiteral("printing"), int(pdf.printing())},
        {QStringLiteral("restricted"), pdf.restricted()},
        {QStringLiteral("permissions"), pdf.permissions()},
        {QStringLiteral("producer"), m_source->producer()},
        {QStringLiteral("redactionPages"), encode(m_source->redactionPages())},
    });
}

QCborMap PdfWorkerServer::run(const Request& request)
{
    // The first three kinds need no open document. Inspect and QuickTest bring their own bytes and
    // leave an open one alone.
    if (const auto* r = std::get_if<Open>(&request))
        return open(*r);
    if (const auto* r = std::get_if<Inspect>(&request)) {
        QCborArray entries;
        for (const FaithfulPDF::EncryptEntry& entry : FaithfulPDF::encryptPermissions(r->data))
            entries.append(QCborArray{entry.p, entry.r});
        return ok({{QStringLiteral("encryptEntries"), entries},
                   {QStringLiteral("textLost"), encode(FaithfulPDF::textLost(r->data))}});
    }
    if (const auto* r = std::get_if<QuickTest>(&request))
        return ok({{QStringLiteral("label"), ShippingDetector::looksLikeShippingLabel(r->data)}});
    if (!m_source)
        return failed(Failed::noDocument);
    if (!pagesWithin(request))
        return failed(Failed::page);

    if (const auto* r = std::get_if<Analyze>(&request)) {
        const auto p = page(r->page);
        return ok({{QStringLiteral("result"), encode(p ? ShippingDetector::analyze(*p, r->preset)
                                                       : ShippingDetector::PageResult{})}});
    }
    if (const auto* r = std::get_if<Findings>(&request)) {
        if (r->page >= m_source->numberOfPages())
            return ok({{QStringLiteral("findings"), encode(PageFindings{})}});
        return ok({{QStringLiteral("findings"), encode(m_source->pdf().findings(r->page))}});
    }
    if (const auto* r = std::get_if<Check>(&request)) {
        const auto p = page(r->page);
        if (!p)
            return failed(Failed::page);
        return ok({{QStringLiteral("check"), encode(ConversionCheck::run(*p, r->crop, r->turn, r->size, r->dpi))}});
    }
    if (const auto* r = std::get_if<Picture>(&request)) {
        const auto p = page(r->page);
        // An answer without "picture" tells the client that no pixels follow.
        if (!p)
            return ok();
        std::optional<QImage> image;
        switch (r->kind) {
        case Picture::Kind::page: image = ShippingRenderer::pageImage(*p, r->dpi); break;
        case Picture::Kind::crop: image = ShippingRenderer::cropImage(*p, r->crop, r->dpi); break;
        case Picture::Kind::label:
            image = ShippingRenderer::labelImage(*p, r->crop, r->turn, r->size, r->dpi, r->antialias);
            break;
        case Picture::Kind::box: {
            auto drawn = boxPicture(*p, r->dpi);
            if (!drawn)
                return failed(drawn.error());
            image = std::move(*drawn);
            break;
        }
        }
        if (!image)
            return ok();
        // The header is made from the very image that is kept, so the size it announces fits the
        // bytes sent after it.
        m_picture = greyPicture(*image);
        return ok({{QStringLiteral("picture"), pictureHeader(m_picture)}});
    }
    if (const auto* r = std::get_if<Convert>(&request)) {
        // The time is this process's processor time, as its client counts it.
        ShippingJob::TimeUp timeUp;
        // With 12.5 seconds already used and 20,000 milliseconds allowed, time is up at 32.5. Zero
        // or less leaves timeUp unset.
        if (r->milliseconds > 0) {
            const double until = processorSeconds() + double(r->milliseconds) / 1000;
            timeUp = [until] { return processorSeconds() >= until; };
        }
        const auto made = ShippingJob::pdf(*m_source, r->items, r->options, r->sticker, timeUp);
        if (!made)
            return ok();
        if (made->labels == 0)
            return ok({{QStringLiteral("labels"), 0}});
        // Lost text is looked for in the PDF just made, not in the source.
        return ok({{QStringLiteral("pdf"), made->pdf},
                   {QStringLiteral("labels"), made->labels},
                   {QStringLiteral("textLost"), encode(FaithfulPDF::textLost(made->pdf))}});
    }
    if (std::holds_alternative<Vectors>(request)) {
        const auto drawn = vectorPdf(*m_source);
        return drawn ? ok({{QStringLiteral("pdf"), *drawn}}) : failed(drawn.error());
    }
    return failed(Failed::request);
}

} // namespace VodudAde
