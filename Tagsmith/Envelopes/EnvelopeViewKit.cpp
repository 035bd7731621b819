/*
 * Builds and styles small widgets for the Envelopes views through free functions that keep no
 * state. New widgets belong to the parent passed in, or to the box that takes them.
 */
#include "Tagsmith/Envelopes/EnvelopeViewKit.h"

#include "Tagsmith/Shell/ViewStyle.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Tagsmith::EnvelopeViewKit {

QColor orange()
{
    return QColor(0xff, 0x95, 0x00);
}

void makeProminent(QPushButton* button)
{
    // Colours are named by palette role, so the button follows the theme in its normal, pressed
    // and disabled states.
    button->setStyleSheet(QStringLiteral(
        "QPushButton{background:palette(highlight);color:palette(highlighted-text);border:none;border-radius:6px;"
        "padding:5px 14px;font-weight:600;} QPushButton:pressed{background:palette(dark);}"
        "QPushButton:disabled{background:palette(mid);}"));
}

QLabel* secondaryLabel(const QString& text, QWidget* parent, double factor)
{
    auto* label = new QLabel(text, parent);
    // Plain text shows characters such as < literally instead of reading them as markup.
    label->setTextFormat(Qt::PlainText);
    if (factor != 1.0)
        ViewStyle::scaleFont(label, factor);
    ViewStyle::makeSecondary(label);
    return label;
}

QGroupBox* box(const QString& title, QWidget* content, QWidget* parent)
{
    auto* group = new QGroupBox(title, parent);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(6, 6, 6, 6);
    column->addWidget(content);
    return group;
}

void setText(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    // Signals are held back so that a value coming from the model is not reported as typing.
    const QSignalBlocker block(field);
    field->setText(text);
}

} // namespace Tagsmith::EnvelopeViewKit
