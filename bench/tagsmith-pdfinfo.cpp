// tagsmith-pdfinfo: how the PDF engine sees a file, as one JSON object, for
// checking the engine against other tools and for measuring it.
//
//   tagsmith-pdfinfo [--probe] FILE.pdf
//
// A refused file prints {"refusal": "..."} and exits 2; a file that cannot
// be read exits 1. Otherwise it prints the page count, the printing
// permission, whether the file is restricted, the permission mask, the raw
// encryption entries and the pages whose text is lost, and exits 0.
// --probe adds the renderer's measured layer handling.
#include "Core/Files.h"
#include "Pdf/FaithfulPDF.h"
#include "Pdf/LayerDrawing.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
    const FaithfulPDF& pdf = **opened;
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
    print(out);
    return 0;
}
