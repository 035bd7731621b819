#pragma once
// The Print History sheet: the jobs printed lately, newest first, with
// Print All, a range of labels to print again, Open and Delete. The jobs
// are the model's list; the sheet keeps only the selected job's id and the
// range being typed.
#include "Tagsmith/Models/BenchModel.h"

#include <QDialog>
#include <QUuid>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QGroupBox;
class QMenu;

namespace Tagsmith {

class HistoryView : public QDialog {
    Q_OBJECT
public:
    explicit HistoryView(BenchModel& model, QWidget* parent = nullptr);

    // "12 labels", "1 label".
    static QString countText(std::int64_t count);
    // The date (abbreviated, with hours and minutes) and, when any, " · " and the detail.
    static QString caption(const VodudAde::PrintRecord& record, const QLocale& locale);

    const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid>& id);
    std::optional<VodudAde::PrintRecord> selected() const;
    std::int64_t from() const { return m_from; }
    std::int64_t to() const { return m_to; }
    void setRange(std::int64_t from, std::int64_t to);
    // The labels "Print These" prints; none when the range is empty.
    std::optional<std::pair<std::int64_t, std::int64_t>> range() const;

    void printAll(const VodudAde::PrintRecord& record);
    void printThese();
    void open(const VodudAde::PrintRecord& record);
    void deleteJob(const QUuid& id);
    void deleteSelected();

    QListWidget* list() const { return m_list; }
    QLabel* emptyState() const { return m_emptyText; }
    QGroupBox* actionBox() const { return m_actions; }
    QPushButton* printAllButton() const { return m_printAll; }
    QLineEdit* fromField() const { return m_fromField; }
    QLineEdit* toField() const { return m_toField; }
    QPushButton* printTheseButton() const { return m_printThese; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* doneButton() const { return m_done; }
    // The menu of one row, as a right click shows it.
    QMenu* rowMenu(const QUuid& id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshList();
    void refreshActions();
    std::optional<VodudAde::PrintRecord> record(const QUuid& id) const;

    BenchModel& m_model;
    std::optional<QUuid> m_selection;
    std::int64_t m_from = 1;
    std::int64_t m_to = 1;

    QStackedWidget* m_body = nullptr;
    QLabel* m_emptyText = nullptr;
    QListWidget* m_list = nullptr;
    QGroupBox* m_actions = nullptr;
    QPushButton* m_printAll = nullptr;
    QLineEdit* m_fromField = nullptr;
    QLineEdit* m_toField = nullptr;
    QPushButton* m_printThese = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace Tagsmith
