/*
 * Builds one label and one line edit for each entry of fieldRows and binds them all to a single
 * address through the owner's read and write callbacks. An edit reads the current address,
 * replaces one member through its pointer and writes the whole address back; refresh() goes the
 * other way and fills the fields from a fresh read. Both directions rely on m_fields having the
 * same order as fieldRows. The constructor ends with refresh(), so the read callback must already
 * work when the widget is made.
 */
#include "Tagsmith/Envelopes/AddressFields.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace Tagsmith {

using namespace VodudAde;

namespace {

struct FieldRow {
    const char* label;
    const char* placeholder;
    const char* accessibleName;
    // Pointer to the member this row edits. It drives both directions, and the constructor also
    // compares it to find the State and ZIP rows.
    QString PostalAddress::*member;
};

// One row per field; State and ZIP share the sixth row.
const FieldRow fieldRows[] = {
    {.label = "Name", .placeholder = "Name", .accessibleName = "Name", .member = &PostalAddress::name},
    {.label = "Company", .placeholder = "Company", .accessibleName = "Company", .member = &PostalAddress::organization},
    {.label = "Street", .placeholder = "Street", .accessibleName = "Street", .member = &PostalAddress::street},
    {.label = "Apt or suite", .placeholder = "Apt or suite", .accessibleName = "Apt or suite", .member = &PostalAddress::unit},
    {.label = "City", .placeholder = "City", .accessibleName = "City", .member = &PostalAddress::city},
    {.label = "State", .placeholder = "State", .accessibleName = "State", .member = &PostalAddress::state},
    {.label = "ZIP", .placeholder = "ZIP", .accessibleName = "ZIP code", .member = &PostalAddress::zip},
    {.label = "Country", .placeholder = "United States", .accessibleName = "Country", .member = &PostalAddress::country},
};

} // namespace

AddressFields::AddressFields(Read read, Write write, QWidget* parent)
    : QWidget(parent), m_read(std::move(read)), m_write(std::move(write))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);

    // Counts grid rows, not fields: Name to City take 0 to 4, State takes 5, ZIP adds none and
    // Country takes 6.
    int gridRow = 0;
    QHBoxLayout* stateRow = nullptr;
    for (const FieldRow& row : fieldRows) {
        auto* field = new QLineEdit(this);
        field->setPlaceholderText(QString::fromUtf8(row.placeholder));
        field->setAccessibleName(QString::fromUtf8(row.accessibleName));
        QString PostalAddress::*member = row.member;
        // textEdited comes from the user's typing and not from setText(), so filling a field by
        // program does not write the address back.
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) {
            // Read afresh on each edit, so that changes made to the other members since the last
            // refresh are kept.
            PostalAddress address = m_read();
            address.*member = text;
            m_write(address);
        });
        m_fields << field;
        auto* label = Kit::secondaryLabel(QString::fromUtf8(row.label), this);
        label->setBuddy(field);
        if (member == &PostalAddress::state) {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, gridRow, 0);
            field->setFixedWidth(70);
            stateRow = new QHBoxLayout;
            stateRow->setContentsMargins(0, 0, 0, 0);
            stateRow->setSpacing(6);
            stateRow->addWidget(field);
            grid->addLayout(stateRow, gridRow, 1);
            ++gridRow;
        } else if (member == &PostalAddress::zip) {
            // stateRow is set only by the State branch, so State must come before ZIP in
            // fieldRows; otherwise this would dereference null.
            stateRow->addWidget(label);
            stateRow->addWidget(field, 1);
        } else {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(label, gridRow, 0);
            grid->addWidget(field, gridRow, 1);
            ++gridRow;
        }
    }
    refresh();
}

void AddressFields::refresh()
{
    const PostalAddress address = m_read();
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        Kit::setText(m_fields[i], address.*(fieldRows[i].member));
}

QLineEdit* AddressFields::field(const QString& accessibleName) const
{
    for (QLineEdit* field : m_fields)
        if (field->accessibleName() == accessibleName)
            return field;
    // Names are compared exactly, case included; callers must be ready for null.
    return nullptr;
}

} // namespace Tagsmith
