// tagsmith-export: the application's export path as a command, for
// whole-process measurements and for checking output with other tools.
//
//   tagsmith-export --template NAME|FILE.json --data FILE.csv|FILE.xlsx
//                   [--sheet ID] [--start N] [--copies N]
//                   [--quantity-column HEADER] [--date YYYY-MM-DD]
//                   (--pdf OUT.pdf | --png-dir DIR [--dpi N])
//
// Columns are matched as on import, the batch is resolved, and the labels
// are written as a PDF (sheet pages when the template or --sheet names a
// sheet, else one label a page) or as numbered PNG pictures. Prints one
// line: labels, pages, problems and seconds.
#include "CommandTemplate.h"

#include "Batch/AddressColumns.h"
#include "Batch/Batch.h"
#include "Batch/FieldMapping.h"
#include "Core/Allocator.h"
#include "Core/Files.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateJson.h"
#include "Output/LabelExport.h"
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"
#include "Render/LabelRenderer.h"
#include "TableFile.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>
#include <charconv>
#include <cstdio>
#include <expected>

using namespace VodudAde;

namespace {

// Parses the text as a whole or not at all. "12" gives 12, while "12x", " 12" and "+12" give
// nothing, because from_chars takes no leading space or plus sign and the end pointer must reach
// the last byte. A number too big for qint64 also gives nothing. A minus sign is accepted, so
// callers check the range themselves.
std::optional<qint64> wholeNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    qint64 value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size() || bytes.isEmpty())
        return std::nullopt;
    return value;
}

// Returns the exit status, so main can write return fail(...) and still run its destructors on the
// way out. Messages go to standard error, which leaves standard output to the one result line.
int fail(const QString& message)
{
    QTextStream(stderr) << "tagsmith-export: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the application object, so the tuning is already in place when Qt starts to
    // allocate.
    VodudAde::Allocator::tuneForPageStreams();
    // Has to be set before QGuiApplication is constructed, since that is when Qt picks its
    // platform plugin. A platform already named in the environment is kept; an empty one counts as
    // unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tagsmith-export"));

    // Starts after Qt itself is up, so the printed seconds cover the options, loading, resolving
    // and writing, but not the start of the process.
    QElapsedTimer clock;
    clock.start();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Resolves a label batch and writes it as a PDF or PNG files."));
    parser.addHelpOption();
    const QCommandLineOption templateOption("template", "A built-in template name, or a template JSON file.", "name");
    const QCommandLineOption dataOption("data", "A CSV or XLSX file.", "file");
    const QCommandLineOption sheetOption("sheet", "Label sheet id, such as 5160.", "id");
    const QCommandLineOption startOption("start", "First position used on the first sheet.", "n", "1");
    const QCommandLineOption copiesOption("copies", "Labels per row.", "n", "1");
    const QCommandLineOption quantityOption("quantity-column", "Header of the quantity column.", "header");
    const QCommandLineOption dateOption("date", "The print date.", "yyyy-mm-dd");
    const QCommandLineOption pdfOption("pdf", "Write a PDF.", "file");
    const QCommandLineOption pngOption("png-dir", "Write one PNG a label into this folder.", "dir");
    const QCommandLineOption dpiOption("dpi", "PNG resolution (the template's by default).", "n");
    parser.addOptions({templateOption, dataOption, sheetOption, startOption, copiesOption, quantityOption, dateOption,
                       pdfOption, pngOption, dpiOption});
    // parse() only reports errors, where process() would print them and exit by itself. That way a
    // bad option ends through fail() like the other errors, but --help then has to be handled by
    // hand.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    // Stands before the checks for required options, so --help works on its own.
    if (parser.isSet("help")) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument “%1”.").arg(parser.positionalArguments().first()));
    if (!parser.isSet(templateOption) || !parser.isSet(dataOption))
        return fail(QStringLiteral("Give a template (--template) and a data file (--data)."));
    // The two are equal when both options are given or when neither is, so one comparison refuses
    // both cases.
    if (parser.isSet(pdfOption) == parser.isSet(pngOption))
        return fail(QStringLiteral("Give exactly one of --pdf and --png-dir."));

    // Checked before anything is loaded, so a refused output path costs no work. The data file and
    // the template are passed along as the files this run reads.
    if (parser.isSet(pdfOption)) {
        // A template named by its file is read too.
        const auto allowed = Files::writableOutput(parser.value(pdfOption),
                                                   {parser.value(dataOption), parser.value(templateOption)});
        if (!allowed)
            return fail(allowed.error());
    }

    // Both options default to "1", so a missing option parses like a given one. Only the lower
    // bound can be checked here: the upper bound of --start depends on the sheet, which isn't
    // known until the template is loaded.
    const auto start = wholeNumber(parser.value(startOption));
    const auto copies = wholeNumber(parser.value(copiesOption));
    if (!start || *start < 1)
        return fail(QStringLiteral("--start needs a whole number of 1 or more."));
    if (!copies || *copies < 1)
        return fail(QStringLiteral("--copies needs a whole number of 1 or more."));

    // Without --date the batch gets the current moment. A given day is set to noon local time,
    // which keeps clear of clock changes around midnight.
    QDateTime printDate = QDateTime::currentDateTime();
    if (parser.isSet(dateOption)) {
        const QDate day = QDate::fromString(parser.value(dateOption), Qt::ISODate);
        if (!day.isValid())
            return fail(QStringLiteral("--date needs a date written YYYY-MM-DD."));
        printDate = QDateTime(day, QTime(12, 0));
    }

    auto design = loadTemplate(parser.value(templateOption));
    if (!design)
        return fail(design.error());
    XLSX::LeftOut leftOut;
    auto table = TableFile::load(parser.value(dataOption), leftOut);
    if (!table)
        return fail(table.error());
    // What the loader left out is a warning and not an error: the run goes on with the rows it
    // has, and the exit status doesn't change.
    if (const auto note = leftOut.message(QLocale::system()))
        QTextStream(stderr) << "tagsmith-export: " << *note << Qt::endl;

    // As on import: joined address columns, lines bound, quantity column chosen.
    const SpreadsheetTable withAddresses = AddressColumns::adding(*table);
    // The joined columns have to exist before this point. The template's mapping, the quantity
    // column and the batch itself all work from withAddresses, so a header bound here is also
    // found in the table the batch reads.
    BatchInput input;
    input.template_ = FieldMapping::autoMap(*design, withAddresses.headers);
    input.quantityColumn = FieldMapping::quantityColumn(withAddresses.headers);
    // A column named on the command line replaces the one picked from the headers. It is looked up
    // first, so a mistyped header ends the run instead of going into the batch. The lookup
    // includes the joined address columns.
    if (parser.isSet(quantityOption)) {
        const QString header = parser.value(quantityOption);
        if (!withAddresses.columnIndex(header))
            return fail(QStringLiteral("The data has no column titled “%1”.").arg(header));
        input.quantityColumn = header;
    }
    input.table = withAddresses;
    input.copies = *copies;
    input.date = printDate;
    input.locale = QLocale::system();
    input.timeZone = QTimeZone::systemTimeZone();

    // The size is worked out first because its row counts are passed on to expand(), and its note
    // about the caps is printed further down. Both therefore describe the same batch.
    const BatchSize size = Batch::size(input);
    const QList<ResolvedLabel> labels = Batch::expand(input, std::nullopt, size.rowCounts);
    // Counts the issues of kind problem and adds the blank labels; issues of other kinds are
    // skipped. With three issues, two of them problems, and one blank label, the result is 3.
    // Problems are only reported: they neither stop the export nor change the exit status.
    qsizetype problems = 0;
    for (const BatchIssue& issue : Batch::issues(labels, input.template_, Batch::issueLimit))
        problems += issue.kind == BatchIssue::Kind::problem ? 1 : 0;
    problems += LabelRenderer::blankLabels(labels, input.template_, Batch::issueLimit).size();
    // Comes before any output is opened, so an empty batch leaves an existing PDF as it was.
    if (labels.isEmpty())
        return fail(QStringLiteral("No labels to print."));
    // The note the application shows when the caps cut the batch.
    if (const auto note = size.capMessage(QLocale::system()))
        QTextStream(stderr) << "tagsmith-export: " << *note << Qt::endl;

    qint64 pages = 0;
    if (parser.isSet(pdfOption)) {
        // An empty layout means one label a page. It is filled only when a sheet is named, and the
        // --sheet option wins over the template's own sheet.
        std::optional<SheetLayout> layout;
        const std::optional<QString> sheetID =
            parser.isSet(sheetOption) ? std::optional<QString>(parser.value(sheetOption)) : input.template_.sheet;
        if (sheetID) {
            layout = SheetLayout::layout(*sheetID);
            if (!layout)
                return fail(QStringLiteral("There is no label sheet “%1”.").arg(*sheetID));
            // On a sheet of 30 positions, 30 is accepted and 31 refused. The int(*start) casts
            // below are evaluated only when there is a layout, so they come after this check.
            // Without a sheet, --start has no effect.
            if (*start > layout->perSheet())
                return fail(QStringLiteral("--start needs a whole number from 1 to %1 for the sheet “%2”.")
                                .arg(layout->perSheet())
                                .arg(*sheetID));
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit. Any return
        // before that leaves an earlier PDF untouched.
        QSaveFile out(parser.value(pdfOption));
        if (!out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("“%1” couldn’t be written: %2").arg(out.fileName(), out.errorString()));
        const auto written = layout ? LabelExport::writeSheetPDF(out, labels, input.template_, *layout, int(*start))
                                    : LabelExport::writePDF(out, labels, input.template_);
        if (!written) {
            out.cancelWriting();
            return fail(QStringLiteral("The PDF couldn’t be made: %1").arg(written.error().message));
        }
        // Until this succeeds nothing stands under the requested name, so a failed commit is an
        // error even though every page was written.
        if (const auto committed = Files::commit(out); !committed)
            return fail(QStringLiteral("“%1” couldn’t be written: %2").arg(out.fileName(), committed.error()));
        // The start position counts towards the pages: 30 labels from position 2 of a 30-position
        // sheet need a second page.
        pages = layout ? SheetPages::pageCount(labels.size(), *layout, int(*start)) : labels.size();
    } else {
        const QString folder = parser.value(pngOption);
        qint64 dpi = input.template_.print.dpi;
        // The template's resolution is checked only when it will be used, so a template with an
        // unusable value can still be exported by giving --dpi. Both checks use the range 1 to
        // 2400 and should change together; they also keep the int(dpi) cast below in range.
        if (!parser.isSet(dpiOption) && (dpi < 1 || dpi > 2400))
            return fail(QStringLiteral("The template’s resolution (%1 dpi) isn’t from 1 to 2400 dpi; give one with --dpi.")
                            .arg(dpi));
        if (parser.isSet(dpiOption)) {
            const auto given = wholeNumber(parser.value(dpiOption));
            if (!given || *given < 1 || *given > 2400)
                return fail(QStringLiteral("--dpi needs a whole number from 1 to 2400."));
            dpi = *given;
        }
        const QString base = LabelExport::safeName(input.template_.name);
        // Like the application, every picture that can be saved is, and the
        // failures are counted with the first one's reason.
        const auto written = LabelExport::writePNGs(folder, labels, input.template_, int(dpi), base);
        // Pictures already saved stay in the folder, but the command still exits with 1 and prints
        // no result line.
        if (written.failed > 0)
            return fail(QStringLiteral("%1 of %2 files couldn’t be saved: %3")
                            .arg(written.failed)
                            .arg(labels.size())
                            .arg(written.firstFailure));
        pages = labels.size();
    }

    // Reached only when the whole output was written. Nanoseconds become seconds with three
    // decimals, so 1234567890 prints as 1.235.
    QTextStream(stdout) << "labels " << labels.size() << " pages " << pages << " problems " << problems
                        << " seconds " << QString::number(clock.nsecsElapsed() / 1e9, 'f', 3) << Qt::endl;
    return 0;
}
