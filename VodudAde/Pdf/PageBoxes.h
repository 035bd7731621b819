#pragma once
// A page's boxes as PDF viewers take them. A page may give no media box, a
// damaged or empty one, or one inherited from nowhere through a loop of
// parents; viewers then show a US Letter page, and so must everything that
// measures, scans or draws the page here, or a label that shows on screen
// comes out blank.
#include <QRectF>

#include <qpdf/QPDFObjectHandle.hh>

namespace VodudAde::PageBoxes {

enum class Box { media, crop, bleed, trim, art };

// The page viewers fall back to.
inline constexpr QRectF letter{0, 0, 612, 792};
// A box with a side longer than this is taken for damage: a hundred times the
// largest page the format describes (200 inches).
inline constexpr double maxSide = 14400.0 * 100;

// The box of a page in its own space (points, y up), never empty. The media
// box (inherited) falls back to US Letter; the crop box (inherited) to the
// media box; the bleed, trim and art boxes to the crop box. Every box but
// the media box is cut to the media box, and one that lies outside it falls
// back as a missing one would.
QRectF rect(QPDFObjectHandle page, Box box);

} // namespace VodudAde::PageBoxes
