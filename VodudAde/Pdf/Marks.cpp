/*
 * Decides, for one annotation at a time, whether a print shows it and what it can be drawn from,
 * and builds a plain vector look for some kinds. No state is kept between calls.
 * `annotationInPrint` answers from flags, layers and subtype, while `shapeVerdict` and
 * `kitVerdict` answer from what there is to draw. `simpleLook` makes the path without asking these
 * questions again.
 */
#include "Pdf/Marks.h"

#include "Pdf/FormFields.h"
#include "Pdf/PdfObjects.h"

#include <QSet>

namespace VodudAde::Marks {

namespace {

// Bits 2, 3 and 6 of /F, which the PDF standard numbers from 1.
constexpr long long hiddenFlag = 2;
constexpr long long printFlag = 4;
constexpr long long noViewFlag = 32;
// Ends the walk up /Parent when the chain loops back on itself.
constexpr int fieldChainLimit = 32;

bool oneOf(const std::string& value, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return value == name; });
}

} // namespace

bool neverCovers(const std::string& subtype)
{
    // A subtype missing here, unknown ones included, may still count as covering; Highlight, Ink
    // and Stamp are examples.
    return oneOf(subtype, {"Link", "Popup", "Text", "FileAttachment", "Sound", "Movie", "Screen", "RichMedia", "3D",
                           "PrinterMark", "Underline", "Squiggly", "StrikeOut", "Caret", "Line"});
}

QPDFObjectHandle normalAppearance(QPDFObjectHandle annotation)
{
    QPDFObjectHandle normal = pdfKey(pdfKey(annotation, "AP"), "N");
    if (normal.isStream())
        return pdfDictionaryOf(normal);
    if (normal.isDictionary())
        if (const auto state = pdfName(annotation, "AS")) {
            // No other state stands in for a missing one: with /AS /Off and /N holding just /Yes
            // the result is null, though `hasAppearanceEntry` is true.
            QPDFObjectHandle stream = pdfKey(normal, state->c_str());
            if (stream.isStream())
                return pdfDictionaryOf(stream);
        }
    return QPDFObjectHandle::newNull();
}

bool hasAppearanceEntry(QPDFObjectHandle annotation)
{
    QPDFObjectHandle normal = pdfKey(pdfKey(annotation, "AP"), "N");
    return normal.isStream() || normal.isDictionary();
}

QString fieldName(QPDFObjectHandle field)
{
    QStringList names;
    QPDFObjectHandle current = pdfDictionaryOf(field);
    for (int looked = 0; looked < fieldChainLimit && current.isDictionary(); ++looked) {
        try {
            QPDFObjectHandle t = pdfKey(current, "T");
            if (t.isString()) {
                const QString name = QString::fromStdString(t.getUTF8Value());
                // Names are met from the leaf upwards, so each goes in front. A widget without /T
                // adds no part: below "city" below "address" it gives "address.city".
                if (!name.isEmpty())
                    names.prepend(name);
            }
        } catch (const std::exception&) {
        }
        current = pdfKey(current, "Parent");
    }
    return names.join(u'.');
}

PrintVerdict annotationInPrint(QPDFObjectHandle annotation, const std::string& subtype, const LayerStates* layers)
{
    const long long flags = pdfInteger(annotation, "F").value_or(0);
    if (flags & hiddenFlag)
        return PrintVerdict::never;
    if (layers) {
        QPDFObjectHandle oc = pdfKey(annotation, "OC");
        if (oc.isDictionary() && !layers->evaluate(oc))
            return PrintVerdict::never;
        // The appearance stream can carry an /OC of its own, and either one hidden keeps the
        // annotation out of the print.
        QPDFObjectHandle appearanceOC = pdfKey(normalAppearance(annotation), "OC");
        if (appearanceOC.isDictionary() && !layers->evaluate(appearanceOC))
            return PrintVerdict::never;
    }
    const bool print = flags & printFlag;
    // With /F 36 (no view, but print) a stamp belongs on paper and is reported as leftOut; with /F
    // 32 it never prints.
    if (flags & noViewFlag) {
        if (!print)
            return PrintVerdict::never;
        return oneOf(subtype, {"Popup", "Link", "Text"}) ? PrintVerdict::never : PrintVerdict::leftOut;
    }
    if (oneOf(subtype, {"Popup", "TrapNet", "Redact"}))
        return PrintVerdict::never;
    if (oneOf(subtype, {"Text", "FileAttachment", "Sound", "Movie", "Screen", "RichMedia", "3D"}))
        return print ? PrintVerdict::prints : PrintVerdict::never;
    if (subtype == "Link") {
        // The standard gives a link with neither key a border one unit wide, so one of them has to
        // be present before the width counts.
        const bool bordered = pdfKey(annotation, "Border").isArray() || pdfKey(annotation, "BS").isDictionary();
        return print && bordered && borderWidth(annotation) > 0 ? PrintVerdict::prints : PrintVerdict::never;
    }
    return print ? PrintVerdict::prints : PrintVerdict::ifCovering;
}

ShapeVerdict shapeVerdict(QPDFObjectHandle annotation, const std::string& subtype)
{
    if (oneOf(subtype, {"Square", "Circle", "Polygon", "PolyLine"})) {
        if (isFilledShape(annotation))
            return ShapeVerdict::own;
        // An unfilled shape needs both a colour in /C and a positive border width, or there is
        // nothing to see.
        if (!annotationColor(annotation, "C"))
            return ShapeVerdict::nothing;
        return borderWidth(annotation) > 0 ? ShapeVerdict::own : ShapeVerdict::nothing;
    }
    if (subtype == "Caret" || subtype == "Squiggly")
        return ShapeVerdict::own;
    return ShapeVerdict::kit;
}

KitVerdict kitVerdict(QPDFObjectHandle annotation, const std::string& subtype, QPDFObjectHandle appearance)
{
    if (!appearance.isNull())
        return KitVerdict::draw;
    // The widget has /AP /N but no stream for its current state, as an unchecked box often does,
    // so it stays blank instead of getting a made-up look.
    if (hasAppearanceEntry(annotation) && subtype == "Widget")
        return KitVerdict::skip;
    if (subtype == "Widget") {
        const auto type = FormFields::inheritedName(annotation, "FT");
        if (!type)
            return KitVerdict::skip;
        if (*type == "Tx" || *type == "Ch")
            return FormFields::hasFieldValue(annotation) ? KitVerdict::draw : KitVerdict::skip;
        if (*type == "Btn") {
            // The widget's own /AS goes before the field's /V; with neither, the button counts as
            // Off and is skipped.
            auto state = pdfName(annotation, "AS");
            if (!state)
                state = FormFields::inheritedName(annotation, "V");
            return state.value_or("Off") == "Off" ? KitVerdict::skip : KitVerdict::draw;
        }
        return KitVerdict::skip;
    }
    if (oneOf(subtype, {"Highlight", "Underline", "StrikeOut", "Ink", "Line", "FreeText", "Text", "Link"}))
        return KitVerdict::draw;
    if (subtype == "PrinterMark" || subtype == "Watermark")
        return KitVerdict::skip;
    return KitVerdict::leftOut;
}

bool drawnFromValue(QPDFObjectHandle annotation, const std::string& subtype, QPDFObjectHandle appearance,
                    bool needsAppearances)
{
    if (subtype != "Widget")
        return false;
    const auto type = FormFields::inheritedName(annotation, "FT");
    if (!type || (*type != "Tx" && *type != "Ch") || !FormFields::hasFieldValue(annotation))
        return false;
    return appearance.isNull() || needsAppearances;
}

bool valueCanBeDrawn(QPDFObjectHandle annotation)
{
    const std::optional<QString> value = FormFields::fieldValueText(annotation);
    if (!value)
        return false;
    for (const QChar c : *value) {
        const char16_t u = c.unicode();
        // An empty value passes. "café" fails, since é is U+00E9, and so does a character stored
        // as surrogates, which lie above 0x7e.
        if ((u < 0x20 || u > 0x7e) && u != '\n' && u != '\r' && u != '\t')
            return false;
    }
    return true;
}

namespace {

// Corners in the order they are read from /QuadPoints: 0 10 50 10 0 0 50 0 is upper left (0, 10),
// upper right (50, 10), lower left (0, 0), lower right (50, 0).
struct Quad {
    QPointF upperLeft, upperRight, lowerLeft, lowerRight;
};

QList<Quad> quads(QPDFObjectHandle annotation)
{
    const QList<double> q = pdfNumbers(pdfKey(annotation, "QuadPoints"));
    QList<Quad> out;
    for (qsizetype i = 0; i + 8 <= q.size() && out.size() < 4096; i += 8)
        out.append({{q[i], q[i + 1]}, {q[i + 2], q[i + 3]}, {q[i + 4], q[i + 5]}, {q[i + 6], q[i + 7]}});
    return out;
}

} // namespace

std::optional<OwnAppearance> simpleLook(QPDFObjectHandle annotation, const std::string& subtype)
{
    const auto rect = annotationRect(annotation);
    if (!rect)
        return std::nullopt;
    OwnAppearance look;
    if (const auto ca = pdfNumber(pdfKey(annotation, "CA")))
        look.alpha = std::clamp(*ca, 0.0, 1.0);
    const auto color = annotationColor(annotation, "C");
    const QColor ink = color.value_or(QColor(Qt::black));

    if (subtype == "Highlight") {
        look.fill = color.value_or(QColor(255, 255, 0));
        look.multiply = true;
        for (const Quad& q : quads(annotation)) {
            look.path.moveTo(q.upperLeft);
            look.path.lineTo(q.upperRight);
            // Lower right comes before lower left, against the stored order, which would cross the
            // outline into a bow tie.
            look.path.lineTo(q.lowerRight);
            look.path.lineTo(q.lowerLeft);
            look.path.closeSubpath();
        }
        look.closed = true;
    } else if (subtype == "Underline" || subtype == "StrikeOut") {
        look.stroke = ink;
        look.lineWidth = 1;
        // Fraction of the quad's height above its lower edge: at a height of 14 the underline sits
        // 1 unit up. Measuring along both side edges lets the line follow rotated text.
        const double at = subtype == "Underline" ? 1.0 / 14 : 0.5;
        for (const Quad& q : quads(annotation)) {
            const QPointF left = q.lowerLeft + (q.upperLeft - q.lowerLeft) * at;
            const QPointF right = q.lowerRight + (q.upperRight - q.lowerRight) * at;
            look.path.moveTo(left);
            look.path.lineTo(right);
        }
    } else if (subtype == "Ink") {
        look.stroke = ink;
        look.lineWidth = borderWidth(annotation);
        for (QPDFObjectHandle stroke : pdfElements(pdfKey(annotation, "InkList"))) {
            const QList<double> p = pdfNumbers(stroke);
            for (qsizetype i = 0; i + 2 <= p.size() && i < 2 * 65536; i += 2) {
                if (i == 0)
                    look.path.moveTo(p[0], p[1]);
                else
                    look.path.lineTo(p[i], p[i + 1]);
            }
        }
    } else if (subtype == "Line") {
        const QList<double> l = pdfNumbers(pdfKey(annotation, "L"));
        if (l.size() < 4)
            return std::nullopt;
        look.stroke = ink;
        look.lineWidth = borderWidth(annotation);
        look.path.moveTo(l[0], l[1]);
        look.path.lineTo(l[2], l[3]);
    } else if (subtype == "Link") {
        const double w = borderWidth(annotation);
        look.stroke = ink;
        look.lineWidth = w;
        // Moved in by half the width so the stroke stays within /Rect.
        look.path.addRect(rect->adjusted(w / 2, w / 2, -w / 2, -w / 2));
        look.closed = true;
    } else if (subtype == "Text") {
        // A note icon: a 20-point square at the top-left corner of /Rect.
        const QRectF icon(rect->left(), rect->bottom() - 20, 20, 20);
        look.fill = color.value_or(QColor(255, 255, 0));
        look.stroke = QColor(Qt::black);
        look.lineWidth = 1;
        // y grows upwards on the page, so QRectF's bottom() is the top edge: a /Rect from y 700 to
        // 750 puts the icon at 730 to 750.
        look.path.addRect(icon.adjusted(0.5, 0.5, -0.5, -0.5));
        look.closed = true;
    } else if (subtype == "Widget") {
        // A checked box as a tick, a chosen radio button as a dot.
        const QRectF r = *rect;
        // The state is not checked here, so an unchecked box or a text field would get a tick as
        // well; rule these out first with `kitVerdict` and `drawnFromValue`.
        const double side = std::min(r.width(), r.height());
        const QPointF c = r.center();
        const bool radio = FormFields::inheritedInteger(annotation, "Ff").value_or(0) & 32768;
        if (radio) {
            look.fill = ink;
            look.path.addEllipse(c, side / 4, side / 4);
            look.closed = true;
        } else {
            look.stroke = ink;
            look.lineWidth = std::max(1.0, side / 10);
            // With a side of 20 centred on (10, 10) the tick runs from (4, 10) down to (8, 5) and
            // up to (16, 16).
            look.path.moveTo(c.x() - side * 0.3, c.y());
            look.path.lineTo(c.x() - side * 0.1, c.y() - side * 0.25);
            look.path.lineTo(c.x() + side * 0.3, c.y() + side * 0.3);
        }
    } else {
        return std::nullopt;
    }
    // Catches missing /QuadPoints or /InkList, and a zero border width where nothing is filled.
    if (look.path.isEmpty() || (look.stroke && look.lineWidth <= 0 && !look.fill))
        return std::nullopt;
    return look;
}

} // namespace VodudAde::Marks
