/*
 * Opens a label PDF and draws its pages, or crops of them, upright onto a canvas, a bitmap or a
 * printer's sheet. open() makes the source, and page() hands out a page with its crop box and
 * turn. On a grey bitmap a page is drawn from a kept picture where it has one; otherwise the
 * document draws it. That picture, the pages noted as without symbols and the reads made ahead are
 * shared between callers, under a lock for each of the three. Upright pages and labels are
 * measured in points, y up.
 */
#include "Shipping/ShippingSource.h"

#include "Core/Text.h"
#include "Render/Canvas.h"
#include "Shipping/LabelFit.h"

#include <QLocale>
#include <QPainter>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>

namespace VodudAde {

namespace {

// Draws the upright page through the opened document, which takes its own
// lock: the page's space turned upright, clipped to its crop box.
bool drawFromDocument(const ShippingSourcePage& page, Canvas& canvas, bool antialias,
                      const std::function<bool()>& abort = {}, bool inOneGo = false)
{
    canvas.save();
    // The transform goes on before the clip because the crop box is in the page's own space,
    // before its turn.
    canvas.concat(page.uprightTransform());
    canvas.clip(page.cropBox);
    FaithfulPDF::DrawOptions options;
    options.antialiasing = antialias;
    options.shouldAbort = abort;
    options.inOneGo = inOneGo;
    const bool drawn = page.source->pdf().draw(page.index, canvas.painter(), options);
    canvas.restore();
    return drawn;
}

// Whether the canvas paints a grey bitmap: a page's grey picture stands in
// for the document's drawing there, and nowhere else (a printer or a PDF
// gets the page's own colours, vectors and resolution).
bool paintsGrey(Canvas& canvas)
{
    if (canvas.isRecording())
        return false;
    const QPaintDevice* device = canvas.painter().device();
    return device && device->devType() == QInternal::Image &&
           static_cast<const QImage*>(device)->format() == QImage::Format_Grayscale8;
}

// The upright page from its picture: the halving closest above the canvas's
// own resolution, smoothed as the document smooths a picture it scales.
void drawPicture(const ShippingSource::PagePicture& picture, const QSizeF& upright, Canvas& canvas)
{
    const double deviceScale = std::sqrt(std::abs(canvas.transform().determinant())); // pixels a point
    qsizetype level = 0;
    // Steps down while the next halving is still at least as fine as the canvas. A 600 dpi picture
    // on a 140 dpi canvas passes 300 and stops at 150, since 75 would be too coarse; a picture
    // already coarser than the canvas is used whole.
    while (level + 1 < picture.halvings.size() && picture.dpi / 72 / double(2 << level) >= deviceScale)
        ++level;
    canvas.save();
    const QRectF page(QPointF(0, 0), upright);
    canvas.clip(page);
    canvas.setSmoothImages(true);
    canvas.drawImage(picture.halvings[level], page);
    canvas.restore();
}

// Draws the upright page: from its picture onto grey where it has one, else
// through the document.
bool drawUpright(const ShippingSourcePage& page, Canvas& canvas, bool antialias,
                 const std::function<bool()>& abort = {})
{
    if (paintsGrey(canvas)) {
        if (const auto picture = page.source->pagePicture(page)) {
            if (abort && abort())
                return false;
            drawPicture(*picture, page.uprightSize(), canvas);
            return true;
        }
    }
    return drawFromDocument(page, canvas, antialias, abort);
}

// Each pixel the mean of a square of four: a picture half the size that
// keeps a thin line as grey rather than dropping it.
QImage halved(const QImage& grey)
{
    const int w = grey.width() / 2, h = grey.height() / 2;
    QImage half(w, h, QImage::Format_Grayscale8);
    if (half.isNull())
        return half;
    for (int y = 0; y < h; ++y) {
        const uchar* top = grey.constScanLine(2 * y);
        const uchar* bottom = grey.constScanLine(2 * y + 1);
        uchar* out = half.scanLine(y);
        // Adding 2 rounds to nearest: two black and two white pixels give (510 + 2) / 4 = 128, and
        // four white ones 255, so the result fits a byte.
        for (int x = 0; x < w; ++x)
            out[x] = uchar((top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1] + 2) / 4);
    }
    return half;
}

// Black where darker than mid-grey, white elsewhere.
void makeDots(QImage& grey)
{
    for (int y = 0; y < grey.height(); ++y) {
        uchar* row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
}

// Whole pixels for a size in points: 288 by 432 at 203 dpi is 812 by 1218. The checks are made on
// doubles, before the cast to int, so an infinite, empty or huge size gives nullopt rather than an
// overflow.
std::optional<QSize> bitmapSize(const QSizeF& points, double dpi)
{
    const double w = std::round(points.width() * dpi / 72.0), h = std::round(points.height() * dpi / 72.0);
    if (!std::isfinite(w) || !std::isfinite(h) || w <= 0 || h <= 0 || w * h > ShippingRenderer::maxPixels)
        return std::nullopt;
    return QSize(int(w), int(h));
}

// A white 8-bit grey bitmap and a canvas on it whose one unit is one point of
// `points`, y up.
template <typename Draw>
std::optional<QImage> greyImage(const QSizeF& points, double dpi, bool antialias, Draw draw)
{
    const auto pixels = bitmapSize(points, dpi);
    if (!pixels)
        return std::nullopt;
    QImage image(*pixels, QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    image.fill(255);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, antialias);
    {
        // A canvas of the bitmap's own pixels, then scaled to points.
        Canvas canvas(painter, QSizeF(*pixels), 1.0);
        // Scaled from the rounded pixels, not from the dpi, so that the points fill the bitmap to
        // its edge: 100 points at 203 dpi are 282 pixels, a scale of 2.82 and not 2.819.
        canvas.scale(pixels->width() / points.width(), pixels->height() / points.height());
        draw(canvas);
    }
    painter.end();
    return image;
}

} // namespace

QSizeF ShippingSourcePage::uprightSize() const
{
    return rotation == 90 || rotation == 270 ? QSizeF(cropBox.height(), cropBox.width()) : cropBox.size();
}

QTransform ShippingSourcePage::uprightTransform() const
{
    const double w = cropBox.width(), h = cropBox.height();
    const QTransform origin = QTransform::fromTranslate(-cropBox.x(), -cropBox.y());
    // A page turned clockwise by its /Rotate stands upright when its content
    // turns the same way: (x, y) → (y, w − x) for 90, and so on.
    switch (rotation) {
    // For a crop box 612 by 792 the corner (0, 0) lands on (0, 612), the upper left of a page now
    // 792 by 612; w and h bring the turned page back to positive coordinates.
    case 90: return origin * QTransform(0, -1, 1, 0, 0, w);
    case 180: return origin * QTransform(-1, 0, 0, -1, w, h);
    case 270: return origin * QTransform(0, 1, -1, 0, h, 0);
    default: return origin;
    }
}

// Title and advice for a file that wouldn't open. quoted holds just the opening quotation mark and
// the name; the closing mark is in each title, so a new case must bring its own.
ShippingSource::Message ShippingSource::refusalMessage(FaithfulPDF::Refusal refusal, const QString& name)
{
    const QString quoted = QChar(0x201C) + name;
    switch (refusal) {
    case FaithfulPDF::Refusal::locked:
        return {quoted + QStringLiteral("” is locked"),
                QStringLiteral("It needs a password to open. Open it in a PDF viewer, export an unlocked copy, then "
                               "open that.")};
    case FaithfulPDF::Refusal::restricted:
        return {quoted + QStringLiteral("” can’t be printed"),
                QStringLiteral("Its owner’s protection doesn’t allow printing.")};
    case FaithfulPDF::Refusal::dynamicForm:
        return {quoted + QStringLiteral("” can’t be drawn"),
                QStringLiteral("It’s a dynamic form (XFA): only Adobe Acrobat and Reader draw its pages. Open it in "
                               "Adobe Reader, print it to PDF, then open that.")};
    case FaithfulPDF::Refusal::foreignProtection:
        return {quoted + QStringLiteral("” is protected"),
                QStringLiteral("Its protection comes from software of its own that this computer doesn’t have, so "
                               "its pages can’t be read. Ask the sender for a copy without it.")};
    case FaithfulPDF::Refusal::tooManyPages:
        return {quoted + QStringLiteral("” has too many pages"),
                QStringLiteral("It has more than %1 pages. Split it into smaller PDFs in a PDF viewer, then open "
                               "them one at a time.")
                    .arg(QLocale().toString(FaithfulPDF::maxPages))};
    case FaithfulPDF::Refusal::pageTreeTooDeep:
        return {quoted + QStringLiteral("” couldn’t be read"),
                QStringLiteral("Its page tree is too deep: its pages are nested more than %1 levels down. Open it in "
                               "a PDF viewer, print it to PDF, then open that.")
                    .arg(QLocale().toString(FaithfulPDF::maxPageTreeDepth))};
    case FaithfulPDF::Refusal::unreadable:
    case FaithfulPDF::Refusal::empty:
        break;
    }
    return {quoted + QStringLiteral("” couldn’t be read"),
            QStringLiteral("It doesn’t look like a PDF that can be read. Download the label again and open the new "
                           "file.")};
}

ShippingSource::Message ShippingSource::unreadableFileMessage(const QString& name, const Files::ReadFailure& why)
{
    return {QChar(0x201C) + name + QStringLiteral("” couldn’t be opened"),
            why.missing() ? QStringLiteral("Check that the file is still there and try again.") : why.message};
}

ShippingSource::Message ShippingSource::printOnlyMessage(const QString& name)
{
    return {QStringLiteral("No PDF can be saved"),
            QChar(0x201C) + name +
                QStringLiteral("” can be printed, but its owner’s protection doesn’t allow saving a new PDF of it.")};
}

// Keeps the picture of one page, the last asked for. The lock is held while it is drawn, so a
// second caller for the same page waits and then shares it instead of drawing it again. Those who
// hold a picture can go on using it after another page has replaced it here.
std::shared_ptr<const ShippingSource::PagePicture> ShippingSource::pagePicture(const ShippingSourcePage& page) const
{
    const QMutexLocker locker(&m_pictureLock);
    // Also hands back a kept null: a page found to have no picture isn't tried again until another
    // page has been asked for.
    if (m_pictureIndex == page.index)
        return m_picture;
    // A document that may be printed only at low quality is drawn by the
    // document at its low resolution, never from a finer picture.
    const std::optional<double> finest =
        m_pdf->printing() == FaithfulPDF::Printing::high ? m_pdf->pictureResolution(page.index) : std::nullopt;
    m_pictureIndex = page.index;
    m_picture.reset();
    if (!finest)
        return m_picture;
    // Drawn by the document in one go, one tile of its drawing at most; a
    // picture coarser than a fair look at a label is drawn as fine as that.
    constexpr double fairest = 150, tile = 4096;
    const QSizeF upright = page.uprightSize();
    const double longer = std::max(upright.width(), upright.height());
    // A letter page, 792 points long, is held to 72 × 4096 / 792, about 372 dpi, even when its
    // picture has 600; one of 100 dpi is raised to 150.
    const double dpi = std::min(std::max(*finest, fairest), 72 * tile / longer);
    bool drawn = false;
    auto grey = greyImage(upright, dpi, true, [&](Canvas& canvas) {
        // Must go straight to the document: drawUpright would see the grey bitmap, call
        // pagePicture again and wait on the lock this call already holds.
        drawn = drawFromDocument(page, canvas, true, {}, true);
    });
    if (!grey || !drawn)
        return m_picture;
    auto picture = std::make_shared<PagePicture>();
    // The canvas's scale, each way, from the bitmap's whole pixels.
    picture->dpi = 72 * std::min(grey->width() / upright.width(), grey->height() / upright.height());
    picture->halvings << *grey;
    // Halves while the next one would still have at least 36 dpi and the last is at least 128
    // pixels each way. A letter page at 300 dpi keeps 300, 150, 75 and 37.5.
    while (picture->dpi / double(1 << picture->halvings.size()) >= 36 && picture->halvings.last().width() >= 128 &&
           picture->halvings.last().height() >= 128)
        picture->halvings << halved(picture->halvings.last());
    m_picture = std::move(picture);
    return m_picture;
}

void ShippingSource::noteNoSymbols(int index) const
{
    const QMutexLocker locker(&m_noSymbolsLock);
    m_noSymbols.insert(index);
}

bool ShippingSource::holdsNoSymbols(int index) const
{
    const QMutexLocker locker(&m_noSymbolsLock);
    return m_noSymbols.contains(index);
}

// Registers a read and hands the caller the promise to fulfil. Gives nullopt after
// stopReadingAhead, for a page and crop already registered, and once maxReadsAhead have been made;
// dropping a read doesn't give its place back, so the limit counts reservations, not the reads now
// kept.
std::optional<ShippingSource::Reserved> ShippingSource::reserveAhead(int index, const QRectF& crop) const
{
    const QMutexLocker locker(&m_aheadLock);
    if (m_aheadStopped || m_aheadMade >= maxReadsAhead)
        return std::nullopt;
    for (const KeptAhead& kept : m_ahead) {
        if (kept.index == index && sameRect(kept.crop, crop))
            return std::nullopt;
    }
    // The flags are shared with the kept entry, so the holder of the reservation can still see
    // dropped after the entry has been erased.
    Reserved reserved{std::promise<AheadRead>(), std::make_shared<std::atomic<bool>>(false),
                      std::make_shared<std::atomic<bool>>(false)};
    m_ahead.push_back({index, crop, reserved.promise.get_future().share(), reserved.dropped, reserved.begun});
    ++m_aheadMade;
    return reserved;
}

// Drops the reads of one page whose crop is not in the list and leaves other pages alone; an empty
// list drops all of that page's. Raising the flag is what tells the holder of the reservation.
void ShippingSource::keepAheadOnly(int index, const QList<QRectF>& crops) const
{
    const QMutexLocker locker(&m_aheadLock);
    std::erase_if(m_ahead, [&](const KeptAhead& kept) {
        const bool wanted = kept.index != index || std::any_of(crops.cbegin(), crops.cend(), [&](const QRectF& crop) {
                                return sameRect(kept.crop, crop);
                            });
        if (!wanted)
            *kept.dropped = true;
        return !wanted;
    });
}

// Looks without claiming: begun stays as it was, so the read returned may not even have started.
std::optional<ShippingSource::Ahead> ShippingSource::ahead(int index, const QRectF& crop) const
{
    const QMutexLocker locker(&m_aheadLock);
    for (const KeptAhead& kept : m_ahead) {
        if (kept.index == index && sameRect(kept.crop, crop))
            return kept.read;
    }
    return std::nullopt;
}

// Gives a read that the caller can wait for, or nullopt when it must read for itself.
std::optional<ShippingSource::Ahead> ShippingSource::awaitAhead(int index, const QRectF& crop) const
{
    const QMutexLocker locker(&m_aheadLock);
    for (auto kept = m_ahead.begin(); kept != m_ahead.end(); ++kept) {
        if (kept->index != index || !sameRect(kept->crop, crop))
            continue;
        // Sets the flag and learns its old value in one step, so two threads can't both find it
        // unset. If it was set, the read has been begun and is returned; if not, this caller has
        // claimed it, and the entry is dropped rather than waited for.
        if (kept->begun->exchange(true))
            return kept->read;
        *kept->dropped = true;
        m_ahead.erase(kept);
        return std::nullopt;
    }
    return std::nullopt;
}

// Nothing here clears m_aheadStopped, so later reservations get nullopt. Results already handed
// out stay with their holders.
void ShippingSource::stopReadingAhead() const
{
    const QMutexLocker locker(&m_aheadLock);
    m_aheadStopped = true;
    for (const KeptAhead& kept : m_ahead)
        *kept.dropped = true;
    m_ahead.clear();
}

std::expected<std::shared_ptr<ShippingSource>, FaithfulPDF::Refusal> ShippingSource::open(const QByteArray& data)
{
    auto pdf = FaithfulPDF::open(data, true);
    if (!pdf)
        return std::unexpected(pdf.error());
    return std::make_shared<ShippingSource>(std::move(*pdf));
}

// number counts from 1, index from 0. Gives nullopt for a number out of range or a page whose
// values qpdf can't read.
std::optional<ShippingSourcePage> ShippingSource::page(int number) const
{
    if (number < 1 || number > numberOfPages())
        return std::nullopt;
    ShippingSourcePage page;
    // Needs a source owned by a shared_ptr, as open() makes it; otherwise this throws, outside the
    // try below. The page then keeps its source alive.
    page.source = shared_from_this();
    page.index = number - 1;
    try {
        // One QPDF object isn't for several threads at once, so the lock is held until all the
        // page's values are read.
        std::lock_guard guard(m_pdf->lock());
        // qpdf lists the pages once and keeps the list: a look-up costs the
        // same on the ten-thousandth page as on the first.
        const std::vector<QPDFObjectHandle>& pages = m_pdf->document().getAllPages();
        if (page.index >= int(pages.size()))
            return std::nullopt;
        QPDFPageObjectHelper helper(pages[std::size_t(page.index)]);
        page.cropBox = PageBoxes::rect(helper.getObjectHandle(), PageBoxes::Box::crop);
        QPDFObjectHandle rotate = helper.getAttribute("/Rotate", false);
        const long long turn = rotate.isInteger() ? rotate.getIntValue() : 0;
        // Folds the turn into 0 to 359: −90 gives 270 and 450 gives 90. One that isn't a quarter
        // turn, such as 45, then counts as 0, so uprightTransform gets just the four cases it
        // knows.
        const long long folded = ((turn % 360) + 360) % 360;
        page.rotation = folded % 90 == 0 ? int(folded) : 0;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return page;
}

// Unlike page(), falls back to a letter-size box when the page can't be found or read.
QRectF ShippingSourcePage::boxRect(PageBoxes::Box box) const
{
    std::lock_guard guard(source->pdf().lock());
    try {
        const std::vector<QPDFObjectHandle>& pages = source->pdf().document().getAllPages();
        if (index >= 0 && std::size_t(index) < pages.size())
            return PageBoxes::rect(pages[std::size_t(index)], box);
    } catch (const std::exception&) {
    }
    return PageBoxes::letter;
}

QList<int> ShippingSource::redactionPages() const
{
    return m_pdf->redactionPages();
}

// The program named in the document's information, /Producer before /Creator. A value that is
// missing, blank or not a string passes on to the next, and nothing found gives an empty string.
QString ShippingSource::producer() const
{
    try {
        std::lock_guard guard(m_pdf->lock());
        QPDFObjectHandle info = m_pdf->document().getTrailer().getKey("/Info");
        for (const char* key : {"/Producer", "/Creator"}) {
            if (!info.isDictionary())
                break;
            QPDFObjectHandle value = info.getKey(key);
            if (!value.isString())
                continue;
            const QString text = Text::trimWhitespace(QString::fromStdString(value.getUTF8Value()));
            if (!text.isEmpty())
                return text;
        }
    } catch (const std::exception&) {
    }
    return {};
}

namespace {

// The crop fitted into a label picture. A page's picture is scaled
// smoothly, into grey that a printer which makes only dots doesn't print as
// such: without antialiasing it is made into those dots, each one black
// where the grey is darker than mid-grey, so that what is checked is what
// prints.
std::optional<QImage> labelPicture(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn,
                                   const QSizeF& size, double dpi, bool antialias, bool& drawn)
{
    auto image = greyImage(size, dpi, antialias, [&](Canvas& canvas) {
        drawn = ShippingRenderer::draw(page, crop, turn, size, canvas, antialias);
    });
    // Dots are made just for a page with a picture: without one, the document has already drawn it
    // unsmoothed. The look-up finds the picture kept by the drawing above, unless another page has
    // been asked for since.
    if (image && drawn && !antialias && page.source && page.source->pagePicture(page))
        makeDots(*image);
    return image;
}

} // namespace

namespace ShippingRenderer {

QSizeF size(const ShippingSourcePage& page)
{
    return page.uprightSize();
}

bool drawPDFPage(const ShippingSourcePage& page, Canvas& canvas, bool antialias)
{
    canvas.save();
    const bool drawn = drawUpright(page, canvas, antialias);
    canvas.restore();
    return drawn;
}

bool draw(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& target, Canvas& canvas,
          bool antialias)
{
    canvas.save();
    const QRectF box(QPointF(0, 0), target);
    canvas.clip(box);
    canvas.setFill(Qt::white);
    canvas.fillRect(box);
    canvas.concat(LabelFit::transform(crop, turn, target));
    // Set after the transform, in the page's upright space, so that what lies beside the crop on
    // the page doesn't show in any room the crop leaves in the label.
    canvas.clip(crop);
    const bool drawn = drawUpright(page, canvas, antialias);
    canvas.restore();
    return drawn;
}

QSizeF printedPageSize(const LabelSize& size, const PrintSettings& settings)
{
    return settings.rotate ? QSizeF(size.height, size.width) : QSizeF(size.width, size.height);
}

QTransform printTransform(const LabelSize& size, const PrintSettings& settings, const Calibration& calibration)
{
    const QSizeF page = printedPageSize(size, settings);
    // Sideways: label point (x, y) lands on (H − y, x).
    QTransform settingsTransform = QTransform::fromTranslate(settings.offsetX, -settings.offsetY);
    // The turn goes before the offsets, which thus move the label along the printed sheet's axes:
    // a 288 by 432 label's corner (0, 0) lands on (432, 0) and is then shifted.
    if (settings.rotate)
        settingsTransform = QTransform(0, 1, -1, 0, size.height, 0) * settingsTransform;
    // Scaling works from y = 0, the bottom, so the added term holds the top edge still: with 0.99
    // on a sheet 432 high the top goes to 427.68, and 4.32 brings it back. A positive offset then
    // moves it down.
    const QTransform calibrate(calibration.scaleX, 0, 0, calibration.scaleY, calibration.offsetX,
                               (1 - calibration.scaleY) * page.height() - calibration.offsetY);
    return settingsTransform * calibrate;
}

bool drawPage(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const LabelSize& size,
              const PrintSettings& settings, Canvas& canvas, const Calibration& calibration, bool antialias)
{
    const QSizeF label(size.width, size.height);
    canvas.save();
    canvas.setFill(Qt::white);
    // The whole sheet is made white before the transform, as a shifted or scaled label may not
    // cover it.
    canvas.fillRect(QRectF(QPointF(0, 0), printedPageSize(size, settings)));
    canvas.concat(printTransform(size, settings, calibration));
    const bool drawn = draw(page, crop, turn, label, canvas, antialias);
    canvas.restore();
    return drawn;
}

bool drawPrinterPage(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const LabelSize& size,
                     const PrintSettings& settings, Canvas& canvas, const Calibration& calibration)
{
    bool drawn = false;
    const auto picture = labelPicture(page, crop, turn, QSizeF(size.width, size.height),
                                      printResolution(settings.dpi), false, drawn);
    // A picture whose drawing failed is held back, so the sheet comes out blank and the result is
    // false, rather than part of a label being printed.
    return placePrinterPicture(drawn ? picture : std::nullopt, size, settings, canvas, calibration);
}

bool placePrinterPicture(const std::optional<QImage>& picture, const LabelSize& size, const PrintSettings& settings,
                         Canvas& canvas, const Calibration& calibration)
{
    canvas.save();
    canvas.setFill(Qt::white);
    canvas.fillRect(QRectF(QPointF(0, 0), printedPageSize(size, settings)));
    if (picture) {
        canvas.concat(printTransform(size, settings, calibration));
        // Each picture pixel becomes whole printer dots: no smoothing that
        // would grey the bars' edges again.
        canvas.setSmoothImages(false);
        canvas.drawImage(*picture, QRectF(QPointF(0, 0), QSizeF(size.width, size.height)));
    }
    canvas.restore();
    return picture.has_value();
}

std::optional<QImage> pageImage(const ShippingSourcePage& page, double dpi)
{
    return greyImage(page.uprightSize(), dpi, true, [&](Canvas& canvas) { drawPDFPage(page, canvas, true); });
}

std::optional<QImage> cropImage(const ShippingSourcePage& page, const QRectF& crop, double dpi)
{
    return cropImage(page, crop, dpi, {});
}

std::optional<QImage> cropImage(const ShippingSourcePage& page, const QRectF& crop, double dpi,
                                const std::function<bool()>& abort)
{
    auto image = greyImage(crop.size(), dpi, true, [&](Canvas& canvas) {
        canvas.translate(-crop.x(), -crop.y());
        drawUpright(page, canvas, true, abort);
    });
    // Asked again after the drawing, which may have stopped half-way: such a picture is thrown
    // away.
    if (abort && abort())
        return std::nullopt;
    return image;
}

// With antialias false and the printer's resolution, this is the same picture that drawPrinterPage
// makes, so it can be looked at before printing.
std::optional<QImage> labelImage(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn,
                                 const QSizeF& size, double dpi, bool antialias)
{
    bool drawn = false;
    return labelPicture(page, crop, turn, size, dpi, antialias, drawn);
}

} // namespace ShippingRenderer

} // namespace VodudAde
