/*
 * Turns a rectangle of a poppler page into an image, whole or as a stack of bands, and opens the
 * poppler documents this is done on. The banded path goes through the single-region path for each
 * band, which first sets the document's render hints again and then draws. Those hints live in the
 * document itself, so renders of one document share that state and must not overlap. A stop
 * request and a failed render look the same to the caller: a null image, or false from the banded
 * path.
 */
#include "Pdf/PageRender.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <mutex>

namespace VodudAde::PageRender {

void prepare(Poppler::Document& document, const Options& options)
{
    const bool antialiasing = options.antialiasing;
    document.setRenderBackend(Poppler::Document::SplashBackend);
    document.setPaperColor(Qt::white);
    document.setRenderHint(Poppler::Document::Antialiasing, antialiasing);
    document.setRenderHint(Poppler::Document::TextAntialiasing, antialiasing);
    document.setRenderHint(Poppler::Document::TextHinting, false);
    document.setRenderHint(Poppler::Document::TextSlightHinting, false);
    document.setRenderHint(Poppler::Document::ThinLineSolid, false);
    document.setRenderHint(Poppler::Document::ThinLineShape, false);
    document.setRenderHint(Poppler::Document::IgnorePaperColor, false);
    document.setRenderHint(Poppler::Document::OverprintPreview, false);
    document.setRenderHint(Poppler::Document::HideAnnotations, true);
}

namespace {

bool abortRender(const QVariant& closure)
{
    // The closure carries a bare pointer to the caller's Options, which stays valid because the
    // render returns before region does.
    const auto* options = static_cast<const Options*>(closure.value<void*>());
    return options && options->shouldAbort && options->shouldAbort();
}

} // namespace

QImage region(Poppler::Document& document, Poppler::Page& page, double dpi, QRect area, const Options& options,
              double yDpi)
{
    if (area.isEmpty())
        return {};
    // Zero, the default, means the same resolution both ways.
    if (yDpi <= 0)
        yDpi = dpi;
    prepare(document, options);
    QImage image;
    if (options.shouldAbort) {
        const QVariant closure = QVariant::fromValue(static_cast<void*>(const_cast<Options*>(&options)));
        image = page.renderToImage(dpi, yDpi, area.x(), area.y(), area.width(), area.height(), Poppler::Page::Rotate0,
                                   nullptr, nullptr, abortRender, closure);
        // Asked once more because the returned image alone does not tell whether drawing was cut
        // short.
        if (options.shouldAbort())
            return {};
    } else {
        image = page.renderToImage(dpi, yDpi, area.x(), area.y(), area.width(), area.height());
    }
    // Callers may rely on a returned image having exactly the size of the area asked for.
    if (image.isNull() || image.size() != area.size())
        return {};
    return image;
}

bool bands(Poppler::Document& document, Poppler::Page& page, double dpi, QRect area, const Options& options,
           double yDpi, const std::function<bool(const QImage& band, int row)>& take, qint64 most)
{
    // Nothing to draw counts as success; going on would make the count below zero and divide by
    // it.
    if (area.isEmpty())
        return true;
    // Equal bands, so the last is not a sliver.
    const qint64 pixels = qint64(area.width()) * area.height();
    most = std::max<qint64>(most, 1);
    // Both divisions round up. With 3000 x 4000 pixels and a limit of 4194304, count is 3 and rows
    // 1334, giving bands of 1334, 1334 and 1332 rows. The cap at the height keeps a band at one
    // row or more.
    const int count = int(std::min<qint64>((pixels + most - 1) / most, area.height()));
    const int rows = (area.height() + count - 1) / count;
    for (int row = 0; row < area.height(); row += rows) {
        const QRect band(area.x(), area.y() + row, area.width(), std::min(rows, area.height() - row));
        const QImage image = region(document, page, dpi, band, options, yDpi);
        if (image.isNull() || !take(image, row))
            return false;
    }
    return true;
}

std::unique_ptr<Poppler::Document> open(const QByteArray& bytes)
{
    // Damaged files are expected here: their syntax errors are answered by
    // a refusal or an absent value, not by lines on standard error.
    static std::once_flag quiet;
    // The error function is one setting for the whole process, so it is set once, before the first
    // load.
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document || document->isLocked())
        return nullptr;
    return document;
}

} // namespace VodudAde::PageRender
