#include "Pdf/PageBoxes.h"

#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <optional>

namespace VodudAde::PageBoxes {

namespace {

// Four numbers making a box with some area and no absurd side.
std::optional<QRectF> usable(QPDFObjectHandle box)
{
    if (!box.isArray() || box.getArrayNItems() != 4)
        return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = box.getArrayItem(i);
        if (!item.isNumber())
            return std::nullopt;
        n[i] = item.getNumericValue();
        if (!std::isfinite(n[i]))
            return std::nullopt;
    }
    const QRectF r(QPointF(std::min(n[0], n[2]), std::min(n[1], n[3])),
                   QPointF(std::max(n[0], n[2]), std::max(n[1], n[3])));
    if (!(r.width() > 0 && r.height() > 0) || r.width() > maxSide || r.height() > maxSide)
        return std::nullopt;
    return r;
}

// `box` cut to the media box, or none when missing, damaged or outside it.
std::optional<QRectF> within(QPDFObjectHandle box, const QRectF& media)
{
    const auto r = usable(box);
    if (!r)
        return std::nullopt;
    const QRectF cut = *r & media;
    if (!(cut.width() > 0 && cut.height() > 0))
        return std::nullopt;
    return cut;
}

const char* keyOf(Box box)
{
    switch (box) {
    case Box::bleed: return "/BleedBox";
    case Box::trim: return "/TrimBox";
    case Box::art: return "/ArtBox";
    case Box::media: return "/MediaBox";
    case Box::crop: break;
    }
    return "/CropBox";
}

} // namespace

QRectF rect(QPDFObjectHandle page, Box box)
{
    try {
        if (!page.isDictionary())
            return letter;
        // The helper looks up inherited boxes through the page's parents and
        // stops at a loop.
        QPDFPageObjectHelper helper(page);
        const QRectF media = usable(helper.getAttribute("/MediaBox", false)).value_or(letter);
        if (box == Box::media)
            return media;
        const QRectF crop = within(helper.getAttribute("/CropBox", false), media).value_or(media);
        if (box == Box::crop)
            return crop;
        return within(page.getKey(keyOf(box)), media).value_or(crop);
    } catch (const std::exception&) {
        return letter;
    }
}

} // namespace VodudAde::PageBoxes
