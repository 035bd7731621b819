/*
 * Builds labels that treat their text as plain words and applies the shared sizes, colours and
 * button look. The secondary and caption labels start from plainLabel, then scale the font and
 * fade the colour. Labels made by Qt are handled two ways: keepPlain walks a finished message box,
 * while keepFormLabelsPlain puts one event filter on the application.
 */
#include "Tagsmith/Kit/Style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QWidget>

namespace Tagsmith::Kit {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The format is fixed before the text goes in, so QLabel doesn't get to guess rich text from
    // it.
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setText(text);
    return label;
}

void keepPlain(QMessageBox* box)
{
    box->setTextFormat(Qt::PlainText);
    // The search covers labels that exist at this moment; QMessageBox makes the one for
    // informative text when that text is first set, so a call before then would miss it.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setOpenExternalLinks(false);
        label->setTextFormat(Qt::PlainText);
    }
}

namespace {

class FormLabelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A form's row title is a label Qt made with its field as buddy,
        // then handed to the form's widget.
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
            if (auto* label = qobject_cast<QLabel*>(watched); label && label->buddy()
                                                              && label->textFormat() != Qt::PlainText)
                label->setTextFormat(Qt::PlainText);
        // False lets the event go on to its receiver; the filter changes the label and swallows
        // nothing.
        return false;
    }
};

} // namespace

void keepFormLabelsPlain()
{
    // The application owns the guard. When it is destroyed the QPointer turns null, so a later
    // application object gets a guard of its own, while a second call under the same one does
    // nothing.
    static QPointer<FormLabelGuard> guard;
    if (guard || !QCoreApplication::instance())
        return;
    guard = new FormLabelGuard(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

QString plainToolTip(const QString& text)
{
    // Qt takes hover help for rich text when it guesses so from the text:
    // then, and only then, it is marked rich with every character escaped
    // and its lines kept as they are.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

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
    auto* label = plainLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (factor != 1.0)
        scaleFont(label, factor);
    makeSecondary(label);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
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
    // The rules name palette roles instead of fixed colours, so the button follows its palette.
    button->setStyleSheet(QStringLiteral("QPushButton{background:palette(highlight);color:palette(highlighted-text);"
                                         "border:none;border-radius:6px;padding:%1;font-weight:600;}"
                                         "QPushButton:pressed{background:palette(dark);}"
                                         "QPushButton:disabled{background:palette(mid);}")
                              .arg(padding));
}

} // namespace Tagsmith::Kit
