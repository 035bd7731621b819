#pragma once
// A conversion job: the label-size output pages made from the labels found
// on a source PDF (label, its packing slip, a sticker), the wording of what
// the source's findings refuse or warn about, and the job drawn for a printer
// or saved as one PDF.
#include "Model/InkMode.h"
#include "Batch/ResolvedLabel.h"
#include "Model/LabelTemplate.h"
#include "Output/Calibration.h"
#include "Output/PDFFindings.h"
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/ShippingDetector.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace VodudAde {

class Canvas;
class ShippingSource;

// One output page: the label, the packing slip or the sticker of the item at
// a position of the items list handed in (not the item's id).
struct ShippingPage {
    enum class Kind { label, slip, sticker };
    Kind kind = Kind::label;
    int position = 0;

    static ShippingPage label(int position) { return {Kind::label, position}; }
    static ShippingPage slip(int position) { return {Kind::slip, position}; }
    static ShippingPage sticker(int position) { return {Kind::sticker, position}; }

    bool operator==(const ShippingPage&) const = default;
};

size_t qHash(const ShippingPage& page, size_t seed = 0);

namespace ShippingSizes {
// The label sizes offered for shipping labels: 4 × 6 in, 100 × 150 mm, 4 × 4 in.
QList<LabelSize> all();
} // namespace ShippingSizes

namespace ShippingJob {

// For each item: its label, its slip when packing slips are on and it has
// one, a sticker when one is held and chosen.
QList<ShippingPage> pages(const QList<ShippingItem>& items, const ShippingOptions& options, bool hasSticker);

// The sticker as it prints after each label: the options' size and print
// settings, never on a sheet, a margin of at least 16 pt.
LabelTemplate sticker(const LabelTemplate& base, const ShippingOptions& options);

// The one label of a template, as a batch of one copy dated now in this
// computer's locale and time zone.
ResolvedLabel singleLabel(const LabelTemplate& label);

// The source page, crop and turn a label or slip page draws; none for a
// sticker, or a position or slip that isn't there.
std::optional<ShippingSlip> sourceArea(const ShippingPage& page, const QList<ShippingItem>& items);

// The sticker page, as draw makes it; nothing without a template.
void drawSticker(const ShippingOptions& options, const std::optional<LabelTemplate>& sticker, Canvas& canvas,
                 const Calibration& calibration, InkMode ink);

// Draws one output page, origin at the page's lower left: label and slip
// pages for a printer (no antialiasing) as the picture the barcode check
// reads, at the options' resolution, placed at the label's exact size; with
// antialiasing as the source draws them; the sticker through the label
// renderer in the given ink. False only when a source page can't be drawn; a
// position, slip, page or sticker that isn't there draws nothing.
bool draw(const ShippingPage& page, const ShippingSource& source, const QList<ShippingItem>& items,
          const ShippingOptions& options, const std::optional<LabelTemplate>& sticker, Canvas& canvas,
          const Calibration& calibration, InkMode ink, bool antialias = false);

// The findings of the source pages the job uses: its labels' pages, and
// its slips' pages when packing slips are on.
QList<int> findingPages(const QList<ShippingItem>& items, const ShippingOptions& options, int pageCount);
PDFFindings findings(const ShippingSource& source, const QList<ShippingItem>& items, const ShippingOptions& options);

// The job saved as one PDF of label-size pages, never turned, nudged or
// calibrated; nothing for a refused or print-only source, a refusal, no
// pages, or a label or slip page that can't be drawn. Running out of memory
// throws std::bad_alloc, for the caller to tell apart from a page that
// can't be drawn.
std::optional<QByteArray> pdf(const QByteArray& data, const QList<ShippingItem>& items,
                              const ShippingOptions& options, const std::optional<LabelTemplate>& sticker);
// The same within a time: `timeUp` is asked as each label begins, and once
// it says so the PDF holds the labels before, with their slips and stickers.
// `labels` is how many: fewer than the items when the time ran out; 0, and no
// bytes, when it ran out before the first. None for what `pdf` refuses.
struct Made {
    QByteArray pdf;
    int labels = 0;
};
using TimeUp = std::function<bool()>;
std::optional<Made> pdf(const QByteArray& data, const QList<ShippingItem>& items, const ShippingOptions& options,
                        const std::optional<LabelTemplate>& sticker, const TimeUp& timeUp);
// The same from a source already open (its pages already prepared for
// drawing, as a scan and the checks leave them).
std::optional<Made> pdf(const ShippingSource& source, const QList<ShippingItem>& items, const ShippingOptions& options,
                        const std::optional<LabelTemplate>& sticker, const TimeUp& timeUp);

// What stops a conversion: pending redactions, lost content, password fields;
// the notes joined by an empty line. None when nothing refuses.
std::optional<QString> refusal(const PDFFindings& findings);
QString redactionNote(const QList<int>& pages);
// What a scan left behind: areas that look like labels where no barcode
// reads, labels that take in several, pages whose barcodes lie in no label
// found, and pages past those looked at; none when nothing was. Notes joined
// by an empty line.
inline const QString missedTitle = QStringLiteral("Some labels may be missing");
std::optional<QString> missedNote(const ShippingDetector::ShippingScan& scan);
// A scan that found no label at all: what is said, naming what the scan left
// behind when it left anything.
QString noLabelTitle(const QString& fileName);
QString noLabelNote(const ShippingDetector::ShippingScan& scan);
// What the user confirms before printing or saving.
QStringList warnings(const PDFFindings& findings, bool textLost);
// What the labels' barcode checks leave in doubt, also confirmed before
// printing or saving: labels (counted from 1 in the order given) shrunk to a
// speck, labels whose barcode couldn't be read on the PDF to check, and what
// the label pages show as they print, judged together (PrintedCheck). A label
// not checked (none) is left out. `lostAsked`: the question about lost
// barcodes (lostText with these checks) came first, so what it named of the
// labels whose barcodes were lost isn't said again.
QStringList checkWarnings(const QList<std::optional<ConversionCheck>>& checks, bool lostAsked = false);
// The label pages of `checks` as they print, judged together (PrintedCheck);
// a label not checked (none) takes part in nothing.
QList<PrintedCheck::Finding> printedFindings(const QList<std::optional<ConversionCheck>>& checks);
// Labels whose barcode reads on the PDF but not once converted at the
// printer's sharpness: "A barcode may not scan", or "Barcodes on 3 labels
// may not scan", and what to check.
QString lostTitle(int lost);
QString lostText(qint64 dpi);
// What to check, for the labels of `checks` whose barcodes were lost: where
// their pages as they print show why (a box holding several labels, a label
// cut short or split, a box larger than a label), that is said, and the
// printer's sharpness is named only for the others.
QString lostText(qint64 dpi, const QList<std::optional<ConversionCheck>>& checks);

} // namespace ShippingJob

} // namespace VodudAde
