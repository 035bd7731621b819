#pragma once
// The update feed: a signed JSON list of releases. Reading is strict: a
// value of the wrong type, a missing required key or a version that is not
// dotted numbers refuses the whole feed. Addresses must be https.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <expected>
#include <optional>

namespace UpdateBannerKit {

struct UpdateItem {
    struct Package {
        QUrl url;
        qint64 length = 0;
        QByteArray signature; // 64 raw bytes
        bool operator==(const Package&) const = default;
    };

    QVersionNumber version;
    QString displayVersion;
    bool critical = false;
    bool informationOnly = false;
    std::optional<QString> notes;
    std::optional<QString> notesFormat;
    std::optional<QUrl> notesURL;
    std::optional<QUrl> fullNotesURL;
    std::optional<Package> package;

    bool operator==(const UpdateItem&) const = default;
};

namespace UpdateFeed {

inline constexpr qint64 maxBytes = 256 * 1024;

// The releases of a feed document, or a short English reason it was refused.
std::expected<QList<UpdateItem>, QString> parse(const QByteArray& document);

// Dotted numbers only ("1", "1.2.10"); none for anything else.
std::optional<QVersionNumber> parseVersion(const QString& text);

// The highest release above `current`; none when that release is `skipped`.
std::optional<UpdateItem> offer(const QList<UpdateItem>& releases, const QVersionNumber& current,
    const std::optional<QVersionNumber>& skipped = std::nullopt);

} // namespace UpdateFeed
} // namespace UpdateBannerKit
