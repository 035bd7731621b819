// tagsmith-pdfinfo: how the PDF engine sees a file, as one JSON object, for
// checking the engine against other tools and for measuring it.
//
//   tagsmith-pdfinfo [--probe] [--findings] [--draw OUT.pdf | --png DIR --dpi N] FILE.pdf
//
// A refused file prints {"refusal": "..."} and exits 2; a file that cannot
// be read exits 1. Otherwise it prints the page count, the printing
// permission, whether the file is restricted, the permission mask, the raw
// encryption entries and the pages whose text is lost, and exits 0.
// --probe adds the renderer's measured layer handling; --findings the page
// lists of the findings, the unsure fields' names and the pages with
// pending redactions. --draw writes every page through the vector path on a
// page of its visible box; --png writes each through the raster path as a
// grey PNG (page-N.png) at --dpi (default 203).
#include "Core/Files.h"
#include "Pdf/FaithfulPDF.h"
#include "Pdf/LayerDrawing.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>

using namespace VodudAde;

namespace {

constexpr qint64 maxPdfBytes = qint64(512) << 20;

QString refusalName(FaithfulPDF::Refusal refusal)
{
    switch (refusal) {
    case FaithfulPDF::Refusal::unreadable:
        return "unreadable";
    case FaithfulPDF::Refusal::locked:
        return "locked";
    case FaithfulPDF::Refusal::restricted:
        return "restricted";
    case FaithfulPDF::Refusal::empty:
        return "empty";
    case FaithfulPDF::Refusal::dynamicForm:
        return "dynamicForm";
    }
    return {};
}

QString printingName(FaithfulPDF::Printing printing)
{
    switch (printing) {
    case FaithfulPDF::Printing::none:
        return "none";
    case FaithfulPDF::Printing::low:
        return "low";
    case FaithfulPDF::Printing::high:
        return "high";
    }
    return {};
}

QJsonObject layerDrawing(const LayerDrawing& drawing)
{
    static const char* places[] = {"content", "contentInBlock", "block", "blockInBlock"};
    static const char* kinds[] = {"layer", "simpleRule", "rule"};
    static const char* readings[] = {"meant", "anyOn", "asLayer", "always", "never"};
    QJsonArray fits;
    for (int b = 0; b < 2; ++b) {
        QJsonObject base;
        for (int p = 0; p < 4; ++p) {
            QJsonObject place;
            for (int k = 0; k < 3; ++k) {
                QJsonArray names;
                for (int r = 0; r < 5; ++r)
                    if (drawing.fits[b][p][k] & (1u << r))
                        names.append(readings[r]);
                place[kinds[k]] = names;
            }
            base[places[p]] = place;
        }
        fits.append(base);
    }
    return QJsonObject{
        {"isMeasured", drawing.isMeasured},
        {"fits", fits},
        {"firstEndStops", QJsonObject{{"page", drawing.firstEndStops.page}, {"inBlock", drawing.firstEndStops.inBlock}}},
        {"stopsAtBlockEnd", drawing.stopsAtBlockEnd},
        {"skipsBlocks", drawing.skipsBlocks},
    };
}

QJsonArray numbers(const QList<int>& pages)
{
    QJsonArray out;
    for (int page : pages)
        out.append(page);
    return out;
}

QJsonObject findingsObject(FaithfulPDF& pdf)
{
    const PDFFindings f = pdf.findings();
    return QJsonObject{
        {"redactionPages", numbers(pdf.redactionPages())}, {"lostPages", numbers(f.lostPages)},
        {"hiddenPages", numbers(f.hiddenPages)},           {"coveredPages", numbers(f.coveredPages)},
        {"leftOutPages", numbers(f.leftOutPages)},         {"secretPages", numbers(f.secretPages)},
        {"linkPages", numbers(f.linkPages)},               {"unsureFieldPages", numbers(f.unsureFieldPages)},
        {"fieldNames", QJsonArray::fromStringList(f.fieldNames)}, {"xfaPages", numbers(f.xfaPages)},
    };
}

// Every page through the vector path, each on a page of its visible box.
bool drawPdf(FaithfulPDF& pdf, const QString& path)
{
    try {
        QPDF out;
        out.emptyPDF();
        for (int i = 0; i < pdf.pageCount(); ++i) {
            QRectF box;
            {
                std::lock_guard lock(pdf.lock());
                QPDFPageObjectHelper page(pdf.document().getAllPages().at(std::size_t(i)));
                const auto crop = page.getCropBox(false, true).getArrayAsRectangle();
                const auto media = page.getMediaBox(true).getArrayAsRectangle();
                box = QRectF(QPointF(crop.llx, crop.lly), QPointF(crop.urx, crop.ury))
                          .normalized()
                          .intersected(QRectF(QPointF(media.llx, media.lly), QPointF(media.urx, media.ury)).normalized());
            }
            QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
            page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(
                                             {0, 0, std::max(box.width(), 1.0), std::max(box.height(), 1.0)}));
            page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, std::string()));
            QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
            PdfPageTarget target{&out, out.getAllPages().back(), QTransform::fromTranslate(-box.left(), -box.top()), {}};
            pdf.draw(i, target);
        }
        if (pdf.pageCount() == 0)
            return false;
        QPDFWriter writer(out, (path + ".part").toLocal8Bit().constData());
        writer.write();
        return QFile::remove(path) || !QFile::exists(path) ? QFile::rename(path + ".part", path) : false;
    } catch (const std::exception&) {
        return false;
    }
}

bool drawPngs(FaithfulPDF& pdf, const QString& folder, int dpi)
{
    QDir().mkpath(folder);
    for (int i = 0; i < pdf.pageCount(); ++i) {
        QRectF box(0, 0, 1, 1);
        {
            std::lock_guard lock(pdf.lock());
            QPDFPageObjectHelper page(pdf.document().getAllPages().at(std::size_t(i)));
            const auto crop = page.getCropBox(false, true).getArrayAsRectangle();
            box = QRectF(QPointF(crop.llx, crop.lly), QPointF(crop.urx, crop.ury)).normalized();
        }
        const double scale = dpi / 72.0;
        QImage image(std::max(1, int(box.width() * scale)), std::max(1, int(box.height() * scale)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(scale, -scale);
        painter.translate(-box.left(), -box.bottom());
        pdf.draw(i, painter);
        painter.end();
        if (!image.convertToFormat(QImage::Format_Grayscale8).save(QDir(folder).filePath(QString("page-%1.png").arg(i + 1))))
            return false;
    }
    return true;
}

void print(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts and rasters need a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("How the PDF engine sees a file.");
    parser.addHelpOption();
    const QCommandLineOption probe("probe", "Add the renderer's measured layer handling.");
    parser.addOption(probe);
    const QCommandLineOption findingsOption("findings", "Add the page findings.");
    parser.addOption(findingsOption);
    const QCommandLineOption drawOption("draw", "Write every page through the vector path.", "OUT.pdf");
    parser.addOption(drawOption);
    const QCommandLineOption pngOption("png", "Write every page through the raster path as grey PNGs.", "DIR");
    parser.addOption(pngOption);
    const QCommandLineOption dpiOption("dpi", "Resolution of --png.", "N", "203");
    parser.addOption(dpiOption);
    parser.addPositionalArgument("file", "The PDF file.");
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    const QString path = parser.positionalArguments().first();
    const auto bytes = Files::read(path, maxPdfBytes);
    if (!bytes) {
        std::fprintf(stderr, "“%s” couldn’t be read.\n", qPrintable(path));
        return 1;
    }
    const auto opened = FaithfulPDF::open(*bytes);
    if (!opened) {
        print(QJsonObject{{"refusal", refusalName(opened.error())}});
        return 2;
    }
    FaithfulPDF& pdf = **opened;
    QJsonArray entries;
    for (const FaithfulPDF::EncryptEntry& entry : FaithfulPDF::encryptPermissions(*bytes))
        entries.append(QJsonObject{{"P", qint64(entry.p)}, {"R", qint64(entry.r)}});
    QJsonArray lost;
    for (int page : FaithfulPDF::textLost(*bytes))
        lost.append(page);
    QJsonObject out{
        {"pages", pdf.pageCount()},
        {"printing", printingName(pdf.printing())},
        {"restricted", pdf.restricted()},
        {"permissions", pdf.permissions()},
        {"encryptEntries", entries},
        {"textLost", lost},
    };
    if (parser.isSet(probe))
        out["layerDrawing"] = layerDrawing(LayerDrawing::measured());
    if (parser.isSet(findingsOption))
        out["findings"] = findingsObject(pdf);
    print(out);
    if (parser.isSet(drawOption) && !drawPdf(pdf, parser.value(drawOption))) {
        std::fprintf(stderr, "“%s” couldn’t be written.\n", qPrintable(parser.value(drawOption)));
        return 1;
    }
    const int dpi = std::clamp(parser.value(dpiOption).toInt(), 1, 1200);
    if (parser.isSet(pngOption) && !drawPngs(pdf, parser.value(pngOption), dpi)) {
        std::fprintf(stderr, "The pictures couldn’t be written to “%s”.\n", qPrintable(parser.value(pngOption)));
        return 1;
    }
    return 0;
}
