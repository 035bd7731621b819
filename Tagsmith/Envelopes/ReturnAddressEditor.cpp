/*
 * Binds the dialog's controls to the model in both directions. Edits are written to the model at
 * once, and each change of its book property calls refresh(), which loads the controls again, so
 * changes made elsewhere show here too. The dialog holds no copy of the address or placement,
 * hence nothing to save or undo on closing.
 */
#include "Tagsmith/Envelopes/ReturnAddressEditor.h"

#include "Tagsmith/Envelopes/AddressFields.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

ReturnAddressEditor::ReturnAddressEditor(EnvelopeModel& envelopes, QWidget* parent)
    : QDialog(parent), m_envelopes(envelopes)
{
    setObjectName(QStringLiteral("returnAddressEditor"));
    setWindowTitle(QStringLiteral("Return Address"));
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto* heading = Kit::plainLabel(QStringLiteral("Return Address"), this);
    Kit::scaleFont(heading, 1.35, true);
    column->addWidget(heading);
    auto* text = Kit::secondaryLabel(
        QStringLiteral("Printed on every envelope, top left on the front or on the back flap. Kept on this computer."),
        this);
    text->setWordWrap(true);
    column->addWidget(text);

    // The fields get a reader and a writer instead of an address, so each read sees the model's
    // current value.
    m_fields = new AddressFields([this] { return m_envelopes.book().returnAddress; },
                                 [this](const PostalAddress& address) { m_envelopes.setReturnAddress(address); },
                                 this);
    column->addWidget(m_fields);

    auto* printIt = new QGroupBox(QStringLiteral("Print it"), this);
    auto* choices = new QVBoxLayout(printIt);
    m_placements = new QButtonGroup(this);
    for (ReturnPlacement placement : EnumCases<ReturnPlacement>::cases) {
        auto* choice = new QRadioButton(title(placement), printIt);
        // The enum value doubles as the button id, which lets the click handler and refresh()
        // convert with a plain cast. It must not be -1, for which QButtonGroup picks an id itself.
        m_placements->addButton(choice, int(placement));
        choices->addWidget(choice);
    }
    column->addWidget(printIt);
    // idClicked comes from clicks, not from setChecked(), so refresh() doesn't write back to the
    // model.
    connect(m_placements, &QButtonGroup::idClicked, this, [this](int id) {
        // The whole design is copied and one field changed, which leaves its other settings as
        // they were.
        EnvelopeDesign design = m_envelopes.book().design;
        design.returnPlacement = ReturnPlacement(id);
        m_envelopes.setDesign(design);
    });

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setDefault(true);
    m_done->setAutoDefault(true);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(m_done);
    column->addLayout(row);

    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        if (property == Property::book)
            refresh();
    });
    refresh();
}

void ReturnAddressEditor::refresh()
{
    m_fields->refresh();
    // Silences the group's own signals while the model's value is shown. A placement without a
    // button leaves the selection alone.
    const QSignalBlocker block(m_placements);
    if (QAbstractButton* choice = m_placements->button(int(m_envelopes.book().design.returnPlacement)))
        choice->setChecked(true);
}

} // namespace Tagsmith
