/*
 * Shows one address of the envelope model and passes edits back to it, keeping just the id and a
 * blank fallback, not a working copy. Typed changes go to the model's update() and the Tidy button
 * to its tidy(). When the model reports a book change, refresh() reads the address again through
 * shown() and brings the fields, problem lines, source line and button into step.
 */
#include "Tagsmith/Envelopes/AddressEditor.h"

#include "Tagsmith/Envelopes/AddressFields.h"
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Addresses/AddressTidy.h"
#include "Envelopes/EnvelopeBook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

AddressEditor::AddressEditor(EnvelopeModel& envelopes, QUuid id, QWidget* parent)
    : QWidget(parent), m_envelopes(envelopes), m_id(id), m_blank(EnvelopeBook::blankAddress())
{
    setObjectName(QStringLiteral("addressEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    m_fields = new AddressFields([this] { return shown(); },
                                 [this](const PostalAddress& address) { m_envelopes.update(address); }, this);
    column->addWidget(m_fields);
    m_problemColumn = new QVBoxLayout;
    m_problemColumn->setContentsMargins(0, 0, 0, 0);
    m_problemColumn->setSpacing(7);
    column->addLayout(m_problemColumn);

    auto* row = new QHBoxLayout;
    m_source = Kit::secondaryLabel(QString(), this, 0.85);
    m_source->setObjectName(QStringLiteral("sourceLine"));
    // Ignored drops the text's width hint, so a long source name cannot force the panel wider.
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_source, 1);
    m_tidy = new QPushButton(QStringLiteral("Tidy"), this);
    m_tidy->setToolTip(QStringLiteral("Consistent capitals, the apartment or suite, the state code and the ZIP"));
    connect(m_tidy, &QPushButton::clicked, this, [this] { m_envelopes.tidy({m_id}); });
    row->addWidget(m_tidy, 0, Qt::AlignRight);
    column->addLayout(row);

    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        if (property == Property::book)
            refresh();
    });
    refresh();
}

void AddressEditor::setAddressID(const QUuid& id)
{
    if (id == m_id)
        return;
    // The id must change before refresh(), since shown() looks the address up by m_id.
    m_id = id;
    refresh();
}

PostalAddress AddressEditor::shown() const
{
    return m_envelopes.address(m_id).value_or(m_blank);
}

void AddressEditor::refresh()
{
    const PostalAddress address = shown();
    m_fields->refresh();

    const QList<AddressIssue> issues = AddressTidy::issues(address);
    // Lines are reused, and only the difference is deleted or added: going from three issues to
    // one deletes the last two and rewrites the first. Deleting a widget also takes it out of its
    // layout.
    while (m_problems.size() > issues.size())
        delete m_problems.takeLast();
    while (m_problems.size() < issues.size()) {
        auto* line = new Kit::SymbolText(this);
        Kit::scaleFont(line->label(), 0.92);
        m_problemColumn->addWidget(line);
        m_problems << line;
    }
    for (qsizetype i = 0; i < issues.size(); ++i)
        m_problems[i]->set(QStringLiteral("exclamationmark.triangle.fill"), title(issues[i]),
                           blocksMail(issues[i]) ? Kit::orange() : Kit::secondary(palette()));

    m_source->setText(QStringLiteral("From ") + address.source);
    m_source->setVisible(!address.source.isEmpty());
    // Tidies the const address into a temporary just to compare, so the button is enabled only
    // when tidying would change something.
    m_tidy->setEnabled(!(AddressTidy::tidy(address) == address));
}

} // namespace Tagsmith
