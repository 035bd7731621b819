/*
 * Turns an annotation's dictionary into a path with colours, line width and dashes, then draws
 * that one description in two ways. make() settles every choice, so operators() and paint() only
 * carry it out and must stay in step: fill first, outline on top, flat caps, non-zero winding. The
 * path itself is kept open, with `closed` telling both to close it. A caller of operators() also
 * needs the dictionary from alphaStateDictionary() when the look has opacity or blending.
 */
#include "Pdf/OwnAppearance.h"

#include "Pdf/PdfObjects.h"

#include <QPainter>

#include <cmath>

namespace VodudAde {

QByteArray pdfNumberText(double value)
{
    // PDF has no way to write infinity or NaN.
    if (!std::isfinite(value))
        return "0";
    // Four decimals, then trimmed: 2.50004 gives "2.5", 3 gives "3.0000" and then "3", and
    // -0.00001 gives "-0.0000", then "-0", which ends as "0".
    QByteArray text = QByteArray::number(value, 'f', 4);
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text == "-0" ? "0" : text;
}

std::optional<OwnAppearance> OwnAppearance::make(QPDFObjectHandle annotation)
{
    std::optional<QRectF> rect = annotationRect(annotation);
    if (!rect)
        return std::nullopt;
    const std::string subtype = pdfName(annotation, "Subtype").value_or("");
    OwnAppearance look;
    if (const auto ca = pdfNumber(pdfKey(annotation, "CA")))
        look.alpha = std::clamp(*ca, 0.0, 1.0);
    const QColor black = Qt::black;
    // With y up, top() is the smaller y and so the lower edge on the page; the caret below starts
    // there and has its tip at bottom().
    const QRectF r = *rect;

    if (subtype == "Caret") {
        look.fill = annotationColor(annotation, "C").value_or(black);
        look.path.moveTo(r.left(), r.top());
        look.path.quadTo(r.center().x(), r.top(), r.center().x(), r.bottom());
        look.path.quadTo(r.center().x(), r.top(), r.right(), r.top());
        return look;
    }
    if (subtype == "Squiggly") {
        look.stroke = annotationColor(annotation, "C").value_or(black);
        look.lineWidth = 1;
        const QList<double> q = pdfNumbers(pdfKey(annotation, "QuadPoints"));
        // Eight numbers make one quad; an incomplete group at the end is ignored.
        for (qsizetype i = 0; i + 8 <= q.size(); i += 8) {
            const double xs[] = {q[i], q[i + 2], q[i + 4], q[i + 6]};
            const double ys[] = {q[i + 1], q[i + 3], q[i + 5], q[i + 7]};
            const double minX = *std::min_element(std::begin(xs), std::end(xs));
            const double maxX = *std::max_element(std::begin(xs), std::end(xs));
            // The zigzag runs along the quad's bounding box, from 1 to 3 points above its lowest
            // y. For x from 10 to 15 and a lowest y of 100 it goes (10,101), (12,103), (14,101),
            // (16,103), so the last step may pass the right edge.
            const double base = *std::min_element(std::begin(ys), std::end(ys)) + 1;
            const double top = base + 2;
            look.path.moveTo(minX, base);
            bool up = true;
            // Wider than any page allows stops drawing, not the process.
            int steps = 0;
            for (double x = minX; x < maxX && steps < 65536; ++steps) {
                x += 2;
                look.path.lineTo(x, up ? top : base);
                up = !up;
            }
        }
        return look;
    }

    const double w = borderWidth(annotation);
    QRectF box = r;
    const QList<double> rd = pdfNumbers(pdfKey(annotation, "RD"));
    // Used only when the array has exactly four entries, all read as numbers. With 1 2 3 4, a 100
    // × 50 box moves by (1, 2) and shrinks to 96 × 44.
    if (rd.size() == 4 && pdfElements(pdfKey(annotation, "RD")).size() == 4)
        box = QRectF(box.left() + rd[0], box.top() + rd[1], box.width() - rd[0] - rd[2], box.height() - rd[1] - rd[3]);
    // Half the line width is taken off each side so that the outline stays inside the box. The cap
    // at half the box keeps a thick border from turning it inside out: a box 4 wide with a border
    // of 10 loses 2 per side and ends at width 0.
    const double dx = std::min(box.width() / 2, w / 2);
    const double dy = std::min(box.height() / 2, w / 2);
    box = box.adjusted(dx, dy, -dx, -dy);
    if (box.width() < 0 || box.height() < 0)
        return std::nullopt;

    if (subtype == "Square") {
        look.path.addRect(box);
        look.closed = true;
    } else if (subtype == "Circle") {
        look.path.addEllipse(box);
        look.closed = true;
    } else {
        const QList<double> v = pdfNumbers(pdfKey(annotation, "Vertices"));
        // At least two points are needed for a line; an odd coordinate left at the end is dropped.
        if (v.size() < 4)
            return std::nullopt;
        look.path.moveTo(v[0], v[1]);
        for (qsizetype i = 2; i + 2 <= v.size(); i += 2)
            look.path.lineTo(v[i], v[i + 1]);
        look.closed = subtype == "Polygon";
    }
    if (isFilledShape(annotation))
        look.fill = annotationColor(annotation, "IC");
    const auto outline = annotationColor(annotation, "C");
    // Unlike the caret and squiggle, these shapes get no black by default: without a colour or a
    // width there is no outline.
    if (w > 0 && outline) {
        look.stroke = outline;
        look.lineWidth = w;
        QPDFObjectHandle style = pdfKey(annotation, "BS");
        if (pdfNameIs(style, "S", "D")) {
            QPDFObjectHandle d = pdfKey(style, "D");
            // A dashed style without an array gets dashes of 3 points.
            const QList<double> lengths = d.isArray() ? pdfNumbers(d) : QList<double>{3};
            const bool some = std::any_of(lengths.begin(), lengths.end(), [](double x) { return x > 0; });
            const bool negative = std::any_of(lengths.begin(), lengths.end(), [](double x) { return x < 0; });
            // A list with a negative length or nothing above zero can't be drawn as dashes, so the
            // line stays solid.
            if (some && !negative)
                look.dashes = lengths;
        }
    }
    if (!look.fill && !look.stroke)
        return std::nullopt;
    return look;
}

namespace {

QByteArray colorOperator(const QColor& color, bool stroking)
{
    // CMYK is written as its own four components rather than converted; in both colour spaces the
    // capital operator sets the stroke colour.
    if (color.spec() == QColor::Cmyk)
        return pdfNumberText(color.cyanF()) + ' ' + pdfNumberText(color.magentaF()) + ' ' +
               pdfNumberText(color.yellowF()) + ' ' + pdfNumberText(color.blackF()) + (stroking ? " K\n" : " k\n");
    const QColor rgb = color.toRgb();
    return pdfNumberText(rgb.redF()) + ' ' + pdfNumberText(rgb.greenF()) + ' ' + pdfNumberText(rgb.blueF()) +
           (stroking ? " RG\n" : " rg\n");
}

QByteArray pathOperators(const QPainterPath& path, bool closed)
{
    QByteArray out;
    auto point = [](double x, double y) { return pdfNumberText(x) + ' ' + pdfNumberText(y); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            out += point(e.x, e.y) + " m\n";
        } else if (e.isLineTo()) {
            out += point(e.x, e.y) + " l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // Qt keeps a curve as three elements in a row, two control points and the end, so the
            // two after this one are used here and skipped.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            out += point(e.x, e.y) + ' ' + point(c2.x, c2.y) + ' ' + point(end.x, end.y) + " c\n";
            i += 2;
        }
    }
    if (closed)
        out += "h\n";
    return out;
}

} // namespace

QByteArray OwnAppearance::operators(const QByteArray& alphaState) const
{
    QByteArray out;
    if (needsState())
        out += '/' + alphaState + " gs\n";
    // Painting uses up the current path in PDF, so the outline below has to write it again.
    if (fill)
        out += colorOperator(*fill, false) + pathOperators(path, closed) + "f\n";
    if (stroke) {
        out += colorOperator(*stroke, true) + pdfNumberText(lineWidth) + " w\n0 J\n";
        if (!dashes.isEmpty()) {
            QByteArrayList lengths;
            for (double d : dashes)
                lengths.append(pdfNumberText(d));
            out += '[' + lengths.join(' ') + "] 0 d\n";
        }
        out += pathOperators(path, closed) + "S\n";
    }
    return out;
}

QPDFObjectHandle OwnAppearance::alphaStateDictionary() const
{
    QPDFObjectHandle state = QPDFObjectHandle::newDictionary();
    state.replaceKey("/Type", QPDFObjectHandle::newName("/ExtGState"));
    // CA applies to strokes and ca to fills; both are 1 when only blending asked for the state.
    state.replaceKey("/CA", QPDFObjectHandle::newReal(alpha.value_or(1), 4));
    state.replaceKey("/ca", QPDFObjectHandle::newReal(alpha.value_or(1), 4));
    if (multiply)
        state.replaceKey("/BM", QPDFObjectHandle::newName("/Multiply"));
    return state;
}

void OwnAppearance::paint(QPainter& painter) const
{
    painter.save();
    // Multiplied in, so an opacity the painter already has still counts.
    if (alpha)
        painter.setOpacity(painter.opacity() * *alpha);
    if (multiply)
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    QPainterPath shape = path;
    if (closed)
        shape.closeSubpath();
    // Matches the `f` operator; Qt's own default is odd-even, which would leave holes where a
    // polygon crosses itself.
    shape.setFillRule(Qt::WindingFill);
    if (fill)
        painter.fillPath(shape, *fill);
    if (stroke) {
        QPen pen(*stroke, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        if (!dashes.isEmpty()) {
            QList<qreal> pattern;
            // Qt measures dashes in line widths, so 6 points at width 2 become 3. make() sets
            // dashes only with a width above zero, which keeps this division valid.
            for (double d : dashes)
                pattern.append(d / lineWidth);
            if (pattern.size() % 2)
                pattern += pattern; // PDF repeats an odd list; Qt needs pairs
            pen.setDashPattern(pattern);
        }
        painter.strokePath(shape, pen);
    }
    painter.restore();
}

} // namespace VodudAde
