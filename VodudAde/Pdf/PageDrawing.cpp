// Drawing pages as they print: each page is prepared once as a one-page
// document of its own (its content, then its marks clipped to the visible
// box), which poppler renders for rasters and which is copied whole, as a
// form, into output PDFs.
#include "Pdf/FaithfulPDF.h"

#include "Pdf/CropResources.h"
#include "Pdf/PageBoxes.h"
#include "Pdf/PagePictures.h"
#include "Pdf/PageRender.h"
#include "Pdf/PreparedPage.h"
#include "Pdf/PdfObjects.h"

#include <QPainter>

#include <poppler-qt6.h>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <tuple>

namespace VodudAde {

namespace {

constexpr int maxTile = 4096;
constexpr double maxPixels = 1e8;
constexpr double maxDPI = 600;

QPDFObjectHandle boxArray(const QRectF& r)
{
    QPDFObjectHandle box = QPDFObjectHandle::newArray();
    for (double v : {r.left(), r.top(), r.right(), r.bottom()})
        box.appendItem(QPDFObjectHandle::newReal(v, 4));
    return box;
}

// Counts marked content the stream leaves open.
struct MarkedContentDepth final : QPDFObjectHandle::ParserCallbacks {
    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator())
            return;
        const std::string op = object.getOperatorValue();
        if (op == "BMC" || op == "BDC")
            ++open;
        else if (op == "EMC" && open > 0)
            --open;
    }
    void handleEOF() override {}
    int open = 0;
};

// An object of `source` copied into `out`; a direct one is made indirect in
// its own document first (qpdf copies indirect objects only).
QPDFObjectHandle copyInto(QPDF& out, QPDF& source, QPDFObjectHandle object)
{
    if (!object.isIndirect())
        object = source.makeIndirectObject(object);
    return out.copyForeignObject(object);
}

QByteArray written(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    writer.setCompressStreams(false);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The rows of `band` written from `bits` on, `stride` bytes apart, as `format`.
void copyRows(const QImage& band, uchar* bits, qsizetype stride, QImage::Format format)
{
    const QImage rows = band.format() == format ? band : band.convertToFormat(format);
    const std::size_t bytes = std::size_t(rows.width()) * std::size_t(rows.depth() / 8);
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(bits + y * stride, rows.constScanLine(y), bytes);
}

// `work`'s answer, with the painter's state saved around it and restored
// however it ends: a painter ended with states still saved says so, and
// saying so once memory has run out throws from its destructor.
template <class Work> bool withSavedState(QPainter& painter, Work work)
{
    painter.save();
    try {
        const bool done = work();
        painter.restore();
        return done;
    } catch (...) {
        painter.restore();
        throw;
    }
}

} // namespace

QPDFObjectHandle FaithfulPDF::pageObject(int index) const
{
    if (index < 0 || index >= pageCount_)
        return QPDFObjectHandle::newNull();
    try {
        const std::vector<QPDFObjectHandle>& pages = document_->getAllPages();
        if (std::size_t(index) < pages.size())
            return pages[std::size_t(index)];
    } catch (const std::exception&) {
    }
    return QPDFObjectHandle::newNull();
}

QRectF FaithfulPDF::visibleBox(int index) const
{
    return PageBoxes::rect(pageObject(index), PageBoxes::Box::crop);
}

bool FaithfulPDF::hasRedaction(QPDFObjectHandle page)
{
    for (QPDFObjectHandle annotation : pdfDictionaries(page, "Annots"))
        if (pdfNameIs(annotation, "Subtype", "Redact"))
            return true;
    return false;
}

QSize FaithfulPDF::rasterScale(double width, double height, double deviceScale, bool lowQuality)
{
    if (!(std::isfinite(width) && std::isfinite(height) && std::isfinite(deviceScale)) || width <= 0 || height <= 0)
        return QSize(1, 1);
    double dpi = lowQuality ? lowDPI * std::min(deviceScale, 1.0) : std::min(72 * deviceScale, maxDPI);
    dpi = std::max(dpi, 1e-6);
    double w = width * dpi / 72;
    double h = height * dpi / 72;
    if (w * h > maxPixels) {
        const double f = std::sqrt(maxPixels / (w * h));
        w *= f;
        h *= f;
    }
    // A hair over the exact size, so that 30000 × √(1/9) gives 10000, and a
    // Letter page whose height comes back from the painter's inverted
    // transform as 791.99999999999989 still gives 3300 rows at 300 dpi
    // (3299 would have every tile scaled onto the device).
    w *= 1 + 1e-12;
    h *= 1 + 1e-12;
    // Bounded in double before becoming integers.
    w = std::clamp(std::floor(w), 1.0, maxPixels);
    h = std::clamp(std::floor(h), 1.0, maxPixels);
    return QSize(int(w), int(h));
}

QList<QRect> FaithfulPDF::rasterTiles(QSize size)
{
    QList<QRect> tiles;
    for (int y = 0; y < size.height(); y += maxTile)
        for (int x = 0; x < size.width(); x += maxTile)
            tiles.append(QRect(x, y, std::min(maxTile, size.width() - x), std::min(maxTile, size.height() - y)));
    return tiles;
}

bool FaithfulPDF::needsAppearances() const
{
    try {
        QPDFObjectHandle value = pdfKey(pdfKey(document_->getRoot(), "AcroForm"), "NeedAppearances");
        return value.isBool() && value.getBoolValue();
    } catch (const std::exception&) {
        return false;
    }
}

bool FaithfulPDF::makeFieldAppearance(QPDF& out, QPDFObjectHandle annotation) const
{
    try {
        // The form's default look and resources, which the made appearance
        // reads from the copy's own form; its fields stay behind.
        QPDFObjectHandle form = pdfKey(document_->getRoot(), "AcroForm");
        if (form.isDictionary() && !out.getRoot().hasKey("/AcroForm")) {
            QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
            for (const char* key : {"/DA", "/DR", "/Q"})
                if (form.hasKey(key))
                    copy.replaceKey(key, copyInto(out, *document_, form.getKey(key)));
            copy.replaceKey("/Fields", QPDFObjectHandle::newArray());
            out.getRoot().replaceKey("/AcroForm", out.makeIndirectObject(copy));
        }
        QPDFAnnotationObjectHelper helper(annotation);
        QPDFFormFieldObjectHelper(annotation).generateAppearance(helper);
        QPDFObjectHandle stream = helper.getAppearanceStream("/N");
        if (!stream.isStream())
            return false;
        // The value goes in through a filter on the stream's data, which an
        // uncompressed write would skip: apply it here.
        const std::shared_ptr<Buffer> data = stream.getStreamData(qpdf_dl_generalized);
        stream.replaceStreamData(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                                 QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray FaithfulPDF::preparedBytes(int index, const QList<Mark>& marks, bool withContent,
                                      const std::string& ground) const
{
    try {
        QPDFObjectHandle source = pageObject(index);
        const QRectF visible = visibleBox(index);
        QPDF out;
        out.setSuppressWarnings(true);
        out.emptyPDF();
        QPDFObjectHandle properties = pdfKey(document_->getRoot(), "OCProperties");
        if (properties.isDictionary())
            out.getRoot().replaceKey("/OCProperties", copyInto(out, *document_, properties));

        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", boxArray(visible));
        QPDFObjectHandle resources = inheritedResources(source);
        page.replaceKey("/Resources", resources.isDictionary() ? copyInto(out, *document_, resources).shallowCopy()
                                                               : QPDFObjectHandle::newDictionary());
        QPDFObjectHandle group = pdfKey(source, "Group");
        if (group.isDictionary())
            page.replaceKey("/Group", copyInto(out, *document_, group));

        std::string content = withContent ? std::string() : ground;
        if (withContent) {
            std::string original;
            QPDFObjectHandle contents = pdfKey(source, "Contents");
            for (QPDFObjectHandle part : contents.isArray() ? pdfElements(contents) : std::vector{contents}) {
                if (const auto bytes = pdfStreamBytes(part, pdfStreamLimit - std::min(original.size(), pdfStreamLimit)))
                    original += *bytes + "\n";
                else
                    break;
            }
            // Marked content the page leaves open is closed before the marks.
            MarkedContentDepth depth;
            try {
                QPDFObjectHandle::newStream(&out, original).parseAsContents(&depth);
            } catch (const std::exception&) {
            }
            content = "q\n" + original;
            for (int i = 0; i < depth.open; ++i)
                content += "EMC\n";
            content += "Q\n";
        }

        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        std::string drawn;
        for (qsizetype i = 0; i < marks.size(); ++i) {
            const Mark& mark = marks[i];
            const std::string name = "/TsMark" + std::to_string(i);
            if (mark.kind == Mark::Kind::own && mark.look) {
                const QByteArray stateName = "TsState" + QByteArray::number(i);
                if (mark.look->needsState())
                    states.replaceKey("/" + stateName.toStdString(), mark.look->alphaStateDictionary());
                drawn += "q\n" + mark.look->operators(stateName).toStdString() + "Q\n";
                continue;
            }
            QPDFObjectHandle annotation = copyInto(out, *document_, mark.annotation);
            QPDFAnnotationObjectHelper helper(annotation);
            if (mark.kind == Mark::Kind::field && !makeFieldAppearance(out, annotation))
                continue;
            QPDFObjectHandle stream = helper.getAppearanceStream("/N");
            if (!stream.isStream())
                continue;
            const std::string placed = helper.getPageContentForAppearance(name, 0, 0, 0);
            if (placed.empty())
                continue;
            xobjects.replaceKey(name, stream);
            drawn += placed;
        }
        if (!drawn.empty()) {
            const auto n = [](double v) { return pdfNumberText(v).toStdString(); };
            content += "q\n" + n(visible.left()) + " " + n(visible.top()) + " " + n(visible.width()) + " " +
                       n(visible.height()) + " re W n\n" + drawn + "Q\n";
            QPDFObjectHandle pageResources = page.getKey("/Resources");
            for (auto [category, entries] : {std::pair{"/XObject", xobjects}, std::pair{"/ExtGState", states}}) {
                if (entries.getKeys().empty())
                    continue;
                QPDFObjectHandle existing = pageResources.getKey(category);
                if (!existing.isDictionary()) {
                    existing = QPDFObjectHandle::newDictionary();
                    pageResources.replaceKey(category, existing);
                } else {
                    existing = existing.shallowCopy();
                    pageResources.replaceKey(category, existing);
                }
                for (const auto& [key, value] : entries.getDictAsMap())
                    existing.replaceKey(key, value);
            }
        }
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, content));
        QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
        return written(out);
    } catch (const std::exception&) {
        return {};
    }
}

FaithfulPDF::Prepared* FaithfulPDF::prepared(int index)
{
    auto it = prepared_.find(index);
    if (it != prepared_.end())
        return it->second.get();
    auto result = std::make_unique<Prepared>();
    result->visible = visibleBox(index);
    result->bytes = preparedBytes(index, collected(index).list, true);
    if (!result->bytes.isEmpty()) {
        try {
            result->pdf = std::make_unique<QPDF>();
            result->pdf->setSuppressWarnings(true);
            result->pdf->processMemoryFile("prepared", result->bytes.constData(), std::size_t(result->bytes.size()));
        } catch (const std::exception&) {
            result->pdf.reset();
        }
        result->renderer = PageRender::open(result->bytes);
    }
    Prepared* raw = result.get();
    prepared_[index] = std::move(result);
    return raw;
}

std::optional<double> FaithfulPDF::pictureResolution(int index)
{
    std::lock_guard guard(lock_);
    if (const auto known = pictureResolutions_.find(index); known != pictureResolutions_.end())
        return known->second;
    QPDFObjectHandle page = pageObject(index);
    const std::optional<double> resolution = page.isNull() ? std::nullopt : PagePictures::resolution(page);
    pictureResolutions_[index] = resolution;
    return resolution;
}

bool FaithfulPDF::draw(int index, QPainter& painter, const DrawOptions& options)
{
    std::lock_guard guard(lock_);
    // Once a drawing has run out of memory, the libraries may still hold
    // what it took, or be left mid-way: another drawing (a second picture of
    // the same page on another thread, say) would only run out again, or
    // stall, and a page over the cap would be told as too slow.
    if (outOfMemory_)
        return false;
    QPDFObjectHandle page = pageObject(index);
    if (page.isNull() || hasRedaction(page))
        return false;
    // Memory running out stops here, with the painter's state as it was
    // given: unwound through its owner's painter, it would meet that
    // painter's destructor, where another allocation failing ends the
    // program.
    try {
        return drawRaster(index, painter, options);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}

bool FaithfulPDF::drawRaster(int index, QPainter& painter, const DrawOptions& options)
{
    Prepared* p = prepared(index);
    if (!p || !p->renderer)
        return false;
    QRectF visible = p->visible;
    if (painter.hasClipping())
        visible = visible.intersected(painter.clipBoundingRect());
    // Only what lands on the device is drawn: a page far larger than the
    // picture or sheet it goes onto costs no more than that picture.
    if (const QPaintDevice* device = painter.device()) {
        bool invertible = false;
        const QTransform toPage = painter.deviceTransform().inverted(&invertible);
        if (invertible && device->width() > 0 && device->height() > 0)
            visible = visible.intersected(toPage.mapRect(QRectF(0, 0, device->width(), device->height())));
    }
    if (visible.isEmpty())
        return true;
    const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const QSize size = rasterScale(visible.width(), visible.height(), scale, printing_ == Printing::low);
    std::unique_ptr<Poppler::Page> page(p->renderer->page(0));
    if (!page)
        return false;
    const double sx = visible.width() / size.width();
    const double sy = visible.height() / size.height();
    const double xres = 72 / sx;
    const double yres = 72 / sy;
    PageRender::Options renderOptions;
    renderOptions.antialiasing = options.antialiasing;
    renderOptions.shouldAbort = options.shouldAbort;
    const qint64 bandPixels = options.inOneGo ? qint64(maxTile) * maxTile : PageRender::bandPixels;
    const QTransform device = painter.deviceTransform();
    // Page space to device pixels with y turned down and nothing else: tiles
    // of the device's own size are copied in, band by band.
    const bool upright = device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() < 0;
    QImage buffer;
    bool result = true;
    for (const QRect& tile : rasterTiles(size)) {
        const QRectF rect(visible.left() + tile.x() * sx, visible.top() + tile.y() * sy, tile.width() * sx,
                          tile.height() * sy);
        // Poppler counts pixels from the top-left of the prepared page.
        const int px = int(std::lround((rect.left() - p->visible.left()) / sx));
        const int py = int(std::lround((p->visible.bottom() - rect.bottom()) / sy));
        const QRect area(px, py, tile.width(), tile.height());
        const QRectF target = device.mapRect(rect);
        if (upright && std::abs(target.width() - tile.width()) < 0.5 && std::abs(target.height() - tile.height()) < 0.5) {
            const QPoint at(int(std::round(target.left())), int(std::round(target.top())));
            const bool drawn = withSavedState(painter, [&] {
                painter.resetTransform();
                // Poppler takes one resolution per axis; xres and yres keep the grid exact.
                return PageRender::bands(
                    *p->renderer, *page, xres, area, renderOptions, yres,
                    [&](const QImage& band, int row) {
                        painter.drawImage(at + QPoint(0, row), band);
                        return true;
                    },
                    bandPixels);
            });
            result = result && drawn;
            continue;
        }
        // Otherwise the whole tile is placed as one picture, so that no
        // seams between bands show where it is scaled or turned. The bands
        // are gathered in one buffer that every tile of the draw reuses.
        if (buffer.isNull())
            buffer = QImage(std::min(size.width(), maxTile), std::min(size.height(), maxTile), QImage::Format_RGB32);
        if (buffer.isNull()) {
            result = false;
            continue;
        }
        uchar* bits = buffer.bits();
        const qsizetype stride = buffer.bytesPerLine();
        if (!PageRender::bands(
                *p->renderer, *page, xres, area, renderOptions, yres,
                [&](const QImage& band, int row) {
                    copyRows(band, bits + row * stride, stride, QImage::Format_RGB32);
                    return true;
                },
                bandPixels)) {
            result = false;
            continue;
        }
        // The tile's picture over the buffer holds on to it: a device that
        // keeps the picture keeps these pixels, and the next tile is then
        // written into a copy of the buffer.
        const QImage image(
            bits, tile.width(), tile.height(), stride, QImage::Format_RGB32,
            [](void* held) { delete static_cast<QImage*>(held); }, new QImage(buffer));
        withSavedState(painter, [&] {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, options.antialiasing);
            if (upright) {
                painter.resetTransform();
                painter.drawImage(target, image);
            } else {
                painter.translate(rect.left(), rect.bottom());
                painter.scale(sx, -sy);
                painter.drawImage(QPointF(0, 0), image);
            }
            return true;
        });
    }
    return result;
}

bool FaithfulPDF::draw(int index, PdfPageTarget& target)
{
    std::lock_guard guard(lock_);
    if (outOfMemory_)
        return false;
    QPDFObjectHandle page = pageObject(index);
    if (page.isNull() || hasRedaction(page) || !target.output)
        return false;
    try {
        Prepared* p = prepared(index);
        if (!p || !p->pdf)
            return false;
        QPDF& out = *target.output;
        QPDFPageObjectHelper targetPage(target.page);
        QPDFObjectHandle resources = target.page.getKey("/Resources");
        if (!resources.isDictionary()) {
            resources = QPDFObjectHandle::newDictionary();
            target.page.replaceKey("/Resources", resources);
        }
        QPDFObjectHandle xobjects = resources.getKey("/XObject");
        if (!xobjects.isDictionary()) {
            xobjects = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
        }
        const auto n = [](double v) { return pdfNumberText(v).toStdString(); };
        std::string content = "q\n";
        if (!target.clip.isEmpty())
            content += n(target.clip.left()) + " " + n(target.clip.top()) + " " + n(target.clip.width()) + " " +
                       n(target.clip.height()) + " re W n\n";
        const QTransform& t = target.transform;
        content += n(t.m11()) + " " + n(t.m12()) + " " + n(t.m21()) + " " + n(t.m22()) + " " + n(t.dx()) + " " +
                   n(t.dy()) + " cm\n";

        if (printing_ == Printing::low) {
            // The page goes in as the tiles a low-quality print would get.
            const double scale = std::sqrt(std::abs(t.determinant()));
            // Only the part that shows on the target page becomes tiles.
            QRectF visible = p->visible;
            QRectF shown = target.clip;
            if (shown.isEmpty()) {
                const QList<double> box = pdfNumbers(pdfKey(target.page, "MediaBox"));
                if (box.size() >= 4)
                    shown = QRectF(QPointF(box[0], box[1]), QPointF(box[2], box[3])).normalized();
            }
            bool invertible = false;
            const QTransform toPage = t.inverted(&invertible);
            if (invertible && !shown.isEmpty())
                visible = visible.intersected(toPage.mapRect(shown));
            if (visible.isEmpty()) {
                content += "Q\n";
                targetPage.addPageContents(QPDFObjectHandle::newStream(&out, content), false);
                return true;
            }
            const QSize size = rasterScale(visible.width(), visible.height(), scale, true);
            std::unique_ptr<Poppler::Page> popplerPage(p->renderer ? p->renderer->page(0) : nullptr);
            if (!popplerPage)
                return false;
            const double sx = visible.width() / size.width();
            const double sy = visible.height() / size.height();
            bool result = true;
            for (const QRect& tile : rasterTiles(size)) {
                const QRectF rect(visible.left() + tile.x() * sx, visible.top() + tile.y() * sy, tile.width() * sx,
                                  tile.height() * sy);
                // Poppler counts pixels from the top-left of the prepared page.
                const int px = int(std::lround((rect.left() - p->visible.left()) / sx));
                const int py = int(std::lround((p->visible.bottom() - rect.bottom()) / sy));
                // The image's samples are gathered band by band.
                const qsizetype stride = qsizetype(tile.width()) * 3;
                auto pixels = std::make_shared<Buffer>(std::size_t(stride) * std::size_t(tile.height()));
                if (!PageRender::bands(*p->renderer, *popplerPage, 72 / sx, QRect(px, py, tile.width(), tile.height()),
                                       {}, 72 / sy, [&](const QImage& band, int row) {
                                           copyRows(band, pixels->getBuffer() + row * stride, stride,
                                                    QImage::Format_RGB888);
                                           return true;
                                       })) {
                    result = false;
                    continue;
                }
                QPDFObjectHandle picture = QPDFObjectHandle::newStream(&out, pixels);
                QPDFObjectHandle dict = picture.getDict();
                dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
                dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
                dict.replaceKey("/Width", QPDFObjectHandle::newInteger(tile.width()));
                dict.replaceKey("/Height", QPDFObjectHandle::newInteger(tile.height()));
                dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
                dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
                int suffix = 0;
                const std::string name = resources.getUniqueResourceName("/TsTile", suffix);
                xobjects.replaceKey(name, picture);
                content += "q " + n(rect.width()) + " 0 0 " + n(rect.height()) + " " + n(rect.left()) + " " +
                           n(rect.top()) + " cm " + name + " Do Q\n";
            }
            content += "Q\n";
            targetPage.addPageContents(QPDFObjectHandle::newStream(&out, content), false);
            return result;
        }

        QPDFPageObjectHelper preparedPage(p->pdf->getAllPages().front());
        // Behind a clip only what shows inside it goes along: pictures and
        // forms placed wholly outside it are left behind.
        std::set<std::string> unused;
        bool invertible = false;
        const QTransform toPage = t.inverted(&invertible);
        if (!target.clip.isEmpty() && invertible)
            unused = CropResources::unused(preparedPage.getObjectHandle().getKey("/Contents"),
                                           preparedPage.getAttribute("/Resources", false),
                                           toPage.mapRect(target.clip));
        std::string left;
        for (const std::string& name : unused)
            left += name;
        const auto key = std::tuple{index, out.getUniqueId(), left};
        auto it = copies_.find(key);
        if (it == copies_.end()) {
            QPDFObjectHandle form = preparedPage.getFormXObjectForPage(false);
            // qpdf puts the trim box there; the visible box is what prints.
            form.getDict().replaceKey("/BBox", boxArray(p->visible));
            if (!unused.empty())
                form.getDict().replaceKey("/Resources", CropResources::without(*p->pdf, form.getDict().getKey("/Resources"),
                                                                               unused));
            it = copies_.emplace(key, out.copyForeignObject(form)).first;
            QPDFObjectHandle properties = pdfKey(p->pdf->getRoot(), "OCProperties");
            if (properties.isDictionary() && !out.getRoot().hasKey("/OCProperties"))
                out.getRoot().replaceKey("/OCProperties", copyInto(out, *p->pdf, properties));
        }
        int suffix = 0;
        const std::string name = resources.getUniqueResourceName("/TsPage", suffix);
        xobjects.replaceKey(name, it->second);
        content += name + " Do\nQ\n";
        targetPage.addPageContents(QPDFObjectHandle::newStream(&out, content), false);
        return true;
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace VodudAde
