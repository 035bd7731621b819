#pragma once
// Whether a page is nothing but pictures (a scan, a sheet saved as one
// image), and how fine they are. Drawing such a page closer than its
// pictures' own resolution shows nothing more, and a renderer scales a
// picture whole whatever part of it is drawn, so the callers draw it once.
#include <qpdf/QPDFObjectHandle.hh>

#include <optional>

namespace VodudAde::PagePictures {

// The finest resolution, in dots per inch of the page, of the pictures a
// page draws when it draws nothing else: no text, no lines or fills, no
// shading, no annotation but links; forms are followed into. None for any
// other page, and when its content can't be followed to the end.
std::optional<double> resolution(QPDFObjectHandle page);

} // namespace VodudAde::PagePictures
