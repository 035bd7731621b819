#pragma once
// The annotations of a page that print over its content: which ones, drawn
// from what, and what a print leaves out. A survey runs once per page of an
// opened document, under its lock.
#include "Pdf/LayerStates.h"
#include "Pdf/OwnAppearance.h"

#include <QList>
#include <QRectF>
#include <QStringList>

#include <optional>
#include <string>

namespace VodudAde {

// One annotation drawn over a page: from its normal appearance stream
// (`stream`), as the shape or simple look its dictionary describes (`own`),
// or, for a text or choice field a viewer draws from its value, from an
// appearance made anew from that value on a copy (`field`); in each case
// onto `rect`, its normalised /Rect.
struct Mark {
    enum class Kind { stream, own, field };
    Kind kind = Kind::stream;
    QPDFObjectHandle annotation;
    QRectF rect;
    std::optional<OwnAppearance> look; // for `own`
    std::string subtype;
};

// A page's annotation survey.
struct Collected {
    QList<Mark> list;     // in /Annots order
    int leftOut = 0;      // should print, cannot be drawn
    bool uncovers = false; // leaving one out uncovers words of the page
    bool secret = false;   // a password field with a value is not drawn
    int links = 0;         // links inside the document
    QStringList unsure;    // full names of fields whose printed value is not sure
};

enum class PrintVerdict { prints, never, leftOut, ifCovering };
enum class ShapeVerdict { nothing, own, kit };
enum class KitVerdict { draw, skip, leftOut };

namespace Marks {

// Surveys at most this many annotations of a page; the rest count as left out.
constexpr int maxSurveyed = 1000;

PrintVerdict annotationInPrint(QPDFObjectHandle annotation, const std::string& subtype, const LayerStates* layers);
ShapeVerdict shapeVerdict(QPDFObjectHandle annotation, const std::string& subtype);
KitVerdict kitVerdict(QPDFObjectHandle annotation, const std::string& subtype, QPDFObjectHandle appearance);
// The dictionary of the normal appearance stream (by /AS in a state
// dictionary); null when there is none.
QPDFObjectHandle normalAppearance(QPDFObjectHandle annotation);
bool hasAppearanceEntry(QPDFObjectHandle annotation);
// "a.b.c" from the /T of the field and its ancestors.
QString fieldName(QPDFObjectHandle field);
// Subtypes that never count as covering words.
bool neverCovers(const std::string& subtype);
// The simple look of an annotation kind that viewers draw without an
// appearance stream (highlights, lines, ink, link borders, notes, checked
// boxes); none when it has no such look.
std::optional<OwnAppearance> simpleLook(QPDFObjectHandle annotation, const std::string& subtype);
// A text or choice field whose printed look a viewer makes from its value:
// it has a value and either no appearance or a form that asks viewers to
// rebuild appearances.
bool drawnFromValue(QPDFObjectHandle annotation, const std::string& subtype, QPDFObjectHandle appearance,
                    bool needsAppearances);
// Values an appearance can be made for here: printable ASCII and line breaks.
bool valueCanBeDrawn(QPDFObjectHandle annotation);

} // namespace Marks

} // namespace VodudAde
