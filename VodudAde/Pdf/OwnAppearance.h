#pragma once
// The look of an annotation that carries no appearance stream but whose
// description says how it looks (Square, Circle, Polygon, PolyLine, Caret,
// Squiggly): one geometry, written either as PDF content operators or
// painted with a QPainter, both in the page's own coordinates (points, y up).
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPainterPath>

#include <qpdf/QPDFObjectHandle.hh>

#include <optional>

class QPainter;

namespace VodudAde {

struct OwnAppearance {
    QPainterPath path;
    bool closed = false; // the outline closes on itself
    std::optional<QColor> fill;
    std::optional<QColor> stroke;
    double lineWidth = 1;
    QList<double> dashes;       // in points; empty for a solid line
    std::optional<double> alpha; // /CA, within 0…1
    bool multiply = false;       // blended as a highlighter marks

    // The appearance an annotation describes; none when it draws nothing.
    static std::optional<OwnAppearance> make(QPDFObjectHandle annotation);

    // Content operators drawing it; the caller puts them inside q … Q and,
    // when needsState(), provides an ExtGState named `alphaState` (see
    // alphaStateDictionary).
    QByteArray operators(const QByteArray& alphaState = "TsAlpha") const;
    bool needsState() const { return alpha || multiply; }
    QPDFObjectHandle alphaStateDictionary() const;

    // Paints it; the painter maps page space to the device.
    void paint(QPainter& painter) const;
};

// A number as PDF content text: plain decimal, no exponent, no trailing zeros.
QByteArray pdfNumberText(double value);

} // namespace VodudAde
