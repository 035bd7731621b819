#pragma once
// The text styles of the Spreadsheet tab, as sizes relative to the body
// text (a 13-point body: callout 12, caption 10, caption 2 10, title 2 17,
// title 3 15).
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>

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

// A button filled with the accent colour, for the one action a view leads to.
inline void makeProminent(QPushButton* button, bool large = false)
{
    button->setStyleSheet(QStringLiteral("QPushButton{background:palette(highlight);color:palette(highlighted-text);"
                                         "border:none;border-radius:6px;padding:%1;font-weight:600;}"
                                         "QPushButton:pressed{background:palette(dark);}"
                                         "QPushButton:disabled{background:palette(mid);}")
                              .arg(large ? QStringLiteral("8px 20px") : QStringLiteral("4px 12px")));
}

} // namespace Tagsmith::Spreadsheet::SpreadsheetStyle
