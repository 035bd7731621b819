/*
 * Lets the user pick one contacts group in a dialog and reports the result through one of two
 * callbacks. GroupRows feeds the list and carries each group's id under Qt::UserRole; picked()
 * reads that id from the selection, and importPicked() turns it back into a group. The selection
 * also decides whether Import is enabled. Accepting leads to the choose callback, while every
 * rejection leads to the cancel callback, so a closed dialog calls at most one of them.
 */
#include "Tagsmith/Envelopes/ContactGroupPicker.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tagsmith {

namespace {

// The groups as rows: the name, the icon of everyone or of a group, and the
// id under Qt::UserRole.
class GroupRows : public QAbstractListModel {
public:
    // Both icons are made once here and reused for every row, so painting a row creates no image.
    GroupRows(const QList<ContactsImport::Group>& groups, const QColor& ink, QObject* parent)
        : QAbstractListModel(parent)
        , m_groups(groups)
        , m_everyone(SymbolImage::icon(QStringLiteral("person.2"), ink))
        , m_group(SymbolImage::icon(QStringLiteral("person.3"), ink))
    {
    }
    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_groups.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_groups.size())
            return {};
        const ContactsImport::Group& group = m_groups[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return group.name;
        // The empty id marks the entry for all contacts, whatever its name or position.
        case Qt::DecorationRole: return group.id.isEmpty() ? m_everyone : m_group;
        case Qt::UserRole: return group.id;
        default: return {};
        }
    }

private:
    QList<ContactsImport::Group> m_groups;
    QIcon m_everyone, m_group;
};

} // namespace

std::optional<qsizetype> ContactGroupPicker::preselected(qsizetype count)
{
    // With three groups this gives row 1, the first one after the entry for all contacts; with one
    // group row 0, and with none no row.
    if (count >= 2)
        return 1;
    if (count == 1)
        return 0;
    return std::nullopt;
}

ContactGroupPicker::ContactGroupPicker(QList<Group> groups, std::function<void(const Group&)> choose,
                                       std::function<void()> cancel, QWidget* parent)
    : QDialog(parent), m_groups(std::move(groups)), m_choose(std::move(choose)), m_cancelAction(std::move(cancel))
{
    setObjectName(QStringLiteral("contactGroupPicker"));
    setWindowTitle(QStringLiteral("Import from Contacts"));
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* title = Kit::plainLabel(QStringLiteral("Import from Contacts"), this);
    Kit::scaleFont(title, 1.35, true);
    column->addWidget(title);
    auto* text = Kit::secondaryLabel(
        QStringLiteral("Choose a group. Each contact with a postal address becomes an envelope (the home address "
                       "first). Only names, company names and addresses are read."),
        this);
    text->setWordWrap(true);
    column->addWidget(text);

    m_list = new QListView(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFixedHeight(220);
    m_list->setIconSize(QSize(16, 16));
    // Every row is one line of the same height: the view lays out only
    // what shows instead of measuring every group.
    m_list->setUniformItemSizes(true);
    // setModel() does not take ownership, so the model is given the list as its parent and is
    // destroyed with it.
    m_list->setModel(new GroupRows(m_groups, palette().color(QPalette::Text), m_list));
    column->addWidget(m_list);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Cancel from becoming the default button when it has the focus, so that Enter stays
    // with Import.
    m_cancel->setAutoDefault(false);
    m_import = new QPushButton(QStringLiteral("Import"), this);
    m_import->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_import);
    column->addLayout(row);

    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would miss the changes.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_import->setEnabled(picked().has_value()); });
    connect(m_import, &QPushButton::clicked, this, &ContactGroupPicker::importPicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and the window's close button end here too.
    connect(this, &QDialog::rejected, this, [this] {
        if (m_cancelAction)
            m_cancelAction();
    });

    // Setting the current index also selects the row, which is what picked() looks at.
    if (const auto row = preselected(m_groups.size()))
        m_list->setCurrentIndex(m_list->model()->index(int(*row), 0));
    // Needed for an empty list, where no selection changes and so no signal would disable the
    // button.
    m_import->setEnabled(picked().has_value());
}

std::optional<QString> ContactGroupPicker::picked() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    // May be an empty string, which is a valid pick of all contacts. Test the optional, not the
    // text, to see whether something is selected.
    return selected.first().data(Qt::UserRole).toString();
}

void ContactGroupPicker::importPicked()
{
    const std::optional<QString> id = picked();
    if (!id)
        return;
    // Ids are expected to be unique: with a repeated id the first group is taken, even if a later
    // row was selected.
    for (const Group& group : m_groups)
        if (group.id == *id) {
            // Copied so that the group passed on does not depend on m_groups while accept() and
            // the callback run. accept() comes first, so the dialog is already hidden when the
            // import starts.
            const Group chosen = group;
            accept();
            if (m_choose)
                m_choose(chosen);
            return;
        }
}

} // namespace Tagsmith
