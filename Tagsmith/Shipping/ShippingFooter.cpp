/*
 * Lays out one row of texts and buttons once, in the constructor, and from then on changes only
 * their wording, visibility and enabled state. The bar keeps nothing about the document itself:
 * refresh reads it all again from ShippingModel whenever the document, the labels or the selection
 * change. A click goes the other way, writing a new selection into the model, and the bar follows
 * through the connected signals.
 */
#include "Tagsmith/Shipping/ShippingFooter.h"

#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/ShippingModel.h"

#include "Core/Text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

namespace Tagsmith {

ShippingFooter::ShippingFooter(ShippingModel& shipping, QWidget* parent) : QWidget(parent), m_shipping(shipping)
{
    setObjectName(QStringLiteral("shippingFooter"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(12);

    const QColor secondary = Kit::secondary(palette());
    auto* file = new QWidget(this);
    auto* fileRow = new QHBoxLayout(file);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(6);
    m_icon = Kit::plainLabel(file);
    m_icon->setPixmap(SymbolImage::pixmap(QStringLiteral("doc.richtext"), 16, secondary, devicePixelRatioF()));
    m_name = Kit::plainLabel(file);
    m_name->setObjectName(QStringLiteral("fileName"));
    Kit::makeSecondary(m_name);
    fileRow->addWidget(m_icon);
    fileRow->addWidget(m_name);
    row->addWidget(file);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedHeight(16);
    m_divider = divider;
    m_previous = Kit::symbolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous label"), {}, this);
    m_previous->setObjectName(QStringLiteral("previousLabel"));
    m_count = Kit::plainLabel(this);
    m_count->setObjectName(QStringLiteral("labelCount"));
    m_next = Kit::symbolButton(QStringLiteral("chevron.right"), QStringLiteral("Next label"), {}, this);
    m_next->setObjectName(QStringLiteral("nextLabel"));
    m_page = Kit::plainLabel(this);
    m_page->setObjectName(QStringLiteral("pageText"));
    Kit::makeSecondary(m_page);
    m_hint = Kit::plainLabel(QStringLiteral("Box not quite right? Drag it or its corners."), this);
    Kit::scaleFont(m_hint, 0.92);
    Kit::makeSecondary(m_hint);
    // On a narrow screen the hint takes two lines rather than pushing the
    // side panel out of the window.
    m_hint->setWordWrap(true);
    // The order in this list is the order on screen, left to right. The casts give the elements
    // one common type, which a braced list in a range-for needs.
    for (QWidget* widget : {static_cast<QWidget*>(divider), static_cast<QWidget*>(m_previous),
                            static_cast<QWidget*>(m_count), static_cast<QWidget*>(m_next),
                            static_cast<QWidget*>(m_page)})
        row->addWidget(widget);
    // The stretch takes the spare width, so the hint sits at the right end.
    row->addStretch(1);
    row->addWidget(m_hint);

    // There is no range check here: refresh turns each button off at its end of the list, which
    // keeps these steps between 0 and count − 1.
    connect(m_previous, &QToolButton::clicked, this, [this] { m_shipping.setSelected(m_shipping.selected() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_shipping.setSelected(m_shipping.selected() + 1); });
    for (auto signal : {&ShippingModel::documentChanged, &ShippingModel::itemsChanged, &ShippingModel::selectedChanged})
        connect(&m_shipping, signal, this, &ShippingFooter::refresh);
    // No signal has arrived yet, so the first texts are set by this call.
    refresh();
}

void ShippingFooter::refresh()
{
    const int count = int(m_shipping.items().size());
    const int selected = m_shipping.selected();
    m_name->setText(VodudAde::Text::shownPlain(m_shipping.fileName(), false));
    const bool several = count >= 2;
    for (QWidget* widget : {m_divider, static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_count),
                            static_cast<QWidget*>(m_next)})
        widget->setVisible(several);
    m_previous->setEnabled(selected > 0);
    // With three labels, Next is on for selections 0 and 1 and off for 2. The signed count
    // matters: without labels count − 1 is −1, and Next stays off.
    m_next->setEnabled(selected < count - 1);
    // The selection counts from 0, the text from 1. Without labels this gives “Label 1 of 0”,
    // which stays hidden because `several` is false.
    m_count->setText(QStringLiteral("Label ") + QString::number(selected + 1) + QStringLiteral(" of ") +
                     QString::number(count));
    const int pages = m_shipping.pageCount();
    m_page->setVisible(pages >= 2);
    // Pages count from 0 as well; with no label selected the text falls back to page 1.
    const auto item = m_shipping.selectedItem();
    m_page->setText(QStringLiteral("Page ") + QString::number(item ? item->page + 1 : 1) + QStringLiteral(" of ") +
                    QString::number(pages));
}

void ShippingFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Kit::barMaterial(palette()));
}

} // namespace Tagsmith
