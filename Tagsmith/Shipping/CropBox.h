#pragma once
// The crop box of one found label over the page on the shipping canvas:
// where it sits in view points, how a drag or a nudge changes its crop, how
// it looks by selection and check, and what it says to assistive
// technology. The canvas paints the boxes and routes the mouse, the keys
// and the named actions through these functions; nothing here keeps state.
//
// Crops are page points (origin bottom-left, y up); frames are view points
// from the page area's top-left corner, y down.
#include "Output/ShippingItem.h"

#include <QColor>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

namespace Tagsmith::CropBox {

// One step of the named actions and the arrow keys: 1/16 inch.
inline constexpr double step = 4.5;
inline constexpr double handleDiameter = 13;
// A handle takes the mouse up to 6 pt outside its circle.
inline constexpr double handleHitRadius = 12.5;
// A drag starts after this many view points: on the box, on a handle.
inline constexpr double moveThreshold = 2;
inline constexpr double resizeThreshold = 1;

// The eight named actions, in the order they are offered.
struct Action {
    const char* name;
    bool grow; // else move
    double dx;
    double dy;
};
inline constexpr std::array<Action, 8> actions{{
    {"Move Up", false, 0, step},
    {"Move Down", false, 0, -step},
    {"Move Left", false, -step, 0},
    {"Move Right", false, step, 0},
    {"Wider", true, step, 0},
    {"Narrower", true, -step, 0},
    {"Taller", true, 0, step},
    {"Shorter", true, 0, -step},
}};

// The crop in view points: x = minX × zoom, y = (pageHeight − maxY) × zoom.
QRectF frameRect(const QRectF& crop, double pageHeight, double zoom);
// The crop moved by a drag of `translation` view points (y down on screen).
QRectF moved(const QRectF& crop, QPointF translation, double zoom);
// The crop as handle 0 (top left), 1 (top right), 2 (bottom left) or 3
// (bottom right) dragged by `translation` view points; a corner dragged
// across the opposite edge turns the box over.
QRectF resized(const QRectF& crop, int handle, QPointF translation, double zoom);
// Resized keeping the left and the top edge: the right and bottom edges move.
QRectF grown(const QRectF& crop, double dw, double dh);
// What an action does to a crop.
QRectF applied(const Action& action, const QRectF& crop);

// The centre of a handle on a frame of that size, from its top-left corner.
QPointF handleCentre(QSizeF frame, int handle);
// The handle of a selected frame under a point (frame coordinates), if any.
std::optional<int> handleAt(QSizeF frame, QPointF point);

// "Crop for label 3".
QString accessibleName(int index);
// "4.167 by 2.778 inches, turned right", from the stored crop and turn.
QString accessibilityText(const VodudAde::ShippingItem& item);

// Orange when the label's barcode check lost a barcode, else the accent.
QColor tint(bool checkFailed, const QColor& accent);
inline const QColor orange{0xE6, 0x7E, 0x00};

// Where the number tag of box `index` goes. Labels often carry their first
// words in the top-left corner, so the tag stays outside the box: above its
// top edge clear of the corner handle, else left of it, below it or right of
// it, the first of these that lies within `bounds` and off every frame in
// `others`; only when none does, inside the top-left corner.
QRectF tagRect(const QRectF& frame, int index, const QRectF& bounds, const QList<QRectF>& others);

// Paints a box on a frame in view points: border and fill in `tint`, the
// number tag at `tag` (see tagRect), and the four handles in `accent` when
// selected.
void paint(QPainter& painter, const QRectF& frame, int index, const QRectF& tag, bool selected, const QColor& tint,
           const QColor& accent);

} // namespace Tagsmith::CropBox
