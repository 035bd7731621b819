/*
 * Turns the labels a scan found into an ordered list of output pages, draws each page, and words
 * what the user is told about scans, refusals and barcode checks. A page holds only a kind and a
 * position, so drawing needs the same items list the pages were built from. Label and slip pages
 * resolve to an area of a source page and go to ShippingRenderer, while stickers are resolved as a
 * batch of one and go to LabelRenderer. The message functions turn zero-based positions into
 * labels counted from 1, and an empty result means there is nothing to say.
 */
#include "Shipping/ShippingJob.h"

#include "Batch/Batch.h"
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"
#include "Shipping/ConverterMeasures.h"
#include "Shipping/ScanCheck.h"
#include "Shipping/ShippingSource.h"

#include <QHashFunctions>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace VodudAde {

// Mixes in both fields that equality compares, so the label, slip and sticker of one position
// count as different keys in a hash.
size_t qHash(const ShippingPage& page, size_t seed)
{
    return qHashMulti(seed, int(page.kind), page.position);
}

QList<LabelSize> ShippingSizes::all()
{
    // Built on the first call and kept; callers get a QList that shares this data until they
    // change it.
    static const QList<LabelSize> sizes{LabelSize::inches(4, 6), LabelSize::millimeters(100, 150),
                                        LabelSize::inches(4, 4)};
    return sizes;
}

namespace ShippingJob {

namespace {

// "Page 3" or "Pages 1–3, 5".
QString pagePrefix(const QList<int>& pages)
{
    // The sorted copy without duplicates serves only to choose the singular or plural word: {3, 3}
    // is one page and starts with “Page”. The list itself is worded from the pages as given.
    // Callers here make sure the list isn't empty, since an empty one would start with “Pages”.
    QList<int> unique = pages;
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    return (unique.size() == 1 ? QStringLiteral("Page ") : QStringLiteral("Pages ")) + PDFFindings::list(pages);
}

} // namespace

QList<ShippingPage> pages(const QList<ShippingItem>& items, const ShippingOptions& options, bool hasSticker)
{
    // The order here is the print order, each label followed at once by its own extras. With slips
    // and the sticker on, and a slip only for the first of two items, the result is label 0, slip
    // 0, sticker 0, label 1, sticker 1.
    QList<ShippingPage> result;
    for (int i = 0; i < items.size(); ++i) {
        result << ShippingPage::label(i);
        if (options.packingSlips && items[i].slip)
            result << ShippingPage::slip(i);
        // Needs both a sticker at hand and the option on, so no sticker page is listed that
        // drawSticker would have no template for.
        if (hasSticker && options.sticker)
            result << ShippingPage::sticker(i);
    }
    return result;
}

LabelTemplate sticker(const LabelTemplate& base, const ShippingOptions& options)
{
    // Works on a copy, so the user's template keeps its own size, sheet and margin.
    LabelTemplate result = base;
    result.size = options.size;
    result.print = options.print;
    result.sheet.reset();
    // Raises a small margin but never lowers a large one: 10 becomes 16, 20 stays 20.
    result.margin = std::max(result.margin, 16.0);
    return result;
}

ResolvedLabel singleLabel(const LabelTemplate& label)
{
    BatchInput input;
    input.template_ = label;
    input.copies = 1;
    // Taken at each call, so a date on the sticker follows the moment it is drawn, not the moment
    // the job was set up.
    input.date = QDateTime::currentDateTime();
    input.locale = QLocale();
    input.timeZone = QTimeZone::systemTimeZone();
    return Batch::sample(input, 0);
}

std::optional<ShippingSlip> sourceArea(const ShippingPage& page, const QList<ShippingItem>& items)
{
    // Tested before the list is indexed, so a page built from a longer items list gives none
    // instead of reading past the end.
    if (page.kind == ShippingPage::Kind::sticker || page.position < 0 || page.position >= items.size())
        return std::nullopt;
    const ShippingItem& item = items[page.position];
    // The item's slip is itself optional, so an item without one gives none here too.
    if (page.kind == ShippingPage::Kind::slip)
        return item.slip;
    // A label takes the same form as a slip (page, crop, turn), which lets draw treat both kinds
    // alike.
    return ShippingSlip{item.page, item.crop, item.turn};
}

void drawSticker(const ShippingOptions& options, const std::optional<LabelTemplate>& stickerTemplate, Canvas& canvas,
                 const Calibration& calibration, InkMode ink)
{
    if (!stickerTemplate)
        return;
    // The template is adapted before it is resolved, so the label is both resolved and drawn at
    // the options' size.
    const LabelTemplate label = sticker(*stickerTemplate, options);
    const ResolvedLabel resolved = singleLabel(label);
    canvas.save();
    canvas.setFill(Qt::white);
    // Filled before the print transform is applied, so the white covers the whole printed page
    // from its origin and isn't shifted or turned along with the sticker.
    canvas.fillRect(QRectF(QPointF(0, 0), ShippingRenderer::printedPageSize(options.size, options.print)));
    canvas.concat(ShippingRenderer::printTransform(options.size, options.print, calibration));
    LabelRenderer::draw(resolved, label, canvas, ink);
    // Undoes the fill colour and the transform, so the next drawing on this canvas starts from the
    // caller's state.
    canvas.restore();
}

bool draw(const ShippingPage& page, const ShippingSource& source, const QList<ShippingItem>& items,
          const ShippingOptions& options, const std::optional<LabelTemplate>& stickerTemplate, Canvas& canvas,
          const Calibration& calibration, InkMode ink, bool antialias)
{
    // Handled first because a sticker has no source area: sourceArea gives none for it, and the
    // page would then be passed over without drawing.
    if (page.kind == ShippingPage::Kind::sticker) {
        drawSticker(options, stickerTemplate, canvas, calibration, ink);
        return true;
    }
    const auto area = sourceArea(page, items);
    // Nothing to draw counts as success, so a false result keeps one meaning: the renderer failed
    // on a page that is there.
    if (!area)
        return true;
    const int sourcePage = area->page;
    const QRectF crop = area->crop;
    const QuarterTurn turn = area->turn;
    // Items count source pages from 0 while the source counts them from 1, so an item on page 2
    // asks for page 3.
    const auto pdfPage = source.page(sourcePage + 1);
    if (!pdfPage)
        return true;
    // The antialias flag picks the route as well as the smoothing: without it the page goes
    // through drawPrinterPage, with it through drawPage.
    if (!antialias)
        return ShippingRenderer::drawPrinterPage(*pdfPage, crop, turn, options.size, options.print, canvas,
                                                 calibration);
    return ShippingRenderer::drawPage(*pdfPage, crop, turn, options.size, options.print, canvas, calibration, true);
}

QString redactionNote(const QList<int>& pages)
{
    return pagePrefix(pages) + QStringLiteral(
               ": redactions are marked but not applied, so the words are still there. Such a page isn’t shown, "
               "printed or saved. Apply them in the app that made them, save the PDF and open it again.");
}

namespace {

// The areas that look like labels and weren't converted; `noneConverted`
// when the scan found no label at all.
std::optional<QString> unreadNote(const QList<ShippingDetector::PageArea>& areas, bool noneConverted)
{
    // Must come first: the flags below start out true and would stay true for an empty list,
    // reporting labels that don't exist.
    if (areas.isEmpty())
        return std::nullopt;
    QList<int> pages;
    // Each flag survives only if every area meets its test, so one area of a good size among
    // several small ones leads to the general wording at the end.
    bool small = true, tiny = true;
    for (const ShippingDetector::PageArea& area : areas) {
        pages << area.page;
        // Measures the longer side, so a narrow but long area doesn't count as small.
        small = small && std::max(area.rect.width(), area.rect.height()) < ConverterMeasures::tooSmallToRead;
        tiny = tiny && !ScanCheck::largeEnoughForALabel(area.rect.size());
    }
    // Counts areas, not pages: two areas on page 3 are worded as “2 labels” after a prefix for a
    // single page.
    const qsizetype n = areas.size();
    const QString prefix = pagePrefix(pages) + QStringLiteral(": ");
    // Tested before the small case, as areas can pass both tests and being too small to convert is
    // the stronger reason.
    if (tiny) {
        const QString found = n == 1 ? QStringLiteral("a label was found, but it is printed too small to convert")
                                     : QStringLiteral("%1 labels were found, but they are printed too small to convert")
                                           .arg(n);
        const QString notConverted =
            n == 1 ? QStringLiteral("a label wasn’t converted: it is printed too small to convert")
                   : QStringLiteral("%1 more labels weren’t converted: they are printed too small to convert").arg(n);
        // With no label converted the note says labels “were found”; otherwise it says “more
        // labels weren’t converted”, so that it adds to the labels the user already sees.
        return prefix + (noneConverted ? found : notConverted) +
               QStringLiteral(". Download the labels again at full size, one to a page.");
    }
    if (small) {
        const QString found = n == 1 ? QStringLiteral("a label was found, but it is printed too small for its "
                                                      "barcode to read")
                                     : QStringLiteral("%1 labels were found, but they are printed too small for their "
                                                      "barcodes to read")
                                           .arg(n);
        const QString notConverted =
            n == 1 ? QStringLiteral("a label wasn’t converted: it is printed too small for its barcode to read")
                   : QStringLiteral("%1 more labels weren’t converted: they are printed too small for their barcodes "
                                    "to read")
                         .arg(n);
        return prefix + (noneConverted ? found : notConverted) +
               QStringLiteral(". Download the labels again at full size, one to a page.");
    }
    const QString what = n == 1 ? QStringLiteral("an area that looks like a label wasn’t converted: no barcode on it "
                                                 "reads")
                                : QStringLiteral("%1 areas that look like labels weren’t converted: no barcode on them "
                                                 "reads")
                                      .arg(n);
    return prefix + what +
           QStringLiteral(". Try another layout under “Where the label is”, or download the labels again.");
}

// Labels converted that the scan can't stand behind: cut, or not upright.
QStringList unsureNotes(const QList<ShippingDetector::Unsure>& unsure)
{
    QList<int> cut, turned;
    // The sum binds tighter than the stream operator, so the item's number plus one is what is
    // appended: item 0 is shown as label 1. Any doubt other than turned lands in the cut list.
    for (const ShippingDetector::Unsure& label : unsure)
        (label.why == ShippingDetector::Doubt::turned ? turned : cut) << label.item + 1;
    QStringList notes;
    if (cut.size() == 1)
        notes << QStringLiteral("Label %1 may be cut short: ink that goes with its barcode lies outside its box. Drag "
                                "its box around the whole label.")
                     .arg(cut.first());
    else if (cut.size() > 1)
        notes << QStringLiteral("Labels %1 may be cut short: ink that goes with their barcodes lies outside their "
                                "boxes. Drag each box around the whole label.")
                     .arg(PDFFindings::list(cut));
    if (turned.size() == 1)
        notes << QStringLiteral("Label %1 may not stand upright: its barcode reads turned. Turn it with Turn Left or "
                                "Turn Right.")
                     .arg(turned.first());
    else if (turned.size() > 1)
        notes << QStringLiteral("Labels %1 may not stand upright: their barcodes read turned. Turn each with Turn Left "
                                "or Turn Right.")
                     .arg(PDFFindings::list(turned));
    return notes;
}

// Labels that take in the barcodes of several labels.
std::optional<QString> crowdedNote(const QList<ShippingDetector::Crowded>& crowded)
{
    if (crowded.isEmpty())
        return std::nullopt;
    // Needed only for the plural wording, which names the labels together and leaves out how many
    // each holds; a single label is named with its own count.
    QList<int> numbers;
    for (const ShippingDetector::Crowded& label : crowded)
        numbers << label.item + 1;
    const QString which = crowded.size() == 1
                              ? QStringLiteral("Label %1 holds %2 labels")
                                    .arg(crowded.first().item + 1)
                                    .arg(crowded.first().labels)
                              : QStringLiteral("Labels %1 each hold several labels").arg(PDFFindings::list(numbers));
    return which + QStringLiteral(" set too close together to cut apart, which would print shrunk onto one. ") +
           (crowded.size() == 1 ? QStringLiteral("Drag its box") : QStringLiteral("Drag each box")) +
           QStringLiteral(" around one label, or download the labels again one to a page.");
}

} // namespace

std::optional<QString> missedNote(const ShippingDetector::ShippingScan& scan)
{
    // Each part adds its note only when it has something to report, so several can appear
    // together, from unread areas through to the pages past the limit.
    QStringList notes;
    if (const auto unread = unreadNote(scan.unreadAreas, scan.items.isEmpty()))
        notes << *unread;
    if (const auto crowded = crowdedNote(scan.crowdedLabels))
        notes << *crowded;
    notes << unsureNotes(scan.unsureLabels);
    if (!scan.strayBarcodePages.isEmpty())
        notes << pagePrefix(scan.strayBarcodePages) +
                     QStringLiteral(": a barcode reads outside every label found, so a label may have been missed. "
                                    "Try another layout under “Where the label is”.");
    const int scanned = scan.pageCount, pagesLeft = scan.pagesLeft;
    // A single page left is named by its number, the one after the last scanned: 200 scanned and 1
    // left names page 201. With 5 left, the note gives the number 5 instead.
    if (pagesLeft > 0)
        notes << (pagesLeft == 1 ? QStringLiteral("Only the first %1 pages were looked at; page %2 wasn’t. Open it "
                                                  "as a PDF of its own.")
                                       .arg(scanned)
                                       .arg(scanned + 1)
                                 : QStringLiteral("Only the first %1 pages were looked at; the other %2 weren’t. Open "
                                                  "them as a PDF of their own.")
                                       .arg(scanned)
                                       .arg(pagesLeft));
    if (notes.isEmpty())
        return std::nullopt;
    return notes.join(QStringLiteral("\n\n"));
}

QList<PrintedCheck::Finding> printedFindings(const QList<std::optional<ConversionCheck>>& checks)
{
    QList<std::optional<PrintedCheck::Printed>> printed;
    for (const std::optional<ConversionCheck>& check : checks)
        printed << (check ? check->printed : std::nullopt);
    return PrintedCheck::judge(printed);
}

namespace {

// Whether `finding` says why the barcodes of a label whose barcodes were
// lost don't read: its box holds other labels, cuts it, splits it or is
// larger than a label, each of which shrinks or cuts the bars.
bool explainsLost(const PrintedCheck::Finding& finding, const QList<std::optional<ConversionCheck>>& checks)
{
    // QList::value gives an empty optional for a position outside the list, so such a finding
    // explains nothing. A turned label is left out because its turn isn't taken as the reason for
    // the loss.
    const std::optional<ConversionCheck>& check = checks.value(finding.label);
    return check && !check->isOK() && finding.fault != PrintedCheck::Fault::turned;
}

QString labelsNamed(const QList<int>& numbers)
{
    return (numbers.size() == 1 ? QStringLiteral("Label ") : QStringLiteral("Labels ")) + PDFFindings::list(numbers);
}

} // namespace

QStringList checkWarnings(const QList<std::optional<ConversionCheck>>& checks, bool lostAsked)
{
    QList<int> shrunk, unread;
    for (int i = 0; i < checks.size(); ++i) {
        if (!checks[i])
            continue;
        // Shrunk wins over unread: a label that is both appears only in the shrunk line, since
        // adjusting the crop is the advice to follow first.
        if (checks[i]->shrunk)
            shrunk << i + 1;
        else if (checks[i]->before.isEmpty())
            unread << i + 1;
    }
    QStringList lines;
    if (!shrunk.isEmpty())
        lines << labelsNamed(shrunk) +
                     QStringLiteral(": the drawing comes out far smaller than the label, so it won’t scan. Adjust the "
                                    "crop to the label.");
    if (!unread.isEmpty())
        lines << labelsNamed(unread) +
                     QStringLiteral(": no barcode could be read on the PDF, so whether the label scans couldn’t be "
                                    "checked. Look at it before you use it.");
    // The label pages as they print, judged together. What the lines above
    // or the lost barcodes' message already say isn't said again.
    QList<PrintedCheck::Finding> findings = printedFindings(checks);
    findings.removeIf([&](const PrintedCheck::Finding& finding) {
        // Relies on findings naming only labels that have a check; one without a check goes to the
        // judge as none.
        const ConversionCheck& check = *checks[finding.label];
        // Drops a turned finding for a label whose barcodes were lost, whether or not the question
        // was asked, and a “more” finding for a label the shrunk line already names. Findings that
        // explain a loss go only when lostAsked says that message has been shown.
        return (finding.fault == PrintedCheck::Fault::turned && !check.isOK()) ||
               (finding.fault == PrintedCheck::Fault::more && check.shrunk) ||
               (lostAsked && explainsLost(finding, checks));
    });
    lines << PrintedCheck::notes(findings);
    return lines;
}

QString lostTitle(int lost)
{
    // Only exactly one lost label gets the singular title; any other number is put into the
    // plural.
    if (lost == 1)
        return QStringLiteral("A barcode may not scan");
    return QStringLiteral("Barcodes on ") + QString::number(lost) + QStringLiteral(" labels may not scan");
}

namespace {

// What a barcode that reads on the PDF but not once converted points to.
QString lostAtTheSharpness(qint64 dpi)
{
    // Starts in mid-sentence, as each caller puts its own subject in front: “It ” or “Labels 2, 4:
    // the barcode ”.
    return QStringLiteral("reads on the PDF but not on the 4×6 label at your printer’s sharpness (") +
           QString::number(dpi) +
           QStringLiteral(" dpi). Check the box doesn’t cut through the barcode, and that the printer sharpness under "
                          "Printer matches your printer’s box.");
}

} // namespace

QString lostText(qint64 dpi)
{
    return QStringLiteral("It ") + lostAtTheSharpness(dpi);
}

QString lostText(qint64 dpi, const QList<std::optional<ConversionCheck>>& checks)
{
    QList<PrintedCheck::Finding> findings = printedFindings(checks);
    // Keeps exactly the findings that checkWarnings drops when lostAsked is true, so between them
    // the two messages state each such finding once. Both rest on explainsLost and must change
    // together.
    findings.removeIf([&](const PrintedCheck::Finding& finding) { return !explainsLost(finding, checks); });
    // A set, because one label can have several findings and needs to be marked as explained only
    // once.
    QSet<int> explained;
    for (const PrintedCheck::Finding& finding : findings)
        explained << finding.label;
    QList<int> others;
    for (int i = 0; i < checks.size(); ++i) {
        // Collects labels whose barcodes were lost with no finding to explain it. If labels 1 and
        // 3 were lost and only label 1 has a finding, label 3 alone gets the sharpness advice.
        if (checks[i] && !checks[i]->isOK() && !explained.contains(i))
            others << i + 1;
    }
    QStringList lines = PrintedCheck::notes(findings);
    // Without any explanation, the general text about sharpness stands for all the lost labels and
    // no numbers are listed.
    if (lines.isEmpty())
        return lostText(dpi);
    if (!others.isEmpty())
        lines << labelsNamed(others) + QStringLiteral(": the barcode ") + lostAtTheSharpness(dpi);
    return lines.join(QStringLiteral("\n\n"));
}

QString noLabelTitle(const QString& fileName)
{
    return QStringLiteral("No label was found in “") + fileName + QStringLiteral("”");
}

QString noLabelNote(const ShippingDetector::ShippingScan& scan)
{
    // Pages the scan never reached, barcodes it read outside any label or
    // areas that look like labels mean the label may well be there: say so
    // rather than call the pages blank.
    if (const auto missed = missedNote(scan))
        return *missed;
    return QStringLiteral("The pages look blank. Try another layout under “Where the label is”, or download the label "
                          "again.");
}

std::optional<QString> refusal(const PDFFindings& findings)
{
    QStringList notes;
    // The reasons are tested independently, so a page with both marked redactions and a password
    // field is named in both notes and the user can fix them in one go.
    if (!findings.redactionPages.isEmpty())
        notes << redactionNote(findings.redactionPages);
    if (!findings.lostPages.isEmpty()) {
        notes << pagePrefix(findings.lostPages) +
                     QStringLiteral(": content that shows on screen would be missing. Download the label again, or "
                                    "save a flattened copy from the app that made it.");
    }
    if (!findings.secretPages.isEmpty()) {
        notes << pagePrefix(findings.secretPages) +
                     QStringLiteral(": a password field would print what was typed in it, in plain text. Clear the "
                                    "field, or save a flattened copy from the app that filled it in.");
    }
    // None, not an empty string, tells the caller that nothing stands in the way.
    if (notes.isEmpty())
        return std::nullopt;
    return notes.join(QStringLiteral("\n\n"));
}

QStringList warnings(const PDFFindings& findings, bool textLost)
{
    QStringList lines;
    if (!findings.hiddenPages.isEmpty())
        lines << pagePrefix(findings.hiddenPages) + QStringLiteral(": content on layers that are off may show.");
    if (!findings.coveredPages.isEmpty()) {
        lines << pagePrefix(findings.coveredPages) +
                     QStringLiteral(": something added on top covers words. In a saved PDF the words under it can "
                                    "still be copied.");
    }
    if (!findings.leftOutPages.isEmpty())
        lines << pagePrefix(findings.leftOutPages) + QStringLiteral(": some marks can’t be drawn and will be missing.");
    if (!findings.unsureFieldPages.isEmpty()) {
        // The names may come out empty though pages are listed; the line then speaks of “filled-in
        // fields” in general.
        const QString names = PDFFindings::names(findings.fieldNames);
        lines << pagePrefix(findings.unsureFieldPages) + QStringLiteral(": ") +
                     (names.isEmpty() ? QStringLiteral("filled-in fields")
                                      : QStringLiteral("the filled-in fields ") + names) +
                     QStringLiteral(" can’t be drawn the way readers show them and will be missing. Print the label "
                                    "to a PDF file from your PDF viewer, and open that copy.");
    }
    if (!findings.xfaPages.isEmpty()) {
        lines << QStringLiteral("The label holds an XFA form with no fields to fall back on: what Adobe Reader shows "
                                "may differ from these pages.");
    }
    // Comes from the caller, not from the findings, and names no page because only a single flag
    // is handed in.
    if (textLost) {
        lines << QStringLiteral(
            "Some words in the saved PDF look right but can’t be searched or copied, because of their fonts.");
    }
    return lines;
}

} // namespace ShippingJob

} // namespace VodudAde
