/*
 * Turns print jobs and their list entries into JSON and back, and a stored label job into the
 * labels to draw. Encoding starts at PrintJob::encode and goes down through the record and
 * whichever payloads are set; decoding takes the same path back and stops at the first value it
 * can't read, handing its message up unchanged. The keys and the kind texts are the stored format,
 * so changing one makes saved jobs unreadable. Optional fields are written only when set, and read
 * as unset when absent or null.
 */
#include "Output/PrintJob.h"

#include "Batch/Batch.h"
#include "Core/Files.h"
#include "Core/Json.h"
#include "Model/TemplateJson.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace VodudAde {

namespace {

// Returning std::unexpected rather than a full result lets one helper serve decoders of different
// types, since it converts to any std::expected whose error is a QString.
std::unexpected<QString> fail(const char* key)
{
    return std::unexpected(QStringLiteral("The value of “%1” couldn’t be read.").arg(QLatin1String(key)));
}

// Only absence is forgiven. A value of the wrong type counts as present, so its decoder fails
// instead of the field being dropped unnoticed.
bool present(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}

std::optional<QDateTime> dateFrom(const QJsonValue& value)
{
    const auto seconds = Json::toDouble(value);
    if (!seconds)
        return std::nullopt;
    return Files::dateFromSecondsSince2001(*seconds);
}

} // namespace

// Everything but shipping comes out as "labels", so a new kind needs its own text here and in
// kindFromRaw, or it would be read back as a label job.
QString PrintRecord::rawValue(Kind kind)
{
    return kind == Kind::shipping ? QStringLiteral("shipping") : QStringLiteral("labels");
}

std::optional<PrintRecord::Kind> PrintRecord::kindFromRaw(const QString& text)
{
    if (text == u"labels")
        return Kind::labels;
    if (text == u"shipping")
        return Kind::shipping;
    return std::nullopt;
}

QJsonObject PrintRecord::toJson() const
{
    // The count is cast because std::int64_t may be `long`, which is ambiguous among QJsonValue's
    // number constructors; qint64 picks the integer one and keeps the value from passing through a
    // double.
    return {{"id", Json::uuidText(id)},
            {"date", Files::secondsSince2001(date)},
            {"kind", rawValue(kind)},
            {"title", title},
            {"detail", detail},
            {"count", qint64(count)}};
}

std::expected<PrintRecord, QString> PrintRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A print record isn’t an object."));
    const QJsonObject o = value.toObject();
    const auto id = Json::toUuid(o.value(u"id"));
    if (!id)
        return fail("id");
    const auto date = dateFrom(o.value(u"date"));
    if (!date)
        return fail("date");
    const auto kindText = Json::toString(o.value(u"kind"));
    // A kind that isn't text and a text that isn't known fail alike. Failing, rather than falling
    // back to labels, lets readIndex keep the entry as it stands in the file.
    const auto kind = kindText ? kindFromRaw(*kindText) : std::nullopt;
    if (!kind)
        return fail("kind");
    const auto title = Json::toString(o.value(u"title"));
    if (!title)
        return fail("title");
    const auto detail = Json::toString(o.value(u"detail"));
    if (!detail)
        return fail("detail");
    const auto count = Json::toInt64(o.value(u"count"));
    if (!count)
        return fail("count");
    // Filled in the order the fields are declared. `title` and `detail` are both strings, so
    // swapping them would compile without a word.
    return PrintRecord{*id, *date, *kind, *title, *detail, *count};
}

size_t qHash(const PrintRecord& r, size_t seed)
{
    // The date goes in as an instant, because QDateTime compares by instant: two equal records
    // whose dates are held in different time zones must hash alike.
    return qHashMulti(seed, r.id, r.date.toMSecsSinceEpoch(), int(r.kind), r.title, r.detail, qint64(r.count));
}

BatchInput LabelJobData::input() const
{
    BatchInput in;
    in.template_ = template_;
    in.table = table;
    in.quantityColumn = quantityColumn;
    // Clamped before the cast, so that a stored 3,000,000,000 becomes 2,147,483,647 instead of
    // wrapping to a negative number.
    in.copies = int(std::clamp<std::int64_t>(copies, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // The date is the one stored with the job, not today's, while the locale and time zone below
    // are those of the running system and aren't part of the stored job.
    in.date = printDate;
    in.locale = QLocale();
    in.timeZone = QTimeZone::systemTimeZone();
    in.markdown = markdown;
    in.markdownRows = markdownRows;
    return in;
}

QList<ResolvedLabel> LabelJobData::labels() const
{
    std::optional<int> cap;
    // Clamped before narrowing, so a huge limit can't wrap. Anything below zero becomes -1, and
    // the top is one past Batch::maxLabels. Without a limit the cap stays unset, which is not the
    // same as 0.
    if (limit)
        cap = int(std::clamp<std::int64_t>(*limit, -1, std::int64_t(Batch::maxLabels) + 1));
    // `first` is the number of labels to leave out, so it counts from 0; unset, zero and negative
    // all start at the first label.
    const int skip = first ? int(std::clamp<std::int64_t>(*first, 0, Batch::maxLabels)) : 0;
    if (skip == 0)
        return Batch::expand(input(), cap);
    // Without this, a `first` of 10 and a limit of 0 would resolve ten labels only to cut them all
    // off.
    if (cap && *cap <= 0)
        return {};
    // Resolved from the start so that numbering and serials match the whole
    // job's, then cut to the range.
    if (cap)
        cap = std::min(skip + *cap, Batch::maxLabels + 1);
    // With `first` at 10 and a limit of 5 the cap is 15, and cutting the first ten leaves the
    // labels at indexes 10 to 14. When the job has fewer labels than are skipped, mid gives an
    // empty list.
    return Batch::expand(input(), cap).mid(skip);
}

std::expected<QJsonObject, QString> LabelJobData::toJson() const
{
    const auto tmpl = TemplateJson::toJson(template_);
    if (!tmpl)
        return std::unexpected(tmpl.error().message);
    // These four are always written, and fromJson refuses a job that lacks one. A field added
    // later has to be read as optional, or the jobs saved before it would stop decoding.
    QJsonObject o{{"template", *tmpl},
                  {"copies", qint64(copies)},
                  {"printDate", Files::secondsSince2001(printDate)},
                  {"sheetStart", qint64(sheetStart)}};
    if (table)
        o.insert("table", table->toJson());
    if (quantityColumn)
        o.insert("quantityColumn", *quantityColumn);
    if (markdown)
        o.insert("markdown", markdown->toJson());
    if (markdownRows)
        o.insert("markdownRows", Markdown::rowsToJson(*markdownRows));
    if (limit)
        o.insert("limit", qint64(*limit));
    if (first)
        o.insert("first", qint64(*first));
    return o;
}

std::expected<LabelJobData, QString> LabelJobData::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A label job isn’t an object."));
    const QJsonObject o = value.toObject();
    LabelJobData job;
    auto tmpl = TemplateJson::fromJson(o.value(u"template"));
    if (!tmpl)
        return std::unexpected(tmpl.error().message);
    job.template_ = std::move(*tmpl);
    if (present(o, "table")) {
        auto table = SpreadsheetTable::fromJson(o.value(u"table"));
        if (!table)
            return std::unexpected(table.error());
        job.table = std::move(*table);
    }
    if (present(o, "quantityColumn")) {
        const auto column = Json::toString(o.value(u"quantityColumn"));
        if (!column)
            return fail("quantityColumn");
        job.quantityColumn = *column;
    }
    const auto copies = Json::toInt64(o.value(u"copies"));
    if (!copies)
        return fail("copies");
    // Taken as stored, with no range check, as are `limit` and `first` below. input() and labels()
    // clamp them on use, so a job read and written again keeps its own numbers.
    job.copies = *copies;
    const auto printDate = dateFrom(o.value(u"printDate"));
    if (!printDate)
        return fail("printDate");
    job.printDate = *printDate;
    const auto sheetStart = Json::toInt64(o.value(u"sheetStart"));
    if (!sheetStart)
        return fail("sheetStart");
    job.sheetStart = *sheetStart;
    if (present(o, "markdown")) {
        auto markdown = Markdown::fromJson(o.value(u"markdown"));
        if (!markdown)
            return std::unexpected(markdown.error());
        job.markdown = *markdown;
    }
    if (present(o, "markdownRows")) {
        // Decoded against the number of table rows, so the table has to be read before this;
        // without a table the count is 0.
        job.markdownRows = Markdown::rowsFromJson(o.value(u"markdownRows"), job.table ? job.table->rows.size() : 0);
        if (!job.markdownRows)
            return fail("markdownRows");
    }
    if (present(o, "limit")) {
        const auto limit = Json::toInt64(o.value(u"limit"));
        if (!limit)
            return fail("limit");
        job.limit = *limit;
    }
    if (present(o, "first")) {
        const auto first = Json::toInt64(o.value(u"first"));
        if (!first)
            return fail("first");
        job.first = *first;
    }
    return job;
}

std::expected<QJsonObject, QString> ShippingJobData::toJson() const
{
    const auto opts = options.toJson();
    if (!opts)
        return std::unexpected(opts.error());
    // An empty list is still written as an array, because fromJson takes a missing "items" for an
    // error but accepts one without entries.
    QJsonArray list;
    for (const ShippingItem& item : items)
        list.append(item.toJson());
    QJsonObject o{{"fileName", fileName}, {"items", list}, {"options", *opts}};
    if (sticker) {
        const auto tmpl = TemplateJson::toJson(*sticker);
        if (!tmpl)
            return std::unexpected(tmpl.error().message);
        o.insert("sticker", *tmpl);
    }
    return o;
}

std::expected<ShippingJobData, QString> ShippingJobData::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A shipping job isn’t an object."));
    const QJsonObject o = value.toObject();
    ShippingJobData job;
    const auto fileName = Json::toString(o.value(u"fileName"));
    if (!fileName)
        return fail("fileName");
    job.fileName = *fileName;
    const QJsonValue items = o.value(u"items");
    if (!items.isArray())
        return fail("items");
    for (const QJsonValue& entry : items.toArray()) {
        auto item = ShippingItem::fromJson(entry);
        if (!item)
            return std::unexpected(item.error());
        job.items.append(std::move(*item));
    }
    // Checked apart so that a missing key is reported by name. A null passes this test and is left
    // to ShippingOptions::fromJson to judge.
    if (!o.contains(u"options"))
        return fail("options");
    auto options = ShippingOptions::fromJson(o.value(u"options"));
    if (!options)
        return std::unexpected(options.error());
    job.options = *options;
    if (present(o, "sticker")) {
        auto sticker = TemplateJson::fromJson(o.value(u"sticker"));
        if (!sticker)
            return std::unexpected(sticker.error().message);
        job.sticker = std::move(*sticker);
    }
    return job;
}

std::expected<QJsonObject, QString> PrintJob::toJson() const
{
    QJsonObject o{{"record", record.toJson()}};
    // Whichever payloads are set are written, without a look at the record's kind. One that can't
    // be encoded fails the whole job, so no file is saved with part of it left out.
    if (labels) {
        auto json = labels->toJson();
        if (!json)
            return std::unexpected(json.error());
        o.insert("labels", *json);
    }
    if (shipping) {
        auto json = shipping->toJson();
        if (!json)
            return std::unexpected(json.error());
        o.insert("shipping", *json);
    }
    return o;
}

std::expected<PrintJob, QString> PrintJob::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::unexpected(QStringLiteral("A print job isn’t an object."));
    const QJsonObject o = value.toObject();
    PrintJob job;
    auto record = PrintRecord::fromJson(o.value(u"record"));
    if (!record)
        return std::unexpected(record.error());
    job.record = std::move(*record);
    // With neither payload present the job still decodes, so a caller has to test what labelJob()
    // or shippingJob() returns for null.
    if (present(o, "labels")) {
        auto labels = LabelJobData::fromJson(o.value(u"labels"));
        if (!labels)
            return std::unexpected(labels.error());
        job.labels = std::move(*labels);
    }
    if (present(o, "shipping")) {
        auto shipping = ShippingJobData::fromJson(o.value(u"shipping"));
        if (!shipping)
            return std::unexpected(shipping.error());
        job.shipping = std::move(*shipping);
    }
    return job;
}

std::expected<QByteArray, QString> PrintJob::encode() const
{
    const auto json = toJson();
    if (!json)
        return std::unexpected(json.error());
    const auto bytes = Json::write(*json, false);
    // JSON has no form for NaN or infinity, so a job that holds one is refused rather than stored
    // with a changed value.
    if (!bytes)
        return std::unexpected(QStringLiteral("The job holds a number that isn’t finite."));
    return *bytes;
}

std::expected<PrintJob, QString> PrintJob::decode(const QByteArray& data)
{
    const auto parsed = Json::parse(data);
    // readJob puts this message, or one from fromJson, behind a sentence of its own, so each has
    // to read as a full sentence.
    if (!parsed)
        return std::unexpected(QStringLiteral("The job file isn’t JSON."));
    return fromJson(*parsed);
}

} // namespace VodudAde
