/*
 * Serves the envelope model's visible addresses as rows of a Qt table, with two derived text
 * columns and two checkable mark columns. rebuild() takes a snapshot of addresses, ids and year,
 * and data() answers from it, filling two caches on demand: derived texts by address id, and marks
 * by row. Ticking a box goes through setData() to the envelope model and leaves the snapshot
 * alone, so the new mark shows after the next rebuild(). m_rows, m_ids and m_marks are parallel
 * lists and must be replaced together.
 */
#include "Tagsmith/Envelopes/CardListTable.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Addresses/AddressTidy.h"

#include <QApplication>
#include <QPalette>

namespace Tagsmith {

using namespace VodudAde;

QString CardListTable::displayName(const PostalAddress& address)
{
    if (!address.name.isEmpty())
        return address.name;
    if (!address.organization.isEmpty())
        return address.organization;
    return QStringLiteral("No name");
}

QString CardListTable::summary(const PostalAddress& address)
{
    QStringList lines = AddressTidy::lines(address, false);
    // The first line is taken to be the name, or the organization when there is no name. With
    // neither, nothing is removed here, so that the street is not lost.
    if ((!address.name.isEmpty() || !address.organization.isEmpty()) && !lines.isEmpty())
        lines.removeFirst();
    // With both a name and an organization, the organization is still among the lines. It is
    // compared in its tidied form to match the text of the lines.
    const QString organization = AddressTidy::tidy(address).organization;
    lines.removeAll(organization);
    return lines.join(QStringLiteral(", "));
}

namespace {

QStringList titles(const QList<AddressIssue>& issues)
{
    QStringList list;
    for (AddressIssue issue : issues)
        list << title(issue);
    return list;
}

} // namespace

QString CardListTable::issueHelp(const QList<AddressIssue>& issues)
{
    return titles(issues).join(QStringLiteral(". "));
}

QString CardListTable::issueAccessibleText(const QList<AddressIssue>& issues)
{
    return QStringLiteral("Needs a look: ") + titles(issues).join(QStringLiteral(", "));
}

CardListTable::CardListTable(EnvelopeModel& envelopes, QObject* parent)
    : QAbstractTableModel(parent), m_envelopes(envelopes)
{
    // Made once, for the application's pixel ratio at this moment, and then shared by all rows
    // with issues.
    m_warning = SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14, Kit::orange(),
                                    qApp->devicePixelRatio());
    rebuild();
}

void CardListTable::rebuild()
{
    // Everything new is gathered into locals first, so the old rows stay intact until
    // beginResetModel() has been sent.
    QList<PostalAddress> rows = m_envelopes.visibleAddresses();
    QList<QUuid> ids;
    ids.reserve(rows.size());
    for (const PostalAddress& address : rows)
        ids << address.id;
    const qint64 year = m_envelopes.year();
    // Marks are looked up when a row is first shown, once per change.
    QList<std::optional<CardMark>> marks(rows.size());

    // The same ids in the same order mean that only contents, marks or the year can differ. Then
    // dataChanged is enough and views keep their selection and scroll position, which a reset
    // would lose.
    const bool sameRows = ids == m_ids;
    if (!sameRows)
        beginResetModel();
    m_rows = std::move(rows);
    // Replacing the marks with empty optionals in both cases makes data() look them up again, for
    // the new year too.
    m_marks = std::move(marks);
    m_year = year;
    if (!sameRows) {
        m_ids = std::move(ids);
        m_rowOf.clear();
        m_rowOf.reserve(m_ids.size());
        for (int row = 0; row < m_ids.size(); ++row)
            m_rowOf.insert(m_ids[row], row);
        // Keep what is derived only for addresses still on the list.
        if (m_derived.size() > 2 * m_envelopes.book().addresses.size() + 64)
            m_derived.clear();
        endResetModel();
    } else if (!m_ids.isEmpty()) {
        // Covers the full rectangle, as an edit may touch any column. The guard for an empty list
        // matters because the last row would be -1, which gives no valid index.
        emit dataChanged(index(0, 0), index(int(m_ids.size()) - 1, columnCount_ - 1));
    }
}

// Returns a reference into m_derived, which a later insertion can invalidate. Use it before
// calling derived() for another row, and pass a row that is within m_rows.
const CardListTable::Derived& CardListTable::derived(int row) const
{
    const PostalAddress& address = m_rows[row];
    auto it = m_derived.find(address.id);
    // The id alone is not enough for a hit: an edited address keeps its id, so the stored copy is
    // compared as a whole and the entry is replaced when anything differs.
    if (it == m_derived.end() || !(it->address == address))
        it = m_derived.insert(address.id,
                              Derived{address, displayName(address), summary(address), AddressTidy::issues(address)});
    return *it;
}

int CardListTable::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CardListTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant CardListTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = index.row();
    switch (index.column()) {
    case name: {
        const Derived& d = derived(row);
        switch (role) {
        case Qt::DisplayRole: return d.name;
        case Qt::DecorationRole: return d.issues.isEmpty() ? QVariant() : QVariant(m_warning);
        case Qt::ToolTipRole: return d.issues.isEmpty() ? QVariant() : QVariant(issueHelp(d.issues));
        case Qt::AccessibleDescriptionRole:
            return d.issues.isEmpty() ? QVariant() : QVariant(issueAccessibleText(d.issues));
        default: return {};
        }
    }
    case address:
        if (role == Qt::DisplayRole)
            return derived(row).summary;
        if (role == Qt::ForegroundRole)
            return Kit::secondary(QApplication::palette());
        return {};
    case sent:
    case received: {
        const bool isSent = index.column() == sent;
        if (role == Qt::CheckStateRole) {
            // A reference into the mutable list, so the lookup below is stored for this row. Sent
            // and Received share the one mark, and the second column needs no further lookup.
            std::optional<CardMark>& cached = m_marks[row];
            if (!cached)
                cached = m_envelopes.book().cards.mark(m_ids[row], m_year);
            const CardMark& mark = *cached;
            return (isSent ? mark.sent : mark.received) ? Qt::Checked : Qt::Unchecked;
        }
        // A checkbox alone says nothing to a screen reader, so the cell reads, for a year of 2024,
        // "Sent a card to Ann in 2024".
        if (role == Qt::AccessibleTextRole)
            return (isSent ? QStringLiteral("Sent a card to ") : QStringLiteral("Got a card from "))
                + derived(row).name + QStringLiteral(" in ") + QString::number(m_year);
        return {};
    }
    default: return {};
    }
}

QVariant CardListTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case name: return QStringLiteral("Name");
    case address: return QStringLiteral("Address");
    case sent: return QStringLiteral("Sent");
    case received: return QStringLiteral("Received");
    default: return {};
    }
}

Qt::ItemFlags CardListTable::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the two mark columns take a tick; the name and address cells can be selected but not
    // edited.
    if (index.column() == sent || index.column() == received)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CardListTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= m_rows.size())
        return false;
    // Only Qt::Checked counts as on; a partial check or a value that is no number turns the mark
    // off.
    const bool on = value.toInt() == Qt::Checked;
    // Held as a copy, since a rebuild() set off by the change would replace m_ids.
    const QUuid id = m_ids[index.row()];
    if (index.column() == sent)
        m_envelopes.setSent(on, {id});
    else if (index.column() == received)
        m_envelopes.setReceived(on, id);
    else
        return false;
    return true;
}

} // namespace Tagsmith
