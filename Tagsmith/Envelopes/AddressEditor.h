#pragma once
// Edits one address of the card list in place, in the side panel: its
// fields (every keystroke goes into the list), the problems the address
// checks find, where it came from and the Tidy button.
#include "Addresses/PostalAddress.h"

#include <QList>
#include <QUuid>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace Tagsmith {

class AddressFields;
class EnvelopeModel;

namespace Kit {
class SymbolText;
}

class AddressEditor : public QWidget {
    Q_OBJECT
public:
    AddressEditor(EnvelopeModel& envelopes, QUuid id, QWidget* parent = nullptr);

    // Edits the listed address with this id from now on.
    void setAddressID(const QUuid& id);
    QUuid addressID() const { return m_id; }
    // The address shown: the listed one, else a blank one.
    VodudAde::PostalAddress shown() const;
    void refresh();

    AddressFields* fields() const { return m_fields; }
    // One line per problem, in the order the checks give them.
    const QList<Kit::SymbolText*>& problemLines() const { return m_problems; }
    QLabel* sourceLabel() const { return m_source; }
    QPushButton* tidyButton() const { return m_tidy; }

private:
    EnvelopeModel& m_envelopes;
    QUuid m_id;
    // Stands in while no listed address has the id; typing into it changes nothing.
    VodudAde::PostalAddress m_blank;
    AddressFields* m_fields = nullptr;
    QVBoxLayout* m_problemColumn = nullptr;
    QList<Kit::SymbolText*> m_problems;
    QLabel* m_source = nullptr;
    QPushButton* m_tidy = nullptr;
};

} // namespace Tagsmith
