#pragma once
// One entry of the print history list.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <expected>
#include <optional>

namespace VodudAde {

struct PrintRecord {
    enum class Kind { labels, shipping };
    static QString rawValue(Kind kind);
    // Exactly "labels" or "shipping"; any other text (other case too) gives none.
    static std::optional<Kind> kindFromRaw(const QString& text);

    QUuid id;
    QDateTime date;
    Kind kind = Kind::labels;
    QString title;
    QString detail;
    std::int64_t count = 0;

    bool operator==(const PrintRecord&) const = default;

    // Dates are seconds since 2001-01-01 00:00:00 UTC; ids upper-case text.
    QJsonObject toJson() const;
    static std::expected<PrintRecord, QString> fromJson(const QJsonValue& value);
};

size_t qHash(const PrintRecord& record, size_t seed = 0);

} // namespace VodudAde
