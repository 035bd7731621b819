// tagsmith-slips: packing slips from an order report, as the application
// makes them, written as one PDF.
//
//   tagsmith-slips --data FILE.csv|FILE.xlsx [--paper fourBySix|letter|a4]
//                  [--shop TEXT] [--note TEXT] [--logo FILE] [--prices]
//                  [--no-address] --pdf OUT.pdf
//
// The table is read and its address columns joined as on import, grouped
// into one slip per order and drawn one page per slip page. Prints one line:
// slips, pages, items and seconds.
#include "Batch/AddressColumns.h"
#include "Core/Files.h"
#include "Images/LabelImages.h"
#include "PackingSlips/PackingSlipRenderer.h"
#include "PackingSlips/PackingSlips.h"
#include "TableFile.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>

using namespace VodudAde;

namespace {

// Turns one order table into a PDF of packing slips in a single straight run: the arguments and
// the output path are checked, the design is filled in, the optional logo and then the table are
// read, slips are built from the joined address columns, and the rendered bytes are written last.
// A step that can't go on returns through fail, which says why on stderr and gives exit status 1,
// so nothing is written to the output before all the slips are drawn. The summary goes to stdout
// only once the write has succeeded.
int fail(const QString& message)
{
    QTextStream(stderr) << "tagsmith-slips: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform the caller has chosen is kept. This has to come before QGuiApplication is built,
    // since its constructor loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tagsmith-slips"));

    QElapsedTimer clock;
    clock.start();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes one packing slip per order of an order report, as a PDF."));
    parser.addHelpOption();
    const QCommandLineOption dataOption("data", "An order report: a CSV or XLSX file.", "file");
    const QCommandLineOption paperOption("paper", "fourBySix, letter or a4.", "paper", "fourBySix");
    const QCommandLineOption shopOption("shop", "The shop's name.", "text");
    const QCommandLineOption noteOption("note", "The thank-you note.", "text");
    const QCommandLineOption logoOption("logo", "A picture of the shop's logo.", "file");
    const QCommandLineOption pricesOption("prices", "Show prices.");
    const QCommandLineOption noAddressOption("no-address", "List only the buyer's name under Ship to.");
    const QCommandLineOption pdfOption("pdf", "Write the slips to this PDF.", "file");
    parser.addOptions({dataOption, paperOption, shopOption, noteOption, logoOption, pricesOption, noAddressOption,
                       pdfOption});
    // Unlike process(), parse() neither prints nor exits by itself, so a bad option is reported
    // through fail like the later errors, and --help has to be answered here.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (parser.isSet("help")) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument “%1”.").arg(parser.positionalArguments().first()));
    if (!parser.isSet(dataOption) || !parser.isSet(pdfOption))
        return fail(QStringLiteral("Give an order report (--data) and the PDF to write (--pdf)."));

    // The logo is an input as well, so the output path is checked against both files this run
    // reads.
    QStringList inputs{parser.value(dataOption)};
    if (parser.isSet(logoOption))
        inputs.append(parser.value(logoOption));
    if (const auto allowed = Files::writableOutput(parser.value(pdfOption), inputs); !allowed)
        return fail(allowed.error());

    PackingSlipDesign design;
    const auto paper = fromRawValue<PackingSlipPaper>(parser.value(paperOption));
    if (!paper)
        return fail(QStringLiteral("--paper is fourBySix, letter or a4."));
    design.paper = *paper;
    design.shopName = parser.value(shopOption);
    // Without --note the design keeps its own thank-you text, while an empty --note replaces it.
    // The shop's name has no such test and is simply empty without --shop.
    if (parser.isSet(noteOption))
        design.thankYou = parser.value(noteOption);
    design.showPrices = parser.isSet(pricesOption);
    design.showAddress = !parser.isSet(noAddressOption);
    // Stays a null image when no logo is given, and goes to the renderer as such.
    QImage logo;
    if (parser.isSet(logoOption)) {
        auto read = LabelImages::readForImport(parser.value(logoOption));
        if (!read)
            return fail(QStringLiteral("That picture couldn’t be used: ") + errorDescription(read.error()));
        logo = *read;
    }

    XLSX::LeftOut leftOut;
    auto table = TableFile::load(parser.value(dataOption), leftOut);
    if (!table)
        return fail(table.error());
    // Parts of the table that were left out don't stop the run. They are said on stderr, so stdout
    // carries only the result line.
    if (const auto note = leftOut.message(QLocale::system()))
        QTextStream(stderr) << "tagsmith-slips: " << *note << Qt::endl;
    const QList<PackingSlip> slips = PackingSlips::make(AddressColumns::adding(*table));
    if (slips.isEmpty())
        return fail(QStringLiteral("This spreadsheet has no orders. Import an eBay orders report or an Etsy order "
                                   "items download (or any sheet with an order number and an item column)."));
    const auto pdf = PackingSlipRenderer::pdf(slips, design, logo);
    if (!pdf)
        return fail(QStringLiteral("The PDF couldn’t be made: ") + pdf.error());
    if (auto written = Files::writeAtomically(parser.value(pdfOption), *pdf); !written)
        return fail(QStringLiteral("The PDF couldn’t be saved: ") + written.error());

    std::int64_t items = 0;
    for (const PackingSlip& slip : slips)
        items += slip.itemCount();
    // The renderer's result holds only the finished document, so the pages are counted from the
    // same slips and design that were drawn.
    const qsizetype pages = PackingSlipRenderer::pageList(slips, design).size();
    QTextStream(stdout) << "slips " << slips.size() << ", pages " << pages << ", items " << items << ", seconds "
                        << QString::number(clock.elapsed() / 1000.0, 'f', 3) << Qt::endl;
    return 0;
}
