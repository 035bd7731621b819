#pragma once
// Helpers for the output tests: labels of the built-in designs, and PDFs
// read back with qpdf and poppler's tools.
#include "Batch/ResolvedLabel.h"
#include "Model/BuiltIns.h"
#include "Model/LabelTemplate.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace VodudAde::OutputTest {

inline LabelTemplate fnskuSheet()
{
    return *BuiltIns::named("FNSKU Sheet (30 per sheet)");
}

// FNSKU codes that differ in every label: X00 and 7 more characters.
inline QString fnskuCode(int i)
{
    return QStringLiteral("X00") + QString::number(1000000 + i * 7919 % 8999999).rightJustified(7, u'0');
}

// Labels with their own text for every line; the FNSKU line gets fnskuCode(i).
inline QList<ResolvedLabel> labelsFor(const LabelTemplate& tmpl, int count)
{
    QList<ResolvedLabel> labels;
    labels.reserve(count);
    for (int i = 0; i < count; ++i) {
        ResolvedLabel label;
        label.index = i;
        for (const LabelField& field : tmpl.fields) {
            if (field.name == u"FNSKU")
                label.values.insert(field.id, fnskuCode(i));
            else if (field.name == u"Title")
                label.values.insert(field.id, QStringLiteral("Item %1").arg(i + 1));
            else
                label.values.insert(field.id, field.text);
        }
        labels.append(label);
    }
    return labels;
}

struct PdfFacts {
    bool checked = false;       // qpdf --check passed and poppler read every page without a complaint
    QString checkOutput;
    int pages = -1;
    QList<QList<double>> mediaBoxes;
    QString creator;
};

inline QString writeTemp(const QTemporaryDir& dir, const QByteArray& data, const QString& name = "out.pdf")
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    file.close();
    return path;
}

inline PdfFacts inspect(const QByteArray& data)
{
    PdfFacts facts;
    QTemporaryDir dir;
    const QString path = writeTemp(dir, data);
    QProcess check;
    check.start("qpdf", {"--check", path});
    check.waitForFinished(120000);
    facts.checkOutput = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    facts.checked = check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
    try {
        QPDF pdf;
        pdf.processMemoryFile("check.pdf", data.constData(), size_t(data.size()));
        QPDFPageDocumentHelper document(pdf);
        const auto pages = document.getAllPages();
        facts.pages = int(pages.size());
        for (auto page : pages) {
            QPDFObjectHandle box = page.getObjectHandle().getKey("/MediaBox");
            QList<double> values;
            for (int i = 0; i < box.getArrayNItems(); ++i)
                values << box.getArrayItem(i).getNumericValue();
            facts.mediaBoxes << values;
        }
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        if (info.isDictionary() && info.hasKey("/Creator"))
            facts.creator = QString::fromStdString(info.getKey("/Creator").getUTF8Value());
    } catch (const std::exception& e) {
        facts.checkOutput += QString::fromLocal8Bit(e.what());
    }
    // qpdf does not parse content streams; poppler does, and a page it cannot
    // parse shows blank in every viewer built on it.
    if (facts.pages == 0)
        return facts; // nothing to parse, and poppler calls the page count invalid
    QProcess text;
    text.start("pdftotext", {path, "-"});
    text.waitForFinished(120000);
    const QString complaints = QString::fromUtf8(text.readAllStandardError());
    if (text.exitStatus() != QProcess::NormalExit || text.exitCode() != 0 || !complaints.isEmpty()) {
        facts.checked = false;
        facts.checkOutput += QStringLiteral("\npoppler: ") + complaints;
    }
    return facts;
}

// Page `page` (1-based) of a PDF rendered by pdftoppm in grey at `dpi`.
inline QImage renderPage(const QByteArray& data, int page, int dpi)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, data);
    QProcess render;
    render.start("pdftoppm", {"-gray", "-png", "-r", QString::number(dpi), "-f", QString::number(page), "-l",
                              QString::number(page), "-singlefile", path, dir.filePath("page")});
    render.waitForFinished(120000);
    return QImage(dir.filePath("page.png"));
}

// The one barcode in a picture, or "" when none reads. (Reads a single
// symbol with zxing directly: its multi-symbol search with downscaling
// trips an assertion inside zxing 1.4 on some pictures.)
inline QString decodeOne(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdWString(result.text()) : QString();
}

// The text of a PDF in the order it was drawn.
inline QString pdfText(const QByteArray& data)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, data);
    QProcess text;
    text.start("pdftotext", {"-raw", path, "-"});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The content of page `page` (1-based), uncompressed, as qpdf reads it.
inline QString pageContent(const QByteArray& data, int page)
{
    QPDF pdf;
    pdf.processMemoryFile("content.pdf", data.constData(), size_t(data.size()));
    auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    if (page < 1 || size_t(page) > pages.size())
        return {};
    std::string all;
    for (QPDFObjectHandle stream : pages[size_t(page - 1)].getPageContents()) {
        const auto buffer = stream.getStreamData(qpdf_dl_generalized);
        all.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    }
    return QString::fromLatin1(all.data(), qsizetype(all.size()));
}

} // namespace VodudAde::OutputTest
