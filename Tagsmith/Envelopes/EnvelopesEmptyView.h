#pragma once
// What the Envelopes tab shows while the card list has no address: what
// the tab is for and the four ways to bring addresses in.
#include "Import/SpreadsheetTable.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace Tagsmith {

class BenchModel;
class EnvelopeModel;

class EnvelopesEmptyView : public QWidget {
    Q_OBJECT
public:
    EnvelopesEmptyView(BenchModel& bench, EnvelopeModel& envelopes, QWidget* parent = nullptr);

    // True when the Spreadsheet tab's table has address columns.
    static bool offersSpreadsheet(const std::optional<VodudAde::SpreadsheetTable>& table);

    QPushButton* contactsButton() const { return m_contacts; }
    QPushButton* fileButton() const { return m_file; }
    QPushButton* spreadsheetButton() const { return m_spreadsheet; }
    QPushButton* typeButton() const { return m_type; }
    void refresh();

private:
    BenchModel& m_bench;
    EnvelopeModel& m_envelopes;
    QPushButton* m_contacts = nullptr;
    QPushButton* m_file = nullptr;
    QPushButton* m_spreadsheet = nullptr;
    QPushButton* m_type = nullptr;
};

} // namespace Tagsmith
