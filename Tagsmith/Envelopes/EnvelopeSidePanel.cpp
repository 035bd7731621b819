/*
 * Stacks the preview, the output buttons and three boxes in one scrolling column, and keeps the
 * button texts in line with the envelopes they act on. Printing and saving are passed to
 * EnvelopeModel, while address labels are built here from the model's targets and handed to
 * BenchModel. refresh() derives titles, visibility and the edited address from the model, once
 * after construction and then on the changes that can affect them. The preview and the boxes'
 * forms get the same model, so the panel passes on only the address ID.
 */
#include "Tagsmith/Envelopes/EnvelopeSidePanel.h"

#include "Tagsmith/Envelopes/AddressEditor.h"
#include "Tagsmith/Envelopes/EnvelopeDesignForm.h"
#include "Tagsmith/Envelopes/EnvelopePreview.h"
#include "Tagsmith/Envelopes/EnvelopePrinterForm.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Addresses/AddressImport.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

// Only a count of 1 is singular; an empty list reads "Print 0 Envelopes…".
QString EnvelopeSidePanel::printTitle(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("Print 1 Envelope…");
    return QStringLiteral("Print ") + QString::number(count) + QStringLiteral(" Envelopes…");
}

QString EnvelopeSidePanel::backFlapsTitle(qsizetype count)
{
    return QStringLiteral("Print ") + QString::number(count) + QStringLiteral(" Back Flaps…");
}

QString EnvelopeSidePanel::printHelp(bool selection)
{
    return selection ? QStringLiteral("Print the selected envelopes (Ctrl+P)")
                     : QStringLiteral("Print every envelope shown in the list (Ctrl+P)");
}

EnvelopeSidePanel::EnvelopeSidePanel(BenchModel& bench, EnvelopeModel& envelopes, QWidget* parent)
    : QScrollArea(parent), m_bench(bench), m_envelopes(envelopes)
{
    setObjectName(QStringLiteral("envelopeSidePanel"));
    setFixedWidth(390);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a fixed panel width, a scroll bar that is always there keeps the width left for the
    // content constant. One that came and went as boxes are shown or hidden would also change the
    // preview's height, which follows its width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Kit::holdControls(this);

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);

    m_preview = new EnvelopePreview(m_envelopes, content);
    column->addWidget(m_preview);

    // Output buttons.
    auto* outputs = new QVBoxLayout;
    outputs->setSpacing(8);
    auto* first = new QHBoxLayout;
    m_print = new QPushButton(content);
    m_print->setObjectName(QStringLiteral("printEnvelopes"));
    m_print->setIcon(SymbolImage::icon(QStringLiteral("printer.fill"), palette().color(QPalette::HighlightedText)));
    Kit::makeProminent(m_print);
    connect(m_print, &QPushButton::clicked, this, [this] { m_envelopes.request(EnvelopeModel::Action::print); });
    first->addWidget(m_print);
    m_save = new QToolButton(content);
    m_save->setObjectName(QStringLiteral("saveEnvelopes"));
    m_save->setText(QStringLiteral("Save PDF"));
    // The button has two parts: its face emits clicked and saves the envelopes at once, and its
    // arrow opens the menu. The first menu item therefore repeats the click, and the back flaps
    // can be reached only through the menu.
    m_save->setPopupMode(QToolButton::MenuButtonPopup);
    m_save->setToolTip(QStringLiteral("A page per envelope at its own size, for a print shop (Ctrl+Shift+E)"));
    auto* saveMenu = new QMenu(m_save);
    m_saveEnvelopes = saveMenu->addAction(QStringLiteral("Save Envelopes as PDF…"));
    m_saveBackFlaps = saveMenu->addAction(QStringLiteral("Save Back Flaps as PDF…"));
    m_save->setMenu(saveMenu);
    connect(m_save, &QToolButton::clicked, this, [this] { m_envelopes.request(EnvelopeModel::Action::pdf); });
    connect(m_saveEnvelopes, &QAction::triggered, this, [this] { m_envelopes.request(EnvelopeModel::Action::pdf); });
    connect(m_saveBackFlaps, &QAction::triggered, this, [this] { m_envelopes.saveBackFlapsPDF(); });
    first->addWidget(m_save);
    first->addStretch(1);
    outputs->addLayout(first);

    auto* second = new QHBoxLayout;
    m_backFlaps = new QPushButton(content);
    m_backFlaps->setObjectName(QStringLiteral("printBackFlaps"));
    m_backFlaps->setToolTip(
        QStringLiteral("A second pass: turn the envelopes over and print your return address on each flap"));
    connect(m_backFlaps, &QPushButton::clicked, this, [this] { m_envelopes.printBackFlaps(); });
    second->addWidget(m_backFlaps);
    m_labels = new QToolButton(content);
    m_labels->setObjectName(QStringLiteral("makeAddressLabels"));
    m_labels->setText(QStringLiteral("Make Address Labels"));
    // A click anywhere opens the menu, as there is no default template to act on.
    m_labels->setPopupMode(QToolButton::InstantPopup);
    m_labels->setToolTip(QStringLiteral("Print these addresses as labels instead, on the Preview & Print tab"));
    auto* labelsMenu = new QMenu(m_labels);
    // The first text is what the menu shows; the second is the name handed to the bench to find
    // the built-in template, so it is a key and not free wording.
    const std::pair<const char*, const char*> templates[] = {
        {"Mailing Labels (Avery 5160 sheets)", "Mailing Labels (30 per sheet)"},
        {"Address Label (label printer)", "Address Label"},
    };
    // Each handler captures its own QString of the name, so nothing refers back to the loop or the
    // array once the constructor has returned.
    for (const auto& [item, builtIn] : templates)
        connect(labelsMenu->addAction(QString::fromUtf8(item)), &QAction::triggered, this,
                [this, name = QString::fromUtf8(builtIn)] { makeAddressLabels(name); });
    m_labels->setMenu(labelsMenu);
    second->addWidget(m_labels);
    second->addStretch(1);
    outputs->addLayout(second);
    column->addLayout(outputs);

    m_design = new EnvelopeDesignForm(m_envelopes, content);
    m_envelopeBox = Kit::box(QStringLiteral("Envelope"), m_design, content);
    column->addWidget(m_envelopeBox);
    // Starts with a null ID, meaning no address; the refresh() at the end of the constructor gives
    // it the current one.
    m_address = new AddressEditor(m_envelopes, QUuid(), content);
    m_addressBox = Kit::box(QStringLiteral("Address"), m_address, content);
    column->addWidget(m_addressBox);
    m_printer = new EnvelopePrinterForm(m_envelopes, content);
    m_printerBox = Kit::box(QStringLiteral("Printer"), m_printer, content);
    column->addWidget(m_printerBox);
    column->addStretch(1);
    // The scroll area takes ownership of the content here. It is set after its layout is in place,
    // as QScrollArea requires for the content to be sized and shown properly.
    setWidget(content);

    // These are the properties that can change which envelopes are targets, which address is
    // current or where the return address goes. Others are ignored here; the printer form listens
    // for printer changes itself.
    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        switch (property) {
        case Property::book:
        case Property::selection:
        case Property::search:
        case Property::filter:
        case Property::year: refresh(); break;
        default: break;
        }
    });
    refresh();
}

// One count feeds both print titles, so they cannot disagree. The help text depends on whether
// anything is selected, because targets() is the selection or else the whole shown list.
void EnvelopeSidePanel::refresh()
{
    const qsizetype count = m_envelopes.targets().size();
    // Back flap output is offered only while the design puts the return address there; otherwise
    // its button and its menu item are both hidden.
    const bool flaps = m_envelopes.book().design.returnPlacement == ReturnPlacement::backFlap;
    m_print->setText(printTitle(count));
    m_print->setToolTip(printHelp(!m_envelopes.selection().isEmpty()));
    m_saveBackFlaps->setVisible(flaps);
    m_backFlaps->setVisible(flaps);
    m_backFlaps->setText(backFlapsTitle(count));
    const std::optional<PostalAddress> current = m_envelopes.currentAddress();
    // Without a current address the whole box disappears, and the editor is given a null ID so
    // that it does not stay on the address shown before.
    m_addressBox->setVisible(current.has_value());
    m_address->setAddressID(current ? current->id : QUuid());
}

// Acts on the same targets as the print button. An empty list returns early, so the bench is not
// asked to make labels from a table without rows.
void EnvelopeSidePanel::makeAddressLabels(const QString& builtInName)
{
    const QList<PostalAddress> targets = m_envelopes.targets();
    if (targets.isEmpty())
        return;
    // The design's capitals setting is passed along, so the labels follow the same choice as the
    // envelopes.
    m_bench.makeAddressLabels(
        AddressImport::labelTable(targets, m_envelopes.book().design.capitals, QStringLiteral("Envelope List")),
        builtInName);
}

} // namespace Tagsmith
