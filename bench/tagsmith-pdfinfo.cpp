// tagsmith-pdfinfo: how the PDF engine sees a file, as one JSON object, for
// checking the engine against other tools and for measuring it.
//
//   tagsmith-pdfinfo [--probe] [--findings] [--draw OUT.pdf | --png DIR --dpi N] FILE.pdf
//
// The file is read and drawn in the PDF worker, under its limits. A refused
// file prints {"refusal": "..."} (a worker that gave up: "tooSlow",
// "tooComplex", "tooLarge", "notDrawn", "stopped" or "damaged", with its
// sentence on standard error) and exits 2: a page that can't be drawn is
// such a refusal, never a blank page. A file that cannot be read exits 1. Otherwise it prints the page count, the printing
// permission, whether the file is restricted, the permission mask, the raw
// encryption entries and the pages whose text is lost, and exits 0.
// --probe adds the renderer's measured layer handling; --findings the page
// lists of the findings, the unsure fields' names and the pages with
// pending redactions. --draw writes every page through the vector path on a
// page of its visible box; --png writes each through the raster path as a
// grey PNG (page-N.png) at --dpi (default 203).
#include "CommandArguments.h"
#include "Core/Files.h"
#include "Output/PngFile.h"
#include "Pdf/LayerDrawing.h"
#include "PdfWorker/WorkerPDF.h"

#include <QCommandLineParser>
#include <QDir>
#include <QCborArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace VodudAde;

namespace {

constexpr qint64 maxPdfBytes = qint64(512) << 20;

QString failureName(PdfWorker::Failure failure)
{
    switch (failure) {
    case PdfWorker::Failure::tooSlow:
        return "tooSlow";
    case PdfWorker::Failure::unavailable:
        return "unavailable";
    case PdfWorker::Failure::stopped:
        return "stopped";
    case PdfWorker::Failure::tooComplex:
        return "tooComplex";
    case PdfWorker::Failure::tooLarge:
        return "tooLarge";
    case PdfWorker::Failure::notDrawn:
        return "notDrawn";
    case PdfWorker::Failure::damaged:
    case PdfWorker::Failure::page:
        break;
    }
    return "damaged";
}

QString refusalName(const WorkerPDF::OpenFailure& failure)
{
    if (!failure.refusal)
        return failureName(failure.failure);
    switch (*failure.refusal) {
    case FaithfulPDF::Refusal::unreadable:
        return "unreadable";
    case FaithfulPDF::Refusal::locked:
        return "locked";
    case FaithfulPDF::Refusal::foreignProtection:
        return "foreignProtection";
    case FaithfulPDF::Refusal::tooManyPages:
        return "tooManyPages";
    case FaithfulPDF::Refusal::restricted:
        return "restricted";
    case FaithfulPDF::Refusal::empty:
        return "empty";
    case FaithfulPDF::Refusal::dynamicForm:
        return "dynamicForm";
    case FaithfulPDF::Refusal::pageTreeTooDeep:
        return "pageTreeTooDeep";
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

std::expected<QJsonObject, PdfWorker::Failure> findingsObject(WorkerPDF& pdf)
{
    QList<int> all;
    for (int i = 0; i < pdf.numberOfPages(); ++i)
        all << i;
    const auto found = pdf.findings(all);
    if (!found)
        return std::unexpected(found.error());
    const PDFFindings& f = *found;
    return QJsonObject{
        {"redactionPages", numbers(pdf.redactionPages())}, {"lostPages", numbers(f.lostPages)},
        {"hiddenPages", numbers(f.hiddenPages)},           {"coveredPages", numbers(f.coveredPages)},
        {"leftOutPages", numbers(f.leftOutPages)},         {"secretPages", numbers(f.secretPages)},
        {"linkPages", numbers(f.linkPages)},               {"unsureFieldPages", numbers(f.unsureFieldPages)},
        {"fieldNames", QJsonArray::fromStringList(f.fieldNames)}, {"xfaPages", numbers(f.xfaPages)},
    };
}

// Every page through the raster path, unturned, as grey PNGs.
// Every page as a picture in `folder`, each file written whole or not at
// all. None when all were written, else why not, in the system's words
// where the disk said no.
std::expected<std::optional<QString>, PdfWorker::Failure> drawPngs(WorkerPDF& pdf, const QString& folder, int dpi)
{
    if (!QDir().mkpath(folder))
        return std::optional<QString>(QStringLiteral("the folder can’t be made there"));
    for (int i = 0; i < pdf.numberOfPages(); ++i) {
        const auto picture = pdf.picture({PdfProtocol::Picture::Kind::box, i, {}, {}, {}, double(dpi), true});
        if (!picture)
            return std::unexpected(picture.error());
        const QImage image = picture->value_or(QImage());
        const auto png = PngFile::encode(image, dpi);
        if (!png)
            return std::optional<QString>(QStringLiteral("page %1 couldn’t be drawn").arg(i + 1));
        const auto written = Files::writeAtomically(QDir(folder).filePath(QString("page-%1.png").arg(i + 1)), *png);
        if (!written)
            return std::optional<QString>(written.error());
    }
    return std::optional<QString>();
}

int refused(const WorkerPDF::OpenFailure& failure, const QString& path);

void print(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Indented).constData(), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Ended by a signal, it leaves no worker's folder behind.
    PdfWorker::removeFoldersOnSignals();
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
    if (parser.isSet(drawOption)) {
        if (const auto allowed = Files::writableOutput(parser.value(drawOption), {path}); !allowed) {
            std::fprintf(stderr, "%s\n", qPrintable(allowed.error()));
            return 1;
        }
    }
    const auto bytes = Files::readNative(nativeArgument(argc, argv, path), maxPdfBytes);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", qPrintable(bytes.error().message));
        return 1;
    }
    const auto opened = WorkerPDF::open(*bytes, std::make_unique<PdfWorker>());
    if (!opened)
        return refused(opened.error(), path);
    WorkerPDF& pdf = **opened;
    const auto inspected = pdf.inspect();
    if (!inspected)
        return refused({std::nullopt, inspected.error()}, path);
    QJsonArray entries;
    for (const FaithfulPDF::EncryptEntry& entry : inspected->encryptEntries)
        entries.append(QJsonObject{{"P", qint64(entry.p)}, {"R", qint64(entry.r)}});
    QJsonObject out{
        {"pages", pdf.numberOfPages()},
        {"printing", printingName(pdf.printing())},
        {"restricted", pdf.isPrintOnly()},
        {"permissions", pdf.permissions()},
        {"encryptEntries", entries},
        {"textLost", numbers(inspected->textLost)},
    };
    if (parser.isSet(probe))
        out["layerDrawing"] = layerDrawing(LayerDrawing::measured());
    if (parser.isSet(findingsOption)) {
        const auto findings = findingsObject(pdf);
        if (!findings)
            return refused({std::nullopt, findings.error()}, path);
        out["findings"] = *findings;
    }
    if (parser.isSet(drawOption)) {
        const auto drawn = pdf.vectors();
        if (!drawn)
            return refused({std::nullopt, drawn.error()}, path);
        // Why it wasn't written, in the system's words ("No space left on
        // device") when the disk said no.
        const auto written = *drawn ? Files::writeAtomically(parser.value(drawOption), **drawn)
                                    : std::expected<void, QString>(std::unexpect);
        if (!written) {
            print(out);
            const QString why = written.error().isEmpty() ? QString() : QStringLiteral(": ") + written.error();
            std::fprintf(stderr, "“%s” couldn’t be written%s%s\n", qPrintable(parser.value(drawOption)),
                         qPrintable(why), why.endsWith(u'.') ? "" : ".");
            return 1;
        }
    }
    const int dpi = std::clamp(parser.value(dpiOption).toInt(), 1, 1200);
    if (parser.isSet(pngOption)) {
        const auto drawn = drawPngs(pdf, parser.value(pngOption), dpi);
        if (!drawn)
            return refused({std::nullopt, drawn.error()}, path);
        if (const std::optional<QString>& why = *drawn) {
            print(out);
            std::fprintf(stderr, "The pictures couldn’t be written to “%s”%s%s%s\n", qPrintable(parser.value(pngOption)),
                         why->isEmpty() ? "" : ": ", qPrintable(*why), why->endsWith(u'.') ? "" : ".");
            return 1;
        }
    }
    print(out);
    return 0;
}

namespace {

int refused(const WorkerPDF::OpenFailure& failure, const QString& path)
{
    print(QJsonObject{{"refusal", refusalName(failure)}});
    if (!failure.refusal) {
        const auto message = WorkerPDF::message(failure, QFileInfo(path).fileName());
        std::fprintf(stderr, "%s\n", qPrintable(message.title));
    }
    return 2;
}

} // namespace
