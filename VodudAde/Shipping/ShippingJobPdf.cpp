// A conversion job saved as one PDF of label-size pages: the source's label
// and slip pages go in as vectors (their fonts stay, so the words can still
// be searched), stickers as the label renderer draws them.
#include "Shipping/ShippingJob.h"

#include "Output/PdfPages.h"
#include "Pdf/PdfPageTarget.h"
#include "Render/Canvas.h"
#include "Shipping/LabelFit.h"
#include "Shipping/ShippingSource.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <new>

namespace VodudAde::ShippingJob {

QList<int> findingPages(const QList<ShippingItem>& items, const ShippingOptions& options, int pageCount)
{
    QList<int> indices;
    for (const ShippingItem& item : items) {
        indices << item.page;
        if (options.packingSlips && item.slip)
            indices << item.slip->page;
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    indices.erase(std::remove_if(indices.begin(), indices.end(), [&](int i) { return i < 0 || i >= pageCount; }),
                  indices.end());
    return indices;
}

PDFFindings findings(const ShippingSource& source, const QList<ShippingItem>& items, const ShippingOptions& options)
{
    return source.pdf().findings(findingPages(items, options, source.numberOfPages()));
}

std::optional<QByteArray> pdf(const QByteArray& data, const QList<ShippingItem>& items, const ShippingOptions& options,
                              const std::optional<LabelTemplate>& sticker)
{
    const auto made = pdf(data, items, options, sticker, {});
    if (!made || made->labels != items.size())
        return std::nullopt;
    return made->pdf;
}

std::optional<Made> pdf(const QByteArray& data, const QList<ShippingItem>& items, const ShippingOptions& options,
                        const std::optional<LabelTemplate>& sticker, const TimeUp& timeUp)
{
    const auto opened = ShippingSource::open(data);
    if (!opened)
        return std::nullopt;
    return pdf(**opened, items, options, sticker, timeUp);
}

std::optional<Made> pdf(const ShippingSource& source, const QList<ShippingItem>& items, const ShippingOptions& options,
                        const std::optional<LabelTemplate>& sticker, const TimeUp& timeUp)
{
    if (source.isPrintOnly())
        return std::nullopt;

    // A saved PDF is never turned sideways, nudged or calibrated.
    ShippingOptions output = options;
    output.print.rotate = false;
    output.print.offsetX = 0;
    output.print.offsetY = 0;
    const QList<ShippingPage> list = pages(items, output, sticker.has_value());
    if (list.isEmpty())
        return std::nullopt;
    const QSizeF size(output.size.width, output.size.height);

    // Stickers are drawn here; label and slip pages stay blank for now.
    const auto drawn = PdfPages::make(
        size, list.size(),
        [&](std::int64_t i, Canvas& canvas) {
            if (list[i].kind == ShippingPage::Kind::sticker)
                draw(list[i], source, items, output, sticker, canvas, Calibration{}, InkMode::color, true);
        },
        {}, PdfPages::Info::creatorOnly);
    if (!drawn)
        return std::nullopt;

    try {
        QPDF out;
        out.setSuppressWarnings(true);
        out.processMemoryFile("converted", drawn->constData(), size_t(drawn->size()));
        QPDFPageDocumentHelper document(out);
        const std::vector<QPDFPageObjectHelper> outPages = document.getAllPages();
        if (outPages.size() != std::size_t(list.size()))
            return std::nullopt;
        // A label's pages follow one another: as each label begins, the time
        // is looked at (what is left of the job goes once it is up), then
        // what its pages hold that refuses the job. Reading slow pages so
        // counts in the time, and each page is read once (its findings are
        // kept).
        int labels = int(items.size());
        for (int i = 0; i < list.size(); ++i) {
            const ShippingPage& page = list[i];
            if (page.kind == ShippingPage::Kind::label) {
                if (timeUp && timeUp()) {
                    labels = page.position;
                    if (labels == 0)
                        return Made{};
                    for (auto p = outPages.begin() + i; p != outPages.end(); ++p)
                        document.removePage(*p);
                    break;
                }
                if (refusal(findings(source, {items[page.position]}, options)))
                    return std::nullopt;
            }
            if (page.kind == ShippingPage::Kind::sticker || page.position < 0 || page.position >= items.size())
                continue;
            const ShippingItem& item = items[page.position];
            int sourcePage = item.page;
            QRectF crop = item.crop;
            QuarterTurn turn = item.turn;
            if (page.kind == ShippingPage::Kind::slip) {
                if (!item.slip)
                    continue;
                sourcePage = item.slip->page;
                crop = item.slip->crop;
                turn = item.slip->turn;
            }
            const auto sourcePageInfo = source.page(sourcePage + 1);
            if (!sourcePageInfo)
                continue; // a missing source page stays blank
            // What QPdfWriter put on the page leaves its own transform set:
            // close it in a saved state so the source is placed in points.
            QPDFPageObjectHelper outPage = outPages[std::size_t(i)];
            outPage.addPageContents(QPDFObjectHandle::newStream(&out, "q\n"), true);
            outPage.addPageContents(QPDFObjectHandle::newStream(&out, "\nQ\n"), false);
            PdfPageTarget target;
            target.output = &out;
            target.page = outPage.getObjectHandle();
            target.transform = sourcePageInfo->uprightTransform() * LabelFit::transform(crop, turn, size);
            target.clip = LabelFit::placed(crop, turn, size) & QRectF(QPointF(0, 0), size);
            if (!source.pdf().draw(sourcePageInfo->index, target)) {
                if (source.pdf().ranOutOfMemory())
                    throw std::bad_alloc();
                return std::nullopt;
            }
        }
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        return Made{QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize())),
                    labels};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace VodudAde::ShippingJob
