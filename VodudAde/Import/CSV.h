#pragma once
// Comma-, semicolon- and tab-separated text: encoding, plain-text test,
// delimiter detection and splitting with RFC 4180 quoting. A file is read
// from its device a piece at a time, so that neither its bytes nor its whole
// text are ever held beside the cells kept.
#include "Import/SpreadsheetTable.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <functional>
#include <optional>

namespace VodudAde::CSV {

// Why a file of delimited text gave no table.
struct Refusal {
    enum class Kind {
        unreadable, // marked as UTF-16 but not valid UTF-16 (the message says so)
        notText,    // fails looksLikeText (the caller words it)
        tooLarge,   // the message is SpreadsheetTable::sizeRefusal's or textRefusal's
        readFailed, // the message is the device's error
    };
    Kind kind;
    QString message;
};

// The table of the text on a device open for reading, from its current
// position: the encoding as decode, then looksLikeText, then as
// table(text). A sequential device is read whole first. Each cell is cut to
// SpreadsheetTable::maxCellCharacters as it is read, and a table whose cells
// hold more than SpreadsheetTable::maxCharacters is refused while reading.
std::expected<SpreadsheetTable, Refusal> read(QIODevice& device, const QString& sourceName);

// Where read hands its records instead of keeping a table.
struct RecordStream {
    // Reading starts (again, when the bytes proved to be in another
    // encoding): the records given before are void.
    std::function<void()> restart;
    // Each record that isn't blank, the header record first, its cells cut
    // as read cuts them.
    std::function<void(const QStringList& record)> take;
};
// As read, but the records go to `stream` as they are read and no table is
// held; fails as read would, except that a table's bounds (maxCells,
// maxCharacters) don't apply: they bound what a table holds, and this holds
// nothing. What the stream keeps is its taker's to bound.
std::expected<void, Refusal> read(QIODevice& device, const QString& sourceName, const RecordStream& stream);

// As read, without looksLikeText; fails with the message of an unreadable
// text or a table too large.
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
// parse(text); but blank records cost nothing, cells are cut as read does,
// and a table too large once padded is refused while reading (the message
// counts all of it), as is one holding too much text.
std::expected<SpreadsheetTable, QString> table(const QString& text, const QString& sourceName);

// Splits text into records of fields. Without a delimiter it is detected.
QList<QStringList> parse(const QString& text, std::optional<char32_t> delimiter = std::nullopt);

} // namespace VodudAde::CSV
