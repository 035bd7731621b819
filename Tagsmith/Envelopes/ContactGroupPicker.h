#pragma once
// The sheet that asks which contacts group to bring in as envelopes:
// "All Contacts" first, then the user's groups. Its choose and cancel
// actions are given by the tab. The list shows the groups it is given
// through a model, so a hundred thousand of them cost no more to open or
// close than the rows in sight.
#include "Tagsmith/Models/ContactsImport.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QListView;
class QPushButton;

namespace Tagsmith {

class ContactGroupPicker : public QDialog {
    Q_OBJECT
public:
    using Group = ContactsImport::Group;

    ContactGroupPicker(QList<Group> groups, std::function<void(const Group&)> choose, std::function<void()> cancel,
                       QWidget* parent = nullptr);

    // The row chosen when the sheet opens: the second, else the only one.
    static std::optional<qsizetype> preselected(qsizetype count);
    // The id of the selected row; none while no row is selected.
    std::optional<QString> picked() const;

    QListView* list() const { return m_list; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void importPicked();

    QList<Group> m_groups;
    std::function<void(const Group&)> m_choose;
    std::function<void()> m_cancelAction;
    QListView* m_list = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace Tagsmith
