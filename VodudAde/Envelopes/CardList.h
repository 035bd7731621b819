#pragma once
// The yearly card marks of the card list: for each calendar year, which
// addresses were sent a card and which sent one. Addresses are referred to
// by their id text only, so editing an address keeps its marks.
#include "Model/Enumeration.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>
#include <array>
#include <expected>

namespace VodudAde {

struct CardMark {
    bool sent = false;
    bool received = false;

    bool isEmpty() const { return !sent && !received; }
    bool operator==(const CardMark&) const = default;
};

size_t qHash(const CardMark& mark, size_t seed = 0);

struct CardList {
    enum class Filter { everyone, notSent, sent, receivedNotSent };

    // Year text ("2025") to address-id text (upper-case UUID) to mark. No
    // stored mark is empty and no year is empty. Keys that are no year or
    // no listed id are kept as read and written back.
    QMap<QString, QMap<QString, CardMark>> years;

    CardMark mark(const QUuid& id, qint64 year) const;
    // Every stored mark of one year by address id, for looking up many
    // addresses at once; keys that name no id are left out.
    QHash<QUuid, CardMark> marks(qint64 year) const;
    // Stores the mark, or clears it when it is empty.
    void set(const CardMark& mark, const QUuid& id, qint64 year);
    void setSent(bool sent, const QList<QUuid>& ids, qint64 year);
    void setReceived(bool received, const QUuid& id, qint64 year);
    // Drops the marks of every address not in `ids`, in every year.
    void keep(const QSet<QUuid>& ids);

    // The years with marks, the current and the previous year, newest first.
    QList<qint64> yearsShown(qint64 current) const;
    bool matches(const QUuid& id, Filter filter, qint64 year) const;
    // The filter test of one address's mark.
    static bool matches(const CardMark& mark, Filter filter);
    // "5 of 12 sent · 3 received".
    QString summary(const QList<QUuid>& ids, qint64 year) const;

    // {"years": {year: {id: {"sent", "received"}}}}; every part required.
    QJsonObject toJson() const;
    static std::expected<CardList, QString> fromJson(const QJsonValue& value);

    bool operator==(const CardList&) const = default;
};

template <>
struct EnumCases<CardList::Filter> {
    static constexpr std::array cases{CardList::Filter::everyone, CardList::Filter::notSent, CardList::Filter::sent,
                                      CardList::Filter::receivedNotSent};
};

QString rawValue(CardList::Filter filter);
QString title(CardList::Filter filter);

} // namespace VodudAde
