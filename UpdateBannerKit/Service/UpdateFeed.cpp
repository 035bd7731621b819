/*
 * Turns the bytes of a feed into a list of releases, or into one short reason for refusing it, and
 * picks the release to offer. parse() checks the document's outer shape first and then reads the
 * releases in order through Reader objects that share one failure slot. That slot is looked at
 * once per release, and the first problem ends the whole parse. offer() works on the finished list
 * and compares parsed versions, not the display text.
 */
#include "UpdateBannerKit/Service/UpdateFeed.h"

#include "Core/Json.h"

#include <QJsonArray>
#include <QJsonObject>

namespace UpdateBannerKit::UpdateFeed {

namespace Json = VodudAde::Json;

namespace {

// Reads the keys of one object; the first failure is kept and every later
// read answers nothing, so the caller checks once at the end.
class Reader {
public:
    // The failure is held by reference, so the reader of a release and that of its package report
    // into the same slot. It must outlive them both.
    Reader(const QJsonObject& object, QString where, std::optional<QString>& failure)
        : m_object(object), m_where(std::move(where)), m_failure(failure)
    {
    }

    std::optional<QString> string(const char* key, bool required)
    {
        return read<QString>(key, required, Json::toString);
    }
    std::optional<bool> boolean(const char* key) { return read<bool>(key, false, Json::toBool); }
    std::optional<qint64> integer(const char* key) { return read<qint64>(key, true, Json::toInt64); }

    // An address that is not https is a failure only when required; otherwise it is treated as
    // absent. A value that is not a string still refuses the feed, because string() records that
    // first.
    std::optional<QUrl> https(const char* key, bool required)
    {
        const auto text = string(key, required);
        if (!text)
            return std::nullopt;
        const QUrl url(*text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) {
            if (required)
                fail(key);
            return std::nullopt;
        }
        return url;
    }

    // Later failures are ignored, so the message names the first cause, such as "length of the
    // package of release 2".
    void fail(const char* key)
    {
        if (!m_failure)
            m_failure = QStringLiteral("%1 of %2").arg(QLatin1String(key), m_where);
    }

private:
    template <typename T, typename F>
    std::optional<T> read(const char* key, bool required, F convert)
    {
        if (m_failure)
            return std::nullopt;
        const QJsonValue value = m_object.value(QLatin1String(key));
        // A null counts as missing. A value that is present but does not convert is a failure even
        // for an optional key.
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(key);
            return std::nullopt;
        }
        auto converted = convert(value);
        if (!converted)
            fail(key);
        return converted;
    }

    QJsonObject m_object;
    QString m_where;
    std::optional<QString>& m_failure;
};

} // namespace

// QVersionNumber::fromString stops at the first thing it cannot read, so "1.2beta" would pass as
// 1.2; checking each part first refuses it. Empty parts refuse "", "1..2" and "1.2.". Nine digits
// at most keep a part within an int, as 999999999 fits and ten digits may not.
std::optional<QVersionNumber> parseVersion(const QString& text)
{
    for (const QString& part : text.split(u'.')) {
        if (part.isEmpty() || part.size() > 9)
            return std::nullopt;
        for (QChar c : part)
            if (c < u'0' || c > u'9')
                return std::nullopt;
    }
    return QVersionNumber::fromString(text);
}

std::expected<QList<UpdateItem>, QString> parse(const QByteArray& document)
{
    // Checked before parsing, so an oversized document costs no parsing work.
    if (document.size() > maxBytes)
        return std::unexpected(QStringLiteral("the feed is larger than 256 KiB"));
    const auto root = Json::parse(document);
    if (!root || !root->isObject())
        return std::unexpected(QStringLiteral("the feed is not a JSON object"));
    const QJsonObject top = root->toObject();
    if (Json::toInt(top.value(QStringLiteral("schema"))) != 1)
        return std::unexpected(QStringLiteral("the feed's schema is not 1"));
    const QJsonValue list = top.value(QStringLiteral("releases"));
    if (!list.isArray())
        return std::unexpected(QStringLiteral("the feed has no releases"));

    QList<UpdateItem> releases;
    std::optional<QString> failure;
    int index = 0;
    for (const QJsonValue& value : list.toArray()) {
        // Counted from 1, so the first entry is reported as "release 1".
        const QString where = QStringLiteral("release %1").arg(++index);
        if (!value.isObject())
            return std::unexpected(where + QStringLiteral(" is not an object"));
        Reader r(value.toObject(), where, failure);
        UpdateItem item;
        if (const auto version = r.string("version", true)) {
            if (const auto parsed = parseVersion(*version))
                item.version = *parsed;
            else
                r.fail("version");
        }
        // After a failure the reads answer nothing and the fallback values fill in. Such an item
        // never reaches the caller, because the failure check below returns before the append.
        item.displayVersion = r.string("displayVersion", true).value_or(QString());
        item.critical = r.boolean("critical").value_or(false);
        item.informationOnly = r.boolean("informationOnly").value_or(false);
        item.notes = r.string("notes", false);
        item.notesFormat = r.string("notesFormat", false);
        // Notes addresses are opened in the browser: https only, others
        // are left out rather than refusing the release.
        item.notesURL = r.https("notesURL", false);
        item.fullNotesURL = r.https("fullNotesURL", false);
        // A missing or null package is accepted only for a release that is information alone. One
        // that is present is checked in full even then, and a value of another type refuses the
        // feed.
        const QJsonValue package = value.toObject().value(QStringLiteral("package"));
        if (package.isObject()) {
            Reader p(package.toObject(), QStringLiteral("the package of ") + where, failure);
            UpdateItem::Package pkg;
            pkg.url = p.https("url", true).value_or(QUrl());
            pkg.length = p.integer("length").value_or(0);
            if (!failure && pkg.length <= 0)
                p.fail("length");
            const auto signature = p.string("signature", true);
            if (signature) {
                // By default Qt skips characters that are not base64; this option makes them an
                // error. The 64 bytes required take 88 characters of padded base64. Only the form
                // of the signature is checked here.
                const auto decoded = QByteArray::fromBase64Encoding(signature->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded || decoded.decoded.size() != 64 || !signature->isSimpleText())
                    p.fail("signature");
                else
                    pkg.signature = decoded.decoded;
            }
            item.package = pkg;
        } else if (!package.isUndefined() && !package.isNull()) {
            r.fail("package");
        } else if (!item.informationOnly) {
            r.fail("package");
        }
        // One bad release refuses the whole feed, including those already read. An empty list of
        // releases is no failure and returns an empty result.
        if (failure)
            return std::unexpected(*failure);
        releases.append(item);
    }
    return releases;
}

std::optional<UpdateItem> offer(const QList<UpdateItem>& releases, const QVersionNumber& current,
    const std::optional<QVersionNumber>& skipped)
{
    // Zeros at the end say nothing: 1.0.0.0 is 1.0 (QVersionNumber puts the
    // longer one after).
    const QVersionNumber now = current.normalized();
    // Points into the caller's list, so the item is copied only on return. The comparison is
    // strict, so of two equal versions the earlier in the list wins.
    const UpdateItem* best = nullptr;
    for (const auto& item : releases)
        if (item.version.normalized() > now && (!best || item.version.normalized() > best->version.normalized()))
            best = &item;
    // Only the highest release is compared with the skipped one, and there is no falling back to a
    // lower one. With 1.0 running, 1.1 and 1.2 listed and 1.2 skipped, nothing is offered.
    if (!best || (skipped && best->version.normalized() == skipped->normalized()))
        return std::nullopt;
    return *best;
}

} // namespace UpdateBannerKit::UpdateFeed
