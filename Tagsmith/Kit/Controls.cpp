/*
 * Builds the small widgets and layouts the views are put together from, and writes model values
 * into line edits without sending change signals back. The builders create their widgets under the
 * parent the caller gives and return the parts the caller still needs to reach. Section and
 * SymbolText keep pointers to their labels, so later calls change them in place. Column acts on
 * viewport resizes: it first caps the width of its content, then has the content measured again
 * once the event is over.
 */
#include "Tagsmith/Kit/Controls.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Kit/WheelGuard.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Tagsmith::Kit {

// Rows added through form() stay above the footer because the form is put into the column first;
// anything a caller appends to column() lands under the footer. The footer starts hidden, and a
// hidden label takes no room in the layout, so a section without one shows no gap.
Section::Section(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    m_column = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_column->addLayout(m_form);
    m_footer = captionLabel({}, this);
    m_footer->hide();
    m_column->addWidget(m_footer);
}

void Section::setFooter(const QString& text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

Column::Column(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    holdControls(this);
}

// The cap is set before the base class handles the event, since that is where the scroll area
// resizes its content. A viewport going from 300 to 285 wide, for instance, caps the content at
// 285 at once and posts the measuring for later; a change of height alone posts nothing.
bool Column::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize && widget()) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        widget()->setMaximumWidth(resize->size().width());
        // A narrower column (the scroll bar showing) gives wrapped texts more
        // lines. The layouts hear of a text's new height one posted pass at a
        // time, and a pass that finds a layout already settled goes no
        // higher, so the content could keep the height of the wider column.
        // Once this resize is done, every layout and size kept for a width is
        // forgotten and the content measured again at the new one.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(this, [this] {
                // The content may have been taken out or replaced between posting and running, so
                // it is looked up again here instead of being captured.
                if (!widget())
                    return;
                for (QLayout* layout : widget()->findChildren<QLayout*>())
                    layout->invalidate();
                for (QWidget* child : widget()->findChildren<QWidget*>())
                    child->updateGeometry();
                // findChildren leaves out the widget it starts from, so the content itself is told
                // separately, after its parts.
                widget()->updateGeometry();
            }, Qt::QueuedConnection);
    }
    return QScrollArea::viewportEvent(event);
}

SymbolText::SymbolText(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_icon = Kit::plainLabel(this);
    m_icon->setFixedSize(16, 16);
    m_text = Kit::plainLabel(this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

void SymbolText::set(const QString& symbol, const QString& text, const QColor& color)
{
    // A new text alone does not redraw the icon. The comparison needs the old symbol and colour,
    // so both fields are overwritten only after it.
    if (symbol != m_symbol || color != m_color)
        m_icon->setPixmap(SymbolImage::pixmap(symbol, 16, color, devicePixelRatioF()));
    m_symbol = symbol;
    m_color = color;
    m_text->setText(text);
    // Starting from the label's current palette keeps its other colour roles as they are.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, color);
    m_text->setPalette(palette);
}

QString SymbolText::text() const
{
    return m_text->text();
}

QToolButton* symbolButton(const QString& symbol, const QString& accessibleName, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(SymbolImage::icon(symbol, button->palette().color(QPalette::ButtonText)));
    button->setAccessibleName(accessibleName);
    button->setToolTip(help);
    return button;
}

// A button's id is its index in `choices`, so three choices answer to 0, 1 and 2, and reordering
// the list changes what an id means. The group only tracks the buttons; `parent` owns them. No
// button is checked here, so a starting choice is up to the caller.
QButtonGroup* segmented(QWidget* parent, QHBoxLayout* row, const QList<std::pair<QString, QString>>& choices,
                        bool icons)
{
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    row->setSpacing(0);
    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QToolButton(parent);
        button->setCheckable(true);
        if (icons) {
            button->setIcon(SymbolImage::icon(choices[i].first, parent->palette().color(QPalette::ButtonText)));
            button->setAccessibleName(choices[i].second);
            button->setToolTip(choices[i].second);
        } else {
            button->setText(choices[i].first);
        }
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(button, i);
        row->addWidget(button);
    }
    return group;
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
    // Without the blocker, textChanged would report the model's own value back as if it were an
    // edit.
    const QSignalBlocker block(field);
    field->setText(text);
}

void setFieldText(QLineEdit* edit, const QString& text)
{
    // Focus alone does not hold the value off: a focused field with no edits since its last
    // setText is still written, because setText clears the modified flag. While edits are pending
    // the new value is dropped, not kept for later.
    if (edit->hasFocus() && edit->isModified())
        return;
    if (edit->text() != text) {
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
}

QWidget* frontWindow()
{
    // The cast also gives null when there is no application object at all, so both cases stop
    // before the QApplication calls.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<QMainWindow*>(widget))
            return widget;
    return nullptr;
}

EmptyState emptyState(QWidget* view, const QString& symbol, const QString& title, qreal titleScale,
                      const QString& text, int textWidth)
{
    EmptyState state;
    // `view` must not have a layout yet, as a widget takes only one. The equal stretches above and
    // below keep the column in the middle, also after the caller has added buttons to it.
    auto* outer = new QVBoxLayout(view);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    state.column = new QVBoxLayout;
    state.column->setSpacing(18);
    outer->addLayout(state.column);
    outer->addStretch(1);

    state.symbol = Kit::plainLabel(view);
    state.symbol->setPixmap(
        SymbolImage::pixmap(symbol, 48, view->palette().color(QPalette::Highlight), view->devicePixelRatioF()));
    // Decoration: the title says it all.
    state.symbol->setAccessibleName(QString());
    state.symbol->setAccessibleDescription(QString());
    state.column->addWidget(state.symbol, 0, Qt::AlignHCenter);

    state.title = Kit::plainLabel(title, view);
    state.title->setObjectName(QStringLiteral("emptyTitle"));
    scaleFont(state.title, titleScale, false, QFont::DemiBold);
    state.column->addWidget(state.title, 0, Qt::AlignHCenter);

    state.text = secondaryLabel(text, view);
    state.text->setWordWrap(true);
    state.text->setAlignment(Qt::AlignHCenter);
    state.text->setMaximumWidth(textWidth);
    // Centred between stretches rather than by alignment, so the label gets
    // the height its wrapped lines need.
    auto* textRow = new QHBoxLayout;
    // The weights 1, 100 and 1 give the label nearly all the width until its maximum stops it. In
    // a view 680 wide, the margins leave 600; a `textWidth` of 400 then leaves about 100 on each
    // side.
    textRow->addStretch(1);
    textRow->addWidget(state.text, 100);
    textRow->addStretch(1);
    state.column->addLayout(textRow);
    return state;
}

} // namespace Tagsmith::Kit
