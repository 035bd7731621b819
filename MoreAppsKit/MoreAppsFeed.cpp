/*
 * Turns feed bytes into checked app entries and answers questions about one entry, such as its
 * text in a language or the link to open. decode is the way in: it limits the size, reads the JSON
 * strictly, then hands the result to validate, and the first failure ends the work with a
 * MoreAppsError and no partial feed. Links are judged against the maker, store and pay hosts that
 * the caller passes in; an empty host matches nothing.
 */
#include "MoreAppsKit/MoreAppsFeed.h"

#include "Core/Json.h"
#include "Core/Text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#ifndef TAGSMITH_MAKER_HOST
#define TAGSMITH_MAKER_HOST ""
#endif
#ifndef TAGSMITH_STORE_HOST
#define TAGSMITH_STORE_HOST ""
#endif
#ifndef TAGSMITH_PAY_DOMAIN
#define TAGSMITH_PAY_DOMAIN ""
#endif

namespace MoreAppsKit {

namespace Json = VodudAde::Json;
using VodudAde::Text::graphemeCount;

MoreAppsHosts MoreAppsHosts::build()
{
    // Lower-cased because hostOf returns lower case and the hosts are compared with plain ==.
    return {QStringLiteral(TAGSMITH_MAKER_HOST).toLower(), QStringLiteral(TAGSMITH_STORE_HOST).toLower(),
        QStringLiteral(TAGSMITH_PAY_DOMAIN).toLower()};
}

QString MoreAppsError::describe() const
{
    switch (kind) {
    case Kind::schema: return QStringLiteral("schema %1").arg(number);
    case Kind::count: return QStringLiteral("count %1").arg(number);
    case Kind::invalid: return QStringLiteral("invalid: %1").arg(text);
    case Kind::tooLarge: return QStringLiteral("tooLarge");
    case Kind::notJSON: return QStringLiteral("notJSON");
    }
    return {};
}

namespace {

std::optional<QUrl> parse(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || text.isEmpty())
        return std::nullopt;
    return url;
}

QString hostOf(const QUrl& url)
{
    // FullyEncoded gives the ASCII form of the host, so a name with non-ASCII letters is compared
    // in its "xn--" spelling.
    return url.host(QUrl::FullyEncoded).toLower();
}

bool isWhiteSpace(char32_t c)
{
    // The Unicode White_Space property.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool passesTextRule(const QString& text, int limit)
{
    // The limit counts graphemes, what a reader sees as single characters, so an accented letter
    // made of two code points counts once.
    if (graphemeCount(text) > limit)
        return false;
    // Stays true until something other than a space separator turns up, so empty text and text of
    // spaces alone both fail.
    bool blank = true;
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        // Judged by the Unicode tables in Qt, so a character newer than those tables is refused.
        case QChar::Other_NotAssigned:
            return false;
        case QChar::Separator_Space:
            break;
        default:
            blank = false;
        }
    }
    // Tabs are control characters and already refused, so only space
    // separators remain to be trimmed.
    return !blank;
}

bool allOf(const QString& text, int min, int max, bool (*allowed)(QChar))
{
    if (text.size() < min || text.size() > max)
        return false;
    for (QChar c : text)
        if (!allowed(c))
            return false;
    return true;
}

bool lowerDigit(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

// Strict reading: a present key of the wrong type, or a missing required
// key, makes the whole document "not JSON of the feed's shape".
std::optional<QString> requiredString(const QJsonObject& o, const char* key)
{
    return Json::toString(o.value(QLatin1String(key)));
}

bool optionalString(const QJsonObject& o, const char* key, std::optional<QString>& out)
{
    // Absent and null both succeed and leave out untouched. A present value must convert, or the
    // caller rejects the entry.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return true;
    out = Json::toString(v);
    return out.has_value();
}

std::optional<MoreAppsEntry> readEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    MoreAppsEntry e;
    // fields and keys are matched by position, so a new required key needs the same place in both
    // arrays and a larger loop bound.
    QString* fields[] = {&e.id, &e.name, &e.detail, &e.symbol, &e.tint, &e.url};
    const char* keys[] = {"id", "name", "detail", "symbol", "tint", "url"};
    for (int i = 0; i < 6; ++i) {
        const auto s = requiredString(o, keys[i]);
        if (!s)
            return std::nullopt;
        *fields[i] = *s;
    }
    if (!optionalString(o, "bundleId", e.bundleId))
        return std::nullopt;
    // Either part of a translation may be missing: {"es": {"name": "Notas"}} is stored with no
    // detail. The language codes are stored unchecked here and judged later in validate.
    const QJsonValue localized = o.value(QStringLiteral("localized"));
    if (!localized.isUndefined() && !localized.isNull()) {
        if (!localized.isObject())
            return std::nullopt;
        QMap<QString, MoreAppsEntry::Localized> map;
        const QJsonObject languages = localized.toObject();
        for (auto it = languages.begin(); it != languages.end(); ++it) {
            if (!it.value().isObject())
                return std::nullopt;
            MoreAppsEntry::Localized l;
            if (!optionalString(it.value().toObject(), "name", l.name) || !optionalString(it.value().toObject(), "detail", l.detail))
                return std::nullopt;
            map.insert(it.key(), l);
        }
        e.localized = map;
    }
    return e;
}

MoreAppsError invalid(const QString& text)
{
    return {MoreAppsError::Kind::invalid, 0, text};
}

} // namespace

QString MoreAppsEntry::nameIn(const QString& language) const
{
    // Each text falls back on its own: an entry whose "es" translation has a name but no detail
    // shows the Spanish name with the default detail.
    if (localized && localized->contains(language) && localized->value(language).name)
        return *localized->value(language).name;
    return name;
}

QString MoreAppsEntry::detailIn(const QString& language) const
{
    if (localized && localized->contains(language) && localized->value(language).detail)
        return *localized->value(language).detail;
    return detail;
}

bool MoreAppsEntry::isAppStore(const MoreAppsHosts& hosts) const
{
    const auto parsed = parse(url);
    return parsed && !parsed->host().isEmpty() && !hosts.store.isEmpty() && hostOf(*parsed) == hosts.store;
}

bool MoreAppsEntry::isMakerSite(const MoreAppsHosts& hosts) const
{
    const auto parsed = parse(url);
    if (!parsed || parsed->host().isEmpty() || hosts.maker.isEmpty())
        return false;
    const QString host = hostOf(*parsed);
    return host == hosts.maker || host == QStringLiteral("www.") + hosts.maker;
}

std::optional<QUrl> MoreAppsEntry::link(const QString& utmSource, const MoreAppsHosts& hosts) const
{
    auto parsed = parse(url);
    if (!parsed)
        return std::nullopt;
    // The slug test limits utmSource to a-z, 0-9 and "-", so it can go into the query without
    // escaping. setQuery replaces any query already there. For the source "abc" a maker link ends
    // in ?utm_source=abc&utm_medium=mac-app&utm_campaign=more-apps; other links, or a source that
    // is no slug, keep the parsed address as it is.
    if (isMakerSite(hosts) && MoreAppsValidator::isSlug(utmSource))
        parsed->setQuery(QStringLiteral("utm_source=%1&utm_medium=mac-app&utm_campaign=more-apps").arg(utmSource));
    return parsed;
}

namespace MoreAppsValidator {

const QStringList& tints()
{
    static const QStringList names = {"red", "orange", "yellow", "green", "mint", "teal", "cyan", "blue", "indigo", "purple",
        "pink", "brown", "gray"};
    return names;
}

bool isSlug(const QString& text)
{
    // allOf runs first and demands at least one character, so text[0] exists when it is read.
    return allOf(text, 1, 60, [](QChar c) { return lowerDigit(c) || c == u'-'; }) && text[0] != u'-';
}

bool isAllowedLink(const QString& text, const MoreAppsHosts& hosts)
{
    // Checked on the raw text, before QUrl can normalise or encode anything.
    if (graphemeCount(text) > 200 || text.contains(u'?') || text.contains(u'#'))
        return false;
    for (const char32_t c : text.toUcs4())
        if (c < 0x20 || isWhiteSpace(c))
            return false;
    const auto url = parse(text);
    // The scheme exactly as written: QUrl lower-cases it.
    if (!url || !text.startsWith(QStringLiteral("https:")) || url->scheme() != u"https" || url->host().isEmpty())
        return false;
    // port() is -1 only when none is written, so even an explicit :443 is refused.
    if (!url->userName().isEmpty() || !url->password().isEmpty() || url->port() != -1 || url->hasQuery() || url->hasFragment())
        return false;
    const QString host = hostOf(*url);
    if (!hosts.maker.isEmpty() && (host == hosts.maker || host == QStringLiteral("www.") + hosts.maker))
        return true;
    if (!hosts.store.isEmpty() && host == hosts.store)
        return true;
    if (!hosts.pay.isEmpty()) {
        // The leading dot keeps the match on a label boundary: with pay set to "pay.test",
        // "shop.pay.test" passes and "mypay.test" does not. The size test refuses a host that is
        // nothing but the dotted domain.
        const QString dotted = u'.' + hosts.pay;
        if (host == hosts.pay || (host.endsWith(dotted) && host.size() > dotted.size()))
            return true;
    }
    return false;
}

std::expected<void, MoreAppsError> validate(const MoreAppsFeed& feed, int limit, const MoreAppsHosts& hosts)
{
    if (feed.schema != schema)
        return std::unexpected(MoreAppsError{MoreAppsError::Kind::schema, feed.schema, {}});
    // A limit of 0 or less is treated as 1, so a feed with one entry can still pass.
    limit = std::max(limit, 1);
    if (feed.apps.isEmpty() || feed.apps.size() > limit)
        return std::unexpected(MoreAppsError{MoreAppsError::Kind::count, feed.apps.size(), {}});
    QSet<QString> seen;
    for (const MoreAppsEntry& e : feed.apps) {
        // An id that failed the rule may be of any length, so the message takes at most 60
        // graphemes of it. Later messages use the id whole, since it is a slug by then.
        if (!isSlug(e.id))
            return std::unexpected(invalid(QStringLiteral("id ") + VodudAde::Text::graphemePrefix(e.id, 60)));
        if (seen.contains(e.id))
            return std::unexpected(invalid(QStringLiteral("duplicate id ") + e.id));
        seen.insert(e.id);
        if (e.bundleId && !allOf(*e.bundleId, 1, 100, [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
            }))
            return std::unexpected(invalid(QStringLiteral("bundleId of ") + e.id));
        if (!passesTextRule(e.name, 40))
            return std::unexpected(invalid(QStringLiteral("name of ") + e.id));
        if (!passesTextRule(e.detail, 120))
            return std::unexpected(invalid(QStringLiteral("detail of ") + e.id));
        if (!allOf(e.symbol, 1, 60, [](QChar c) { return lowerDigit(c) || c == u'.'; }))
            return std::unexpected(invalid(QStringLiteral("symbol of ") + e.id));
        if (!tints().contains(e.tint))
            return std::unexpected(invalid(QStringLiteral("tint of ") + e.id));
        if (!isAllowedLink(e.url, hosts))
            return std::unexpected(invalid(QStringLiteral("url of ") + e.id));
        if (e.localized) {
            for (auto it = e.localized->begin(); it != e.localized->end(); ++it) {
                const QString& language = it.key();
                // Exactly two lower-case letters: "es" passes, "es-MX" and "ES" are refused.
                if (language.size() != 2 || !(language[0] >= u'a' && language[0] <= u'z') || !(language[1] >= u'a' && language[1] <= u'z'))
                    return std::unexpected(invalid(QStringLiteral("language of ") + e.id));
                if (it->name && !passesTextRule(*it->name, 40))
                    return std::unexpected(invalid(language + QStringLiteral(" name of ") + e.id));
                if (it->detail && !passesTextRule(*it->detail, 120))
                    return std::unexpected(invalid(language + QStringLiteral(" detail of ") + e.id));
            }
        }
    }
    return {};
}

std::expected<MoreAppsFeed, MoreAppsError> decode(const QByteArray& data, int limit, const MoreAppsHosts& hosts)
{
    // Tested before parsing, so oversized data costs no parsing work. Exactly 262144 bytes is
    // still accepted.
    if (data.size() > maxBytes)
        return std::unexpected(MoreAppsError{MoreAppsError::Kind::tooLarge, 0, {}});
    const MoreAppsError notJSON{MoreAppsError::Kind::notJSON, 0, {}};
    const auto root = Json::parse(data);
    if (!root || !root->isObject())
        return std::unexpected(notJSON);
    const QJsonObject top = root->toObject();
    const auto schemaNumber = Json::toInt(top.value(QStringLiteral("schema")));
    const QJsonValue apps = top.value(QStringLiteral("apps"));
    if (!schemaNumber || !apps.isArray())
        return std::unexpected(notJSON);
    MoreAppsFeed feed;
    feed.schema = *schemaNumber;
    for (const QJsonValue& value : apps.toArray()) {
        auto entry = readEntry(value);
        // One unreadable entry rejects the whole feed. Entries are read before validate looks at
        // the schema number, so a feed with another schema and differently shaped entries is
        // reported as notJSON.
        if (!entry)
            return std::unexpected(notJSON);
        feed.apps.append(*entry);
    }
    if (auto valid = validate(feed, limit, hosts); !valid)
        return std::unexpected(valid.error());
    return feed;
}

} // namespace MoreAppsValidator
} // namespace MoreAppsKit
