#pragma once
// vCard files (versions 2.1, 3.0 and 4.0) as cards of properties: folded
// lines joined, groups ("item1."), parameters with repeated and bare
// (2.1) forms, quoted-printable values in their character set, and the
// text escapes of structured and list values. Nothing here knows what a
// contact or an address is.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <utility>

namespace VodudAde::VCard {

struct Property {
    // As written, without its dot; empty when none.
    QString group;
    // Upper-case ("ADR").
    QString name;
    // Names upper-case, values as written without quotes, one pair per
    // value given ("TYPE=home,pref" gives two). A 2.1 bare parameter is a
    // TYPE value, or the ENCODING for an encoding name.
    QList<std::pair<QString, QString>> parameters;
    // The value as text, quoted-printable and character set decoded; the
    // escapes still in place.
    QString value;

    // Every value of the parameter (name in any case).
    QStringList parameter(QStringView name) const;
    // A TYPE value equal to `type`, ignoring case.
    bool hasType(QStringView type) const;
    // The value with its escapes undone.
    QString text() const;
    // A structured value: its components (split at unescaped ";"), each a
    // list of values; with `lists` a component is split at unescaped ","
    // as well (2.1 knows no such lists). Escapes are undone.
    QList<QStringList> components(bool lists) const;
    // A list value (CATEGORIES): split at unescaped ",", escapes undone.
    QStringList values() const;
};

struct Card {
    // "2.1", "3.0", "4.0", or empty when the card gives none.
    QString version;
    QList<Property> properties;
    // The card's unfolded lines, for an identity when it has no UID.
    QByteArray text;

    const Property* first(QStringView name) const;
    QList<const Property*> all(QStringView name) const;
};

struct Limits {
    // Cards read at most; the rest of the data is left.
    qsizetype maxCards = 100'000;
    // A longer property (a photo, a sound) is skipped.
    qsizetype maxPropertyBytes = qsizetype(1) << 20;
};

struct Read {
    QList<Card> cards;
    // True when cards were left out for maxCards.
    bool cut = false;
};

// Every card of the data in order. Lines outside cards, lines without a
// colon and the properties of cards nested inside a card (2.1's AGENT)
// are ignored; a card without its END is kept. Never fails.
Read read(QByteArrayView data, const Limits& limits = {});

// Undoes "\n" / "\N" (a line break), "\,", "\;", "\:" and "\\"; any other
// backslash stays as written.
QString unescape(QStringView text);

// Quoted-printable bytes: "=XX" decoded, soft line breaks removed, a
// stray "=" kept.
QByteArray decodeQuotedPrintable(QByteArrayView data);

} // namespace VodudAde::VCard
