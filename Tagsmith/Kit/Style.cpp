#include "Tagsmith/Kit/Style.h"

#include <QPushButton>
#include <QWidget>

namespace Tagsmith::Kit {

QColor accent(const QWidget* widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}

QColor orange()
{
    return QColor(0xff, 0x95, 0x00);
}

QLabel* secondaryLabel(const QString& text, QWidget* parent, double factor)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (factor != 1.0)
        scaleFont(label, factor);
    makeSecondary(label);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    scaleFont(label, 0.85);
    makeSecondary(label);
    return label;
}

void makeProminent(QPushButton* button, ControlSize size)
{
    const QString padding = size == ControlSize::small   ? QStringLiteral("4px 12px")
                            : size == ControlSize::large ? QStringLiteral("8px 20px")
                                                         : QStringLiteral("5px 14px");
    button->setStyleSheet(QStringLiteral("QPushButton{background:palette(highlight);color:palette(highlighted-text);"
                                         "border:none;border-radius:6px;padding:%1;font-weight:600;}"
                                         "QPushButton:pressed{background:palette(dark);}"
                                         "QPushButton:disabled{background:palette(mid);}")
                              .arg(padding));
}

} // namespace Tagsmith::Kit
