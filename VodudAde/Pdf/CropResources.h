#pragma once
// What a crop of a page needs of the page's pictures and forms. A page drawn
// into a converted label keeps only what shows inside the crop: a picture
// placed wholly beside the label (however large, in whatever encoding) stays
// behind, so that the label's PDF costs a print system no more than the
// label does.
#include <QRectF>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <string>

namespace VodudAde::CropResources {

// The names of the XObjects of `resources` that nothing drawn by `contents`
// (a stream or an array of them) puts inside `area` (in the content's own
// space): those only placed wholly outside it, and those never drawn. Empty
// when the content can't be followed to the end, so that nothing is dropped
// on a guess.
std::set<std::string> unused(QPDFObjectHandle contents, QPDFObjectHandle resources, const QRectF& area);

// A copy of `resources` in which each of `names` is an empty form: the
// content that names them stays valid and draws nothing there.
QPDFObjectHandle without(QPDF& pdf, QPDFObjectHandle resources, const std::set<std::string>& names);

} // namespace VodudAde::CropResources
