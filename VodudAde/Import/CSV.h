#pragma once
// Comma-, semicolon- and tab-separated text: encoding, plain-text test,
// delimiter detection and splitting with RFC 4180 quoting.
#include "Import/SpreadsheetTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace VodudAde::CSV {

// decode, then parse with the detected delimiter, then
// SpreadsheetTable::fromGrid. Does not apply looksLikeText. Fails only when
// the table is too large.
std::expected<SpreadsheetTable, QString> table(const QByteArray& data, const QString& sourceName);

// Text from bytes: UTF-8 after a UTF-8 byte-order mark (malformed sequences
// replaced); UTF-16 after FF FE or FE FF (empty text when the bytes are not
// valid UTF-16); otherwise strict UTF-8, else Windows-1252, else UTF-8 with
// replacement characters.
QString decode(const QByteArray& data);

// Why the bytes can't be read as text, when they begin with a UTF-16
// byte-order mark but are not valid UTF-16 (an odd byte count or a lone
// surrogate), which decode gives as empty text; none otherwise.
std::optional<QString> unreadableText(const QByteArray& data);

// True when at most one in 50 of the first 65,536 scalars is a control
// character (other than tab, line feed and carriage return), a C1 control,
// DEL or the replacement character.
bool looksLikeText(const QString& text);

// Comma, semicolon or tab: whichever occurs most often outside quotes in
// the first record; ties go to comma, then tab, then semicolon.
char32_t detectDelimiter(const QString& text);

// The table of decoded text, as SpreadsheetTable::fromGrid builds it from
// parse(text); but blank records cost nothing, and a table too large once
// padded is refused while reading (the message counts all of it).
std::expected<SpreadsheetTable, QString> table(const QString& text, const QString& sourceName);

// Splits text into records of fields. Without a delimiter it is detected.
QList<QStringList> parse(const QString& text, std::optional<char32_t> delimiter = std::nullopt);

} // namespace VodudAde::CSV
