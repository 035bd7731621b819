#pragma once
// The template sidebar: the built-in templates grouped by what they are
// for, the user's own under "My Templates" with the button that saves the
// current design, and the highlight on the template the design came from.
#include "Tagsmith/Models/BenchModel.h"

#include <QTreeWidget>

class QPushButton;

namespace Tagsmith::Design {

// The symbol of a template's row: the first matching rule of the table.
QString templateSymbol(const VodudAde::LabelTemplate& tmpl);

class SidebarView : public QTreeWidget {
    Q_OBJECT
public:
    explicit SidebarView(BenchModel& model, QWidget* parent = nullptr);

    // What choosing a row does: the template with that id becomes the design.
    void choose(const std::optional<QUuid>& id);
    // Proposes the saved template the design came from for deletion.
    void deleteBase();

    // The row of a template, under its section or "My Templates".
    QTreeWidgetItem* rowOf(const QUuid& id) const;
    QTreeWidgetItem* savedSection() const { return m_saved; }
    QTreeWidgetItem* hintRow() const { return m_hint; }
    QPushButton* saveButton() const { return m_save; }
    // The context menu's item for a saved template's row.
    QMenu* contextMenuFor(QTreeWidgetItem* item);
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTreeWidgetItem* addRow(QTreeWidgetItem* section, const VodudAde::LabelTemplate& tmpl);
    void rebuildSaved();
    BenchModel& m_model;
    QTreeWidgetItem* m_saved = nullptr;
    QTreeWidgetItem* m_hint = nullptr;
    QTreeWidgetItem* m_buttonRow = nullptr;
    QPushButton* m_save = nullptr;
    QList<VodudAde::LabelTemplate> m_shownSaved;
};

} // namespace Tagsmith::Design
