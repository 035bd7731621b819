#pragma once
// The sheet that edits the card list's one return address and where it
// prints. Every change goes straight into the card list; Done only closes.
#include <QDialog>

class QButtonGroup;
class QPushButton;

namespace Tagsmith {

class AddressFields;
class EnvelopeModel;

class ReturnAddressEditor : public QDialog {
    Q_OBJECT
public:
    explicit ReturnAddressEditor(EnvelopeModel& envelopes, QWidget* parent = nullptr);

    void refresh();

    AddressFields* fields() const { return m_fields; }
    QButtonGroup* placements() const { return m_placements; }
    QPushButton* doneButton() const { return m_done; }

private:
    EnvelopeModel& m_envelopes;
    AddressFields* m_fields = nullptr;
    QButtonGroup* m_placements = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace Tagsmith
