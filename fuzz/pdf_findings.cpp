// Page findings and faithful drawing: the survey of every page, each page
// drawn as a small raster and into a page of a new PDF, none of which may
// crash, hang or take unbounded memory on hostile bytes.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/PdfPageTarget.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto opened = FaithfulPDF::open(bytes);
    if (!opened)
        return 0;
    FaithfulPDF& pdf = **opened;
    (void)pdf.findings();
    (void)pdf.redactionPages();

    QPDF out;
    out.emptyPDF();
    const int pages = std::min(pdf.pageCount(), 8);
    for (int i = 0; i < pages; ++i) {
        // 20 dpi over a Letter-sized area, whatever the page's boxes say.
        QImage image(170, 220, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.scale(20.0 / 72, -20.0 / 72);
            painter.translate(0, -792);
            (void)pdf.draw(i, painter, PdfDrawOptions{.antialiasing = i % 2 == 0});
        }
        try {
            QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, 288, 432}));
            page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, std::string()));
            QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
            PdfPageTarget target{&out, out.getAllPages().back(), QTransform::fromScale(0.5, 0.5), QRectF(0, 0, 288, 432)};
            (void)pdf.draw(i, target);
        } catch (const std::exception&) {
            // qpdf refusing to build the output page ends this page only.
        }
    }
    if (pages > 0) {
        try {
            QPDFWriter writer(out);
            writer.setOutputMemory();
            writer.write();
        } catch (const std::exception&) {
            // A source object qpdf can't write again; the drawing itself held.
        }
    }
    return 0;
}
