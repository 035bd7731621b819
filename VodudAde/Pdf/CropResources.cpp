#include "Pdf/CropResources.h"

#include "Pdf/MatrixWalk.h"
#include "Pdf/PdfObjects.h"

#include <QTransform>

#include <cmath>
#include <vector>

namespace VodudAde::CropResources {

namespace {

// Saved states nest far less deeply in any real page; deeper, the walk gives
// up rather than grow without bound.
constexpr std::size_t maxSavedStates = 4096;

QTransform matrixOf(const QList<double>& m)
{
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

bool finite(const QRectF& r)
{
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
           std::isfinite(r.bottom());
}

// Notes each XObject drawn where it may reach the area.
class Placements : public MatrixWalk {
public:
    Placements(QPDFObjectHandle xobjects, const QRectF& area)
        : MatrixWalk(QTransform(), maxSavedStates, false), xobjects_(xobjects), area_(area.normalized())
    {
    }

    const std::set<std::string>& drawn() const { return drawn_; }

private:
    void handleOperator(const std::string& op, std::vector<QPDFObjectHandle>& operands) override
    {
        if (op == "Do" && !operands.empty() && operands.back().isName()) {
            const std::string name = operands.back().getName();
            if (reaches(xobjects_.isDictionary() ? xobjects_.getKey(name) : QPDFObjectHandle::newNull()))
                drawn_.insert(name);
        }
    }

    // Whether the XObject, placed with the current matrix, may show inside
    // the area: anything that isn't a picture or a form with a box is
    // taken to.
    bool reaches(QPDFObjectHandle xobject) const
    {
        if (!xobject.isStream())
            return true;
        QPDFObjectHandle dict = xobject.getDict();
        QRectF box(0, 0, 1, 1);
        QTransform placed = ctm();
        if (pdfNameIs(dict, "Subtype", "Form")) {
            const QList<double> b = pdfNumbers(dict.getKey("/BBox"));
            if (b.size() != 4)
                return true;
            box = QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3])).normalized();
            const QList<double> m = pdfNumbers(dict.getKey("/Matrix"));
            if (m.size() == 6)
                placed = matrixOf(m) * ctm();
        } else if (!pdfNameIs(dict, "Subtype", "Image")) {
            return true;
        }
        const QRectF shown = placed.mapRect(box);
        if (!finite(shown))
            return true;
        // A point's slack for rounding: a picture that only touches the
        // crop's edge goes along.
        return shown.left() <= area_.right() + 1 && shown.right() >= area_.left() - 1 &&
               shown.top() <= area_.bottom() + 1 && shown.bottom() >= area_.top() - 1;
    }

    QPDFObjectHandle xobjects_;
    QRectF area_;
    std::set<std::string> drawn_;
};

} // namespace

std::set<std::string> unused(QPDFObjectHandle contents, QPDFObjectHandle resources, const QRectF& area)
{
    QPDFObjectHandle xobjects = pdfKey(resources, "XObject");
    if (!xobjects.isDictionary() || !finite(area))
        return {};
    Placements placements(xobjects, area);
    try {
        QPDFObjectHandle::parseContentStream(contents, &placements);
    } catch (const std::exception&) {
        return {};
    }
    if (!placements.complete())
        return {};
    std::set<std::string> names;
    for (const std::string& name : xobjects.getKeys()) {
        if (!placements.drawn().contains(name))
            names.insert(name);
    }
    return names;
}

QPDFObjectHandle without(QPDF& pdf, QPDFObjectHandle resources, const std::set<std::string>& names)
{
    if (names.empty() || !resources.isDictionary())
        return resources;
    QPDFObjectHandle xobjects = pdfKey(resources, "XObject");
    if (!xobjects.isDictionary())
        return resources;
    QPDFObjectHandle empty = QPDFObjectHandle::newStream(&pdf, std::string());
    empty.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    empty.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    empty.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 0 0]"));
    QPDFObjectHandle kept = xobjects.shallowCopy();
    for (const std::string& name : names)
        kept.replaceKey(name, empty);
    QPDFObjectHandle copy = resources.shallowCopy();
    copy.replaceKey("/XObject", kept);
    return copy;
}

} // namespace VodudAde::CropResources
