#pragma once
// The left pane of the Envelopes tab: year, filter and search above the
// card list's table (names with their problem marks, one-line addresses,
// Sent and Received ticks), a context menu on rows, and a bottom bar with
// add, remove, import, select and tidy and the count line.
#include <QList>
#include <QUuid>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace Tagsmith {

class CardListTable;
class EnvelopeModel;

class EnvelopeListPane : public QWidget {
    Q_OBJECT
public:
    explicit EnvelopeListPane(EnvelopeModel& envelopes, QWidget* parent = nullptr);

    // "2 selected · 5 of 12 sent · 3 received".
    static QString countLine(qsizetype selected, const QString& summary);
    // The ids a context menu opened on `row` acts on: the whole selection
    // when that row is selected, else the row alone; none off the rows.
    QList<QUuid> menuIDs(int row) const;
    // The context menu for those ids (the caller shows and deletes it).
    QMenu* contextMenu(const QList<QUuid>& ids);

    void refresh();

    QComboBox* yearMenu() const { return m_year; }
    QComboBox* filterMenu() const { return m_filter; }
    QLineEdit* searchField() const { return m_search; }
    QTableView* table() const { return m_table; }
    CardListTable* tableModel() const { return m_rows; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* removeButton() const { return m_remove; }
    QToolButton* importButton() const { return m_import; }
    QAction* spreadsheetAction() const { return m_fromSpreadsheet; }
    QPushButton* selectNotSentButton() const { return m_selectNotSent; }
    QPushButton* tidyAllButton() const { return m_tidyAll; }
    QLabel* countLabel() const { return m_count; }

private:
    void refreshRows();
    void refreshSelection();
    void refreshControls();
    void refreshFilter();
    void takeSelection();
    // The selection's ids in card-list order.
    QList<QUuid> selectedIDs() const;

    EnvelopeModel& m_envelopes;
    QComboBox* m_year = nullptr;
    QComboBox* m_filter = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    CardListTable* m_rows = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_remove = nullptr;
    QToolButton* m_import = nullptr;
    QAction* m_fromSpreadsheet = nullptr;
    QPushButton* m_selectNotSent = nullptr;
    QPushButton* m_tidyAll = nullptr;
    QLabel* m_count = nullptr;
    bool m_applyingSelection = false;
};

} // namespace Tagsmith
