/*
 * Draws a field's barcode into a rectangle whose y axis points up, as a matrix symbol or as linear
 * bars, with an optional caption strip along the bottom. The symbol is built first, and a refusal
 * message takes its place when that fails. Both kinds of drawing size one module so that the
 * symbol and its quiet zones fit, snap the origin to a printer dot when the dpi is known, and
 * place everything else as multiples of that module.
 */
#include "Barcode/Barcode.h"
#include "Render/BarFit.h"
#include "Render/LabelRenderer.h"
#include "Render/TextFit.h"

#include <array>
#include <vector>

namespace VodudAde::LabelRenderer {

namespace {

double captionHeight(const LabelField& field, const QRectF& rect)
{
    // Zero means no caption to the drawing code, which then gives the whole height to the symbol.
    if (!field.showsText || rect.height() < 14)
        return 0;
    // A height of 40 gives 8, 20 gives 4 raised to 5, and anything over 55 stays at 11.
    return std::clamp(0.2 * rect.height(), 5.0, 11.0);
}

// The outline of the dark modules as closed loops with the dark side on
// their right, corners only: one shape with no inner edges, so no seams show
// between neighbouring modules, and a few points where cell rectangles
// would need four each. Row 0 is the top row; (left, top) its corner.
QPainterPath outline(const MatrixBarcode& symbol, double left, double top, double module)
{
    const int n = symbol.size;
    // Cells beyond the grid count as light, so dark modules on the border get their outer edges
    // without special cases.
    const auto dark = [&](int c, int r) { return c >= 0 && r >= 0 && c < n && r < n && symbol(c, r); };
    const int side = n + 1;
    // Edges by their start corner (c + r * side); a corner where two dark
    // modules touch diagonally starts two.
    struct Edge {
        int from, to;
        bool used = false;
    };
    std::vector<Edge> edges;
    // For each corner, the indices in `edges` of the edges leaving it, with -1 for a free slot.
    std::vector<std::array<int, 2>> starting(size_t(side) * side, {-1, -1});
    const auto add = [&](int c0, int r0, int c1, int r1) {
        const int from = c0 + r0 * side;
        auto& out = starting[size_t(from)];
        out[out[0] < 0 ? 0 : 1] = int(edges.size());
        edges.push_back({from, c1 + r1 * side});
    };
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            if (!dark(c, r))
                continue;
            // A side shared by two dark modules is never added, which leaves only the boundary.
            if (!dark(c, r - 1))
                add(c, r, c + 1, r); // top, going right
            if (!dark(c + 1, r))
                add(c + 1, r, c + 1, r + 1); // right side, going down
            if (!dark(c, r + 1))
                add(c + 1, r + 1, c, r + 1); // bottom, going left
            if (!dark(c - 1, r))
                add(c, r + 1, c, r); // left side, going up
        }
    }
    const auto point = [&](int corner) {
        // Rows count downwards while y grows upwards, hence the subtraction.
        return QPointF(left + (corner % side) * module, top - (corner / side) * module);
    };
    QPainterPath path;
    // Holes run the opposite way round to outer loops, so their windings cancel and the holes stay
    // unfilled.
    path.setFillRule(Qt::WindingFill);
    // `edges` no longer grows from here on, so pointers into it stay valid.
    for (Edge& first : edges) {
        if (first.used)
            continue;
        QList<int> corners{first.from};
        Edge* edge = &first;
        // As many edges end at a corner as start there, so the walk can only run out of unused
        // edges back at its first corner.
        while (!edge->used) {
            edge->used = true;
            const auto& next = starting[size_t(edge->to)];
            Edge* chosen = nullptr;
            for (int i : next)
                if (i >= 0 && !edges[size_t(i)].used && !chosen)
                    chosen = &edges[size_t(i)];
            if (!chosen)
                break;
            // Keep only corners where the direction turns.
            const int a = edge->from, b = edge->to, c = chosen->to;
            // A step is 1 along a row and `side` along a column, signed by direction, so equal
            // steps mean a straight line.
            if ((b - a) != (c - b))
                corners.append(b);
            edge = chosen;
        }
        path.moveTo(point(corners.first()));
        for (qsizetype i = 1; i < corners.size(); ++i)
            path.lineTo(point(corners[i]));
        path.closeSubpath();
    }
    return path;
}

void drawMatrix(const MatrixBarcode& symbol, const QString& value, const LabelField& field, qint64 dpi, Canvas& canvas,
                const QRectF& rect, double caption)
{
    // A size of 21 with a quiet zone of 4 needs 29 modules.
    const int across = symbol.size + 2 * symbol.quiet;
    const double side = std::min(rect.height() - caption, rect.width());
    const double module = BarFit::moduleWidth(across, side, dpi);
    const double s = across * module;
    double x0 = minX(rect) + (rect.width() - s) * flush(field.alignment);
    // The top edge of the symbol, quiet zone included, centred in the height above the caption.
    double y0 = maxY(rect) - (rect.height() - caption - s) / 2;
    if (dpi >= 1) {
        // With a module of whole dots, a snapped origin puts every module edge on a dot too.
        x0 = BarFit::snap(x0, dpi);
        y0 = BarFit::snap(y0, dpi);
    }
    const double y1 = y0 - symbol.quiet * module;
    const double x1 = x0 + symbol.quiet * module;
    if (module > 0)
        canvas.fillPath(outline(symbol, x1, y1, module));
    if (caption > 0) {
        LabelField text = field;
        text.weight = FontWeight::regular;
        text.maxLines = 1;
        drawText(value, text, canvas, QRectF(minX(rect), minY(rect), rect.width(), caption));
    }
}

bool inLongBars(const LinearBarcode& symbol, int i)
{
    // Ranges are half-open: `upper` itself is outside.
    for (const auto& range : symbol.longBars)
        if (i >= range.lower && i < range.upper)
            return true;
    return false;
}

} // namespace

void drawLinear(const LinearBarcode& symbol, const LabelField& field, qint64 dpi, Canvas& canvas, const QRectF& rect)
{
    const double caption = captionHeight(field, rect);
    const int n = symbol.width();
    const int b = symbol.bearers ? 3 : 0;
    // The side bearers count towards the width, so they lie outside the quiet zones.
    const int m = symbol.quietLeft + n + symbol.quietRight + 2 * b;
    const double g = rect.width() > 0 ? BarFit::moduleWidth(m, rect.width(), dpi) : 0;
    const double W = m * g;
    double x0 = minX(rect) + (rect.width() - W) * flush(field.alignment);
    if (dpi >= 1)
        x0 = BarFit::snap(x0, dpi);

    double barBottom = minY(rect) + caption;
    double barTop = maxY(rect);
    if (b > 0) {
        // Must match the 3 modules in `b`, or the frame would no longer meet the quiet zones.
        const double t = 3 * g;
        const QRectF frame(x0, minY(rect) + caption, W, maxY(rect) - minY(rect) - caption);
        canvas.fillRects({QRectF(minX(frame), minY(frame), W, t),                   // bottom
                          QRectF(minX(frame), maxY(frame) - t, W, t),               // top
                          QRectF(minX(frame), minY(frame), t, frame.height()),      // left
                          QRectF(maxX(frame) - t, minY(frame), t, frame.height())}); // right
        // The bars stop at the inner edges of the frame.
        barBottom += t;
        barTop -= t;
    }

    const double x1 = x0 + (symbol.quietLeft + b) * g;
    if (g > 0) {
        QList<QRectF> bars;
        int i = 0;
        while (i < n) {
            if (!symbol.modules[i]) {
                ++i;
                continue;
            }
            int end = i;
            // Gathers a dark run into one rectangle: modules 1, 1, 0, 1 give one bar two modules
            // wide and one a single module wide.
            while (end < n && symbol.modules[end])
                ++end;
            // Long bars reach down into the caption: with a caption of 10 they end 4.5 above the
            // bottom instead of 10. Only the run's first module decides.
            const double bottom = (caption > 0 && inLongBars(symbol, i)) ? minY(rect) + 0.45 * caption : barBottom;
            bars.append(QRectF(x1 + i * g, bottom, (end - i) * g, barTop - bottom));
            i = end;
        }
        // Runs of dark modules are whole bars with light ones between: no
        // two touch, so each is a plain rectangle.
        canvas.fillRectsApart(bars);
    }

    if (caption <= 0)
        return;
    struct Part {
        QString text;
        double boxWidth;
        double centre;
    };
    QList<Part> parts;
    // A caption of none of the kinds below adds no parts, so no text is drawn.
    const auto& value = symbol.caption.value();
    if (const auto* c = std::get_if<LinearBarcode::Caption::Centered>(&value)) {
        // A narrow symbol may have a caption wider than itself: 40 wide in a rectangle of 100 gets
        // a box of 55.2.
        parts.append({c->text, 0.92 * std::max(0.6 * rect.width(), n * g), x1 + n * g / 2});
    } else if (const auto* e = std::get_if<LinearBarcode::Caption::Ean13>(&value)) {
        // Offsets count modules from the first bar. The halves span modules 3 to 45 and 50 to 92,
        // centred on 24 and 71; the first digit sits in the left quiet zone.
        parts.append({e->first, 7 * g * 0.92, x1 - 6 * g});
        parts.append({e->left, 40 * g * 0.92, x1 + 24 * g});
        parts.append({e->right, 40 * g * 0.92, x1 + 71 * g});
    } else if (const auto* u = std::get_if<LinearBarcode::Caption::UpcA>(&value)) {
        // The first and last digits stand outside the bars, so each half keeps five digits, 35
        // modules centred on 27.5 and 67.5.
        parts.append({u->first, 7 * g * 0.92, x1 - 5 * g});
        parts.append({u->left, 33 * g * 0.92, x1 + 27.5 * g});
        parts.append({u->right, 33 * g * 0.92, x1 + 67.5 * g});
        parts.append({u->last, 7 * g * 0.92, x1 + 100 * g});
    }
    for (const Part& part : parts) {
        const double fitted = TextFit::size(part.text, QSizeF(part.boxWidth, 1.2 * caption), FontWeight::regular, 1, 400);
        // The fitting box is taller than the strip, so this cap keeps short texts from outgrowing
        // it.
        const double size = std::min(fitted, 0.9 * caption);
        const TextFont font = TextFit::font(size, FontWeight::regular);
        const TextLine line = makeLine(part.text, font);
        // Sits a little below centre: a caption of 10 with capitals 6 high puts the baseline 1.2
        // up, not 2.
        const double baseline = minY(rect) + 0.6 * std::max(0.0, (caption - font.capHeight()) / 2);
        canvas.drawLine(line, QPointF(part.centre - line.width() / 2, baseline));
    }
}

void drawBarcode(const QString& value, const LabelField& field, qint64 dpi, Canvas& canvas, const QRectF& rect)
{
    const auto made = Barcode::make(field, value);
    if (!made) {
        drawRefusal(QStringLiteral("Can’t make ") + title(field.symbology) + QStringLiteral(": ") + value, canvas, rect);
        return;
    }
    // A matrix caption shows the raw value, while a linear one uses the text held in the symbol.
    if (const MatrixBarcode* matrix = made->matrix())
        drawMatrix(*matrix, value, field, dpi, canvas, rect, captionHeight(field, rect));
    else if (const LinearBarcode* linear = made->linear())
        drawLinear(*linear, field, dpi, canvas, rect);
}

} // namespace VodudAde::LabelRenderer
