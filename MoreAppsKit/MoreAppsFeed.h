#pragma once
// The catalogue of the maker's other apps: the feed records, the one gate
// every copy passes (size cap, strict decoding, the rules for each entry),
// the link rule with its allow-list of hosts, and the per-entry readers
// the list and rows use. Plain values, QtCore only.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>

namespace MoreAppsKit {

// The hosts links may point at. The maker provides them as build settings.
struct MoreAppsHosts {
    QString maker; // the web-site host, also accepted with "www." in front
    QString store; // the app store's web host
    QString pay;   // the payment platform's domain and its subdomains

    // This build's hosts (empty unless the build sets them).
    static MoreAppsHosts build();
    bool operator==(const MoreAppsHosts&) const = default;
};

struct MoreAppsEntry {
    struct Localized {
        std::optional<QString> name;
        std::optional<QString> detail;
        bool operator==(const Localized&) const = default;
    };

    QString id;
    QString name;
    QString detail;
    QString symbol;
    QString tint;
    QString url;
    std::optional<QString> bundleId;
    std::optional<QMap<QString, Localized>> localized;

    QString nameIn(const QString& language) const;
    QString detailIn(const QString& language) const;
    // The address to open: maker-site links get the campaign query when
    // `utmSource` is a slug; none when `url` does not parse.
    std::optional<QUrl> link(const QString& utmSource, const MoreAppsHosts& hosts) const;
    bool isAppStore(const MoreAppsHosts& hosts) const;
    bool isMakerSite(const MoreAppsHosts& hosts) const;

    bool operator==(const MoreAppsEntry&) const = default;
};

struct MoreAppsFeed {
    int schema = 1;
    QList<MoreAppsEntry> apps;
    bool operator==(const MoreAppsFeed&) const = default;
};

struct MoreAppsError {
    enum class Kind { schema, count, invalid, tooLarge, notJSON };
    Kind kind = Kind::notJSON;
    qint64 number = 0; // the schema or the count found
    QString text;      // the rule and entry, for `invalid`

    // "schema 2", "count 61", "invalid: name of x", "tooLarge", "notJSON".
    QString describe() const;
    bool operator==(const MoreAppsError&) const = default;
};

namespace MoreAppsValidator {

inline constexpr int schema = 1;
inline constexpr int maxApps = 60;
inline constexpr int maxAppsV2 = 200;
inline constexpr qint64 maxBytes = 262144;
const QStringList& tints();

std::expected<MoreAppsFeed, MoreAppsError> decode(const QByteArray& data, int maxApps, const MoreAppsHosts& hosts);
std::expected<void, MoreAppsError> validate(const MoreAppsFeed& feed, int maxApps, const MoreAppsHosts& hosts);
bool isAllowedLink(const QString& url, const MoreAppsHosts& hosts);
// 1 to 60 of a-z, 0-9 and "-", not starting with "-".
bool isSlug(const QString& text);

} // namespace MoreAppsValidator
} // namespace MoreAppsKit
