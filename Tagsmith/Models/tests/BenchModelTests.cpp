// Start-up, the change protocol, the debounced rebuild and the
// working-state file.
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/SettingsFile.h"
#include "Images/LabelImages.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateLibrary.h"
#include "Output/PrintHistory.h"
#include "TestSupport/DiskFull.h"

#include <QElapsedTimer>
#include <cerrno>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// Prices run from 1.50 to 90.50 and then repeat: row 0 and row 90 both cost 1.50. Nothing is
// random, so two calls with the same count give equal tables, which the round-trip test relies on.
SpreadsheetTable tableOf(int rows)
{
    QList<QStringList> cells;
    for (int i = 0; i < rows; ++i)
        cells.append({QStringLiteral("Item %1").arg(i), QStringLiteral("%1.50").arg(i % 90 + 1)});
    return SpreadsheetTable({"Name", "Price"}, cells, "items.csv");
}

// Goes through the real encoder, so a test can start from a valid file and spoil one key at a
// time. The result of encode() is dereferenced unchecked, so the session must be one that can be
// encoded.
QJsonObject sessionObject(const BenchModel::Session& session)
{
    return QJsonDocument::fromJson(*session.encode()).object();
}

// Changes go in first and removals come after, so a key given in both ends up gone. The base is
// copied and can serve many cases.
QByteArray withKeys(const QJsonObject& base, const QJsonObject& changes, const QStringList& remove = {})
{
    QJsonObject object = base;
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString& key : remove)
        object.remove(key);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Only names the picture; the file itself has to be written by the test.
LabelField pictureLine(const QString& file)
{
    LabelField line = LabelField::create(FieldKind::image);
    line.imageFile = file;
    return line;
}

} // namespace

TEST(BenchModelStartUp, FreshStartHasTheFirstBuiltInAndItsLabels)
{
    ModelFolder folder;
    auto model = folder.make();
    const LabelTemplate& first = BuiltIns::templates().first();
    EXPECT_EQ(model->template_(), first);
    EXPECT_EQ(model->baseTemplateID(), first.id);
    EXPECT_EQ(model->copies(), 1);
    EXPECT_EQ(model->sheetStart(), 1);
    EXPECT_FALSE(model->table());
    ASSERT_FALSE(first.fields.isEmpty());
    EXPECT_EQ(model->selectedField(), first.fields.first().id);
    EXPECT_EQ(model->tab(), BenchModel::Tab::design);
    // Built synchronously before the constructor returns.
    EXPECT_EQ(model->version(), 0);
    // Equal to version(), which means the labels shown belong to the current state.
    EXPECT_EQ(model->builtVersion(), 0);
    // Without a table the design is printed once per copy, here one label.
    EXPECT_EQ(model->labels().size(), 1);
    EXPECT_EQ(model->size().rowCounts, QList<int>{1});
    EXPECT_FALSE(model->rebuildPending());
    EXPECT_FALSE(model->savePending());
    EXPECT_EQ(model->sessionPath(), folder.path("session.json"));
    EXPECT_EQ(LabelImages::shared().folder(), folder.path("Images"));
    // Start-up writes nothing and makes no folder.
    QTest::qWait(300);
    // Lists files and folders alike, so even an empty Images folder would fail this.
    EXPECT_TRUE(QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The print date is the moment of start, never a stored one.
    EXPECT_LE(model->printDate().secsTo(QDateTime::currentDateTime()), 5);
}

TEST(BenchModelStartUp, LoadsTemplatesCalibrationsAndHistoryAndRestoresAfterTemplates)
{
    ModelFolder folder;
    LabelTemplate saved = BuiltIns::templates().at(2);
    // A new id makes this a design of its own instead of a second holder of the built-in's id.
    saved.id = QUuid::createUuid();
    saved.name = "My Tag";
    // Template and session must be on disk before make(), because the model reads them while it is
    // being constructed.
    ASSERT_TRUE(TemplateLibrary(folder.path("Templates")).save(saved));
    BenchModel::Session session;
    session.template_ = saved;
    session.copies = 3;
    session.baseTemplateID = saved.id;
    folder.write("session.json", *session.encode());

    auto model = folder.make();
    ASSERT_EQ(model->savedTemplates().size(), 1);
    EXPECT_EQ(model->savedTemplates().first().name, "My Tag");
    EXPECT_EQ(model->template_(), saved);
    EXPECT_EQ(model->baseTemplateID(), saved.id);
    EXPECT_EQ(model->copies(), 3);
    EXPECT_TRUE(model->history().isEmpty());
    // The selected line is the restored design's first line, and the labels
    // are those of the restored state, built before the constructor returned.
    EXPECT_EQ(model->selectedField(), saved.fields.first().id);
    EXPECT_EQ(model->builtVersion(), model->version());
    // No table and 3 copies give 3 labels.
    EXPECT_EQ(model->labels().size(), 3);
}

TEST(BenchModelStartUp, PictureCleanUpKeepsEveryPictureStillNamed)
{
    ModelFolder folder;
    // Each name stands for one place that can refer to a picture: the session's design, a saved
    // template, a listed job, a job missing from the index, and the packing slip settings. A new
    // place that stores picture names needs an entry here too.
    const QStringList kept = {"design.png", "saved.png", "job.png", "unlisted.png", "logo.png"};
    for (const QString& name : kept + QStringList{"unused.png"})
        folder.write("Images/" + name, "png");
    // The clean-up must leave files that aren't pictures alone, even when nothing refers to them.
    folder.write("Images/notes.txt", "not a picture");
    LabelTemplate design = BuiltIns::templates().first();
    design.fields.append(pictureLine("design.png"));
    BenchModel::Session session;
    session.template_ = design;
    folder.write("session.json", *session.encode());

    LabelTemplate saved = BuiltIns::templates().first();
    saved.id = QUuid::createUuid();
    saved.fields.append(pictureLine("saved.png"));
    ASSERT_TRUE(TemplateLibrary(folder.path("Templates")).save(saved));

    LabelTemplate printed = BuiltIns::templates().first();
    printed.fields.append(pictureLine("job.png"));
    PrintJob job;
    job.record.id = QUuid::createUuid();
    job.record.date = QDateTime::currentDateTime();
    job.record.kind = PrintRecord::Kind::labels;
    job.record.title = "Job";
    job.record.count = 1;
    LabelJobData data;
    data.template_ = printed;
    data.printDate = QDateTime::currentDateTime();
    job.labels = data;
    ASSERT_TRUE(PrintHistory(folder.path("History")).add(job, std::nullopt, PrintHistory::limit));
    // A job no longer listed (its index set aside as unreadable, or a failed
    // add) is still the user's, and so are the pictures it names.
    PrintJob unlisted = job;
    // The copy needs its own id, or it would share the first job's identity in the history. It
    // still names job.png beside unlisted.png.
    unlisted.record.id = QUuid::createUuid();
    unlisted.labels->template_.fields.append(pictureLine("unlisted.png"));
    ASSERT_TRUE(PrintHistory(folder.path("History")).add(unlisted, std::nullopt, PrintHistory::limit));
    // Takes the job out of the index while its stored data keeps naming the picture, so the
    // clean-up can't go by the index alone.
    ASSERT_TRUE(PrintHistory(folder.path("History")).unlist(unlisted.record.id));

    // This picture is named in the settings, outside any template, session or job.
    folder.settings->setValue("packingSlipDesign", QByteArray(R"({"shopName":"Shop","logo":"logo.png"})"));
    // The clean-up spares what was made or touched within two seconds of
    // its start (a picture being imported meanwhile); these are older.
    QTest::qWait(2200);
    folder.write("Images/fresh.png", "png"); // made as the application starts

    auto model = folder.make();
    // Only the listed job shows in the history, yet the pictures of both jobs must survive.
    EXPECT_EQ(model->history().size(), 1);
    // The clean-up runs in the background, so looking at the folder before it ends would prove
    // nothing.
    model->pictureCleanup().waitForFinished();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(folder.path("Images/" + name))) << name.toStdString();
    EXPECT_FALSE(QFile::exists(folder.path("Images/unused.png")));
    EXPECT_TRUE(QFile::exists(folder.path("Images/fresh.png")));
    EXPECT_TRUE(QFile::exists(folder.path("Images/notes.txt")));
}

TEST(BenchModelStartUp, PictureCleanUpWaitsWhileADesignCannotBeRead)
{
    // Each folder holds one thing that may name "pic.png" but cannot be read:
    // the picture must outlive the start-up.
    const QByteArray undecodable = R"({"name":"Newer","fields":[{"kind":"hologram","imageFile":"pic.png"}]})";
    // One case for each kind of stored file. A file that can't be decoded might name any picture,
    // so deleting has to wait until all of them can be read.
    const struct {
        const char* why;
        QString file;
        QByteArray data;
    } cases[] = {
        {"a template from a newer version", "Templates/" + Json::uuidText(QUuid::createUuid()) + ".json", undecodable},
        {"a session that can't be restored", "session.json", undecodable},
        {"a history index that can't be read", "History/index.json", "{not a list"},
        {"a job that can't be read", "History/Jobs/" + Json::uuidText(QUuid::createUuid()) + ".json", undecodable},
    };
    // All folders are filled first, so that a single wait of 2.2 seconds ages the pictures of
    // every case.
    std::vector<std::unique_ptr<ModelFolder>> folders;
    for (const auto& c : cases) {
        auto& folder = *folders.emplace_back(std::make_unique<ModelFolder>());
        folder.write("Images/pic.png", "png");
        folder.write(c.file, c.data);
        // The job file alone wouldn't be in the history, so an index that lists it is written as
        // well. The record's id is taken from the file name, which ties the two together.
        if (c.file.startsWith("History/Jobs/")) {
            PrintRecord record;
            record.id = QUuid::fromString(QFileInfo(c.file).completeBaseName());
            record.date = QDateTime::currentDateTime();
            record.title = "Job";
            record.count = 1;
            folder.write("History/index.json", QJsonDocument(QJsonArray{record.toJson()}).toJson());
        }
    }
    QTest::qWait(2200); // older than the clean-up's guard for pictures being imported
    for (std::size_t i = 0; i < folders.size(); ++i) {
        auto model = folders[i]->make();
        model->pictureCleanup().waitForFinished();
        EXPECT_TRUE(QFile::exists(folders[i]->path("Images/pic.png"))) << cases[i].why;
    }
}

TEST(BenchModelStartUp, AJobPrintedJustBeforeQuittingIsStored)
{
    ModelFolder folder;
    auto model = folder.make();
    PrintJob job;
    job.record.id = QUuid::createUuid();
    job.record.date = QDateTime::currentDateTime();
    job.record.kind = PrintRecord::Kind::labels;
    job.record.title = "Last job";
    job.record.count = 1;
    LabelJobData data;
    data.template_ = BuiltIns::templates().first();
    data.printDate = QDateTime::currentDateTime();
    job.labels = data;
    // A large copy makes the write take a while, as on a slow disk.
    model->recordShippingJob(job, QByteArray(qsizetype(64) << 20, 'x'));
    model->flushPendingSave(); // what quitting runs; the process may end right after
    // Read from disk by a separate PrintHistory, with no wait in between. The flush must therefore
    // itself wait for the job's write, here with a copy of 64 << 20 = 67,108,864 bytes.
    const QList<PrintRecord> stored = PrintHistory(folder.path("History")).load();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().id, job.record.id);
}

TEST(BenchModelStartUp, ASettingsSaveTheDiskRefusesIsSaidOnce)
{
    ModelFolder folder;
    // Must be replaced before make(), as the model takes its settings from the folder. The message
    // checked below names this file.
    folder.settings = std::make_shared<QSettings>(folder.settingsDir.filePath("Tagsmith.settings"),
                                                  VodudAde::SettingsFile::format());
    auto model = folder.make();
    QSettings& settings = model->settings();
    settings.setValue("welcomeSeen", false);
    QCoreApplication::processEvents(); // written as Qt writes settings: at its next turn
    QCoreApplication::processEvents();
    ASSERT_FALSE(model->message());

    // Written the way the event loop writes them, while the disk is full.
    const auto changeOnAFullDisk = [&](const QString& value) {
        // Setting the value only changes it in memory; the write comes later, with the event sent
        // below.
        settings.setValue("packingSlipDesign", value);
        const VodudAde::TestSupport::DiskFullAt full(8);
        // A failed ASSERT inside a lambda leaves only the lambda, not the test.
        ASSERT_TRUE(full.set());
        // QSettings posts itself an UpdateRequest after a change and writes when it arrives.
        // Delivering it here makes the write happen while the disk still counts as full.
        QCoreApplication::sendPostedEvents(&settings, QEvent::UpdateRequest);
    };
    changeOnAFullDisk(QString(100, u'x'));
    // The report reaches the model as a posted event, so it has to be delivered before the message
    // can be seen.
    QCoreApplication::sendPostedEvents(model.get());
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Your settings couldn’t be saved"));
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("“Tagsmith.settings” in the folder “%1” couldn’t be written, so settings changed now "
                             "last only until Tagsmith quits. Check this computer has free space.")
                  .arg(QDir::toNativeSeparators(folder.settingsDir.path())));
    EXPECT_EQ(settings.value("packingSlipDesign").toString(), QString(100, u'x')) << "kept for this run";

    // Not again at every later change.
    model->setMessage(std::nullopt);
    // A different value causes another write, which fails like the first; without it the silence
    // would prove nothing.
    changeOnAFullDisk(QString(200, u'y'));
    QCoreApplication::sendPostedEvents(model.get());
    EXPECT_FALSE(model->message());
}

// The working state is written as the user works; a write the disk refuses
// keeps the old file and is said once, not at every change after it.
TEST(BenchModelStartUp, AWorkingStateTheDiskRefusesIsSaidOnce)
{
    ModelFolder folder;
    auto model = folder.make();
    // Puts a good file on disk first, so that there is something the failed write must not damage.
    model->setCopies(3);
    model->flushPendingSave();
    QCoreApplication::processEvents();
    ASSERT_FALSE(model->message());
    // Gives an empty array if the file can't be opened; the check after it stops the test then,
    // since comparing with nothing would be pointless.
    const QByteArray before = [&] {
        QFile file(model->sessionPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    const auto changeOnAFullDisk = [&](int copies) {
        model->setCopies(copies);
        const VodudAde::TestSupport::DiskFullAt full(8);
        ASSERT_TRUE(full.set());
        // The flush has to run before the lambda ends, while full still exists.
        model->flushPendingSave();
    };
    changeOnAFullDisk(7);
    // The write's failure is reported back through the event loop, so the test keeps it running
    // for up to 2 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->message().has_value(); }, 2000));
    EXPECT_EQ(model->message()->title, QStringLiteral("Your work couldn’t be kept for next time"));
    // The detail carries the system's own reason for the failure. Here that is the text for EFBIG,
    // because the simulated full disk fails with that error.
    EXPECT_EQ(model->message()->detail,
              QStringLiteral("“session.json” in the folder “%1” couldn’t be written, so the label open now may not "
                             "be there when Tagsmith starts again. %2. Check this computer has free space.")
                  .arg(QDir::toNativeSeparators(QFileInfo(model->sessionPath()).path()),
                       VodudAde::Files::systemReason(EFBIG)));
    // Compared byte for byte: a refused write must leave the earlier file, with its 3 copies,
    // whole.
    QFile kept(model->sessionPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);

    model->setMessage(std::nullopt);
    changeOnAFullDisk(8);
    // An absent message can't be waited for, so a late one gets 100 ms to turn up.
    QTest::qWait(100);
    EXPECT_FALSE(model->message());
}

// A save that failed advises free space, except when the store refused to
// grow past what it reads back, where free space is no help.
TEST(BenchModelStartUp, OnlyADiskFailureAdvisesFreeSpace)
{
    const QString full = VodudAde::Files::systemReason(ENOSPC);
    EXPECT_EQ(BenchModel::freeSpaceDetail(full), full + QStringLiteral(". Check this computer has free space."));
    // A file of 70 MiB against a limit of 64 MiB. The text is recognised as not being about disk
    // space and passes through unchanged; it names the file without its folder.
    const QString tooLarge =
        VodudAde::Files::tooLargeToStore(QStringLiteral("/x/card-list.json"), qint64(70) << 20, qint64(64) << 20);
    EXPECT_EQ(BenchModel::freeSpaceDetail(tooLarge), tooLarge);
    EXPECT_TRUE(tooLarge.startsWith(QStringLiteral("“card-list.json” would be "))) << tooLarge.toStdString();
}

TEST(BenchModelChanges, ChangeStepsFollowTheProtocol)
{
    ModelFolder folder;
    auto model = folder.make();
    QSignalSpy spy(model.get(), &BenchModel::changed);
    // Counts the signals for one property, since every property is announced through the same
    // changed signal with the property as its first argument.
    auto changedCount = [&](BenchModel::Property property) {
        return std::count_if(spy.begin(), spy.end(), [&](const QList<QVariant>& args) {
            return args.at(0).value<BenchModel::Property>() == property;
        });
    };

    // An equal design still counts as a change, but nobody is told.
    const qint64 v0 = model->version();
    model->setTemplate(model->template_());
    // The version goes up even for an equal design, so a rebuild and a save are due, while
    // listeners stay undisturbed.
    EXPECT_EQ(model->version(), v0 + 1);
    EXPECT_TRUE(model->rebuildPending());
    EXPECT_TRUE(model->savePending());
    EXPECT_EQ(changedCount(BenchModel::Property::template_), 0);

    // An edit in place tells even when nothing changed.
    model->editTemplate([](LabelTemplate&) {});
    // The model can't rely on the edit having changed something, so a callback that does nothing
    // still costs a version and a signal.
    EXPECT_EQ(model->version(), v0 + 2);
    EXPECT_EQ(changedCount(BenchModel::Property::template_), 1);

    // Lets the rebuild and the save from the earlier steps finish. Otherwise the pending flags
    // checked next could be left over from those.
    ASSERT_TRUE(waitForLabels(*model));
    model->flushPendingSave();

    // The first sheet position only saves.
    const qint64 v1 = model->version();
    model->setSheetStart(4);
    // The start position doesn't alter the labels, so the version stays and no rebuild is due; it
    // belongs to the saved state all the same.
    EXPECT_EQ(model->version(), v1);
    EXPECT_FALSE(model->rebuildPending());
    EXPECT_TRUE(model->savePending());

    // Copies 2 to 2 still recounts and counts as a change.
    model->setCopies(2);
    const qint64 v2 = model->version();
    // Forgets the signals of the first setCopies(2), so that the count below covers the repeated
    // call alone.
    spy.clear();
    model->setCopies(2);
    EXPECT_EQ(model->version(), v2 + 1);
    EXPECT_EQ(changedCount(BenchModel::Property::copies), 0);
    // The count is right at once, before the delayed rebuild has run.
    EXPECT_EQ(model->size().count, 2);

    // The print date and the markdown change the labels.
    model->setPrintDate(QDateTime::currentDateTime().addDays(1));
    model->setMarkdown(Markdown{Markdown::Kind::percent, 10, Markdown::Rounding::exact});
    // One step each for the repeated copies, the date and the markdown: v2 + 3.
    EXPECT_EQ(model->version(), v2 + 3);
    ASSERT_TRUE(waitForLabels(*model));
    EXPECT_EQ(model->labels().size(), 2);
}

TEST(BenchModelChanges, PreviewRowIsClampedToTheTable)
{
    struct Case {
        const char* name;
        std::optional<int> rows; // none: no table
        int expected;
    };
    const Case cases[] = {{"five rows", 5, 4}, {"no rows", 0, 0}, {"no table", std::nullopt, 0}};
    for (const Case& c : cases) {
        // Picks the setter under test: 0 is the table, 1 the quantity column, 2 the number of
        // copies.
        for (int which = 0; which < 3; ++which) {
            ModelFolder folder;
            auto model = folder.make();
            model->setTable(tableOf(10));
            // Row 7 is valid in a table of ten. With five rows the last index is 4, and without
            // rows or a table the preview falls back to 0.
            model->setPreviewRow(7);
            // Assign the table first without the clamp's help, then the property under test.
            const std::optional<SpreadsheetTable> table =
                c.rows ? std::optional(tableOf(*c.rows)) : std::nullopt;
            if (which == 0) {
                model->setTable(table);
            } else {
                model->setTable(table);
                // Asks for row 7 again with the shorter table in place, so that the setter called
                // next has to leave the row in range.
                model->setPreviewRow(7);
                if (which == 1)
                    model->setQuantityColumn(QString("Qty"));
                else
                    model->setCopies(3);
            }
            EXPECT_EQ(model->previewRow(), c.expected) << c.name << " " << which;
        }
    }
}

TEST(BenchModelChanges, BatchInputCarriesMarkedRowsOnlyWithRows)
{
    ModelFolder folder;
    auto model = folder.make();
    // Marked rows may be set before there is a table. They stay in the model and are merely left
    // out of the batch input until the table has rows, which is why {0} appears at the end without
    // being set again.
    model->setMarkdownRows(QSet<int>{0});
    EXPECT_FALSE(model->makeBatchInput().markdownRows);
    model->setTable(SpreadsheetTable({"Name"}, {}, "empty.csv"));
    EXPECT_FALSE(model->makeBatchInput().markdownRows);
    model->setTable(tableOf(2));
    EXPECT_EQ(model->makeBatchInput().markdownRows, QSet<int>{0});
}

TEST(BenchModelChanges, FieldBindingEditsInPlaceAndIgnoresGoneLines)
{
    ModelFolder folder;
    auto model = folder.make();
    const QUuid id = model->template_().fields.first().id;
    // An id the design doesn't hold gives no binding at all.
    EXPECT_FALSE(model->fieldBinding(QUuid::createUuid()));
    auto binding = model->fieldBinding(id);
    ASSERT_TRUE(binding);

    QSignalSpy spy(model.get(), &BenchModel::changed);
    const qint64 v0 = model->version();
    binding->set(binding->get()); // equal line: still a change
    EXPECT_EQ(model->version(), v0 + 1);
    EXPECT_EQ(spy.size(), 1);

    LabelField line = binding->get();
    line.text = "Changed";
    binding->set(line);
    EXPECT_EQ(model->template_().field(id)->text, "Changed");

    // The binding outlives its line here, as an editor still open on a deleted line would.
    model->editTemplate([&](LabelTemplate& design) { design.fields.removeFirst(); });
    const LabelTemplate before = model->template_();
    const qint64 v1 = model->version();
    // Writing to a line that is gone must neither bring it back nor count as a change.
    binding->set(line);
    EXPECT_EQ(model->template_(), before);
    EXPECT_EQ(model->version(), v1);
    // Reading a gone line still gives a usable value: a text line with a different id, so callers
    // need not check first.
    EXPECT_NE(binding->get().id, id);
    EXPECT_EQ(binding->get().kind, FieldKind::text);
}

TEST(BenchModelRebuild, DebouncedRebuildAppliesOnlyTheNewestState)
{
    ModelFolder folder;
    // A longer debounce than the application's keeps the burst inside it on a busy machine.
    BenchModel::Options options = folder.options();
    options.rebuildDelay = 400ms;
    auto model = std::make_unique<BenchModel>(options);
    int applied = 0;
    // The labels property is announced when a rebuild is applied, so this counts the rebuilds that
    // took effect.
    QObject::connect(model.get(), &BenchModel::changed, [&](BenchModel::Property p) {
        if (p == BenchModel::Property::labels)
            ++applied;
    });
    QElapsedTimer clock;
    clock.start();
    model->setCopies(2);
    QTest::qWait(100);
    model->setCopies(3);
    ASSERT_TRUE(waitForLabels(*model));
    EXPECT_EQ(applied, 1); // one rebuild for the burst
    // The second change comes after about 100 ms and starts the 400 ms anew, so the labels are due
    // at about 500 ms. The limit of 490 leaves a little room for timer rounding.
    EXPECT_GE(clock.elapsed(), 490);
    EXPECT_EQ(model->labels().size(), 3);

    // An edit made while a rebuild computes drops that result.
    QList<qsizetype> appliedSizes;
    QObject::connect(model.get(), &BenchModel::changed, [&](BenchModel::Property p) {
        if (p == BenchModel::Property::labels)
            appliedSizes.append(model->labels().size());
    });
    model->setTable(tableOf(20000));
    const qint64 bigVersion = model->version();
    QTest::qWait(420); // the debounce has fired; the big rebuild is computing
    // A fast machine may already have finished the big table by now, so this is noted before the
    // next change.
    const bool bigApplied = model->builtVersion() == bigVersion;
    model->setTable(tableOf(3));
    ASSERT_TRUE(waitForLabels(*model, 20000));
    // 3 rows times the 3 copies still set make 9 labels, so the result comes from the newest
    // table.
    EXPECT_EQ(model->labels().size(), 9);
    if (!bigApplied) {
        EXPECT_FALSE(appliedSizes.contains(20000));
    }
}

TEST(BenchModelRebuild, ThousandRowsAreAppliedQuickly)
{
    ModelFolder folder;
    auto model = folder.make();
    for (int rows : {1000, 20000}) {
        model->setTable(tableOf(rows));
        ASSERT_TRUE(waitForLabels(*model, 30000));
        // One copy and no quantity column, so each row gives one label.
        EXPECT_EQ(model->labels().size(), rows);
        std::printf("[ rebuild  ] %d rows: applied %lld ms after the debounce fired\n", rows,
                    static_cast<long long>(model->lastRebuildMilliseconds()));
        // Only the smaller table has a time limit; for 20000 rows the time is printed but not
        // judged.
        if (rows == 1000) {
            EXPECT_LT(model->lastRebuildMilliseconds(), 200);
        }
    }
}

TEST(BenchModelSession, RestoreClampsAndDefaults)
{
    ModelFolder scratch;
    BenchModel::Session base;
    // The second built-in, not the first, so that a restored design can be told from a fresh
    // start.
    base.template_ = BuiltIns::templates().at(1);
    base.copies = 2;
    const QJsonObject object = sessionObject(base);
    struct Case {
        const char* name;
        QByteArray file;
        int copies;
        int sheetStart;
    };
    // Values of the right type but below 1 are raised to 1 and the rest of the file is still used.
    // A missing or null sheetStart also becomes 1, and unknown keys do no harm.
    const Case cases[] = {
        {"copies 0", withKeys(object, {{"copies", 0}}), 1, 1},
        {"copies negative", withKeys(object, {{"copies", -4}}), 1, 1},
        {"sheetStart absent", withKeys(object, {}), 2, 1},
        {"sheetStart null", withKeys(object, {{"sheetStart", QJsonValue::Null}}), 2, 1},
        {"sheetStart 0", withKeys(object, {{"sheetStart", 0}}), 2, 1},
        {"sheetStart negative", withKeys(object, {{"sheetStart", -3}}), 2, 1},
        {"sheetStart 7", withKeys(object, {{"sheetStart", 7}}), 2, 7},
        {"unknown keys", withKeys(object, {{"future", "yes"}, {"sheetStart", 2}}), 2, 2},
    };
    for (const Case& c : cases) {
        ModelFolder folder;
        folder.write("session.json", c.file);
        auto model = folder.make();
        EXPECT_EQ(model->template_(), base.template_) << c.name;
        EXPECT_EQ(model->copies(), c.copies) << c.name;
        EXPECT_EQ(model->sheetStart(), c.sheetStart) << c.name;
        // Only template and copies: the rest is none, the base template too.
        EXPECT_FALSE(model->table()) << c.name;
        EXPECT_FALSE(model->quantityColumn()) << c.name;
        // No base is guessed, although the design equals a built-in.
        EXPECT_FALSE(model->baseTemplateID()) << c.name;
        EXPECT_FALSE(model->markdown()) << c.name;
        EXPECT_FALSE(model->markdownRows()) << c.name;
    }
}

TEST(BenchModelSession, UnusableFilesAreIgnoredAndKeptAside)
{
    BenchModel::Session base;
    base.template_ = BuiltIns::templates().at(1);
    base.copies = 2;
    const QJsonObject object = sessionObject(base);
    struct Case {
        const char* name;
        QByteArray file;
    };
    // Each case breaks one thing, and that refuses the whole file: copies of 2.5 are not rounded,
    // whereas 0 copies would be raised to 1. The binary case gives its length of 3 because its
    // first byte is zero, where a plain C string would end.
    const Case cases[] = {
        {"no template", withKeys(object, {}, {"template"})},
        {"no copies", withKeys(object, {}, {"copies"})},
        {"copies as text", withKeys(object, {{"copies", "2"}})},
        {"copies with a fraction", withKeys(object, {{"copies", 2.5}})},
        {"table of the wrong type", withKeys(object, {{"table", "rows"}})},
        {"bad base id", withKeys(object, {{"baseTemplateID", "not-a-uuid"}})},
        {"bad marked rows", withKeys(object, {{"markdownRows", QJsonArray{1, "2"}}})},
        {"not JSON", QByteArray("{\"template\":")},
        {"binary", QByteArray("\x00\x01\x02", 3)},
    };
    for (const Case& c : cases) {
        ModelFolder folder;
        folder.write("session.json", c.file);
        auto model = folder.make();
        // Nothing of a refused file is taken over, not even its readable parts; the model starts
        // as if there were none.
        EXPECT_EQ(model->template_(), BuiltIns::templates().first()) << c.name;
        EXPECT_EQ(model->copies(), 1) << c.name;
        // Start-up alone must not schedule a save, or the user's file would be replaced before
        // anything was changed.
        EXPECT_FALSE(model->savePending()) << c.name;
        // The next save keeps the user's file beside the new one.
        model->setCopies(5);
        model->flushPendingSave();
        // The file set aside must hold the same bytes as before, readable or not.
        EXPECT_EQ(folder.read("session.json.bad"), c.file) << c.name;
        auto written = BenchModel::Session::decode(folder.read("session.json"));
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(written->copies, 5) << c.name;
    }
}

TEST(BenchModelSession, SavesOnceAfterABurstAndWritesBackARestore)
{
    ModelFolder folder;
    // The long delay leaves room to make two changes and look at the folder before the save is
    // due.
    auto model = folder.make(800ms);
    model->setCopies(2);
    QTest::qWait(200);
    model->setSheetStart(3);
    QTest::qWait(400); // 600 ms after the first change, 400 after the second
    // Finishes a write that may already be under way, so that a save made too early would show up
    // as a file.
    model->waitForWrites();
    EXPECT_FALSE(QFile::exists(folder.sessionPath()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(folder.sessionPath()); }, 2000));
    // The file may exist before the writer is done with it, so wait again before reading.
    model->waitForWrites();
    const QByteArray file = folder.read("session.json");
    EXPECT_FALSE(file.contains('\n')); // compact
    const QJsonObject object = QJsonDocument::fromJson(file).object();
    EXPECT_EQ(object.value("copies").toInt(), 2);
    EXPECT_EQ(object.value("sheetStart").toInt(), 3);
    // A fresh model has a base template, so that key is there. Optional values that aren't set are
    // left out instead of being written as null.
    EXPECT_TRUE(object.contains("baseTemplateID"));
    for (const char* absent : {"table", "quantityColumn", "markdown", "markdownRows"})
        EXPECT_FALSE(object.contains(absent)) << absent;
    // The model must be gone before the file is replaced, because closing it can still write.
    model.reset();

    // A restored state is written back after the delay, unchanged.
    QFile::remove(folder.sessionPath());
    folder.write("session.json", file);
    auto again = folder.make(400ms);
    EXPECT_TRUE(again->savePending());
    again->flushPendingSave();
    // Equal byte for byte, so reading and writing again must not reorder or add keys.
    EXPECT_EQ(folder.read("session.json"), file);

    // A date change saves a file with the same content.
    again->setPrintDate(QDateTime::currentDateTime().addDays(3));
    again->flushPendingSave();
    // The print date isn't part of the session, so moving it by three days leaves the content as
    // it was.
    EXPECT_EQ(folder.read("session.json"), file);
}

TEST(BenchModelSession, FullStateRoundTripsAndAQuickChangeSurvivesClosing)
{
    ModelFolder folder;
    {
        // With a delay of one minute the timer can't do the saving, so what the second model finds
        // was written when the first one closed at the end of this block.
        auto model = folder.make(std::chrono::milliseconds(60000));
        model->setTable(tableOf(4));
        model->setQuantityColumn(QString("Qty"));
        model->setMarkdown(Markdown{Markdown::Kind::amount, 1.5, Markdown::Rounding::ninetyNine});
        model->setMarkdownRows(QSet<int>{1, 3});
        model->setCopies(6);
        model->setSheetStart(9);
        EXPECT_TRUE(model->savePending());
        // Closing right after a change still writes it.
    }
    auto model = folder.make();
    ASSERT_TRUE(model->table());
    EXPECT_EQ(*model->table(), tableOf(4));
    EXPECT_EQ(model->quantityColumn(), QString("Qty"));
    EXPECT_EQ(model->markdown(), (Markdown{Markdown::Kind::amount, 1.5, Markdown::Rounding::ninetyNine}));
    EXPECT_EQ(model->markdownRows(), (QSet<int>{1, 3}));
    EXPECT_EQ(model->copies(), 6);
    EXPECT_EQ(model->sheetStart(), 9);
    EXPECT_EQ(model->previewRow(), 0);
}

TEST(BenchModelSession, MarkedRowsOutsideTheTableAreDropped)
{
    BenchModel::Session base;
    base.template_ = BuiltIns::templates().at(1);
    base.table = tableOf(4);
    // The table's rows are 0 to 3, so 1 and 3 are good and -5 is too low. 4294967297 is 2^32 + 1
    // and would turn into row 1 if cut to 32 bits; 2147483648 is 2^31, one more than an int holds.
    // The range therefore has to be checked on the wide number.
    const QJsonArray rows{1, qint64(4294967297), 3, -5, qint64(2147483648)};
    ModelFolder folder;
    folder.write("session.json", withKeys(sessionObject(base), {{"markdownRows", rows}}));
    auto model = folder.make();
    // Rows out of range are dropped one by one and the design is still restored, unlike a row
    // given as text, which refuses the whole file.
    EXPECT_EQ(model->template_(), BuiltIns::templates().at(1));
    EXPECT_EQ(model->markdownRows(), (QSet<int>{1, 3}));
}

TEST(BenchModelSession, QuitFlushesThePendingSave)
{
    ModelFolder folder;
    // A delay of one minute rules out the timer, so only the quit handler can write the file.
    auto model = folder.make(std::chrono::milliseconds(60000));
    model->setCopies(4);
    // Emits the signal by name without ending the application, which the other tests still need.
    // The save must be complete when the call returns, as a real quit leaves no later turn of the
    // event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    EXPECT_FALSE(model->savePending());
    auto written = BenchModel::Session::decode(folder.read("session.json"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->copies, 4);
}
