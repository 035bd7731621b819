#include "Tagsmith/Envelopes/ContactGroupPicker.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tagsmith {

std::optional<qsizetype> ContactGroupPicker::preselected(qsizetype count)
{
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

    auto* title = new QLabel(QStringLiteral("Import from Contacts"), this);
    Kit::scaleFont(title, 1.35, true);
    column->addWidget(title);
    auto* text = Kit::secondaryLabel(
        QStringLiteral("Choose a group. Each contact with a postal address becomes an envelope (the home address "
                       "first). Only names, company names and addresses are read."),
        this);
    text->setWordWrap(true);
    column->addWidget(text);

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFixedHeight(220);
    m_list->setIconSize(QSize(16, 16));
    const QColor ink = palette().color(QPalette::Text);
    for (const Group& group : m_groups) {
        auto* item = new QListWidgetItem(
            SymbolImage::icon(group.id.isEmpty() ? QStringLiteral("person.2") : QStringLiteral("person.3"), ink),
            group.name, m_list);
        item->setData(Qt::UserRole, group.id);
    }
    column->addWidget(m_list);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setAutoDefault(false);
    m_import = new QPushButton(QStringLiteral("Import"), this);
    m_import->setDefault(true);
    row->addWidget(m_cancel);
    row->addWidget(m_import);
    column->addLayout(row);

    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { m_import->setEnabled(picked().has_value()); });
    connect(m_import, &QPushButton::clicked, this, &ContactGroupPicker::importPicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Escape and the window's close button end here too.
    connect(this, &QDialog::rejected, this, [this] {
        if (m_cancelAction)
            m_cancelAction();
    });

    if (const auto row = preselected(m_groups.size()))
        m_list->setCurrentRow(int(*row));
    m_import->setEnabled(picked().has_value());
}

std::optional<QString> ContactGroupPicker::picked() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->data(Qt::UserRole).toString();
}

void ContactGroupPicker::importPicked()
{
    const std::optional<QString> id = picked();
    if (!id)
        return;
    for (const Group& group : m_groups)
        if (group.id == *id) {
            const Group chosen = group;
            accept();
            if (m_choose)
                m_choose(chosen);
            return;
        }
}

} // namespace Tagsmith
