#pragma once
// The card list as a table for the list pane: the model's visible
// addresses, each with its display name, its one-line address, its
// problems and its marks for the shown year. The rows are taken once per
// change of the envelope model, and a row's marks when it is first shown;
// what is derived from an address is kept while that address stays the
// same, so a keystroke in the search only filters.
#include "Addresses/PostalAddress.h"
#include "Envelopes/CardList.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QUuid>
#include <optional>

namespace Tagsmith {

class EnvelopeModel;

class CardListTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, address, sent, received, columnCount_ };

    explicit CardListTable(EnvelopeModel& envelopes, QObject* parent = nullptr);

    // `name`, else `organization`, else "No name".
    static QString displayName(const VodudAde::PostalAddress& address);
    // The street, unit, city line and country on one line: the printed
    // lines without the name line and the organisation line.
    static QString summary(const VodudAde::PostalAddress& address);
    // "No city. No ZIP code" for the marker's help text.
    static QString issueHelp(const QList<VodudAde::AddressIssue>& issues);
    // "Needs a look: No city, No ZIP code".
    static QString issueAccessibleText(const QList<VodudAde::AddressIssue>& issues);

    // Takes the visible rows and their marks from the envelope model again.
    void rebuild();
    const QList<QUuid>& ids() const { return m_ids; }
    int rowOf(const QUuid& id) const { return m_rowOf.value(id, -1); }
    QUuid idAt(int row) const { return m_ids.value(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    // What a row shows of its address, worked out on first use.
    struct Derived {
        VodudAde::PostalAddress address;
        QString name;
        QString summary;
        QList<VodudAde::AddressIssue> issues;
    };
    const Derived& derived(int row) const;

    EnvelopeModel& m_envelopes;
    QList<VodudAde::PostalAddress> m_rows;
    QList<QUuid> m_ids;
    QHash<QUuid, int> m_rowOf;
    mutable QList<std::optional<VodudAde::CardMark>> m_marks;
    qint64 m_year = 0;
    mutable QHash<QUuid, Derived> m_derived;
    QPixmap m_warning;
};

} // namespace Tagsmith
