#pragma once
// The few text styles the application's own views share.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace Tagsmith::ViewStyle {

// The colour of secondary text: the text colour faded towards the window.
inline QColor secondary(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor::fromRgbF(text.redF() * 0.55 + window.redF() * 0.45, text.greenF() * 0.55 + window.greenF() * 0.45,
                            text.blueF() * 0.55 + window.blueF() * 0.45);
}

// A mix of the window colour with its text colour: `amount` 0 is the window.
inline QColor towardText(const QPalette& palette, qreal amount)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor::fromRgbF(window.redF() + (text.redF() - window.redF()) * amount,
                            window.greenF() + (text.greenF() - window.greenF()) * amount,
                            window.blueF() + (text.blueF() - window.blueF()) * amount);
}

// The backdrop behind documents (the canvas around a label), light or dark.
inline QColor underPage(const QPalette& palette) { return towardText(palette, 0.1); }
// The background of tool bars and of the bars under the canvas.
inline QColor barMaterial(const QPalette& palette) { return towardText(palette, 0.04); }

inline void makeSecondary(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary(palette));
    label->setPalette(palette);
}

// A font `factor` times the label's own, optionally bold.
inline void scaleFont(QWidget* widget, qreal factor, bool bold = false, QFont::Weight weight = QFont::Normal)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * factor);
    if (bold)
        font.setBold(true);
    else if (weight != QFont::Normal)
        font.setWeight(weight);
    widget->setFont(font);
}

// A button filled with the accent colour, for the one action a view leads to.
inline void makeProminent(QPushButton* button, bool large = false)
{
    button->setStyleSheet(QStringLiteral("QPushButton{background:palette(highlight);color:palette(highlighted-text);"
                                         "border:none;border-radius:6px;padding:%1;font-weight:600;}"
                                         "QPushButton:pressed{background:palette(dark);}"
                                         "QPushButton:disabled{background:palette(mid);}")
                              .arg(large ? QStringLiteral("8px 20px") : QStringLiteral("4px 12px")));
}

} // namespace Tagsmith::ViewStyle
