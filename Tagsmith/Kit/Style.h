#pragma once
// Every look the application's views share, once: the secondary and caption
// texts, the text sizes relative to the body text (a 13-point body: callout
// 12, caption 10.5, caption 2 10, title 2 17, title 3 15), the accent and the
// warning orange, the backdrops, and the accent-filled prominent button.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QString>

class QPushButton;
class QWidget;

class QMessageBox;

namespace Tagsmith::Kit {

// MARK: - Colours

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

// The system accent colour (the palette's highlight).
QColor accent(const QWidget* widget);
// A colour with its alpha set to `opacity`.
QColor withOpacity(QColor color, qreal opacity);
// The warning orange of marks and problems that stop work.
QColor orange();

// MARK: - Text sizes

// A font `factor` times the widget's own, optionally bold.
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

// MARK: - Texts and buttons

// Gives the label the secondary text colour.
inline void makeSecondary(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary(palette));
    label->setPalette(palette);
}

// Labels, alerts and hover help show their text as plain words, never as
// rich text: a file name, a cell, a printer's name or reason, a feed's
// words can't bring in a link or a picture. Text from outside goes through
// VodudAde::Text::shownPlain on its way in.
QLabel* plainLabel(const QString& text = {}, QWidget* parent = nullptr);
inline QLabel* plainLabel(QWidget* parent) { return plainLabel(QString(), parent); }
// Makes an alert's text and informative text plain, once they are set
// (Qt reads the informative text as rich text whatever the alert's format).
void keepPlain(QMessageBox* box);
// Hover help that shows `text` as it reads, where Qt would guess rich text
// from it.
QString plainToolTip(const QString& text);
// Installs, once for the application, the same rule for the labels Qt makes
// itself for a form's rows (QFormLayout::addRow with a title). The main
// window calls it.
void keepFormLabelsPlain();

// A one-line plain text in the secondary colour, `factor` times the usual size.
QLabel* secondaryLabel(const QString& text, QWidget* parent, double factor = 1.0);
// A word-wrapped label in the caption size and the secondary text colour.
QLabel* captionLabel(const QString& text = {}, QWidget* parent = nullptr);

// How much room a control takes around its text.
enum class ControlSize { small, regular, large };
// The accent-filled look of the one action a view leads to.
void makeProminent(QPushButton* button, ControlSize size = ControlSize::regular);

} // namespace Tagsmith::Kit
