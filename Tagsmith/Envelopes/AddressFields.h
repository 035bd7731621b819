#pragma once
// The block of eight labelled fields that edits one postal address, bound
// to it through a read and a write given by the owner: the address editor
// of the side panel and the return-address sheet use it alike. Every
// keystroke writes the whole address back.
#include "Addresses/PostalAddress.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLineEdit;

namespace Tagsmith {

class AddressFields : public QWidget {
    Q_OBJECT
public:
    using Read = std::function<VodudAde::PostalAddress()>;
    using Write = std::function<void(const VodudAde::PostalAddress&)>;

    AddressFields(Read read, Write write, QWidget* parent = nullptr);

    // Shows the bound address; a field being typed in keeps its cursor.
    void refresh();

    // The field with this accessible name ("Name", "ZIP code", …).
    QLineEdit* field(const QString& accessibleName) const;
    const QList<QLineEdit*>& fields() const { return m_fields; }

private:
    Read m_read;
    Write m_write;
    QList<QLineEdit*> m_fields; // in the order of the rows
};

} // namespace Tagsmith
