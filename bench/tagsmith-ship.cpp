// tagsmith-ship: the shipping-label conversion as a command, for measuring
// and for checking the converted PDF with other tools. It does what Save PDF
// does in the application.
//
//   tagsmith-ship IN.pdf [--layout PRESET] [--size 4x6|100x150mm|4x4]
//                 [--dpi N] [--slips] --pdf OUT.pdf
//   tagsmith-ship --samples OUT.pdf
//
// Opens the PDF in the PDF worker (under its limits), finds its labels (with no remembered crops), checks every
// label's barcodes at the printer's sharpness, runs the pre-flight (a refusal
// stops, warnings are said and accepted) and writes the converted PDF.
// Reading a slow document stops at its time, and so does the conversion;
// a page that takes past its own deadline is left out, not the file; what
// each left out is named.
// Prints one line: labels, pages, lost, warnings and seconds; then what the
// scan left behind, what the checks leave in doubt and each warning, in the
// window's words, if anything.
#include "CommandArguments.h"
#include "Core/Allocator.h"
#include "Core/Files.h"
#include "PdfWorker/WorkerPDF.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace VodudAde;

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << message << '\n';
    return 1;
}

int fail(const ShippingSource::Message& message)
{
    return fail(message.title + u'\n' + message.detail);
}

// An output path that exists must be a regular file (or a link to one): a
// device or a pipe is never replaced.
std::optional<LabelSize> sizeFrom(const QString& text)
{
    const QList<LabelSize> sizes = ShippingSizes::all();
    if (text == u"4x6")
        return sizes[0];
    if (text == u"100x150mm")
        return sizes[1];
    if (text == u"4x4")
        return sizes[2];
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    // Ended by a signal (a terminal closed, a `timeout`, a service stopped),
    // it leaves no worker's folder behind.
    PdfWorker::removeFoldersOnSignals();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Allocator::tuneForPageStreams();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Converts a shipping-label PDF into label-size pages."));
    parser.addHelpOption();
    const QCommandLineOption layoutOption(QStringLiteral("layout"), QStringLiteral("Where the label is (a preset)."),
                                          QStringLiteral("PRESET"), QStringLiteral("automatic"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("4x6, 100x150mm or 4x4."),
                                        QStringLiteral("SIZE"), QStringLiteral("4x6"));
    const QCommandLineOption dpiOption(QStringLiteral("dpi"), QStringLiteral("The printer's sharpness for the check."),
                                       QStringLiteral("N"), QStringLiteral("203"));
    const QCommandLineOption slipsOption(QStringLiteral("slips"), QStringLiteral("Add each label's packing slip."));
    const QCommandLineOption pdfOption(QStringLiteral("pdf"), QStringLiteral("The converted PDF."),
                                       QStringLiteral("OUT.pdf"));
    const QCommandLineOption samplesOption(QStringLiteral("samples"), QStringLiteral("Write the sample label PDF."),
                                           QStringLiteral("OUT.pdf"));
    parser.addOptions({layoutOption, sizeOption, dpiOption, slipsOption, pdfOption, samplesOption});
    parser.addPositionalArgument(QStringLiteral("IN.pdf"), QStringLiteral("The label PDF to convert."));
    parser.process(app);
    QElapsedTimer clock;
    clock.start();

    if (parser.isSet(samplesOption)) {
        const QString out = parser.value(samplesOption);
        if (const auto allowed = Files::replaceable(out); !allowed)
            return fail(allowed.error());
        QList<ShippingSamples::Layout> layouts(ShippingSamples::allLayouts.begin(), ShippingSamples::allLayouts.end());
        const ShippingSamples::Samples samples = ShippingSamples::pdf(layouts);
        if (samples.data.isEmpty())
            return fail(QStringLiteral("The samples PDF couldn’t be made."));
        if (auto written = Files::writeAtomically(out, samples.data); !written)
            return fail(QStringLiteral("The samples PDF couldn’t be saved: %1").arg(written.error()));
        qsizetype labels = 0;
        for (const auto& page : samples.placements)
            labels += page.size();
        std::printf("labels %lld pages %lld seconds %.3f\n", (long long)labels, (long long)samples.placements.size(),
                    clock.elapsed() / 1000.0);
        return 0;
    }

    if (parser.positionalArguments().size() != 1 || !parser.isSet(pdfOption))
        return fail(QStringLiteral("Give one label PDF and --pdf OUT.pdf (see --help)."));
    const QString in = parser.positionalArguments().first();
    const QString out = parser.value(pdfOption);
    const QString name = QFileInfo(in).fileName();
    const auto preset = shippingPresetFromRaw(parser.value(layoutOption));
    if (!preset)
        return fail(QStringLiteral("There is no layout named “%1”.").arg(parser.value(layoutOption)));
    const auto size = sizeFrom(parser.value(sizeOption));
    if (!size)
        return fail(QStringLiteral("The size must be 4x6, 100x150mm or 4x4."));
    bool dpiOK = false;
    const int dpi = parser.value(dpiOption).toInt(&dpiOK);
    if (!dpiOK || dpi < 72 || dpi > 2400)
        return fail(QStringLiteral("The sharpness must be a whole number of dots per inch from 72 to 2400."));
    if (const auto allowed = Files::writableOutput(out, {in}); !allowed)
        return fail(allowed.error());

    const auto data = Files::readNative(nativeArgument(argc, argv, in), qint64(256) << 20);
    if (!data)
        return fail(ShippingSource::unreadableFileMessage(name, data.error()));
    const auto source = WorkerPDF::open(*data, std::make_unique<PdfWorker>());
    if (!source)
        return fail(WorkerPDF::message(source.error(), name));
    WorkerPDF& pdf = **source;
    // As Save PDF does, before any label is looked for.
    if (pdf.isPrintOnly())
        return fail(ShippingSource::printOnlyMessage(name));
    const auto refused = [&](PdfWorker::Failure failure) { return fail(WorkerPDF::message(failure, name)); };

    ShippingOptions options;
    options.preset = *preset;
    options.size = *size;
    options.print.dpi = dpi;
    options.packingSlips = parser.isSet(slipsOption);

    // As in the window: the scan and the checks share the document's time,
    // and a label not checked in it counts as read; the conversion then has
    // a time of its own, as Save PDF does, and keeps the labels made in it.
    const WorkerPDF::Budget end = pdf.budgetEnd();
    const auto scanned = pdf.scan(options.preset, {}, {}, end);
    if (!scanned)
        return refused(scanned.error());
    const auto& scan = *scanned;
    const QList<int> slow = scan ? scan->slowPages : QList<int>();
    if (!scan || scan->items.isEmpty())
        return !slow.isEmpty() && scan
                   ? fail(pdf.slowPagesMessage(slow))
                   : fail(ShippingJob::noLabelTitle(name) + u'\n' +
                          ShippingJob::noLabelNote(scan.value_or(ShippingDetector::ShippingScan{})));
    // Each label's check, in the order found.
    struct Checked {
        std::optional<ConversionCheck> check;
        bool lost = false;
        bool unchecked = false;
    };
    QHash<int, Checked> checked; // by the item's id
    for (const ShippingItem& item : scan->items) {
        Checked& label = checked[item.id];
        if (end.passed()) {
            label.unchecked = true;
            continue;
        }
        const auto check = pdf.check(item.page, item.crop, item.turn, QSizeF(size->width, size->height), dpi);
        // A label whose page failed alone counts as lost, as one whose
        // drawing failed in the engine does; one whose page is left out (too
        // slow, or too large for the worker's memory) is left out below.
        if (!check && check.error() != PdfWorker::Failure::page && !pdf.isLeftOut(item.page))
            return refused(check.error());
        label.check = check ? std::optional(*check) : std::nullopt;
        label.lost = !(check && check->isOK());
    }
    // A label whose page takes too long to read is left out, not the file,
    // and named with those the conversion's time leaves out.
    const auto job = pdf.jobFindings(scan->items, options);
    if (!job)
        return refused(job.error());
    QList<ShippingItem> items = job->kept;
    const QList<ShippingItem> slowLabels = job->slow;
    if (items.isEmpty())
        return fail(pdf.lateLabelsMessage(slowLabels, true));
    if (const auto refusal = ShippingJob::refusal(job->findings))
        return fail(QStringLiteral("This label can’t be converted\n") + *refusal);
    const auto converted = pdf.convert(items, options, std::nullopt, pdf.budgetEnd());
    if (!converted)
        return refused(converted.error());
    const QList<ShippingItem> late = slowLabels + items.mid(converted->labels);
    if (converted->late && converted->labels == 0)
        return fail(pdf.lateLabelsMessage(late, true));
    if (!converted->pdf)
        return fail(QStringLiteral("The PDF couldn’t be made."));
    items = items.mid(0, converted->labels);
    QList<std::optional<ConversionCheck>> checks;
    QList<int> unchecked; // 1-based
    QList<int> lostLabels; // 1-based
    for (const ShippingItem& item : items) {
        const Checked& label = checked[item.id];
        checks << label.check;
        if (label.lost)
            lostLabels << int(checks.size());
        if (label.unchecked)
            unchecked << int(checks.size());
    }
    const int lost = int(lostLabels.size());
    const QStringList warnings =
        ShippingJob::warnings(job->findings, !converted->textLost.isEmpty()) + ShippingJob::checkWarnings(checks);
    if (auto written = Files::writeAtomically(out, *converted->pdf); !written)
        return fail(QStringLiteral("The PDF couldn’t be saved: %1").arg(written.error()));
    const qsizetype pages = ShippingJob::pages(items, options, false).size();
    std::printf("labels %lld pages %lld lost %d warnings %lld seconds %.3f\n", (long long)items.size(),
                (long long)pages, lost, (long long)warnings.size(), clock.elapsed() / 1000.0);
    if (const auto missed = ShippingJob::missedNote(*scan))
        std::printf("%s\n%s\n", qPrintable(ShippingJob::missedTitle), qPrintable(*missed));
    if (!slow.isEmpty()) {
        const ShippingSource::Message message = pdf.slowPagesMessage(slow);
        std::printf("%s\n%s\n", qPrintable(message.title), qPrintable(message.detail));
    }
    if (!unchecked.isEmpty())
        std::printf(unchecked.size() == 1 ? "Label %s wasn’t checked in time.\n"
                                          : "Labels %s weren’t checked in time.\n",
                    qPrintable(PDFFindings::list(unchecked)));
    if (!late.isEmpty()) {
        const ShippingSource::Message message = pdf.lateLabelsMessage(late, false);
        std::printf("%s\n%s\n", qPrintable(message.title), qPrintable(message.detail));
    }
    // As the window asks before printing or saving them: the labels that may
    // not scan, then each warning it shows before saving.
    if (!lostLabels.isEmpty())
        std::printf("%s\n%s %s: %s\n", qPrintable(ShippingJob::lostTitle(lost)), lost == 1 ? "Label" : "Labels",
                    qPrintable(PDFFindings::list(lostLabels)), qPrintable(ShippingJob::lostText(dpi)));
    for (const QString& line : warnings)
        std::printf("%s\n", qPrintable(line));
    return 0;
}
