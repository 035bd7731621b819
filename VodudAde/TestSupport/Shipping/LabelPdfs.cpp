/*
 * Builds PDFs in memory by two routes. Drawn pages go through `pages`, which hands a Canvas for
 * each page to a callback; `make` and `manyPages` choose what is drawn. The other route works on
 * qpdf objects: `edited` changes the pages of a finished file, while `withStalledPages` and
 * `picturePage` assemble a new document, and both end in `written`. The routes combine, as
 * `rotated` and `slowPages` edit files that were drawn first. Coordinates are points with y rising
 * from the bottom of the page.
 */
#include "TestSupport/Shipping/LabelPdfs.h"

#include "Barcode/Barcode.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Shipping/ShippingSamples.h"

#include <QImage>
#include <QPainter>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace VodudAde::LabelPdfs {

namespace {

using ShippingSamples::drawCutLine;
using ShippingSamples::drawLabel;
using ShippingSamples::drawSlip;
constexpr QSizeF letter = ShippingSamples::letter;

// Page indexes start at 0. A failure to make the file comes back as an empty array, not as an
// error, so a caller that needs to know must check for that.
QByteArray pages(QSizeF size, int count, const std::function<void(int, Canvas&)>& draw)
{
    return PdfPages::make(size, count, [&](std::int64_t i, Canvas& canvas) { draw(int(i), canvas); })
        .value_or(QByteArray());
}

void drawCode128(Canvas& canvas, const QString& value, QPointF at, double module, double height)
{
    // A value that can't be encoded leaves the page without a barcode and reports nothing.
    const auto code = Barcode::make(Symbology::code128, value, false, false, false);
    if (!code || !code->linear())
        return;
    QList<QRectF> bars;
    const QList<bool>& modules = code->linear()->modules;
    // `at` is the lower left corner, and each dark module becomes a bar of its own: with a module
    // of 1 pt, module 5 starts 5 pt right of `at`. Light modules still advance the position, as it
    // comes from the index.
    for (int i = 0; i < modules.size(); ++i) {
        if (modules[i])
            bars << QRectF(at.x() + i * module, at.y(), module, height);
    }
    canvas.save();
    canvas.setFill(Qt::black);
    canvas.fillRects(bars);
    canvas.restore();
}

void topHalf(Canvas& canvas, QSizeF page)
{
    // On Letter, 792 pt high, the middle is 396: the label spans 414 to 774, the cut line lies at
    // 396 and the slip spans 60 to 360. The label moves with the page height, the slip stays 60 pt
    // from the bottom.
    const double half = page.height() / 2;
    drawLabel(canvas, QRectF(54, half + 18, 240, 360), QuarterTurn::none, 1);
    drawCutLine(canvas, QPointF(18, half), QPointF(page.width() - 18, half));
    drawSlip(canvas, QRectF(54, 60, page.width() - 108, 300), 1);
}

// The document as qpdf writes it, with fixed ids.
QByteArray written(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Without this the file's /ID would differ from run to run, and equal input would give unequal
    // bytes.
    writer.setStaticID(true);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // Copies the bytes, since the buffer is released when this function returns.
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

} // namespace

void drawQR(Canvas& canvas, const QString& value, QPointF at, double module)
{
    const auto code = Barcode::make(Symbology::qr, value, false, false, false);
    if (!code || !code->matrix())
        return;
    const MatrixBarcode& m = *code->matrix();
    QList<QRectF> cells;
    for (int r = 0; r < m.size; ++r) {
        for (int c = 0; c < m.size; ++c) {
            // Matrix rows count down from the top while y rises, so the row is flipped: in a
            // symbol of 21 modules, row 0 lies 20 modules above `at` and row 20 at `at` itself.
            // The matrix takes the column first.
            if (m(c, r))
                cells << QRectF(at.x() + c * module, at.y() + (m.size - 1 - r) * module, module, module);
        }
    }
    canvas.save();
    canvas.setFill(Qt::black);
    canvas.fillRects(cells);
    canvas.restore();
}

QByteArray make(Case which)
{
    switch (which) {
    case Case::letterTopHalf: return pages(letter, 1, [](int, Canvas& c) { topHalf(c, letter); });
    case Case::a4TopHalf: return pages(a4, 1, [](int, Canvas& c) { topHalf(c, a4); });
    case Case::sideways:
        return pages(letter, 1, [](int, Canvas& c) { ShippingSamples::page(ShippingSamples::Layout::topHalfSideways, 1).draw(c); });
    case Case::leftHalfSideways:
        return pages(letter, 1, [](int, Canvas& c) { ShippingSamples::page(ShippingSamples::Layout::leftHalfSideways, 1).draw(c); });
    case Case::topLeftQuarter:
        return pages(letter, 1, [](int, Canvas& c) { ShippingSamples::page(ShippingSamples::Layout::topLeftQuarter, 1).draw(c); });
    case Case::fourBySix:
        return pages(ShippingSamples::labelSize, 1, [](int, Canvas& c) { drawLabel(c, QRectF(0, 0, 288, 432), QuarterTurn::none, 1); });
    case Case::sideBySide:
        return pages(letter, 1, [](int, Canvas& c) {
            drawLabel(c, QRectF(36, 414, 234, 351), QuarterTurn::none, 1);
            drawLabel(c, QRectF(342, 404, 234, 351), QuarterTurn::none, 2); // tops 10 pt apart: one row
            drawCutLine(c, QPointF(306, 400), QPointF(306, 774));
        });
    case Case::slipRepeatsBarcode:
        return pages(letter, 1, [](int, Canvas& c) {
            topHalf(c, letter);
            // The same tracking number as label 1 on the same page, placed within the slip's area
            // below the cut line.
            drawCode128(c, ShippingSamples::tracking(1), QPointF(300, 90), 1, 50);
        });
    case Case::slipOnlyPage:
        return pages(letter, 2, [](int index, Canvas& c) {
            if (index == 0)
                drawLabel(c, QRectF(54, 414, 240, 360), QuarterTurn::none, 1);
            else
                drawSlip(c, QRectF(54, 400, 504, 300), 1);
        });
    case Case::qrOnly:
        return pages(letter, 1, [](int, Canvas& c) {
            const QRectF box(100, 450, 400, 300);
            c.save();
            c.setStroke(Qt::black);
            c.setLineWidth(2);
            c.strokeRect(box);
            c.restore();
            drawQR(c, QStringLiteral("https://example.com/track/TEST0000000001"), QPointF(130, 500), 6);
        });
    // The same drawing as the plain top half page; only the page's /Rotate entry differs.
    case Case::rotated90: return rotated(make(Case::letterTopHalf), 90);
    case Case::thinModules:
        return pages(ShippingSamples::labelSize, 1, [](int, Canvas& c) {
            // A module of 0.4 pt is about 1.7 pixels at 300 dpi and 1.1 at 203 dpi.
            drawCode128(c, QStringLiteral("9400111899223344556677"), QPointF(40, 200), 0.4, 40);
        });
    }
    return {};
}

QByteArray manyPages(int count)
{
    return pages(ShippingSamples::labelSize, count,
                 [](int index, Canvas& c) { drawLabel(c, QRectF(0, 0, 288, 432), QuarterTurn::none, index + 1); });
}

QByteArray slowPages(int count)
{
    std::string lines = "q 0.2 w\n";
    for (int i = 0; i < 40'000; ++i) {
        // Spreads the strokes without random numbers, so the file is the same each time. For i =
        // 10, x is 370 % 280 = 90 and y is 910 % 420 = 70, a stroke from 90,70 to 93,72. The
        // remainders keep every stroke inside the 288 × 432 page.
        const int x = (i * 37) % 280, y = (i * 91) % 420;
        lines += std::to_string(x) + ' ' + std::to_string(y) + " m " + std::to_string(x + 3) + ' ' +
                 std::to_string(y + 2) + " l S\n";
    }
    lines += "Q\n";
    // Filled at the first page, because a stream belongs to a document and that document exists
    // only inside `edited`.
    std::optional<QPDFObjectHandle> strokes; // one stream, under every page
    return edited(manyPages(count), [&](QPDF& pdf, QPDFObjectHandle page) {
        if (!strokes)
            strokes = QPDFObjectHandle::newStream(&pdf, lines);
        // `true` puts the strokes before the page's own content, so the label is painted over
        // them. The q and Q around them keep their line width from reaching the label.
        QPDFPageObjectHelper(page).addPageContents(*strokes, true);
    });
}

QByteArray endlessJpx()
{
    // The lengths are given here and below because the data holds zero bytes, at which a plain C
    // string would end.
    QByteArray code("\xFF\x4F\xFF\x51\x00\x32\x00\x00", 8);
    for (quint32 value : {100'000u, 100'000u, 0u, 0u, 100'000u, 100'000u, 0u, 0u}) {
        // Writes each number as four bytes, highest first: 100,000 becomes 00 01 86 A0.
        for (int shift = 24; shift >= 0; shift -= 8)
            code += char((value >> shift) & 0xFF);
    }
    code += QByteArray("\x00\x04", 2);
    for (int c = 0; c < 4; ++c)
        code += QByteArray("\x07\x01\x01", 3);
    code += QByteArray("\xFF\x90\x00\x0A\x00\x00\x00\x00\x00\x00\x00\x01\xFF\x93", 14) + QByteArray(2048, '\x42');
    return code;
}

// `stalled` holds positions in the finished file, from 0. With 3 labels and position 1 stalled,
// the pages are label 1, the stalled page, label 2, label 3. A position past the end adds no page.
QByteArray withStalledPages(int labels, const QList<int>& stalled)
{
    const QByteArray good = manyPages(labels);
    QPDF from;
    from.setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so `good` has to live until `written` is
    // done.
    from.processMemoryFile("labels", good.constData(), size_t(good.size()));
    const std::vector<QPDFPageObjectHelper> labelPages = QPDFPageDocumentHelper(from).getAllPages();
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper pages(out);
    const QByteArray jpx = endlessJpx();
    std::size_t next = 0;
    for (int position = 0; position < labels + int(stalled.size()); ++position) {
        if (!stalled.contains(position)) {
            // A position listed twice counts twice in the loop's limit but yields one page, so the
            // labels can run out before the positions do.
            if (next < labelPages.size())
                pages.addPage(QPDFPageObjectHelper(out.copyForeignObject(labelPages[next++].getObjectHandle())),
                              false);
            continue;
        }
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&out, jpx.toStdString());
        QPDFObjectHandle entries = image.getDict();
        entries.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        entries.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        entries.replaceKey("/Width", QPDFObjectHandle::newInteger(100'000));
        entries.replaceKey("/Height", QPDFObjectHandle::newInteger(100'000));
        entries.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
        entries.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceCMYK"));
        entries.replaceKey("/Filter", QPDFObjectHandle::newName("/JPXDecode"));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im", image);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, 288, 432}));
        page.replaceKey("/Resources", resources);
        // An image fills a unit square, which the matrix stretches over the whole 288 × 432 page.
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, "q 288 0 0 432 0 0 cm /Im Do Q"));
        pages.addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
    }
    return written(out);
}

QByteArray picturePage(QSizeF size, double dpi, const std::function<void(Canvas&)>& draw)
{
    // Letter at 300 dpi gives 2550 × 3300 pixels.
    const int w = int(std::lround(size.width() * dpi / 72)), h = int(std::lround(size.height() * dpi / 72));
    QImage grey(w, h, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        // The painter must be finished before the pixels are read, hence the block.
        QPainter painter(&grey);
        painter.setRenderHint(QPainter::Antialiasing);
        Canvas canvas(painter, size, dpi / 72);
        draw(canvas);
    }
    std::string samples;
    samples.reserve(std::size_t(w) * std::size_t(h));
    // Copied row by row to leave out QImage's padding: a row of 2550 pixels takes 2552 bytes, and
    // two stray bytes a row would slant the picture.
    for (int y = 0; y < h; ++y)
        samples.append(reinterpret_cast<const char*>(grey.constScanLine(y)), std::size_t(w));
    QPDF out;
    out.emptyPDF();
    // Written uncompressed here; the writer compresses it.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&out, samples);
    QPDFObjectHandle entries = image.getDict();
    entries.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    entries.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    entries.replaceKey("/Width", QPDFObjectHandle::newInteger(w));
    entries.replaceKey("/Height", QPDFObjectHandle::newInteger(h));
    entries.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    entries.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Im", image);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, size.width(), size.height()}));
    page.replaceKey("/Resources", resources);
    // `QString::number` writes a point whatever the locale, and 'f' avoids exponents, which PDF
    // numbers don't allow.
    const std::string placed = "q " + QString::number(size.width(), 'f', 4).toStdString() + " 0 0 " +
                               QString::number(size.height(), 'f', 4).toStdString() + " 0 0 cm /Im Do Q";
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, placed));
    QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
    return written(out);
}

QRectF scannedSheetLabel(int n)
{
    // 190 × 127 pt each, 100 pt apart, the block centred on the page.
    constexpr double scale = 0.44, gap = 100;
    const QSizeF label = ShippingSamples::labelSize.transposed() * scale;
    const double left = (letter.width() - 2 * label.width() - gap) / 2;
    const double top = letter.height() - (letter.height() - 3 * label.height() - 2 * gap) / 2;
    // Labels run left to right, then down, two to a row. Label 3 is in row 1, column 1: its left
    // edge is 65.92 + 290.08 = 356 and its bottom 686.08 - 253.44 - 100 = 332.64.
    const int r = n / 2, c = n % 2;
    return QRectF(left + c * (label.width() + gap), top - (r + 1) * label.height() - r * gap, label.width(),
                  label.height());
}

QByteArray scannedSheet()
{
    return picturePage(letter, 300, [](Canvas& canvas) {
        for (int n = 0; n < scannedSheetLabels; ++n)
            drawLabel(canvas, scannedSheetLabel(n), QuarterTurn::right, n + 1);
    });
}

QByteArray rotated(const QByteArray& data, int degrees)
{
    return edited(data, [degrees](QPDF&, QPDFObjectHandle page) {
        // Replaces any earlier rotation instead of adding to it. The content and the page box stay
        // unturned, so whoever shows the page has to apply the angle.
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(degrees));
    });
}

QByteArray edited(const QByteArray& data, const std::function<void(QPDF&, QPDFObjectHandle page)>& edit)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processMemoryFile("edited", data.constData(), size_t(data.size()));
    // `edit` runs once for each page, in page order. The handle refers to the document's own page
    // object, so changes made through it are in the file written below.
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages())
        edit(pdf, page.getObjectHandle());
    return written(pdf);
}

} // namespace VodudAde::LabelPdfs
