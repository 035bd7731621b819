/*
 * Puts print jobs through JSON and through a history kept on disk, and checks what survives. The
 * builders at the top make jobs with their optional parts filled in; the job tests encode these,
 * alter the JSON and decode it again. The history tests each start from an empty temporary folder
 * and compare what the store answers with what lies in its index, job files and PDFs. A record is
 * held twice, in the index and in the job's own file, so much of the checking is about the two
 * staying in step when a write replaces, trims, deletes or fails.
 */
#include "Output/PrintHistory.h"
#include "Output/PrintJob.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Model/TemplateJson.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace VodudAde;

namespace {

// Takes fractions and negative values, as in the round trip of -5.5. The fractions used in these
// tests, such as 0.125 and 0.25, are exact in binary, so they can be compared with plain equality.
QDateTime at(double seconds)
{
    return Files::dateFromSecondsSince2001(seconds);
}

// The id is new on each call unless one is passed, so two records with the same seconds are still
// different jobs. The count of 12 is fixed and does not follow from the payload of the job the
// record is put in.
PrintRecord record(double seconds, PrintRecord::Kind kind = PrintRecord::Kind::labels, QUuid id = QUuid::createUuid())
{
    return PrintRecord{id, at(seconds), kind, "Price tags", "12 labels · Rollo", 12};
}

// The id is fixed, so templates from separate calls carry the same one and a test can build the
// template again where it needs it.
LabelTemplate smallTemplate()
{
    LabelTemplate t;
    t.id = QUuid("{6f1c1ae4-2b0e-4a55-9a7c-0d3c2f4b5e61}");
    t.name = "Jam jars";
    t.size = LabelSize{162, 90, LengthUnit::inches};
    return t;
}

// One call's seconds set both the record's date and the print date. Passing an id makes a second
// job that stands for the same entry in the history.
PrintJob labelJob(double seconds, QUuid id = QUuid::createUuid())
{
    LabelJobData data;
    data.template_ = smallTemplate();
    data.table = SpreadsheetTable({"Name", "Qty"}, {{"Plum", "2"}, {"Fig", "1"}}, "jam.csv");
    data.quantityColumn = "Qty";
    data.copies = 2;
    data.printDate = at(seconds);
    data.sheetStart = 4;
    data.markdown = Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::ninetyNine};
    // An empty set, not an absent one. The two must stay distinct in JSON: this one is written as
    // an empty array, an absent one leaves the key out.
    data.markdownRows = QSet<int>{};
    data.limit = 50;
    data.first = 3;
    return PrintJob{record(seconds, PrintRecord::Kind::labels, id), data, std::nullopt};
}

// The sticker id is random, as is the record's, so two calls never give the same job. A test that
// compares must hold on to the job it stored.
PrintJob shippingJob(double seconds)
{
    ShippingItem item;
    item.id = 3;
    item.page = 1;
    item.crop = QRectF(10.5, 20, 300, 400.25);
    item.turn = QuarterTurn::right;
    // The slip has its own page, crop and turn, each different from the item's, so a reader that
    // mixed up the two would not give back an equal job.
    item.slip = ShippingSlip{2, QRectF(0, 0, 612, 396), QuarterTurn::half};
    item.layoutKey = "usps-top";
    item.detectedCrop = QRectF(11, 21, 299, 399);
    item.detectedTurn = QuarterTurn::left;
    item.barcodes = {"9400111899223197428490"};
    item.remembered = true;
    ShippingJobData data;
    data.fileName = "label (1).pdf";
    data.items = {item};
    data.options.preset = ShippingPreset::topHalfSideways;
    data.options.packingSlips = true;
    data.options.sticker = QUuid::createUuid();
    data.options.size = LabelSize::millimeters(100, 150);
    data.options.print.dpi = 300;
    data.sticker = smallTemplate();
    return PrintJob{record(seconds, PrintRecord::Kind::shipping), std::nullopt, data};
}

// Text that does not parse gives an empty object, and looking up a key in it gives an undefined
// value, so a broken encoding shows up as failed expectations further on.
QJsonObject objectOf(const QByteArray& data)
{
    return QJsonDocument::fromJson(data).object();
}

} // namespace

TEST(PrintJob, RoundTrips)
{
    // Covers both kinds with their own payload, then none, then the wrong one. The date before
    // 2001 checks that negative seconds are kept.
    const PrintJob jobs[] = {
        labelJob(789012345.125),
        shippingJob(-5.5),
        PrintJob{record(1), std::nullopt, std::nullopt},                         // no payload
        PrintJob{record(2, PrintRecord::Kind::shipping), labelJob(3).labels, {}}, // mismatched payload
    };
    for (const PrintJob& job : jobs) {
        const auto bytes = job.encode();
        ASSERT_TRUE(bytes) << bytes.error().toStdString();
        // The encoding is compact, on a single line. A line break inside a title would not break
        // this, since JSON escapes it within strings.
        EXPECT_FALSE(bytes->contains('\n'));
        const auto back = PrintJob::decode(*bytes);
        ASSERT_TRUE(back) << back.error().toStdString();
        EXPECT_EQ(*back, job);
    }
    // A mismatched payload is stored but never offered as the job's kind.
    const PrintJob& odd = jobs[3];
    // Each accessor needs the kind and the payload to agree. Here the kind is shipping and the
    // payload is labels: labelJob() fails on the kind, shippingJob() on the payload, so both give
    // null.
    EXPECT_EQ(odd.labelJob(), nullptr);
    EXPECT_EQ(odd.shippingJob(), nullptr);
    EXPECT_NE(jobs[0].labelJob(), nullptr);
    EXPECT_NE(jobs[1].shippingJob(), nullptr);
}

TEST(PrintJob, JsonForm)
{
    const QUuid id("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}");
    PrintJob job = labelJob(0.25, id);
    const QJsonObject o = objectOf(*job.encode());
    const QJsonObject r = o["record"].toObject();
    // Upper case without braces, whereas QUuid's own text form is lower case with braces. The
    // history also names its job files by this kind of text, through Json::uuidText.
    EXPECT_EQ(r["id"].toString(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(r["date"].toDouble(), 0.25);
    EXPECT_EQ(r["kind"].toString(), "labels");
    EXPECT_EQ(r["count"].toInteger(), 12);
    const QJsonObject l = o["labels"].toObject();
    EXPECT_EQ(l["markdownRows"].toArray(), QJsonArray());
    EXPECT_EQ(l["sheetStart"].toInteger(), 4);
    EXPECT_EQ(l["limit"].toInteger(), 50);
    EXPECT_EQ(l["first"].toInteger(), 3);
    EXPECT_EQ(l["table"].toObject()["sourceName"].toString(), "jam.csv");
    EXPECT_FALSE(o.contains("shipping"));

    // Optional fields are left out, never written as null.
    job.labels->table.reset();
    job.labels->quantityColumn.reset();
    job.labels->markdown.reset();
    job.labels->markdownRows.reset();
    job.labels->limit.reset();
    job.labels->first.reset();
    const QJsonObject bare = objectOf(*job.encode())["labels"].toObject();
    // Asks whether the key is there at all, since a key holding null would still count as
    // contained.
    for (const char* key : {"table", "quantityColumn", "markdown", "markdownRows", "limit", "first"})
        EXPECT_FALSE(bare.contains(QLatin1String(key))) << key;
    // The missing keys must come back as absent values. Marked rows read back as an empty set
    // would make the jobs differ.
    EXPECT_EQ(*PrintJob::decode(*job.encode()), job);

    const QJsonObject s = objectOf(*shippingJob(1).encode())["shipping"].toObject();
    const QJsonObject item = s["items"].toArray()[0].toObject();
    // A rectangle is stored as two pairs, the origin and then the size: x 10.5, y 20, then width
    // 300, height 400.25.
    EXPECT_EQ(item["crop"].toArray(), (QJsonArray{QJsonArray{10.5, 20}, QJsonArray{300, 400.25}}));
    // Turns are stored as numbers, right as 1 and half as 2, while the preset below is stored by
    // name. Renumbering the turns would change the meaning of stored jobs.
    EXPECT_EQ(item["turn"].toInt(), 1);
    EXPECT_EQ(item["slip"].toObject()["turn"].toInt(), 2);
    EXPECT_EQ(s["options"].toObject()["preset"].toString(), "topHalfSideways");
}

TEST(PrintJob, ReadingRules)
{
    const QByteArray base = *labelJob(10).encode();
    // Parses the base again on each call, so edits do not add up and each document differs from a
    // readable job by just one change.
    auto edited = [&](auto change) {
        QJsonObject o = objectOf(base);
        change(o);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    auto without = [&](const char* part, const char* key) {
        return edited([&](QJsonObject& o) {
            // toObject() gives a copy, so the changed part has to be put back into the outer
            // object or the edit would be lost.
            QJsonObject inner = o[part].toObject();
            inner.remove(QLatin1String(key));
            o[part] = inner;
        });
    };
    auto with = [&](const char* part, const char* key, QJsonValue v) {
        return edited([&](QJsonObject& o) {
            QJsonObject inner = o[part].toObject();
            inner[QLatin1String(key)] = v;
            o[part] = inner;
        });
    };
    // Required keys and wrong kinds fail the whole document.
    for (const QByteArray& bad : {without("labels", "sheetStart"), without("labels", "copies"),
                                  without("labels", "printDate"), without("record", "count"),
                                  with("record", "kind", "Labels"), with("record", "kind", "pdf"),
                                  with("record", "id", "not-a-uuid"), with("record", "count", 1.5),
                                  with("labels", "copies", "2"), with("labels", "markdownRows", QJsonArray{1, "x"}),
                                  with("labels", "first", "3"), with("labels", "first", 2.5)})
        EXPECT_FALSE(PrintJob::decode(bad)) << bad.constData();
    // Optional keys may be missing or null; unknown keys are ignored.
    for (const QByteArray& fine : {without("labels", "table"), without("labels", "limit"),
                                   without("labels", "first"), with("labels", "first", QJsonValue::Null),
                                   with("labels", "markdown", QJsonValue::Null), with("labels", "extra", 1),
                                   with("record", "note", "x")})
        EXPECT_TRUE(PrintJob::decode(fine)) << fine.constData();
    // Marked rows are a set of the table's rows, read as 64-bit integers:
    // repeats collapse, and rows outside the table (of 2 rows) are dropped
    // without making the job unreadable.
    const struct {
        QJsonArray stored;
        // Row indexes start at 0, so with two rows only 0 and 1 can remain.
        QSet<int> read;
    } rows[] = {
        {{1, 1, 0}, {0, 1}},
        {{1, qint64(4294967296), qint64(2147483648), -1, 2, std::numeric_limits<qint64>::min()}, {1}},
    };
    // The range has to be checked before narrowing to int. 4294967296 is 2 to the 32nd, which cut
    // down to 32 bits would become row 0 and give {0, 1} in place of {1}. The value 2 is just past
    // the last row.
    for (const auto& r : rows) {
        const auto read = PrintJob::decode(with("labels", "markdownRows", r.stored));
        ASSERT_TRUE(read) << QJsonDocument(r.stored).toJson().constData();
        EXPECT_EQ(read->labels->markdownRows, r.read);
    }
    // Shipping: a bad turn or preset fails; missing options read as defaults.
    const QByteArray ship = *shippingJob(1).encode();
    // The objects taken out here are copies too, so each change below is written back from the
    // inside out before decoding.
    QJsonObject o = objectOf(ship);
    QJsonObject s = o["shipping"].toObject();
    s["options"] = QJsonObject{};
    o["shipping"] = s;
    const auto defaults = PrintJob::decode(QJsonDocument(o).toJson());
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->shipping->options, ShippingOptions{});
    // Pins the default size by its numbers, as comparing with ShippingOptions{} alone would still
    // pass if the default changed.
    EXPECT_EQ(defaults->shipping->options.size, (LabelSize{288, 432, LengthUnit::inches}));
    s["options"] = QJsonObject{{"preset", "middle"}};
    o["shipping"] = s;
    EXPECT_FALSE(PrintJob::decode(QJsonDocument(o).toJson()));
    // Starts again from the readable job. The previous object still holds the preset "middle",
    // which would fail the decoding by itself and hide whether the turn is checked.
    s = objectOf(ship)["shipping"].toObject();
    QJsonArray items = s["items"].toArray();
    QJsonObject item = items[0].toObject();
    item["turn"] = 4;
    items[0] = item;
    s["items"] = items;
    o["shipping"] = s;
    EXPECT_FALSE(PrintJob::decode(QJsonDocument(o).toJson()));
    // A number that is not finite cannot be written.
    PrintJob nan = labelJob(1);
    // JSON has no form for NaN, and Qt writes it as null, so encode() has to refuse the value
    // instead of storing a margin that cannot be read back.
    nan.labels->template_.margin = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan.encode());
}

TEST(PrintJob, ReadsJobsWrittenBeforeRangesWereRecorded)
{
    // A job file as older versions wrote it: no "first", and a limit that
    // counts from the first label.
    const QJsonObject tmpl = *TemplateJson::toJson(smallTemplate());
    // Three copies with a limit of 2, so the limit really cuts something off. There is no table,
    // which leaves the copies of a single template.
    const QJsonObject labels{{"template", tmpl}, {"copies", 3}, {"printDate", 1000.5}, {"sheetStart", 2},
                             {"limit", 2}};
    const QJsonObject old{{"record",
                           QJsonObject{{"id", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"},
                                       {"date", 1000.5},
                                       {"kind", "labels"},
                                       {"title", "Jam jars"},
                                       {"detail", "2 labels"},
                                       {"count", 2}}},
                          {"labels", labels}};
    const auto job = PrintJob::decode(QJsonDocument(old).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(job) << job.error().toStdString();
    ASSERT_NE(job->labelJob(), nullptr);
    EXPECT_FALSE(job->labels->first);
    EXPECT_EQ(job->labels->limit, 2);
    // The copies would be 1, 2 and 3. Without a first label the limit counts from the start, which
    // leaves 1 and 2.
    const QList<ResolvedLabel> got = job->labels->labels();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].copy, 1);
    EXPECT_EQ(got[1].copy, 2);
    // Written again, it stays in the old form.
    EXPECT_FALSE(objectOf(*job->encode())["labels"].toObject().contains("first"));
}

// The input must carry the job's own print date, not the current time, so that printing again
// gives the same dates on the labels.
TEST(PrintJob, Input)
{
    const PrintJob job = labelJob(1000);
    const BatchInput in = job.labels->input();
    EXPECT_EQ(in.template_, job.labels->template_);
    EXPECT_EQ(in.table, job.labels->table);
    EXPECT_EQ(in.quantityColumn, QString("Qty"));
    EXPECT_EQ(in.copies, 2);
    EXPECT_EQ(in.date, at(1000));
    EXPECT_EQ(in.markdownRows, QSet<int>{});
    // The job built here sets no time zone; the input takes the one of the machine it runs on.
    EXPECT_EQ(in.timeZone, QTimeZone::systemTimeZone());
}

// GoogleTest makes a new fixture for each test, so no test sees another's files. The history's
// folder does not exist until something is written.
class PrintHistoryTest : public ::testing::Test {
protected:
    // Must be declared before the history, whose initializer asks it for a path; members are
    // initialized in order of declaration.
    QTemporaryDir dir;
    PrintHistory history{dir.filePath("Support/History")};

    // Puts text into the index behind the store's back. A failed assertion leaves only this
    // helper, and the calling test runs on.
    void writeIndex(const QByteArray& text)
    {
        ASSERT_TRUE(Files::writeAtomically(history.indexPath(), text));
    }
};

TEST_F(PrintHistoryTest, LoadsNewestFirst)
{
    // No index, an empty one and one that is not JSON all read as an empty list.
    EXPECT_TRUE(history.load().isEmpty());
    writeIndex("");
    EXPECT_TRUE(history.load().isEmpty());
    writeIndex("{oops");
    EXPECT_TRUE(history.load().isEmpty());

    // Two records share the date 20. They must keep their order from the index, so 10, 30, 20, 20
    // is listed as b, c, d, a.
    const PrintRecord a = record(10), b = record(30), c = record(20), d = record(20);
    QJsonArray array{a.toJson(), b.toJson(), c.toJson(), d.toJson()};
    writeIndex(QJsonDocument(array).toJson());
    EXPECT_EQ(history.load(), (QList<PrintRecord>{b, c, d, a}));

    // One record that cannot be read hides only itself.
    array.insert(1, QJsonObject{{"id", "nope"}});
    QJsonObject badKind = b.toJson();
    // Kinds are matched with their case, so this entry is unreadable. It has the same id as b,
    // which must nevertheless still be listed.
    badKind["kind"] = "Labels";
    array.append(badKind);
    writeIndex(QJsonDocument(array).toJson());
    EXPECT_EQ(history.load(), (QList<PrintRecord>{b, c, d, a}));
}

TEST_F(PrintHistoryTest, AddReplacesAndTrims)
{
    const QUuid id = QUuid::createUuid();
    PrintJob first = labelJob(100, id);
    ASSERT_TRUE(history.add(first, QByteArray("%PDF-1"), 200));
    EXPECT_TRUE(QFile::exists(history.jobPath(id)));
    EXPECT_EQ(QFileInfo(history.jobPath(id)).fileName(), Json::uuidText(id) + ".json");
    EXPECT_EQ(history.pdf(id), QByteArray("%PDF-1"));

    // Adding the same id again keeps one record with the new content and the old PDF.
    PrintJob again = labelJob(100, id);
    again.record.title = "Renamed";
    // No PDF here means leaving the stored one alone, not removing it. The list of trimmed records
    // stays empty, since replacing a job is not trimming it.
    const auto trimmed = history.add(again, std::nullopt, 200);
    ASSERT_TRUE(trimmed);
    EXPECT_TRUE(trimmed->isEmpty());
    ASSERT_EQ(history.load().size(), 1);
    EXPECT_EQ(history.load()[0].title, "Renamed");
    EXPECT_EQ(history.job(id), again);
    EXPECT_EQ(history.pdf(id), QByteArray("%PDF-1"));

    // The 201st job pushes the oldest out, files and all.
    for (int i = 1; i < 200; ++i)
        ASSERT_TRUE(history.add(PrintJob{record(100 + i), {}, {}}, std::nullopt, 200));
    EXPECT_EQ(history.load().size(), 200);
    // The loop added 199 jobs dated 101 to 299 to the one dated 100, which just fills the limit of
    // 200. This one makes 201, so the job dated 100 goes.
    const auto out = history.add(PrintJob{record(5000), {}, {}}, std::nullopt, 200);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 1);
    EXPECT_EQ(out->front().id, id);
    EXPECT_FALSE(QFile::exists(history.jobPath(id)));
    EXPECT_FALSE(QFile::exists(history.pdfPath(id)));
    EXPECT_EQ(history.load().size(), 200);
    EXPECT_EQ(history.load().front().date, at(5000));

    // Re-adding an older job than all listed trims it at once.
    const auto old = history.add(labelJob(1), std::nullopt, 200);
    ASSERT_TRUE(old);
    ASSERT_EQ(old->size(), 1);
    EXPECT_EQ(old->front().date, at(1));

    // Limit 0 and negative limits empty the list and delete every file.
    for (const int limit : {0, -3}) {
        const PrintJob job = labelJob(9000);
        const auto all = history.add(job, QByteArray("x"), limit);
        ASSERT_TRUE(all);
        EXPECT_TRUE(history.load().isEmpty());
        EXPECT_FALSE(QFile::exists(history.jobPath(job.record.id)));
        EXPECT_FALSE(QFile::exists(history.pdfPath(job.record.id)));
    }
    // Looks at the whole folder, since the first pass of the loop also had to delete the files of
    // the 200 jobs listed before it.
    EXPECT_TRUE(QDir(history.folder() + "/Jobs").entryList(QDir::Files).isEmpty());
}

TEST_F(PrintHistoryTest, DeleteAndRestore)
{
    const PrintJob a = labelJob(10), b = shippingJob(20);
    ASSERT_TRUE(history.add(a, std::nullopt, 200));
    ASSERT_TRUE(history.add(b, QByteArray("%PDF-b"), 200));
    // The result has two layers: the outer one tells whether the delete worked, the inner one
    // holds the job and its PDF if the job could still be read. A caller needs both to offer an
    // undo.
    const auto removed = history.delete_(b.record.id);
    ASSERT_TRUE(removed);
    ASSERT_TRUE(removed->has_value());
    EXPECT_EQ((*removed)->job, b);
    EXPECT_EQ((*removed)->pdf, QByteArray("%PDF-b"));
    EXPECT_EQ(history.load(), QList<PrintRecord>{a.record});
    EXPECT_FALSE(QFile::exists(history.pdfPath(b.record.id)));
    // Restoring puts it back at its place by date.
    ASSERT_TRUE(history.add((*removed)->job, (*removed)->pdf, 200));
    EXPECT_EQ(history.load(), (QList<PrintRecord>{b.record, a.record}));

    // A job whose file is gone still leaves the list, and gives none.
    QFile::remove(history.jobPath(a.record.id));
    const auto gone = history.delete_(a.record.id);
    ASSERT_TRUE(gone);
    EXPECT_FALSE(gone->has_value());
    EXPECT_EQ(history.load(), QList<PrintRecord>{b.record});
    // An id that is not listed deletes its stray files.
    const QUuid stray = QUuid::createUuid();
    // Writes only a PDF, with no job file and no index entry, so the delete must also cope with
    // the missing parts.
    ASSERT_TRUE(Files::writeAtomically(history.pdfPath(stray), "stray"));
    ASSERT_TRUE(history.delete_(stray));
    EXPECT_FALSE(QFile::exists(history.pdfPath(stray)));
    EXPECT_EQ(history.load(), QList<PrintRecord>{b.record});
}

TEST_F(PrintHistoryTest, RecordsThatDontDecodeAreKeptWhenTheIndexIsWritten)
{
    const PrintJob a = shippingJob(10), b = labelJob(20);
    ASSERT_TRUE(history.add(a, QByteArray("%PDF-a"), 200));
    ASSERT_TRUE(history.add(b, std::nullopt, 200));
    // A's record as a later version might write it.
    QJsonObject future = a.record.toJson();
    // The kind is unknown here, so the record does not decode, but its id is still readable and
    // ties the entry to A's files.
    future["kind"] = "envelopes";
    writeIndex(QJsonDocument(QJsonArray{b.record.toJson(), future}).toJson());
    // Reads the raw index, as load() leaves out the very entry this test is about.
    const auto indexHolds = [&] { return QJsonDocument::fromJson(*Files::read(history.indexPath())).array(); };

    // An add and a delete rewrite the index: the entry stays as it was,
    // and with it A's job file and PDF.
    const PrintJob c = labelJob(30);
    ASSERT_TRUE(history.add(c, std::nullopt, 200));
    ASSERT_TRUE(history.delete_(b.record.id));
    EXPECT_EQ(history.load(), QList<PrintRecord>{c.record});
    // Tells a caller that the index holds entries the list does not show, so the list must not be
    // taken for all there is.
    EXPECT_FALSE(history.list().complete);
    EXPECT_EQ(indexHolds(), (QJsonArray{c.record.toJson(), future}));
    EXPECT_TRUE(QFile::exists(history.jobPath(a.record.id)));
    EXPECT_EQ(history.pdf(a.record.id), QByteArray("%PDF-a"));
    // Trimming never reaches it: it isn't one of the listed jobs.
    ASSERT_TRUE(history.add(labelJob(40), std::nullopt, 1));
    EXPECT_TRUE(indexHolds().contains(future));
    EXPECT_TRUE(QFile::exists(history.jobPath(a.record.id)));

    // The same job stored again, or deleted, replaces or removes the entry.
    ASSERT_TRUE(history.add(a, std::nullopt, 200));
    EXPECT_FALSE(indexHolds().contains(future));
    EXPECT_TRUE(history.list().complete);
    writeIndex(QJsonDocument(QJsonArray{future}).toJson());
    ASSERT_TRUE(history.delete_(a.record.id));
    EXPECT_TRUE(indexHolds().isEmpty());
}

TEST_F(PrintHistoryTest, UnlistingLeavesTheFiles)
{
    const PrintJob a = shippingJob(10), b = labelJob(20);
    ASSERT_TRUE(history.add(a, QByteArray("%PDF-a"), 200));
    ASSERT_TRUE(history.add(b, std::nullopt, 200));
    // With its job file gone the entry can only be taken off the list. Unlike delete_(), unlist()
    // must leave the PDF, which is still readable afterwards.
    QFile::remove(history.jobPath(a.record.id));
    ASSERT_TRUE(history.unlist(a.record.id));
    EXPECT_EQ(history.load(), QList<PrintRecord>{b.record});
    EXPECT_EQ(history.pdf(a.record.id), QByteArray("%PDF-a"));
    EXPECT_TRUE(QFile::exists(history.jobPath(b.record.id)));
}

TEST_F(PrintHistoryTest, FailuresKeepWhatWasThere)
{
    const PrintJob a = labelJob(10);
    ASSERT_TRUE(history.add(a, std::nullopt, 200));
    // A job that cannot be encoded writes nothing.
    PrintJob nan = labelJob(20);
    nan.labels->template_.margin = std::numeric_limits<double>::infinity();
    // Encoding has to come before the first write, or the PDF would be left behind without a job.
    EXPECT_FALSE(history.add(nan, QByteArray("pdf"), 200));
    EXPECT_FALSE(QFile::exists(history.jobPath(nan.record.id)));
    EXPECT_FALSE(QFile::exists(history.pdfPath(nan.record.id)));
    // A failing index write leaves the job file and the old list.
    QFile::remove(history.indexPath());
    // A file cannot replace a folder, so the index write fails while the folders for jobs and PDFs
    // still work.
    ASSERT_TRUE(QDir().mkpath(history.indexPath())); // a folder where the index goes
    const PrintJob b = labelJob(30);
    EXPECT_FALSE(history.add(b, std::nullopt, 200));
    // The job file is written before the index, so a failure in between leaves an unlisted file
    // and not a listed job without one.
    EXPECT_TRUE(QFile::exists(history.jobPath(b.record.id)));
    // A delete goes the other way round: the files may go only once the index no longer names
    // them.
    EXPECT_FALSE(history.delete_(a.record.id));
    EXPECT_TRUE(QFile::exists(history.jobPath(a.record.id)));
}

TEST_F(PrintHistoryTest, IndexNamesNoOtherFile)
{
    // A crafted index cannot make the store delete a file outside its folders.
    const QString victim = dir.filePath("Support/keep.json");
    ASSERT_TRUE(Files::writeAtomically(victim, "precious"));
    QJsonObject crafted = record(1).toJson();
    // Joined to the Jobs folder, this id would lead from Support/History/Jobs up to
    // Support/keep.json. It is not a UUID, so the record does not decode and no path is made from
    // it.
    crafted["id"] = "../../keep";
    writeIndex(QJsonDocument(QJsonArray{crafted}).toJson());
    // A limit of 0 trims every listed job at once, which is when files named by the index would be
    // deleted.
    ASSERT_TRUE(history.add(labelJob(50), std::nullopt, 0));
    EXPECT_TRUE(QFile::exists(victim));
}

// Adding and deleting both read the index, change it and write it back. If two such rounds
// overlapped, one change would be lost: a kept job would be missing or a dropped one would return.
TEST_F(PrintHistoryTest, ConcurrentAddsAndDeletesKeepEveryChange)
{
    QList<PrintJob> kept, dropped;
    for (int i = 0; i < 20; ++i)
        dropped.append(PrintJob{record(i), {}, {}});
    for (const PrintJob& job : dropped)
        ASSERT_TRUE(history.add(job, std::nullopt, 200));
    for (int i = 0; i < 40; ++i)
        kept.append(PrintJob{record(100 + i), {}, {}});
    // Uses its own PrintHistory on the same folder, so whatever keeps the rounds apart has to work
    // between objects, not just within one.
    std::thread adder([&] {
        for (const PrintJob& job : kept)
            ASSERT_TRUE(PrintHistory(history.folder()).add(job, std::nullopt, 200));
    });
    for (const PrintJob& job : dropped)
        ASSERT_TRUE(history.delete_(job.record.id));
    adder.join();
    const auto listed = history.load();
    // At most 60 jobs are listed at any time, well under the limit of 200, so trimming cannot
    // account for a missing one.
    EXPECT_EQ(listed.size(), kept.size());
    for (const PrintJob& job : kept)
        EXPECT_TRUE(listed.contains(job.record));
}

TEST(PrintHistoryRange, Clamps)
{
    using R = std::optional<std::pair<std::int64_t, std::int64_t>>;
    // The ends are brought into 1 up to the third number: 12 to 20 of 10 gives 10 to 10, and 0 to
    // 0 gives 1 to 1. Ends given in reverse, such as 5 to 3, are refused rather than swapped, and
    // a total of 0 leaves no range.
    const struct { std::int64_t a, b, c; R expected; } cases[] = {
        {3, 100, 10, std::pair<std::int64_t, std::int64_t>{3, 10}},
        {0, 0, 10, std::pair<std::int64_t, std::int64_t>{1, 1}},
        {12, 20, 10, std::pair<std::int64_t, std::int64_t>{10, 10}},
        {14, 20, 30, std::pair<std::int64_t, std::int64_t>{14, 20}},
        {-5, 3, 30, std::pair<std::int64_t, std::int64_t>{1, 3}},
        {5, 3, 10, std::nullopt},
        {20, 14, 30, std::nullopt},
        {1, 5, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintHistory::range(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}
