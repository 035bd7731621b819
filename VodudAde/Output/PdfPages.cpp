#include "Output/PdfPages.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <charconv>
#include <cmath>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace VodudAde::PdfPages {

namespace {

std::unexpected<Error> failed(const QString& message)
{
    return std::unexpected(Error{Failure::failed, message});
}

// PDF numbers are plain decimals: an exponent ("1.4e-14") is a syntax error
// that makes viewers drop the whole page. The shortest fixed form that reads
// back as the same double keeps page boxes exact; anything below a millionth
// of a point (a rounding error, far under any device dot) is 0. Never
// through the C locale.
std::string number(double value)
{
    if (std::abs(value) < 1e-6)
        return "0";
    char buffer[400]; // the longest fixed form of a double
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// Page sizes QPdfWriter keeps exactly: whole points within its range.
bool isWhole(double points)
{
    return points == std::round(points) && points >= 1 && points <= 14400;
}

class DevicePipeline final : public Pipeline {
public:
    explicit DevicePipeline(QIODevice& device) : Pipeline("device", nullptr), m_device(device) {}
    void write(unsigned char const* data, size_t length) override
    {
        if (m_ok && m_device.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            m_ok = false;
    }
    void finish() override {}
    bool ok() const { return m_ok; }

private:
    QIODevice& m_device;
    bool m_ok = true;
};

// Draws every page with QPdfWriter into `device`.
std::expected<void, Error> drawPages(QIODevice& device, QSizeF pageSize, std::int64_t pageCount,
                                     const DrawPage& draw, const AfterPage& afterPage)
{
    QPdfWriter writer(&device);
    writer.setCreator(QString::fromLatin1(creator));
    // Device units of one point: the canvas then needs no matrix, and every
    // coordinate is written in points.
    writer.setResolution(72);
    const QPageSize size(pageSize, QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))))
        return failed(QStringLiteral("The page size couldn’t be set."));
    QPainter painter;
    if (!painter.begin(&writer))
        return failed(QStringLiteral("The PDF couldn’t be started."));
    for (std::int64_t i = 0; i < pageCount; ++i) {
        if (i > 0 && !writer.newPage()) {
            painter.end();
            return failed(QStringLiteral("A new page couldn’t be started."));
        }
        {
            Canvas canvas(painter, pageSize);
            canvas.setBlankPaper();
            draw(i, canvas);
        }
        if (afterPage && !afterPage(i + 1)) {
            painter.end();
            return std::unexpected(Error{Failure::cancelled, QStringLiteral("The export was cancelled.")});
        }
    }
    if (!painter.end())
        return failed(QStringLiteral("The PDF couldn’t be finished."));
    return {};
}

// The qpdf pass: exact page boxes, no pages for an empty document.
std::expected<void, Error> finish(QPDF& pdf, QSizeF pageSize, bool empty, Info info, QIODevice& out)
{
    if (info == Info::creatorOnly) {
        QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
        dictionary.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator));
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(dictionary));
        // The XMP stream repeats the producer and the dates.
        pdf.getRoot().removeKey("/Metadata");
    }
    QPDFPageDocumentHelper document(pdf);
    for (QPDFPageObjectHelper& page : document.getAllPages()) {
        if (empty) {
            document.removePage(page);
            continue;
        }
        QPDFObjectHandle object = page.getObjectHandle();
        const QPDFObjectHandle::Rectangle written = page.getMediaBox().getArrayAsRectangle();
        // Qt placed the content from the top of its rounded page: move it to
        // the top of the exact one.
        const double dy = pageSize.height() - (written.ury - written.lly) + written.lly;
        const double dx = written.llx;
        const std::string shift = "1 0 0 1 " + number(dx) + " " + number(dy) + " cm\n";
        if (shift != "1 0 0 1 0 0 cm\n") {
            page.addPageContents(QPDFObjectHandle::newStream(&pdf, shift), true);
        }
        QPDFObjectHandle box = QPDFObjectHandle::newArray();
        box.appendItem(QPDFObjectHandle::newInteger(0));
        box.appendItem(QPDFObjectHandle::newInteger(0));
        box.appendItem(QPDFObjectHandle::newReal(number(pageSize.width())));
        box.appendItem(QPDFObjectHandle::newReal(number(pageSize.height())));
        object.replaceKey("/MediaBox", box);
        for (const char* key : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
            object.removeKey(key);
    }
    DevicePipeline pipeline(out);
    QPDFWriter writer(pdf);
    writer.setOutputPipeline(&pipeline);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(qpdf_o_preserve);
    writer.write();
    if (!pipeline.ok())
        return failed(QStringLiteral("The PDF couldn’t be written."));
    return {};
}

} // namespace

std::optional<QString> sizeRefusal(QSizeF pageSize)
{
    const auto fits = [](double side) { return side >= minSide && side <= maxSide; }; // false for NaN
    if (fits(pageSize.width()) && fits(pageSize.height()))
        return std::nullopt;
    const QLocale locale;
    const auto side = [&](double points) {
        return std::isfinite(points) ? locale.toString(points, 'g', 6) : QStringLiteral("%1").arg(points);
    };
    return QStringLiteral("The page size %1 × %2 pt is outside what a PDF can hold (%3 to %4 points a side).")
        .arg(side(pageSize.width()), side(pageSize.height()), locale.toString(minSide), locale.toString(maxSide));
}

std::expected<void, Error> write(QIODevice& out, QSizeF pageSize, std::int64_t pageCount, const DrawPage& draw,
                                 const AfterPage& afterPage, Info info)
{
    if (auto refusal = sizeRefusal(pageSize))
        return failed(*refusal);
    if (pageCount < 0)
        return failed(QStringLiteral("The page count isn’t usable."));
    if (!out.isWritable())
        return failed(QStringLiteral("The PDF has nowhere to go."));
    if (pageCount > 0 && info == Info::asWritten && isWhole(pageSize.width()) && isWhole(pageSize.height())) {
        // QPdfWriter's own boxes are exact and its information stays: no second pass.
        return drawPages(out, pageSize, pageCount, draw, afterPage);
    }
    QTemporaryFile pages;
    if (!pages.open())
        return failed(pages.errorString());
    if (auto drawn = drawPages(pages, pageSize, std::max<std::int64_t>(pageCount, 1),
                               pageCount > 0 ? draw : DrawPage([](std::int64_t, Canvas&) {}),
                               pageCount > 0 ? afterPage : AfterPage());
        !drawn)
        return drawn;
    if (!pages.flush())
        return failed(pages.errorString());
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(pages.fileName().toLocal8Bit().constData());
        return finish(pdf, pageSize, pageCount == 0, info, out);
    } catch (const std::exception& e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

std::expected<QByteArray, Error> make(QSizeF pageSize, std::int64_t pageCount, const DrawPage& draw,
                                      const AfterPage& afterPage, Info info)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (auto written = write(buffer, pageSize, pageCount, draw, afterPage, info); !written)
        return std::unexpected(written.error());
    buffer.close();
    return bytes;
}

} // namespace VodudAde::PdfPages
