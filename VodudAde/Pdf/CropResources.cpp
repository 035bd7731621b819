#include "Pdf/CropResources.h"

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

// Follows the graphics state's matrix through `q`, `Q` and `cm`, and notes
// each XObject drawn where it may reach the area.
class Placements : public QPDFObjectHandle::ParserCallbacks {
public:
    Placements(QPDFObjectHandle xobjects, const QRectF& area) : xobjects_(xobjects), area_(area.normalized()) {}

    void contentSize(std::size_t size) override
    {
        if (size > pdfStreamLimit)
            giveUp();
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (!object.isOperator()) {
            // Only the last six operands matter to any operator followed.
            if (operands_.size() == 6)
                operands_.erase(operands_.begin());
            operands_.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q") {
            if (saved_.size() >= maxSavedStates)
                giveUp();
            saved_.push_back(ctm_);
        } else if (op == "Q") {
            if (!saved_.empty()) {
                ctm_ = saved_.back();
                saved_.pop_back();
            }
        } else if (op == "cm" && operands_.size() == 6) {
            QList<double> m;
            for (const QPDFObjectHandle& operand : operands_) {
                if (const auto value = pdfNumber(operand))
                    m << *value;
            }
            if (m.size() == 6)
                ctm_ = matrixOf(m) * ctm_;
        } else if (op == "Do" && !operands_.empty() && operands_.back().isName()) {
            const std::string name = operands_.back().getName();
            if (reaches(xobjects_.isDictionary() ? xobjects_.getKey(name) : QPDFObjectHandle::newNull()))
                drawn_.insert(name);
        }
        operands_.clear();
    }

    void handleEOF() override { complete_ = true; }

    bool complete() const { return complete_ && !gaveUp_; }
    const std::set<std::string>& drawn() const { return drawn_; }

private:
    void giveUp()
    {
        gaveUp_ = true;
        terminateParsing();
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
        QTransform placed = ctm_;
        if (pdfNameIs(dict, "Subtype", "Form")) {
            const QList<double> b = pdfNumbers(dict.getKey("/BBox"));
            if (b.size() != 4)
                return true;
            box = QRectF(QPointF(b[0], b[1]), QPointF(b[2], b[3])).normalized();
            const QList<double> m = pdfNumbers(dict.getKey("/Matrix"));
            if (m.size() == 6)
                placed = matrixOf(m) * ctm_;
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
    QTransform ctm_;
    std::vector<QTransform> saved_;
    std::vector<QPDFObjectHandle> operands_;
    std::set<std::string> drawn_;
    bool complete_ = false;
    bool gaveUp_ = false;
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
