#include "Shipping/PrintedCheck.h"

#include "Output/PDFFindings.h"
#include "Shipping/LabelFit.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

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
// The white between two lines of a label's text (its tracking number and
// its last words, say) is no more than a line is high; a crop's edge that
// runs through white this narrow with ink on either side has parted two
// lines of one label, where a label's own white margin and the paper beyond
// it leave more. A framed label's frame closes it, whatever lies close
// beyond.
constexpr double lineWhite = 12; // points
// A frame's side is inked nearly all along the edge it runs beside; a line
// of text beside the edge leaves white between its letters.
constexpr double frameAlong = 0.8;
// A rule, a frame or a sheet's cut line is a stroke at most this thick, with
// white after it; a line of text beyond the edge is ink this far deeper too
// (letters are taller than a stroke is thick).
constexpr double strokeThick = 2, letterDeep = 5; // points
// Anti-aliased grey counts as ink from here: a hairline drawn across two
// pixels rows is still ink in each.
constexpr int inkBelow = 192;
// The number a barcode carries, printed as text beside it, belongs with it:
// a line that prints it this close to the bars (in points) is the label's,
// and a crop that stops short of it, leaving it this close beyond its edge,
// has cut the label through the white between the bars and their digits,
// however much paper it leaves round the rest.
constexpr double numberNear = 72, numberJustBeyond = 12;
// Labels side by side stand a ninth of an inch (8 pt) apart or more, and a
// frameless one leaves paper round its ink besides: white this wide running
// across the whole crop, along a barcode's bars, parts two labels. Within one
// label its frame, or its lines of text, run across such white.
constexpr double apartWhite = 5; // points
// A cut line drawn down the white between two labels is no ink of either:
// a line this thin, inked all along the white, doesn't close it.
constexpr double cutLineWidth = 2; // points
// The crop is read again, at the sharpness the converter reads a crop at,
// when the label page reads too few of its codes to say where they lie.
constexpr double rereadDPI = 300;
// A frame round a label is a box of lines at least this long each way (two
// inches: a 4 × 6 in label printed at half its size still has one), unbroken
// but for a pixel here and there; ink in the crop beyond the frame round its
// label's barcode, more than this deep (three lines of small print), is
// something else printed beside the label: a receipt, a note.
constexpr double frameSide = 144, beyondFrame = 36; // points
// A barcode tilted further than this from level doesn't read as upright: a
// label is turned by quarter turns, so an upright one stays close to level.
constexpr double uprightWithin = 30; // degrees
// A label prints its sender and its addressee, a name and an address each,
// besides its barcodes: a page that prints no more than this many lines
// beside its barcodes (their number, a reference, a code that didn't read)
// holds a label's barcode block and not the label.
constexpr int blockLines = 3;
// A barcode's box as read leaves out the ends of its bars and the white
// round them; ink this close to it is the barcode's.
constexpr double barsPad = 3; // points on the label page
// Ink that runs across more than this share of the lines' rows is a rule or
// a frame's side, not a line: even a label's longest column of letters
// leaves the white between its lines.
constexpr double acrossLines = 0.6;
// The white a label leaves between its address and its barcode block is at
// most a few inches even on a 4 × 6 label: ink within this of a crop that
// holds the barcode block alone is the rest of its label.
constexpr double restOfLabel = 144; // points

// The source page round a crop, `reach` points out from it each way within
// the page, drawn grey at the edges' sharpness, with its place on the page
// and its pixels to a point each way; none where nothing of it lies on the
// page or it can't be drawn.
struct SourceLook {
    QImage grey;
    QRectF seen;
    double sx = 1, sy = 1;
};
std::optional<SourceLook> lookAround(const ShippingSourcePage& page, const QRectF& crop, double reach)
{
    const QRectF seen =
        crop.adjusted(-reach, -reach, reach, reach) & QRectF(QPointF(0, 0), ShippingRenderer::size(page));
    if (seen.isEmpty())
        return std::nullopt;
    const auto image = ShippingRenderer::cropImage(page, seen, edgeDPI);
    if (!image)
        return std::nullopt;
    SourceLook look;
    look.grey =
        image->format() == QImage::Format_Grayscale8 ? *image : image->convertToFormat(QImage::Format_Grayscale8);
    look.seen = seen;
    look.sx = look.grey.width() / seen.width();
    look.sy = look.grey.height() / seen.height();
    return look;
}

bool fitsInside(const QSizeF& size, const QSizeF& box)
{
    return (size.width() <= box.width() && size.height() <= box.height()) ||
           (size.height() <= box.width() && size.width() <= box.height());
}

// A barcode's box, read on a picture `size` points large, in those points
// (origin lower left, y up, as the box is kept).
QRectF inPoints(const FoundBarcode& barcode, const QSizeF& size)
{
    return QRectF(barcode.box.x() * size.width(), barcode.box.y() * size.height(), barcode.box.width() * size.width(),
                  barcode.box.height() * size.height());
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
    // Lines where the edge lies in white at most `white` pixels wide, ink
    // on the inside (towards `inward`) and beyond, the ink beyond reaching
    // from `stroke` to `deep` pixels deeper than it starts: letters, not a
    // rule or a cut line.
    int parted(bool vertical, int edge, int inward, int first, int last, int white, int stroke, int deep) const
    {
        const auto at = [&](int line, int i) { return vertical ? dark(i, line) : dark(line, i); };
        int count = 0;
        for (int line = first; line <= last; ++line) {
            int in = 0, out = 1;
            while (in <= white && !at(line, edge + in * inward))
                ++in;
            while (in + out <= white && !at(line, edge - out * inward))
                ++out;
            if (in + out > white)
                continue;
            for (int d = stroke; d <= deep; ++d) {
                if (at(line, edge - (out + d) * inward)) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }
    // Whether one line of pixels inside the edge, within `white`, is inked
    // along nearly all of it: a frame closes the label there.
    bool closed(bool vertical, int edge, int inward, int first, int last, int white) const
    {
        const int lines = last - first + 1;
        for (int i = 0; i <= white && lines > 0; ++i) {
            int inked = 0;
            for (int line = first; line <= last; ++line)
                inked += vertical ? dark(edge + i * inward, line) : dark(line, edge + i * inward);
            if (inked >= frameAlong * lines)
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
    const auto around = lookAround(page, crop, std::max({edgeReach, flushBeyond, lineWhite + letterDeep}) + 1);
    if (!around)
        return false;
    const QImage& grey = around->grey;
    const QRectF seen = around->seen;
    const double sx = around->sx, sy = around->sy;
    const auto column = [&](double x) { return int(std::floor((x - seen.left()) * sx)); };
    // Rows run down from the top of what was drawn; page points run up.
    const auto row = [&](double y) { return int(std::floor((seen.bottom() - y) * sy)); };
    const int reach = std::max(3, int(std::lround(edgeReach * sx)));
    const EdgeLook look{grey};
    const int top = row(crop.bottom()), bottom = row(crop.top()) - 1;
    const int left = column(crop.left()), right = column(crop.right()) - 1;
    const int far = std::max(reach + 1, int(std::lround(flushBeyond * sx)));
    const int white = int(std::lround(lineWhite * sx));
    const int stroke = int(std::ceil(strokeThick * sx)) + 1, deep = int(std::lround(letterDeep * sx));
    // A side at the page's edge has nothing beyond it.
    const int enough = 2, flushEnough = 3, partedEnough = 4;
    const auto cut = [&](bool vertical, int edge, int inward, int first, int last) {
        return look.crossings(vertical, edge, first, last, reach) >= enough ||
               (look.flush(vertical, edge, first, last) >= flushEnough &&
                look.beyond(vertical, edge, -inward, first, last, far)) ||
               (look.parted(vertical, edge, inward, first, last, white, stroke, deep) >= partedEnough &&
                !look.closed(vertical, edge, inward, first, last, white));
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
    if (barcode && !(crop & QRectF(QPointF(0, 0), ShippingRenderer::size(page))).contains(*barcode))
        return false;
    const auto around = lookAround(page, crop, 0);
    if (!around)
        return false;
    const QImage& grey = around->grey;
    const QRectF seen = around->seen;
    const double sx = around->sx, sy = around->sy;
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
        numbers.append({barcode.payload, toSource.mapRect(inPoints(barcode, label))});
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

namespace {

// Lines of print on the label page beside its barcodes, across the bars'
// direction: rows of ink apart from each barcode's box, parted by white.
int linesBesideBarcodes(const QImage& printed, const QSizeF& label, const QList<FoundBarcode>& barcodes)
{
    const QImage grey =
        printed.format() == QImage::Format_Grayscale8 ? printed : printed.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width(), h = grey.height();
    if (w <= 0 || h <= 0 || label.isEmpty())
        return 0;
    const double pad = barsPad * w / label.width();
    // Boxes in pixel rows down from the top.
    QList<QRect> bars;
    double sideways = 0;
    for (const FoundBarcode& barcode : barcodes) {
        const QRectF box(barcode.box.left() * w, (1 - barcode.box.bottom()) * h, barcode.box.width() * w,
                         barcode.box.height() * h);
        bars << box.adjusted(-pad, -pad, pad, pad).toAlignedRect();
        if (barcode.isLinear)
            sideways = std::max(sideways, std::abs(std::sin(barcode.degrees * std::numbers::pi / 180)));
    }
    // The lines run along the bars: down the page when they read sideways.
    const bool down = sideways > std::sqrt(0.5);
    const int across = down ? w : h, along = down ? h : w;
    const auto inked = [&](int i, int j) {
        const int x = down ? i : j, y = down ? j : i;
        return grey.constScanLine(y)[x] < inkBelow &&
               std::none_of(bars.begin(), bars.end(), [&](const QRect& r) { return r.contains(x, y); });
    };
    // A frame's sides or a rule run across the lines, through the white
    // between them: ink that runs across most of the lines' rows is no line.
    QList<int> run(along, 0);
    int first = across, last = -1;
    for (int i = 0; i < across; ++i) {
        bool any = false;
        for (int j = 0; j < along; ++j) {
            if (inked(i, j)) {
                ++run[j];
                any = true;
            }
        }
        if (any) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    }
    QList<bool> rule(along, false);
    for (int j = 0; j < along; ++j)
        rule[j] = last > first && run[j] > acrossLines * (last - first + 1);
    int lines = 0;
    bool before = false;
    for (int i = first; i <= last; ++i) {
        bool any = false;
        for (int j = 0; j < along && !any; ++j)
            any = !rule[j] && inked(i, j);
        if (any && !before)
            ++lines;
        before = any;
    }
    return lines;
}

// Whether the source page shows ink outside the crop, within `reach` of it.
bool inkBeyond(const ShippingSourcePage& page, const QRectF& crop, double reach)
{
    const auto around = lookAround(page, crop, reach);
    if (!around)
        return false;
    const QImage& grey = around->grey;
    const QRectF seen = around->seen;
    const double sx = around->sx, sy = around->sy;
    // The crop and a pixel round it, in pixels down from the top.
    const QRect inside(int(std::floor((crop.left() - seen.left()) * sx)) - 1,
                       int(std::floor((seen.bottom() - crop.bottom()) * sy)) - 1,
                       int(std::ceil(crop.width() * sx)) + 3, int(std::ceil(crop.height() * sy)) + 3);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] < inkBelow && !inside.contains(x, y))
                return true;
        }
    }
    return false;
}

// A routing code: "420" and a ZIP code of 5 or 9 digits, printed beside a
// postal label's tracking barcode. It says where a parcel goes, not which.
bool isRouting(const QString& payload)
{
    const QString digits = digitsOf(payload);
    return lettersAndDigits(payload) == digits && digits.startsWith(QStringLiteral("420")) &&
           (digits.size() == 8 || digits.size() == 12);
}

// A code that can be a label's tracking number, where it lies on the source
// page and whether it reads across (its bars upright there).
struct Placed {
    QString payload;
    QPointF centre;
    bool across = true;
};

bool canBeTracking(const FoundBarcode& barcode)
{
    return barcode.isLinear && lettersAndDigits(barcode.payload).size() >= trackingLength && !isRouting(barcode.payload);
}

// The codes of `barcodes`, read on a picture that `toSource` maps from its
// points (origin lower left, y up, `size` large) onto the source page.
QList<Placed> placed(const QList<FoundBarcode>& barcodes, const QTransform& toSource, const QSizeF& size)
{
    QList<Placed> codes;
    for (const FoundBarcode& barcode : barcodes) {
        if (!canBeTracking(barcode))
            continue;
        const QRectF box = inPoints(barcode, size);
        const double radians = barcode.degrees * std::numbers::pi / 180;
        const QPointF centre = toSource.map(box.center());
        const QPointF along = toSource.map(box.center() + QPointF(std::cos(radians), std::sin(radians))) - centre;
        codes << Placed{barcode.payload, centre, std::abs(along.x()) >= std::abs(along.y())};
    }
    return codes;
}

int distinct(const QList<Placed>& codes)
{
    QSet<QString> payloads;
    for (const Placed& code : codes)
        payloads.insert(code.payload);
    return int(payloads.size());
}

// The bands of white across a picture, each [first, last] of its lines
// (columns, or rows when `rows`), at least `wide` lines wide; a thin line
// inked all along the white, no wider than `thin`, doesn't close a band.
QList<std::pair<int, int>> whiteBands(const QImage& grey, bool rows, int wide, int thin)
{
    const int lines = rows ? grey.height() : grey.width(), length = rows ? grey.width() : grey.height();
    constexpr int stretches = 8;
    // For each line: clear (no ink), or inked in every stretch along it.
    QList<bool> clear(lines, true), ruled(lines, false);
    for (int line = 0; line < lines; ++line) {
        std::array<bool, stretches> inked{};
        for (int at = 0; at < length; ++at) {
            const int x = rows ? at : line, y = rows ? line : at;
            if (grey.constScanLine(y)[x] < inkBelow) {
                clear[line] = false;
                inked[std::min(stretches - 1, at * stretches / std::max(1, length))] = true;
            }
        }
        ruled[line] = std::all_of(inked.begin(), inked.end(), [](bool b) { return b; });
    }
    QList<std::pair<int, int>> bands;
    int line = 0;
    while (line < lines) {
        if (!clear[line]) {
            ++line;
            continue;
        }
        const int first = line;
        bool bridged = false;
        while (line < lines) {
            if (clear[line]) {
                ++line;
                continue;
            }
            // One thin rule with white after it is bridged.
            int end = line;
            while (end < lines && ruled[end] && !clear[end])
                ++end;
            if (bridged || end == line || end - line > thin || end >= lines || !clear[end])
                break;
            bridged = true;
            line = end;
        }
        if (line - first >= wide)
            bands << std::pair(first, line - 1);
        while (line < lines && !clear[line])
            ++line;
    }
    return bands;
}

// How many groups the bands split the codes into, each holding a number no
// other group holds.
int groupsApart(const QList<Placed>& codes, const QList<std::pair<int, int>>& bands, const std::function<int(const Placed&)>& at)
{
    QHash<int, QSet<QString>> byGroup;
    for (const Placed& code : codes) {
        const int line = at(code);
        int group = 0;
        bool inside = false;
        for (const auto& [first, last] : bands) {
            if (line > last)
                ++group;
            else if (line >= first)
                inside = true;
        }
        if (!inside)
            byGroup[group].insert(code.payload);
    }
    int count = 0;
    for (auto it = byGroup.cbegin(); it != byGroup.cend(); ++it) {
        QSet<QString> others;
        for (auto other = byGroup.cbegin(); other != byGroup.cend(); ++other) {
            if (other.key() != it.key())
                others += other.value();
        }
        count += !(it.value() - others).isEmpty();
    }
    return count;
}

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

} // namespace

bool barcodeBlockAlone(const ShippingSourcePage& page, const QRectF& crop, const QSizeF& label, const QImage& printed,
                       const QList<FoundBarcode>& barcodes)
{
    if (std::none_of(barcodes.begin(), barcodes.end(), [](const FoundBarcode& b) { return b.isLinear; }))
        return false;
    return linesBesideBarcodes(printed, label, barcodes) <= blockLines && inkBeyond(page, crop, restOfLabel);
}

int labelsApart(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
                const QList<FoundBarcode>& barcodes, const QSet<QString>& source)
{
    if (crop.isEmpty())
        return 0;
    bool invertible = false;
    const QTransform toSource = LabelFit::transform(crop, turn, label).inverted(&invertible);
    QList<Placed> codes = invertible ? placed(barcodes, toSource, label) : QList<Placed>();
    int numbers = 0;
    for (const QString& payload : source)
        numbers += lettersAndDigits(payload).size() >= trackingLength && !isRouting(payload);
    if (distinct(codes) < 2 && numbers >= 2) {
        // Where the numbers lie is read on the crop itself.
        if (const auto image = ShippingRenderer::cropImage(page, crop, rereadDPI)) {
            const QTransform onCrop = QTransform::fromScale(crop.width() / image->width(),
                                                            crop.height() / image->height()) *
                                      QTransform::fromTranslate(crop.left(), crop.top());
            codes = placed(BarcodeReader::read(*image), onCrop, image->size());
        }
    }
    if (distinct(codes) < 2)
        return distinct(codes);
    // What lies past the page's edge is paper.
    const auto around = lookAround(page, crop, 0);
    if (!around)
        return 1;
    const QImage& grey = around->grey;
    const QRectF seen = around->seen;
    const double sx = around->sx, sy = around->sy;
    const int wide = std::max(2, int(std::lround(apartWhite * sx)));
    const int thin = std::max(1, int(std::lround(cutLineWidth * sx)));
    int most = 1;
    // White down the crop parts codes that read across, white across it
    // codes that read down.
    if (std::any_of(codes.begin(), codes.end(), [](const Placed& code) { return code.across; })) {
        most = std::max(most, groupsApart(codes, whiteBands(grey, false, wide, thin), [&](const Placed& code) {
                            return int(std::floor((code.centre.x() - seen.left()) * sx));
                        }));
    }
    if (std::any_of(codes.begin(), codes.end(), [](const Placed& code) { return !code.across; })) {
        // Rows run down from the top of what was drawn; page points run up.
        most = std::max(most, groupsApart(codes, whiteBands(grey, true, wide, thin), [&](const Placed& code) {
                            return int(std::floor((seen.bottom() - code.centre.y()) * sy));
                        }));
    }
    return most;
}

Printed look(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& label,
             const std::optional<QImage>& printed, const QSet<QString>& source)
{
    Printed result;
    if (printed)
        result.barcodes = BarcodeReader::read(*printed);
    result.source = source;
    result.crossed = inkCrossesEdge(page, crop) || numberLeftOut(page, crop, turn, label, result.barcodes, source) ||
                     (printed && barcodeBlockAlone(page, crop, label, *printed, result.barcodes));
    result.apart = labelsApart(page, crop, turn, label, result.barcodes, source);
    // Where the label page's main barcode lies on the source page, where it
    // reads; the largest frame in the crop where none does.
    bool invertible = false;
    const QTransform toSource = LabelFit::transform(crop, turn, label).inverted(&invertible);
    if (!result.crossed && invertible) {
        std::optional<QPointF> centre;
        if (const FoundBarcode* main = mainBarcode(result.barcodes))
            centre = toSource.map(inPoints(*main, label).center());
        result.crossed = inkBesideFrame(page, crop, centre);
    }
    result.crop = crop.size();
    result.scale = LabelFit::scale(crop, turn, label);
    return result;
}

namespace {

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
        const int labels = std::max(labelsOf(page.barcodes, page.source), page.apart) + int(carried.size());
        if (labels > 1)
            findings << Finding{i, Fault::labels, labels};
        // Of a page holding several labels only that is said: they may be
        // turned apart, and turning the page would help none of them.
        if (const FoundBarcode* main = mainBarcode(page.barcodes);
            labels <= 1 && main && std::abs(main->degrees) > uprightWithin)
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
