#pragma once
// Small monochrome pictures for the symbol names the views use ("printer",
// "barcode", "tag" …). Most come from the desktop's symbolic icon theme;
// the few that have no counterpart there (barcodes, QR codes, tags, dashed
// squares) are drawn here. A name nobody knows gives an empty picture of
// the asked size, so layouts keep their shape.
#include "Model/FieldKind.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Tagsmith::SymbolImage {

// The symbol tinted in `color`, `size` logical pixels square.
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
// The symbol as an icon in `color` (for buttons and menus).
QIcon icon(const QString& symbol, const QColor& color);
// True when the name maps to a picture.
bool known(const QString& symbol);
// The symbol of a line kind (the line list, the add menu, the source picker).
QString forKind(VodudAde::FieldKind kind);

} // namespace Tagsmith::SymbolImage
