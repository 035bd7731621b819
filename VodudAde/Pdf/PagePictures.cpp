#include "Pdf/PagePictures.h"

#include "Pdf/MatrixWalk.h"
#include "Pdf/PdfObjects.h"

#include <QTransform>

#include <cmath>
#include <set>
#include <string_view>
#include <vector>

namespace VodudAde::PagePictures {

namespace {

// Pages of pictures have a handful of operators; far more, or states and
// forms nested deeper than any real page, and the page is taken as drawn.
constexpr int maxOperators = 10'000;
constexpr std::size_t maxSavedStates = 256;
constexpr int maxFormDepth = 8;

// Operators that set up the drawing without putting anything on the page:
// the graphics state, colours (a stencil picture paints in the fill colour),
// paths that only clip, marked content, and a text object's state without
// its words (many writers open an empty one ahead of a scanned page).
bool setsUpOnly(std::string_view op)
{
    static const std::set<std::string_view> allowed{
        "q",  "Q",  "cm", "gs", "w",  "J",  "j",  "M",  "d",   "ri",  "i",   "CS",  "cs",  "SC",  "SCN", "sc",
        "scn", "G", "g",  "RG", "rg", "K",  "k",  "re", "m",   "l",   "c",   "v",   "y",   "h",   "W",   "W*",
        "n",  "BMC", "BDC", "EMC", "MP", "DP", "BT", "ET", "Tf", "TL", "Tc", "Tw", "Tz", "Ts", "Tr", "Td",
        "TD", "Tm", "T*"};
    return allowed.contains(op);
}

class Walk : public MatrixWalk {
public:
    Walk(QPDFObjectHandle resources, const QTransform& ctm, int depth, int& operators)
        : MatrixWalk(ctm, maxSavedStates, true), resources_(resources), depth_(depth), operators_(operators)
    {
    }

    const std::optional<double>& finest() const { return finest_; }

private:
    bool another() override { return ++operators_ <= maxOperators; }

    void handleOperator(const std::string& op, std::vector<QPDFObjectHandle>& operands) override
    {
        if (op == "Do") {
            if (operands.empty() || !operands.back().isName())
                return giveUp();
            place(pdfKey(pdfKey(resources_, "XObject"), operands.back().getName().c_str() + 1));
        } else if (!setsUpOnly(op)) {
            giveUp();
        }
    }

    void place(QPDFObjectHandle xobject)
    {
        if (!xobject.isStream())
            return giveUp();
        if (pdfNameIs(xobject, "Subtype", "Image")) {
            const auto w = pdfInteger(xobject, "Width"), h = pdfInteger(xobject, "Height");
            // The picture's unit square as placed: its sides' lengths in points.
            const double across = std::hypot(ctm().m11(), ctm().m12()), down = std::hypot(ctm().m21(), ctm().m22());
            if (!w || !h || *w <= 0 || *h <= 0 || !(across > 0) || !(down > 0))
                return giveUp();
            const double dpi = std::max(double(*w) * 72 / across, double(*h) * 72 / down);
            if (!std::isfinite(dpi))
                return giveUp();
            finest_ = std::max(finest_.value_or(0), dpi);
            return;
        }
        if (!pdfNameIs(xobject, "Subtype", "Form") || depth_ >= maxFormDepth)
            return giveUp();
        QTransform placed = ctm();
        const QList<double> m = pdfNumbers(pdfKey(xobject, "Matrix"));
        if (m.size() == 6)
            placed = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * ctm();
        QPDFObjectHandle own = pdfKey(xobject, "Resources");
        Walk form(own.isDictionary() ? own : resources_, placed, depth_ + 1, operators_);
        try {
            QPDFObjectHandle::parseContentStream(xobject, &form);
        } catch (const std::exception&) {
            return giveUp();
        }
        if (!form.complete())
            return giveUp();
        if (form.finest())
            finest_ = std::max(finest_.value_or(0), *form.finest());
    }

    QPDFObjectHandle resources_;
    int depth_;
    int& operators_;
    std::optional<double> finest_;
};

} // namespace

std::optional<double> resolution(QPDFObjectHandle page)
{
    try {
        // An annotation may draw over the pictures; a link draws nothing.
        for (QPDFObjectHandle annotation : pdfDictionaries(page, "Annots")) {
            if (!pdfNameIs(annotation, "Subtype", "Link"))
                return std::nullopt;
        }
        int operators = 0;
        Walk walk(inheritedResources(page), QTransform(), 0, operators);
        QPDFObjectHandle contents = pdfKey(page, "Contents");
        if (contents.isNull())
            return std::nullopt;
        QPDFObjectHandle::parseContentStream(contents, &walk);
        if (!walk.complete())
            return std::nullopt;
        return walk.finest();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace VodudAde::PagePictures
