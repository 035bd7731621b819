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
    // The properties kept (see Limits::names), in the card's order.
    QList<Property> properties;
    // SHA-256 of the card's unfolded lines (every property of its own, kept
    // or not, each followed by a line feed), for an identity when it has no
    // UID. A digest rather than the text: a card may be as large as its file.
    QByteArray digest;

    const Property* first(QStringView name) const;
    QList<const Property*> all(QStringView name) const;
};

struct Limits {
    // Cards read at most; the rest of the data is left.
    qsizetype maxCards = 100'000;
    // A longer property (a photo, a sound) is skipped.
    qsizetype maxPropertyBytes = qsizetype(1) << 20;
    // Properties kept per card and parameter values kept per property; the
    // rest are skipped and counted, so that a card of millions of tiny
    // lines costs no more than its file.
    qsizetype maxPropertiesPerCard = 1000;
    qsizetype maxParametersPerProperty = 100;
    // The names (upper-case) of the properties to keep; empty keeps all.
    // Others are only looked at for the card's digest.
    QStringList names;
};

// What a read left out or could not read as written, for the summary.
struct LeftOut {
    // Properties past maxPropertiesPerCard, parameter values past
    // maxParametersPerProperty, and properties longer than maxPropertyBytes.
    qsizetype properties = 0;
    qsizetype parameters = 0;
    qsizetype oversized = 0;
    // Cards whose END never came: each ends where the next card begins, or
    // at the end of the data.
    qsizetype unended = 0;
    // Character sets named by CHARSET that this system cannot decode, as
    // written; their values are read as UTF-8, or Windows-1252.
    QStringList charsets;
};

struct Read {
    QList<Card> cards;
    // True when cards were left out for maxCards.
    bool cut = false;
    LeftOut leftOut;
};

// Every card of the data in order. UTF-8 (with or without a byte-order
// mark) and UTF-16 in either byte order (a byte-order mark, or none and a
// first line in ASCII) are read. Lines outside cards, lines without a colon
// and the properties of a card nested after 2.1's AGENT are ignored; a
// BEGIN anywhere else ends a card whose END never came. Never fails.
Read read(QByteArrayView data, const Limits& limits = {});

// Undoes "\n" / "\N" (a line break), "\,", "\;", "\:" and "\\"; any other
// backslash stays as written.
QString unescape(QStringView text);

// Whether a line starts a property of its own: a known property name (or
// an "X-" one), with or without its group, then ";" or ":". A
// quoted-printable value's soft line break never joins such a line: the
// writer ended the value with a stray "=".
bool startsProperty(QByteArrayView line);

// Quoted-printable bytes: "=XX" decoded, soft line breaks removed (an "="
// that ends the bytes, blanks after it aside, is one), a stray "=" kept.
QByteArray decodeQuotedPrintable(QByteArrayView data);

} // namespace VodudAde::VCard
