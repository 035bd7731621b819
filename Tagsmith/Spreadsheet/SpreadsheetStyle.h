#pragma once
// The text styles of the Spreadsheet tab, as sizes relative to the body
// text (a 13-point body: callout 12, caption 10, caption 2 10, title 2 17,
// title 3 15).
#include <QFont>
#include <QFontMetrics>

namespace Tagsmith::Spreadsheet::SpreadsheetStyle {

inline QFont scaled(const QFont& body, qreal factor, QFont::Weight weight = QFont::Normal)
{
    QFont font = body;
    font.setPointSizeF(body.pointSizeF() * factor);
    font.setWeight(weight);
    return font;
}

inline QFont callout(const QFont& body) { return scaled(body, 12.0 / 13); }
inline QFont calloutSemibold(const QFont& body) { return scaled(body, 12.0 / 13, QFont::DemiBold); }
inline QFont caption(const QFont& body) { return scaled(body, 10.5 / 13); }
inline QFont caption2(const QFont& body) { return scaled(body, 10.0 / 13); }
inline QFont headline(const QFont& body) { return scaled(body, 1.0, QFont::DemiBold); }
inline QFont title2(const QFont& body) { return scaled(body, 17.0 / 13, QFont::DemiBold); }
inline QFont title3(const QFont& body) { return scaled(body, 15.0 / 13, QFont::DemiBold); }

// The height of caption-2 text, for symbols that stand in it.
inline int caption2PixelSize(const QFont& body) { return QFontMetrics(caption2(body)).ascent(); }


} // namespace Tagsmith::Spreadsheet::SpreadsheetStyle
