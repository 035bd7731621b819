/*
 * Draws envelope fronts, back flaps, an alignment sheet and preview images on a Canvas, in points
 * with y up. drawFront and drawFlap take their boxes from EnvelopeLayout and pass each text block
 * to drawBlock, where fittedLines settles line breaks and size and Typeset supplies both the
 * measuring and the finished lines. For printing, drawPage puts the printer's transform on the
 * canvas before the drawing runs; image scales the canvas instead. Fonts are looked up once per
 * thread and family and then kept, so a family installed later isn't noticed by a thread that has
 * already asked for it.
 */
#include "Envelopes/EnvelopeRenderer.h"

#include "Envelopes/EnvelopeLayout.h"

#include <QColorSpace>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace VodudAde::EnvelopeRenderer {

namespace {

using std::numbers::pi;

// Whether the family has a face of bold weight or more. Qt would otherwise
// embolden the regular face, which no printer's font has.
bool hasBoldFace(const QString& family)
{
    static thread_local QHash<QString, bool> known;
    if (const auto it = known.constFind(family); it != known.cend())
        return *it;
    bool bold = false;
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::weight(family, style) >= QFont::Bold && !QFontDatabase::italic(family, style))
            bold = true;
    }
    known.insert(family, bold);
    return bold;
}

// The design name TextFont is given: "" (the system font) for a family
// that is not installed under exactly that name, so neither the font table
// nor a match ignoring case picks a look-alike.
QString installedOrSystem(const QString& family)
{
    if (family.isEmpty())
        return QString();
    static thread_local QHash<QString, bool> installed;
    auto it = installed.constFind(family);
    if (it == installed.cend())
        it = installed.insert(family, QFontDatabase::families().contains(family));
    return *it ? family : QString();
}

// fittedLines starts at maxSize and goes down to readable before it breaks any line; minSize is
// the last floor, used when breaking isn't enough. The address block uses 8 and 5.
struct Block {
    double maxSize;
    bool boldFirst;
    double readable;
    double minSize;
    BlockAlignment alignment;
};

double widest(const QStringList& lines, const Measure& measure, int boldLines, double size)
{
    double out = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out = std::max(out, measure.width(lines[i], size, i < boldLines));
    return out;
}

bool fits(const QStringList& lines, const Measure& measure, int boldLines, double size, QSizeF box)
{
    return widest(lines, measure, boldLines, size) <= box.width()
        && double(lines.size()) * measure.lineHeight(size) <= box.height();
}

// Half-point steps down from maxSize while above the floor; the floor
// itself is never tried.
double search(const QStringList& lines, const Measure& measure, int boldLines, QSizeF box, double maxSize,
              double floor)
{
    // Written to catch NaN as well; an infinite maxSize would never step down to the floor.
    if (!(maxSize > floor) || !std::isfinite(maxSize))
        return floor;
    for (int k = 0;; ++k) {
        // From 17 with a floor of 8 the sizes tried are 17, 16.5 and so on to 8.5; a result of 8
        // is therefore untested, and a caller that must know calls fits.
        const double z = maxSize - 0.5 * k;
        if (!(z > floor))
            return floor;
        if (fits(lines, measure, boldLines, z, box))
            return z;
    }
}

// A block's lines, each set once in its family: fitting measures them at
// every size it tries, and drawing scales the same layouts to the size
// chosen (setting a line is the dearest part of an envelope). The parts of
// a line broken in two are measured as any text, their widths kept by the
// font, and set again if drawn: a pasted street of thousands of words is
// measured in many pieces, and none is kept set.
class Typeset {
public:
    Typeset(const QStringList& lines, const QString& family)
        : m_regular(font(family, 12, false)), m_bold(font(family, 12, true))
    {
        for (const QString& line : lines)
            m_lines.insert(line, {});
    }

    TextLine line(const QString& text, bool bold, double size)
    {
        if (const TextLine* set = ofBlock(text, bold))
            return set->atSize(size);
        return Fonts::line(text, (bold ? m_bold : m_regular).withSize(size));
    }

    Measure measure()
    {
        // Both functions hold this, so the Measure mustn't outlive the Typeset it came from.
        return Measure{
            [this](const QString& text, double size, bool bold) {
                const TextFont sized = (bold ? m_bold : m_regular).withSize(size);
                const TextLine* set = text.isEmpty() || !(size > 0) ? nullptr : ofBlock(text, bold);
                if (!set)
                    return double(sized.width(text));
                // The width grows with the scale, so one layout serves every size: 120 points wide
                // becomes 80 where the new scale is two thirds of the old.
                return set->width() / set->font().scale() * sized.scale();
            },
            [this](double size) { return m_regular.withSize(size).lineHeight(); },
        };
    }

    const TextFont& regular() const { return m_regular; }

private:
    // The block's own line set, or none for any other text.
    const TextLine* ofBlock(const QString& text, bool bold)
    {
        const auto it = m_lines.find(text);
        if (it == m_lines.end())
            return nullptr;
        // Slot 0 is regular and 1 bold, each set on first use. The pointer returned stays good
        // because m_lines takes no new keys after the constructor.
        std::optional<TextLine>& set = (*it)[bold ? 1 : 0];
        if (!set)
            set = Fonts::line(text, bold ? m_bold : m_regular);
        return &*set;
    }

    TextFont m_regular, m_bold;
    QHash<QString, std::array<std::optional<TextLine>, 2>> m_lines; // each line set regular, bold
};

void drawBlock(const QStringList& lines, const EnvelopeDesign& design, const QRectF& box, const Block& block,
               Canvas& canvas)
{
    Typeset set(lines, design.fontFamily);
    const Fitted fitted = fittedLines(lines, set.measure(), box.size(), block.maxSize, block.boldFirst,
                                      block.readable, block.minSize);
    QList<TextLine> typeset;
    double widestLine = 0;
    for (qsizetype i = 0; i < fitted.lines.size(); ++i) {
        typeset.append(set.line(fitted.lines[i], i < fitted.boldLines, fitted.size));
        widestLine = std::max(widestLine, typeset.last().width());
    }
    const TextFont regular = set.regular().withSize(fitted.size);
    const double lh = regular.lineHeight();
    const double n = double(typeset.size());
    canvas.save();
    canvas.setFill(design.textColor.qColor());
    // The block of n line heights centred vertically in the box.
    const double firstBaseline = midY(box) + n * lh / 2 - regular.ascent();
    // With y up, baselines go down by subtracting: a box centred on 100, three lines of 12 and an
    // ascent of 9 put them at 109, 97 and 85.
    for (qsizetype i = 0; i < typeset.size(); ++i) {
        double x = minX(box);
        // centeredBlock gives all lines the same left edge: in a box from 0 to 200 a widest line
        // of 120 starts them at 40. The min keeps that edge inside the box when a line is wider
        // than it. centered places each line by its own width.
        switch (block.alignment) {
        case BlockAlignment::leading: break;
        case BlockAlignment::centeredBlock: x = midX(box) - 0.5 * std::min(box.width(), widestLine); break;
        case BlockAlignment::centered: x = midX(box) - 0.5 * typeset[i].width(); break;
        }
        canvas.drawLine(typeset[i], QPointF(x, firstBaseline - double(i) * lh));
    }
    canvas.restore();
}

QPointF along(QPointF from, double angle, double length)
{
    return from + QPointF(std::cos(angle), std::sin(angle)) * length;
}

// The winding rule merges overlapping shapes that run the same way round, such as the tree's
// tiers; Qt's default odd-even rule would leave holes where they overlap.
QPainterPath windingPath()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Six arms 60 degrees apart, the first straight up, each with two pairs of barbs at 45 degrees.
// The minimum line width takes over below about s = 22.
void drawSnowflake(Canvas& canvas, QPointF c, double s)
{
    canvas.setLineWidth(std::max(0.045 * s, 1.0));
    const double r = 0.46 * s;
    QPainterPath path = windingPath();
    auto segment = [&path](QPointF from, QPointF to) {
        path.moveTo(from);
        path.lineTo(to);
    };
    for (int k = 0; k < 6; ++k) {
        const double a = k * pi / 3 + pi / 2;
        segment(c, along(c, a, r));
        const QPointF p = along(c, a, 0.55 * r);
        segment(p, along(p, a - pi / 4, 0.18 * s));
        segment(p, along(p, a + pi / 4, 0.18 * s));
        const QPointF q = along(c, a, 0.8 * r);
        segment(q, along(q, a - pi / 4, 0.12 * s));
        segment(q, along(q, a + pi / 4, 0.12 * s));
    }
    canvas.strokePath(path);
}

void drawStar(Canvas& canvas, QPointF c, double s)
{
    QPainterPath path = windingPath();
    for (int k = 0; k < 10; ++k) {
        const QPointF p = along(c, pi / 2 + k * pi / 5, k % 2 == 0 ? 0.48 * s : 0.2 * s);
        if (k == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    canvas.fillPath(path);
}

void drawTree(Canvas& canvas, QPointF c, double x0, double y0, double s)
{
    QPainterPath path = windingPath();
    // Each row holds the side inset, the base height and the tip height as fractions of s. Each
    // base after the first lies below the tip of the tier before (0.42 under 0.58, 0.6 under
    // 0.78), so the tiers join into one shape.
    const double tiers[3][3] = {{0.025, 0.22, 0.58}, {0.125, 0.42, 0.78}, {0.225, 0.6, 0.98}};
    for (const auto& t : tiers) {
        path.moveTo(x0 + t[0] * s, y0 + t[1] * s);
        path.lineTo(x0 + (1 - t[0]) * s, y0 + t[1] * s);
        path.lineTo(c.x(), y0 + t[2] * s);
        path.closeSubpath();
    }
    path.addRect(QRectF(c.x() - 0.06 * s, y0 + 0.04 * s, 0.12 * s, 0.2 * s));
    canvas.fillPath(path);
}

void drawOrnament(Canvas& canvas, QPointF c, double x0, double y0, double s)
{
    // The ball ends at 0.74 s, the cap spans 0.72 s to 0.82 s and the ring begins at 0.81 s, so
    // each part overlaps the next and no gap shows.
    const QRectF ball(x0 + 0.14 * s, y0 + 0.02 * s, 0.72 * s, 0.72 * s);
    QPainterPath shape = windingPath();
    shape.addEllipse(ball);
    shape.addRect(QRectF(c.x() - 0.1 * s, maxY(ball) - 0.02 * s, 0.2 * s, 0.1 * s));
    canvas.fillPath(shape);

    canvas.setLineWidth(std::max(0.035 * s, 1.0));
    QPainterPath hanger;
    hanger.addEllipse(QRectF(c.x() - 0.06 * s, maxY(ball) + 0.07 * s, 0.12 * s, 0.12 * s));
    canvas.strokePath(hanger);

    canvas.setStroke(QColor::fromRgbF(1, 1, 1, 0.85));
    canvas.setLineWidth(std::max(0.05 * s, 1.0));
    canvas.strokeLine(QPointF(minX(ball) + 0.06 * s, midY(ball)), QPointF(maxX(ball) - 0.06 * s, midY(ball)));
}

void drawHolly(Canvas& canvas, QPointF c, double s, const LabelColor& color)
{
    // The berries are drawn in berry whatever the colour chosen, so leaves of that same colour
    // change to pine to stay distinct.
    const LabelColor leaf = color == EnvelopeDesign::berry ? EnvelopeDesign::pine : color;
    canvas.setFill(leaf.qColor());
    const struct {
        QPointF centre;
        double angle;
    } leaves[] = {{c + QPointF(-0.22 * s, 0.1 * s), 5 * pi / 6}, {c + QPointF(0.22 * s, 0.1 * s), pi / 6}};
    // The move comes before the turn, so each leaf turns about its own centre; restore undoes both
    // before the next leaf, while the fill set outside the loop stays.
    for (const auto& l : leaves) {
        canvas.save();
        canvas.translate(l.centre.x(), l.centre.y());
        canvas.concat(QTransform().rotateRadians(l.angle));
        QPainterPath shape = windingPath();
        shape.moveTo(-0.26 * s, 0);
        shape.quadTo(0, 0.2 * s, 0.26 * s, 0);
        shape.quadTo(0, -0.2 * s, -0.26 * s, 0);
        shape.closeSubpath();
        canvas.fillPath(shape);
        canvas.setStroke(QColor::fromRgbF(1, 1, 1, 0.7));
        canvas.setLineWidth(std::max(0.02 * s, 0.5));
        canvas.strokeLine(QPointF(-0.2 * s, 0), QPointF(0.2 * s, 0));
        canvas.restore();
    }
    canvas.setFill(EnvelopeDesign::berry.qColor());
    QPainterPath berries = windingPath();
    const double d = 0.16 * s;
    for (const QPointF corner : {QPointF(-0.08, -0.1), QPointF(-0.17, -0.2), QPointF(0.01, -0.2)})
        berries.addEllipse(QRectF(c + corner * s, QSizeF(d, d)));
    canvas.fillPath(berries);
}

void drawHeart(Canvas& canvas, QPointF c, double x0, double y0, double s)
{
    const QPointF tip(c.x(), y0 + 0.08 * s);
    QPainterPath path = windingPath();
    path.moveTo(tip);
    // The second curve mirrors the first. Some control points lie slightly outside the square, but
    // the outline itself stays inside, reaching about 0.8 s at the top.
    path.cubicTo(QPointF(x0 - 0.05 * s, y0 + 0.45 * s), QPointF(x0 + 0.2 * s, y0 + 1.02 * s),
                 QPointF(c.x(), y0 + 0.72 * s));
    path.cubicTo(QPointF(x0 + s - 0.2 * s, y0 + 1.02 * s), QPointF(x0 + s + 0.05 * s, y0 + 0.45 * s), tip);
    path.closeSubpath();
    canvas.fillPath(path);
}

} // namespace

// A bold request for a family without a bold face gets the regular one, and a family that isn't
// installed gets the system font. The cache is keyed by the name asked for and holds 12 point
// fonts, resized on return.
TextFont font(const QString& family, double size, bool bold)
{
    // Made once a family and weight: every block of every envelope asks.
    static thread_local QHash<QString, TextFont> made[2];
    auto& fonts = made[bold ? 1 : 0];
    auto it = fonts.constFind(family);
    if (it == fonts.cend()) {
        const QString name = installedOrSystem(family);
        const bool real = bold && hasBoldFace(Fonts::family(name));
        it = fonts.insert(family, TextFont(name, 12, real ? QFont::Bold : QFont::Normal));
    }
    return it->withSize(size);
}

Measure Measure::fonts(const QString& family)
{
    // Resolved once: asking the font database on every measurement would
    // dominate the size search.
    const TextFont regular = font(family, 12, false);
    const TextFont bold = font(family, 12, true);
    // The fonts are captured by value, so this Measure, unlike the one from Typeset, depends on no
    // object that must be kept alive.
    return Measure{
        [regular, bold](const QString& text, double size, bool isBold) {
            return (isBold ? bold : regular).withSize(size).width(text);
        },
        [regular](double size) { return regular.withSize(size).lineHeight(); },
    };
}

// The three sizes grow with the height up to a limit: 297 points high gives 17 for the address
// (17.47 before the limit), 9.9 for the return address and about 11.4 for the flap.
double addressMaxSize(QSizeF envelope) { return std::min(envelope.height() / 17, 17.0); }
double returnMaxSize(QSizeF envelope) { return std::min(envelope.height() / 30, 11.0); }
double flapMaxSize(QSizeF envelope) { return std::min(envelope.height() / 26, 12.0); }

double fitSize(const QStringList& lines, const Measure& measure, QSizeF box, double maxSize, double minSize,
               int boldLines)
{
    if (lines.isEmpty())
        return maxSize;
    return search(lines, measure, boldLines, box, maxSize, minSize);
}

double fitSize(const QStringList& lines, const QString& family, QSizeF box, double maxSize, double minSize,
               int boldLines)
{
    return fitSize(lines, Measure::fonts(family), box, maxSize, minSize, boldLines);
}

// Replaces one line by two at the space that leaves the wider part as narrow as possible. The last
// line is never broken, nor is a line without a space; with no candidate the result is empty.
std::optional<std::pair<QStringList, int>> breakWidestLine(const QStringList& lines, const Measure& measure,
                                                           int boldLines, double size)
{
    const qsizetype n = lines.size();
    if (n < 2)
        return std::nullopt;
    qsizetype chosen = -1;
    double chosenWidth = 0;
    for (qsizetype i = 0; i <= n - 2; ++i) {
        if (!lines[i].contains(u' '))
            continue;
        const double width = measure.width(lines[i], size, i < boldLines);
        if (chosen < 0 || width > chosenWidth) {
            chosen = i;
            chosenWidth = width;
        }
    }
    if (chosen < 0)
        return std::nullopt;
    const bool bold = chosen < boldLines;
    const QStringList words = lines[chosen].split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return std::nullopt;
    // Split k keeps words [0, k) on the first part. The first part only
    // widens and the second only narrows as k grows, so the narrowest wider
    // part is where they cross: bisection finds it with a few measurements
    // where trying every split costs two per word (minutes for a pasted
    // street of thousands of words).
    const QString joined = words.join(u' ');
    QList<qsizetype> starts{0}; // where word k starts in `joined`
    // One entry more than there are words: "12 Long Street" gives 0, 3, 8 and 15, so split 2 is
    // left(7), "12 Long", and mid(8), "Street".
    for (const QString& word : words)
        starts.append(starts.last() + word.size() + 1);
    const auto first = [&](qsizetype k) { return measure.width(joined.left(starts[k] - 1), size, bold); };
    const auto second = [&](qsizetype k) { return measure.width(joined.mid(starts[k]), size, bold); };
    // The smallest k whose first part is at least as wide as its second
    // (words.size() when there is none).
    qsizetype low = 1, high = words.size();
    // With word widths of 20, 40 and 50 and spaces of 5, split 2 has 65 against 50, so high drops
    // to 2; split 1 has 20 against 95, so low ends at 2.
    while (low < high) {
        const qsizetype k = low + (high - low) / 2;
        if (first(k) >= second(k))
            high = k;
        else
            low = k + 1;
    }
    // Below the crossing the second part is the wider and shrinks with k;
    // from it on the first is and grows: the best split is one of the two
    // beside the crossing, the smaller on equal costs.
    qsizetype best = std::min(low, words.size() - 1);
    // At 1 there is no earlier split to weigh. At words.size() the test stops before cost(low),
    // whose second part would have no words. In the example cost(1) is 95 and cost(2) 65, so best
    // stays 2.
    if (low > 1) {
        const auto cost = [&](qsizetype k) { return std::max(first(k), second(k)); };
        if (low == words.size() || cost(low - 1) <= cost(low))
            best = low - 1;
    }
    QStringList out = lines;
    out[chosen] = joined.left(starts[best] - 1);
    out.insert(chosen + 1, joined.mid(starts[best]));
    // Both parts of a bold line stay bold, so the bold lines remain the first ones in the list.
    return std::pair{out, bold ? boldLines + 1 : boldLines};
}

// Tries three things in turn: the lines as given down to the readable size, then with up to three
// breaks down to the same size, then both versions down to minSize. The size, lines and bold count
// returned belong together and must be used together.
Fitted fittedLines(const QStringList& lines, const Measure& measure, QSizeF box, double maxSize, bool boldFirst,
                   double readable, double minSize)
{
    if (lines.isEmpty())
        return {lines, maxSize, 0};
    // A small envelope can have a maxSize under readable, as 5 against 6 for the return address at
    // 150 points high; the floor is then maxSize and only that size is tested.
    const double floor = std::min(maxSize, readable);
    const int b = boldFirst ? 1 : 0;
    const double z = search(lines, measure, b, box, maxSize, floor);
    if (fits(lines, measure, b, z, box))
        return {lines, z, b};

    QStringList broken = lines;
    int c = b;
    // Each round breaks the result of the last, choosing the line at the floor size, and searches
    // again from maxSize, as shorter lines may allow a size above the floor.
    for (int round = 0; round < 3; ++round) {
        const auto next = breakWidestLine(broken, measure, c, floor);
        if (!next)
            break;
        broken = next->first;
        c = next->second;
        const double size = search(broken, measure, c, box, maxSize, floor);
        if (fits(broken, measure, c, size, box))
            return {broken, size, c};
    }

    if (maxSize <= minSize)
        return {lines, minSize, b};
    // The broken lines win only when their size is strictly larger. If neither version fits, both
    // searches give minSize and the lines stay as given.
    const double unbrokenSize = search(lines, measure, b, box, maxSize, minSize);
    const double brokenSize = search(broken, measure, c, box, maxSize, minSize);
    if (brokenSize > unbrokenSize)
        return {broken, brokenSize, c};
    return {lines, unbrokenSize, b};
}

Fitted fittedLines(const QStringList& lines, const QString& family, QSizeF box, double maxSize, bool boldFirst,
                   double readable, double minSize)
{
    if (lines.isEmpty())
        return {lines, maxSize, 0};
    return fittedLines(lines, Measure::fonts(family), box, maxSize, boldFirst, readable, minSize);
}

// drawMotif is called even when both addresses are empty. The return address appears only when the
// design places it on the front; drawFlap makes no such test, so its caller decides.
void drawFront(const QStringList& addressLines, const QStringList& returnLines, const EnvelopeDesign& design,
               QSizeF envelope, Canvas& canvas)
{
    const EnvelopeLayout layout(envelope);
    if (design.returnPlacement == ReturnPlacement::front && !returnLines.isEmpty())
        drawBlock(returnLines, design, layout.returnBox,
                  {returnMaxSize(envelope), false, 6, 5, BlockAlignment::leading}, canvas);
    if (!addressLines.isEmpty())
        drawBlock(addressLines, design, layout.addressBox,
                  {addressMaxSize(envelope), design.boldName, 8, 5, BlockAlignment::centeredBlock}, canvas);
    drawMotif(design.motif, layout.motifBox, design.motifColor, canvas);
}

void drawFlap(const QStringList& lines, const EnvelopeDesign& design, QSizeF envelope, Canvas& canvas)
{
    if (lines.isEmpty())
        return;
    const EnvelopeLayout layout(envelope);
    drawBlock(lines, design, layout.flapBox, {flapMaxSize(envelope), false, 7, 5, BlockAlignment::centered},
              canvas);
}

// Works in a square of the box's smaller side at its lower left corner. The colour is set as both
// fill and stroke before the switch, since some motifs only stroke and others only fill.
void drawMotif(EnvelopeMotif motif, const QRectF& box, const LabelColor& color, Canvas& canvas)
{
    if (motif == EnvelopeMotif::none)
        return;
    const double s = std::min(box.width(), box.height());
    const double x0 = box.x();
    const double y0 = box.y();
    const QPointF c(x0 + s / 2, y0 + s / 2);
    canvas.save();
    canvas.setFill(color.qColor());
    canvas.setStroke(color.qColor());
    canvas.setRoundCaps(true);
    switch (motif) {
    case EnvelopeMotif::none: break;
    case EnvelopeMotif::snowflake: drawSnowflake(canvas, c, s); break;
    case EnvelopeMotif::star: drawStar(canvas, c, s); break;
    case EnvelopeMotif::tree: drawTree(canvas, c, x0, y0, s); break;
    case EnvelopeMotif::ornament: drawOrnament(canvas, c, x0, y0, s); break;
    case EnvelopeMotif::holly: drawHolly(canvas, c, s, color); break;
    case EnvelopeMotif::heart: drawHeart(canvas, c, x0, y0, s); break;
    }
    canvas.restore();
}

// The transform is on the canvas before draw runs, so draw works in plain envelope coordinates
// whatever the feed. An empty draw leaves the page as it is.
void drawPage(QSizeF envelope, const EnvelopePrinterSetup& setup, Canvas& canvas,
              const std::function<void(Canvas&)>& draw)
{
    canvas.save();
    canvas.concat(EnvelopeGeometry::transform(envelope, setup));
    if (draw)
        draw(canvas);
    canvas.restore();
}

// setup is used only for the summary text; the nudge and turn take effect only if the canvas
// already carries them, as within drawPage.
void drawAlignmentSheet(QSizeF envelope, const EnvelopePrinterSetup& setup, LengthUnit unit, const QString& title,
                        Canvas& canvas)
{
    const double w = envelope.width();
    const double h = envelope.height();
    const EnvelopeLayout layout(envelope);
    const QColor black(Qt::black);
    const QColor grey = QColor::fromRgbF(0.45, 0.45, 0.45);
    canvas.save();

    // A quarter inch in from every edge.
    const QRectF e(18, 18, w - 36, h - 36);
    canvas.setStroke(black);
    canvas.setLineWidth(0.75);
    canvas.setDash(0, {4, 3});
    canvas.strokeRect(e);
    // Back to solid, or the ticks, cross and boxes would be dashed as well.
    canvas.setDash(0, {});

    // Eighth-inch ticks from the box's top left corner, long at every inch.
    QPainterPath ticks;
    // No page is wider or taller than 14,400 points: no more ticks than that.
    const auto ticksAlong = [](double length) {
        // An envelope 684 wide leaves 648 inside the box, so 72 steps and 73 ticks. The limit is
        // applied before the conversion because a double too large for int can't be converted.
        const double n = std::floor(length / 9);
        return n >= 0 ? int(std::min(n, 1600.0)) : 0; // NaN too
    };
    const int across = ticksAlong(e.width());
    for (int i = 0; i <= across; ++i) {
        ticks.moveTo(minX(e) + 9.0 * i, maxY(e));
        ticks.lineTo(minX(e) + 9.0 * i, maxY(e) - (i % 8 == 0 ? 8 : 4));
    }
    const int down = ticksAlong(e.height());
    for (int j = 0; j <= down; ++j) {
        ticks.moveTo(minX(e), maxY(e) - 9.0 * j);
        ticks.lineTo(minX(e) + (j % 8 == 0 ? 8 : 4), maxY(e) - 9.0 * j);
    }
    canvas.strokePath(ticks);

    QPainterPath cross;
    cross.moveTo(w / 2 - 10, h / 2);
    cross.lineTo(w / 2 + 10, h / 2);
    cross.moveTo(w / 2, h / 2 - 10);
    cross.lineTo(w / 2, h / 2 + 10);
    canvas.strokePath(cross);

    canvas.setStroke(grey);
    canvas.setLineWidth(0.5);
    const std::pair<QRectF, const char*> boxes[] = {
        {layout.returnBox, "Return address"}, {layout.stampBox, "Stamp"}, {layout.addressBox, "Address"}};
    const TextFont labelFont = font(QString(), 7, false);
    canvas.setFill(grey);
    for (const auto& [box, label] : boxes) {
        canvas.strokeRect(box);
        canvas.drawLine(Fonts::line(QString::fromUtf8(label), labelFont),
                        QPointF(minX(box) + 3, maxY(box) - labelFont.ascent() - 2));
    }

    const TextFont textFont = font(QString(), std::min(h / 40, 8.0), false);
    const double lh = textFont.lineHeight();
    const QStringList lines{
        title,
        QStringLiteral("The dashed box should sit 1/4 in (6 mm) from every edge."),
        setup.summary(unit),
        QStringLiteral(u"If it\u2019s off, use the nudge buttons on the Envelopes tab and print this again."),
    };
    canvas.setFill(black);
    // The four baselines lie 2, 0.8, -0.4 and -1.6 line heights above the middle, each line
    // centred by its own width.
    double y = midY(e) + 2 * lh;
    for (const QString& text : lines) {
        const TextLine line = Fonts::line(text, textFont);
        canvas.drawLine(line, QPointF(w / 2 - line.width() / 2, y));
        y -= 1.2 * lh;
    }
    canvas.restore();
}

// With flap set only the return lines are drawn and addressLines is ignored; otherwise the front
// is drawn. Gives nothing for a size it can't make an image of.
std::optional<QImage> image(const QStringList& addressLines, const QStringList& returnLines,
                            const EnvelopeDesign& design, bool flap, double scale)
{
    const QSizeF envelope = design.envelope().qSize();
    const double width = std::round(scale * envelope.width());
    const double height = std::round(scale * envelope.height());
    // The negated test also refuses NaN, and a scale so small that a side rounds to 0.
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0))
        return std::nullopt;
    // Beyond what a preview can use, and beyond QImage's addressable size.
    if (width * height > 256.0 * 1024 * 1024 / 4 || width > 32767 || height > 32767)
        return std::nullopt;
    // Both sides are now whole numbers from 1 to 32767, so the conversion to int is exact.
    QImage picture(int(width), int(height), QImage::Format_RGB32);
    if (picture.isNull())
        return std::nullopt;
    picture.setColorSpace(QColorSpace::SRgb);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    {
        // The inner scope ends the Canvas while the painter is still active, before painter.end().
        Canvas canvas(painter, QSizeF(picture.width(), picture.height()), 1.0);
        canvas.scale(scale, scale);
        if (flap)
            drawFlap(returnLines, design, envelope, canvas);
        else
            drawFront(addressLines, returnLines, design, envelope, canvas);
    }
    painter.end();
    return picture;
}

} // namespace VodudAde::EnvelopeRenderer
