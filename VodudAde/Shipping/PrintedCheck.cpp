#include "Shipping/PrintedCheck.h"

#include "Output/PDFFindings.h"
#include "Shipping/LabelFit.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace VodudAde::PrintedCheck {

namespace {

// The source page is looked at coarsely: a point's hairline still covers a
// pixel, and a page of labels draws in a few milliseconds.
constexpr double edgeDPI = 100;
// Ink is looked for this far each side of an edge: a letter or a frame the
// edge runs through shows on both sides, paper between a label and the
// next leaves one side white.
constexpr double edgeReach = 3; // points
// A crop that stops flush against its ink with more ink just beyond has cut
// the label through the white between two of its lines (the bars and their
// digits, say): a label's crop leaves paper round its ink.
constexpr double flushBeyond = 8; // points
// Anti-aliased grey counts as ink from here: a hairline drawn across two
// pixels rows is still ink in each.
constexpr int inkBelow = 192;
// The number a barcode carries, printed as text beside it, belongs with it:
// a line that prints it this close to the bars (in points) is the label's,
// and a crop that stops short of it, leaving it this close beyond its edge,
// has cut the label through the white between the bars and their digits,
// however much paper it leaves round the rest.
constexpr double numberNear = 72, numberJustBeyond = 12;
// A frame round a label is a box of lines at least this long each way (two
// inches: a 4 × 6 in label printed at half its size still has one), unbroken
// but for a pixel here and there; ink in the crop beyond the frame round its
// label's barcode, more than this deep (three lines of small print), is
// something else printed beside the label: a receipt, a note.
constexpr double frameSide = 144, beyondFrame = 36; // points
// A barcode tilted further than this from level doesn't read as upright: a
// label is turned by quarter turns, so an upright one stays close to level.
constexpr double uprightWithin = 30; // degrees

bool fitsInside(const QSizeF& size, const QSizeF& box)
{
    return (size.width() <= box.width() && size.height() <= box.height()) ||
           (size.height() <= box.width() && size.width() <= box.height());
}

// Counts the pixel rows (along a vertical edge) or columns (along a level
// one) that show ink on the edge itself and on both sides of it.
struct EdgeLook {
    const QImage& grey;
    bool dark(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= grey.width() || y >= grey.height())
            return false;
        return grey.constScanLine(y)[x] < inkBelow;
    }
    // Ink in pixels [from, to] of a row (vertical edge) or a column.
    bool anyDark(bool vertical, int line, int from, int to) const
    {
        if (from > to)
            std::swap(from, to);
        for (int i = from; i <= to; ++i) {
            if (vertical ? dark(i, line) : dark(line, i))
                return true;
        }
        return false;
    }
    // Lines whose ink runs flush up to the edge: inked in the edge's own
    // pixel. A margin of a point or two, blurred by a scan, is no cut.
    int flush(bool vertical, int edge, int first, int last) const
    {
        int count = 0;
        for (int line = first; line <= last; ++line) {
            if (anyDark(vertical, line, edge, edge))
                ++count;
        }
        return count;
    }
    // Whether ink lies beyond the edge, from two pixels out to `far`.
    bool beyond(bool vertical, int edge, int outward, int first, int last, int far) const
    {
        for (int line = first; line <= last; ++line) {
            if (anyDark(vertical, line, edge + 2 * outward, edge + far * outward))
                return true;
        }
        return false;
    }
    int crossings(bool vertical, int edge, int first, int last, int reach) const
    {
        int count = 0;
        for (int line = first; line <= last; ++line) {
            if (anyDark(vertical, line, edge - 1, edge + 1) && anyDark(vertical, line, edge - reach, edge - 2) &&
                anyDark(vertical, line, edge + 2, edge + reach))
                ++count;
        }
        return count;
    }
};

} // namespace

bool inkCrossesEdge(const ShippingSourcePage& page, const QRectF& crop)
{
    const QRectF whole(QPointF(0, 0), ShippingRenderer::size(page));
    const double around = std::max(edgeReach, flushBeyond) + 1;
    const QRectF seen = crop.adjusted(-around, -around, around, around) & whole;
    if (seen.isEmpty())
        return false;
    const auto image = ShippingRenderer::cropImage(page, seen, edgeDPI);
    if (!image)
        return false;
    const QImage grey =
        image->format() == QImage::Format_Grayscale8 ? *image : image->convertToFormat(QImage::Format_Grayscale8);
    const double sx = grey.width() / seen.width(), sy = grey.height() / seen.height();
    const auto column = [&](double x) { return int(std::floor((x - seen.left()) * sx)); };
    // Rows run down from the top of what was drawn; page points run up.
    const auto row = [&](double y) { return int(std::floor((seen.bottom() - y) * sy)); };
    const int reach = std::max(3, int(std::lround(edgeReach * sx)));
    const EdgeLook look{grey};
    const int top = row(crop.bottom()), bottom = row(crop.top()) - 1;
    const int left = column(crop.left()), right = column(crop.right()) - 1;
    const int far = std::max(reach + 1, int(std::lround(flushBeyond * sx)));
    // A side at the page's edge has nothing beyond it.
    const int enough = 2, flushEnough = 3;
    const auto cut = [&](bool vertical, int edge, int inward, int first, int last) {
        return look.crossings(vertical, edge, first, last, reach) >= enough ||
               (look.flush(vertical, edge, first, last) >= flushEnough &&
                look.beyond(vertical, edge, -inward, first, last, far));
    };
    if (crop.left() > whole.left() + 1 && cut(true, left, 1, top, bottom))
        return true;
    if (crop.right() < whole.right() - 1 && cut(true, right, -1, top, bottom))
        return true;
    if (crop.bottom() < whole.bottom() - 1 && cut(false, top, 1, left, right))
        return true;
    return crop.top() > whole.top() + 1 && cut(false, bottom, -1, left, right);
}

namespace {

// The box of lines round a label in a picture of its crop, in pixels, the
// largest that holds `inside` where that is known; none where there is none.
std::optional<QRect> frameRound(const QImage& grey, const std::optional<QPoint>& inside, int side)
{
    const EdgeLook look{grey};
    const int w = grey.width(), h = grey.height();
    // The longest run of ink along each row and each column, a pixel's gap
    // bridged.
    struct Run {
        int line = 0, from = 0, to = -1;
    };
    const auto longest = [&](bool rows, int line) {
        Run best{line}, current{line, 0, -1};
        int gap = 0;
        const int length = rows ? w : h;
        for (int i = 0; i < length; ++i) {
            if (rows ? look.dark(i, line) : look.dark(line, i)) {
                if (current.to < current.from || gap > 1)
                    current.from = i;
                current.to = i;
                gap = 0;
            } else {
                ++gap;
            }
            if (current.to - current.from > best.to - best.from)
                best = current;
        }
        return best;
    };
    QList<Run> rows, columns;
    for (int y = 0; y < h; ++y) {
        if (const Run run = longest(true, y); run.to - run.from + 1 >= side)
            rows << run;
    }
    for (int x = 0; x < w; ++x) {
        if (const Run run = longest(false, x); run.to - run.from + 1 >= side)
            columns << run;
    }
    const int near = 3;
    const auto spans = [&](const Run& run, int from, int to) {
        return run.from <= from + near && run.to >= to - near;
    };
    std::optional<QRect> best;
    for (const Run& top : rows) {
        for (const Run& bottom : rows) {
            if (bottom.line - top.line + 1 < side || std::abs(top.from - bottom.from) > near ||
                std::abs(top.to - bottom.to) > near)
                continue;
            const QRect box(QPoint(std::min(top.from, bottom.from), top.line),
                            QPoint(std::max(top.to, bottom.to), bottom.line));
            if ((inside && !box.contains(*inside)) || (best && box.width() * box.height() <= best->width() * best->height()))
                continue;
            const auto sideAt = [&](int x) {
                return std::any_of(columns.begin(), columns.end(), [&](const Run& c) {
                    return std::abs(c.line - x) <= near && spans(c, box.top(), box.bottom());
                });
            };
            if (sideAt(box.left()) && sideAt(box.right()))
                best = box;
        }
    }
    return best;
}

} // namespace

bool inkBesideFrame(const ShippingSourcePage& page, const QRectF& crop, const std::optional<QPointF>& barcode)
{
    const QRectF whole(QPointF(0, 0), ShippingRenderer::size(page));
    const QRectF seen = crop & whole;
    if (seen.isEmpty() || (barcode && !seen.contains(*barcode)))
        return false;
    const auto image = ShippingRenderer::cropImage(page, seen, edgeDPI);
    if (!image)
        return false;
    const QImage grey =
        image->format() == QImage::Format_Grayscale8 ? *image : image->convertToFormat(QImage::Format_Grayscale8);
    const double sx = grey.width() / seen.width(), sy = grey.height() / seen.height();
    // Rows run down from the top of what was drawn; page points run up.
    std::optional<QPoint> inside;
    if (barcode)
        inside = QPoint(int((barcode->x() - seen.left()) * sx), int((seen.bottom() - barcode->y()) * sy));
    const auto frame = frameRound(grey, inside, int(std::lround(frameSide * std::min(sx, sy))));
    if (!frame)
        return false;
    // The rows and columns beyond the frame, a pixel off it, that hold ink.
    const EdgeLook look{grey};
    const QRect off = frame->adjusted(-2, -2, 2, 2);
    int left = 0, right = 0, above = 0, below = 0;
    for (int x = 0; x < grey.width(); ++x) {
        if (x >= off.left() && x <= off.right())
            continue;
        if (look.anyDark(false, x, 0, grey.height() - 1))
            ++(x < off.left() ? left : right);
    }
    for (int y = 0; y < grey.height(); ++y) {
        if (y >= off.top() && y <= off.bottom())
            continue;
        if (look.anyDark(true, y, 0, grey.width() - 1))
            ++(y < off.top() ? above : below);
    }
    return std::max(left, right) > beyondFrame * sx || std::max(above, below) > beyondFrame * sy;
}

namespace {

// Letters and digits only, upper case: "1Z 999 AA1" and "1Z999AA1" alike.
QString lettersAndDigits(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            kept += c.toUpper();
    }
    return kept;
}

QString digitsOf(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            kept += c;
    }
    return kept;
}

// Whether a line of text prints a barcode's number: the whole number, or the
// digits a postal barcode prints of its longer payload ("9400 1118 …" of a
// payload that starts with the routing code).
bool printsNumber(const QString& line, const QString& payload)
{
    const QString number = lettersAndDigits(payload);
    if (number.size() >= trackingLength && lettersAndDigits(line).contains(number))
        return true;
    const QString lineDigits = digitsOf(line), payloadDigits = digitsOf(payload);
    return lineDigits.size() >= trackingLength && payloadDigits.size() >= trackingLength &&
           (payloadDigits.contains(lineDigits) || lineDigits.contains(payloadDigits));
}

double distance(const QRectF& a, const QRectF& b)
{
    const double dx = std::max({0.0, a.left() - b.right(), b.left() - a.right()});
    const double dy = std::max({0.0, a.top() - b.bottom(), b.top() - a.bottom()});
    return std::hypot(dx, dy);
}

} // namespace

bool numberLeftOut(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
                   const QList<FoundBarcode>& barcodes, const QSet<QString>& source)
{
    if (!page.source || crop.isEmpty())
        return false;
    bool invertible = false;
    const QTransform toSource = LabelFit::transform(crop, turn, label).inverted(&invertible);
    if (!invertible)
        return false;
    // Each number with where its bars lie on the source page, where a read
    // of the label page tells.
    QList<std::pair<QString, std::optional<QRectF>>> numbers;
    for (const FoundBarcode& barcode : barcodes) {
        const QRectF printedBox(barcode.box.x() * label.width(), barcode.box.y() * label.height(),
                                barcode.box.width() * label.width(), barcode.box.height() * label.height());
        numbers.append({barcode.payload, toSource.mapRect(printedBox)});
    }
    for (const QString& payload : source) {
        if (std::none_of(barcodes.begin(), barcodes.end(), [&](const FoundBarcode& b) { return b.payload == payload; }))
            numbers.append({payload, std::nullopt});
    }
    numbers.removeIf([](const auto& number) { return lettersAndDigits(number.first).size() < trackingLength; });
    if (numbers.isEmpty())
        return false;
    QList<FaithfulPDF::TextLine> lines = page.source->pdf().textLines(page.index);
    const QTransform upright = page.uprightTransform();
    for (FaithfulPDF::TextLine& line : lines)
        line.bounds = upright.mapRect(line.bounds);
    for (const auto& [payload, bars] : numbers) {
        bool inside = false, leftOut = false;
        for (const FaithfulPDF::TextLine& line : lines) {
            if ((bars && distance(line.bounds, *bars) > numberNear) || !printsNumber(line.text, payload))
                continue;
            if (crop.contains(line.bounds))
                inside = true;
            else if (distance(line.bounds, crop) <= numberJustBeyond)
                leftOut = true;
        }
        if (leftOut && !inside)
            return true;
    }
    return false;
}

Printed look(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
             const std::optional<QImage>& printed, const QSet<QString>& source)
{
    Printed result;
    if (printed)
        result.barcodes = BarcodeReader::read(*printed);
    result.source = source;
    result.crossed = inkCrossesEdge(page, crop) || numberLeftOut(page, crop, turn, label, result.barcodes, source);
    // Where the label page's main barcode lies on the source page, where it
    // reads; the largest frame in the crop where none does.
    const FoundBarcode* main = nullptr;
    for (const FoundBarcode& barcode : result.barcodes) {
        if (barcode.isLinear && (!main || barcode.box.width() * barcode.box.height() >
                                              main->box.width() * main->box.height()))
            main = &barcode;
    }
    bool invertible = false;
    const QTransform toSource = LabelFit::transform(crop, turn, label).inverted(&invertible);
    if (!result.crossed && invertible) {
        std::optional<QPointF> centre;
        if (main)
            centre = toSource.map(
                QPointF(main->box.center().x() * label.width(), main->box.center().y() * label.height()));
        result.crossed = inkBesideFrame(page, crop, centre);
    }
    result.crop = crop.size();
    result.scale = LabelFit::scale(crop, turn, label);
    return result;
}

namespace {

bool isTracking(const FoundBarcode& barcode)
{
    return barcode.isLinear && barcode.payload.size() >= trackingLength;
}

// A payload read on the source, kind unknown, that can be a tracking number:
// long enough, letters and digits only (a 2D code's text is an address or a
// record, with spaces and marks).
bool looksLikeANumber(const QString& payload)
{
    return payload.size() >= trackingLength &&
           std::all_of(payload.begin(), payload.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; });
}

// How many labels' tracking numbers one page's linear codes are: codes of
// one kind and length with different numbers are labels alike, as on a
// sheet; codes of other kinds are one label's several codes.
// What was read on the source crop carries no kind: there, numbers of one
// length are taken as alike.
int labelsOf(const QList<FoundBarcode>& barcodes, const QSet<QString>& source)
{
    QHash<QString, QSet<QString>> kinds, lengths;
    for (const FoundBarcode& barcode : barcodes) {
        if (isTracking(barcode))
            kinds[barcode.symbology + u'/' + QString::number(barcode.payload.size())].insert(barcode.payload);
    }
    for (const QString& payload : source) {
        if (looksLikeANumber(payload))
            lengths[QString::number(payload.size())].insert(payload);
    }
    int most = 0;
    for (const QSet<QString>& numbers : std::as_const(kinds))
        most = std::max(most, int(numbers.size()));
    for (const QSet<QString>& numbers : std::as_const(lengths))
        most = std::max(most, int(numbers.size()));
    return most;
}

// The page's main barcode: its longest linear one, the widest of equals.
const FoundBarcode* mainBarcode(const QList<FoundBarcode>& barcodes)
{
    const FoundBarcode* main = nullptr;
    for (const FoundBarcode& barcode : barcodes) {
        if (!barcode.isLinear)
            continue;
        if (!main || barcode.payload.size() > main->payload.size() ||
            (barcode.payload.size() == main->payload.size() &&
             barcode.box.width() * barcode.box.height() > main->box.width() * main->box.height()))
            main = &barcode;
    }
    return main;
}

bool fitsALabel(const QSizeF& crop)
{
    return fitsInside(crop, largestLabel) || fitsInside(crop, largestStrip);
}

} // namespace

QList<Finding> judge(const QList<std::optional<Printed>>& pages)
{
    // Every tracking number read as a linear code on any page.
    QSet<QString> known;
    for (const auto& page : pages) {
        if (!page)
            continue;
        for (const FoundBarcode& barcode : page->barcodes) {
            if (isTracking(barcode))
                known.insert(barcode.payload);
        }
        for (const QString& payload : page->source) {
            if (looksLikeANumber(payload))
                known.insert(payload);
        }
    }
    QList<Finding> findings;
    // Which pages print each number, in page order.
    QMap<QString, QList<int>> printedOn;
    for (int i = 0; i < pages.size(); ++i) {
        if (!pages[i])
            continue;
        const Printed& page = *pages[i];
        QSet<QString> numbers;
        for (const FoundBarcode& barcode : page.barcodes) {
            if (isTracking(barcode))
                numbers.insert(barcode.payload);
        }
        for (const QString& payload : page.source) {
            if (looksLikeANumber(payload))
                numbers.insert(payload);
        }
        // A 2D code that carries a number no linear code of this page reads
        // is another label's, its own linear code perhaps unread here.
        QSet<QString> carried;
        for (const FoundBarcode& barcode : page.barcodes) {
            if (barcode.isLinear)
                continue;
            for (const QString& number : std::as_const(known)) {
                if (!numbers.contains(number) && barcode.payload.contains(number))
                    carried.insert(number);
            }
        }
        for (const QString& number : numbers + carried)
            printedOn[number] << i;
        const int labels = labelsOf(page.barcodes, page.source) + int(carried.size());
        if (labels > 1)
            findings << Finding{i, Fault::labels, labels};
        if (const FoundBarcode* main = mainBarcode(page.barcodes); main && std::abs(main->degrees) > uprightWithin)
            findings << Finding{i, Fault::turned, 0};
        if (page.crossed)
            findings << Finding{i, Fault::cut, 0};
        if (labels <= 1 && !fitsALabel(page.crop))
            findings << Finding{i, Fault::more, int(std::lround(100 * page.scale))};
    }
    // Each pair of pages that print one number, named once.
    QSet<std::pair<int, int>> pairs;
    for (const QList<int>& on : std::as_const(printedOn)) {
        for (int k = 1; k < on.size(); ++k) {
            if (on[k] != on[0] && !pairs.contains({on[0], on[k]})) {
                pairs.insert({on[0], on[k]});
                findings << Finding{on[k], Fault::twice, on[0]};
            }
        }
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding& a, const Finding& b) { return a.fault < b.fault; });
    return findings;
}

QStringList notes(const QList<Finding>& findings)
{
    QHash<Fault, QList<int>> by;
    for (const Finding& finding : findings)
        by[finding.fault] << finding.label + 1;
    const auto one = [&](Fault fault) { return by.value(fault).size() == 1; };
    const auto list = [&](Fault fault) { return PDFFindings::list(by.value(fault)); };
    QStringList lines;
    for (const Finding& finding : findings) {
        if (finding.fault != Fault::labels || !one(Fault::labels))
            continue;
        lines << QStringLiteral("Label %1 holds %2 labels: their tracking barcodes would print together on one page. "
                                "Drag its box around one label.")
                     .arg(finding.label + 1)
                     .arg(finding.count);
    }
    if (by.value(Fault::labels).size() > 1)
        lines << QStringLiteral("Labels %1 each hold several labels: their tracking barcodes would print together. "
                                "Drag each box around one label.")
                     .arg(list(Fault::labels));
    for (const Finding& finding : findings) {
        if (finding.fault == Fault::twice)
            lines << QStringLiteral("Labels %1 and %2 print the same tracking number: one label is printed twice, "
                                    "perhaps split between them. Drag one box around the whole label.")
                         .arg(finding.count + 1)
                         .arg(finding.label + 1);
    }
    if (!by.value(Fault::turned).isEmpty())
        lines << (one(Fault::turned)
                      ? QStringLiteral("Label %1 doesn’t print upright: its barcode reads turned. Turn it with Turn "
                                       "Left or Turn Right.")
                      : QStringLiteral("Labels %1 don’t print upright: their barcodes read turned. Turn each with "
                                       "Turn Left or Turn Right."))
                     .arg(list(Fault::turned));
    if (!by.value(Fault::cut).isEmpty())
        lines << (one(Fault::cut) ? QStringLiteral("Label %1 may be cut short: its box runs through the label or "
                                                   "leaves part of it out. Drag its box around the whole label, and "
                                                   "no further.")
                                  : QStringLiteral("Labels %1 may be cut short: their boxes run through the labels or "
                                                   "leave parts of them out. Drag each box around the whole label, "
                                                   "and no further."))
                     .arg(list(Fault::cut));
    for (const Finding& finding : findings) {
        if (finding.fault != Fault::more || !one(Fault::more))
            continue;
        lines << QStringLiteral("Label %1 holds more than the label: its box is larger than any shipping label, so "
                                "the label prints at %2% of its size. Drag its box around the label alone.")
                     .arg(finding.label + 1)
                     .arg(QLocale().toString(finding.count));
    }
    if (by.value(Fault::more).size() > 1)
        lines << QStringLiteral("Labels %1 hold more than the label: their boxes are larger than any shipping label, "
                                "so the labels print shrunk. Drag each box around the label alone.")
                     .arg(list(Fault::more));
    return lines;
}

QStringList labelNotes(const QList<Finding>& findings, int label)
{
    QStringList lines;
    for (const Finding& finding : findings) {
        // A number printed twice is said on both pages that print it.
        if (finding.fault == Fault::twice && finding.count == label) {
            lines << QStringLiteral("It prints the same tracking number as label %1.").arg(finding.label + 1);
            continue;
        }
        if (finding.label != label)
            continue;
        switch (finding.fault) {
        case Fault::labels:
            lines << QStringLiteral("Its box holds %1 labels, which would print together.").arg(finding.count);
            break;
        case Fault::twice:
            lines << QStringLiteral("It prints the same tracking number as label %1.").arg(finding.count + 1);
            break;
        case Fault::turned: lines << QStringLiteral("It doesn’t print upright."); break;
        case Fault::cut: lines << QStringLiteral("Its box may cut the label short."); break;
        case Fault::more:
            lines << QStringLiteral("Its box holds more than the label, which prints at %1% of its size.")
                         .arg(QLocale().toString(finding.count));
            break;
        }
    }
    return lines;
}

} // namespace VodudAde::PrintedCheck
