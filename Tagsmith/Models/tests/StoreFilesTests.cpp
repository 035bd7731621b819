// The stores' files as the application finds them: one it could not read,
// for whatever reason, is never written over, the user is told of it once,
// and a write the disk cuts short is told in the system's words.
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/SettingsFile.h"
#include "Core/StoreLock.h"
#include "Envelopes/EnvelopeBook.h"
#include "Envelopes/EnvelopePrinters.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateJson.h"
#include "Model/TemplateLibrary.h"
#include "Output/PrintHistory.h"
#include "Output/PrinterCalibrations.h"
#include "Shipping/CropMemory.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "TestSupport/AsTheApplication.h"
#include "TestSupport/DiskFull.h"
#include "TestSupport/HangGuard.h"
#include "TestSupport/LockHolder.h"
#include "TestSupport/SpecialFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QElapsedTimer>
#include <QProcess>
#include <QUndoStack>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// How a store's file can't be read.
enum class Refusal { badBytes, pastCap, loop, folder, pipe, socket };
const Refusal allRefusals[] = {Refusal::badBytes, Refusal::pastCap, Refusal::loop,
                               Refusal::folder,   Refusal::pipe,    Refusal::socket};

// Not a file at all: nothing a store writes ever takes its place.
bool noFile(Refusal refusal)
{
    return refusal == Refusal::folder || refusal == Refusal::pipe || refusal == Refusal::socket;
}

const char* name(Refusal refusal)
{
    switch (refusal) {
    case Refusal::badBytes: return "bad bytes";
    case Refusal::pastCap: return "past its read cap";
    case Refusal::loop: return "a link that loops";
    case Refusal::folder: return "a folder";
    case Refusal::pipe: return "a pipe";
    case Refusal::socket: return "a socket";
    }
    return "";
}

// Puts a file of that kind at `path` (sparse when past the cap: its size
// alone refuses it). Gives what is to be found again wherever it is kept.
struct Planted {
    QByteArray head;   // the bytes it begins with, for a file
    qint64 size = -1;  // its size, for a file
    bool link = false; // a symbolic link
    bool folder = false;
    mode_t special = 0; // the kind of a pipe or socket
};

Planted plant(const QString& path, Refusal refusal, qint64 cap)
{
    QDir().mkpath(QFileInfo(path).path());
    Planted planted;
    switch (refusal) {
    case Refusal::badBytes:
    case Refusal::pastCap: {
        planted.head = refusal == Refusal::badBytes ? QByteArray("{not json at all") : QByteArray("{\"kept\": ");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(planted.head);
        if (refusal == Refusal::pastCap) {
            EXPECT_TRUE(file.resize(cap + 1));
        }
        planted.size = file.size();
        break;
    }
    case Refusal::loop:
        // A link to itself: opening it fails, whoever asks.
        EXPECT_EQ(::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(),
                            QFile::encodeName(path).constData()),
                  0);
        planted.link = true;
        break;
    case Refusal::folder:
        EXPECT_TRUE(QDir().mkpath(path));
        planted.head = "inside";
        {
            QFile inside(QDir(path).filePath("note.txt"));
            EXPECT_TRUE(inside.open(QIODevice::WriteOnly));
            inside.write(planted.head);
        }
        planted.folder = true;
        break;
    case Refusal::pipe:
        EXPECT_TRUE(TestSupport::makePipe(path));
        planted.special = S_IFIFO;
        break;
    case Refusal::socket:
        EXPECT_TRUE(TestSupport::makeSocket(path));
        planted.special = S_IFSOCK;
        break;
    }
    return planted;
}

// Whether what was planted is at `path`, as it was.
bool stillThere(const QString& path, const Planted& planted)
{
    const QFileInfo info(path);
    if (planted.link)
        return info.isSymLink();
    if (planted.special) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && (status.st_mode & S_IFMT) == planted.special;
    }
    if (planted.folder) {
        QFile inside(QDir(path).filePath("note.txt"));
        return info.isDir() && inside.open(QIODevice::ReadOnly) && inside.readAll() == planted.head;
    }
    QFile file(path);
    return !info.isSymLink() && info.isFile() && info.size() == planted.size && file.open(QIODevice::ReadOnly)
           && file.read(planted.head.size()) == planted.head;
}

PrintJob someJob(const QString& title)
{
    PrintJob job;
    job.record.id = QUuid::createUuid();
    job.record.date = QDateTime::currentDateTimeUtc();
    job.record.kind = PrintRecord::Kind::labels;
    job.record.title = title;
    job.record.count = 1;
    LabelJobData data;
    data.template_ = BuiltIns::templates().first();
    data.printDate = QDateTime::currentDateTime();
    job.labels = data;
    return job;
}

// Every message the model shows, from its start on.
struct Told {
    QList<BenchModel::Message> messages;
    void watch(BenchModel& model)
    {
        if (model.message())
            messages.append(*model.message());
        QObject::connect(&model, &BenchModel::changed, &model, [this, &model](BenchModel::Property property) {
            if (property == BenchModel::Property::message && model.message())
                messages.append(*model.message());
        });
    }
    qsizetype count(const QString& title) const
    {
        return std::ranges::count_if(messages, [&](const BenchModel::Message& m) { return m.title == title; });
    }
    QString all() const
    {
        QStringList out;
        for (const BenchModel::Message& m : messages)
            out << m.title + QStringLiteral(": ") + m.detail;
        return out.join(QStringLiteral(" | "));
    }
};

} // namespace

// Each store's file, unreadable in each way, at start: it is kept (aside, or
// where it is for a template, which nothing writes over), the user is told
// once, and the store goes on writing beside it.
TEST(StoreFiles, AFileAStoreCouldNotReadIsKeptAndToldOnce)
{
    struct Store {
        const char* what;
        QString file;
        qint64 cap;
        QString told;                       // the message's title
        std::function<void(BenchModel&)> write; // what makes the store write, twice over
        bool setAside = true;               // false: kept where it is
        std::function<bool(const QString&)> written; // the new file the write left
    };
    const auto decodes = [](auto decode) {
        return [decode](const QString& path) {
            const auto data = Files::read(path);
            return data && decode(*data);
        };
    };
    const Store stores[] = {
        {"the print history's index", "History/index.json", qint64(64) << 20,
         QStringLiteral("The print history couldn’t be read"),
         [](BenchModel& model) {
             model.recordShippingJob(someJob(QStringLiteral("Shelf tags")), std::nullopt);
             model.waitForHistoryWrites();
         },
         true, [](const QString& path) { return PrintHistory(QFileInfo(path).path()).load().size() >= 1; }},
        {"the printer calibrations", "printers.json", qint64(16) << 20,
         QStringLiteral("The printer calibrations couldn’t be read"),
         [](BenchModel& model) { model.savePrinterSetup(QStringLiteral("Office"), {1, 2, 1.01, 1}); }, true,
         decodes([](const QByteArray& data) { return PrinterCalibrations::decode(data).has_value(); })},
        {"the working state", "session.json", BenchModel::Session::maxBytes,
         QStringLiteral("The label you were working on couldn’t be restored"),
         [](BenchModel& model) {
             model.setCopies(model.copies() + 1);
             model.flushPendingSave();
         },
         true, decodes([](const QByteArray& data) { return BenchModel::Session::decode(data).has_value(); })},
        {"the card list", "Envelopes/card-list.json", qint64(64) << 20, QStringLiteral("The card list couldn’t be read"),
         [](BenchModel& model) {
             auto& envelopes = dynamic_cast<EnvelopeModel&>(model.envelopes());
             envelopes.addAddress();
             model.flushPendingSave();
         },
         true, decodes([](const QByteArray& data) { return EnvelopeBook::decode(data).has_value(); })},
        {"the envelope printers", "Envelopes/printers.json", qint64(64) << 20,
         QStringLiteral("The envelope printer settings couldn’t be read"),
         [](BenchModel& model) {
             auto& envelopes = dynamic_cast<EnvelopeModel&>(model.envelopes());
             envelopes.setPrinterSetup(envelopes.currentSetup().feed == EnvelopeFeed::wide ? EnvelopeFeed::turnedLeft
                                                                                          : EnvelopeFeed::wide,
                                       1, 1);
         },
         true, decodes([](const QByteArray& data) { return EnvelopePrinters::decode(data).has_value(); })},
        {"a saved template", "Templates/" + Json::uuidText(QUuid::createUuid()) + ".json", qint64(32) << 20,
         QStringLiteral("A saved template couldn’t be read"),
         [](BenchModel& model) { model.saveAsTemplate(QStringLiteral("Another")); }, false, {}},
    };
    for (const Store& store : stores) {
        for (const Refusal refusal : allRefusals) {
            // A template that doesn't decode (a newer version's, one edited
            // by hand) is kept where it is, and said as one past its size is.
            // A folder among the templates is none of them.
            const bool said = store.setAside || refusal != Refusal::folder;
            const std::string why = std::string(store.what) + ", " + name(refusal);
            ModelFolder folder;
            const QString path = folder.path(store.file);
            const Planted planted = plant(path, refusal, store.cap);
            // Opening a pipe waits for a writer that never comes.
            const TestSupport::HangGuard guard(why);
            auto model = folder.make();
            Told told;
            told.watch(*model);
            const auto settle = [&] {
                model->flushPendingSave();
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            };
            settle(); // the card list is written back once, after its wait
            store.write(*model);
            settle();
            store.write(*model);
            settle();

            const QString kept = store.setAside ? path + QStringLiteral(".bad") : path;
            EXPECT_TRUE(stillThere(kept, planted)) << why << ": the file the store couldn't read is lost";
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".bad 2"))) << why << ": kept aside twice";
            if (store.written) {
                EXPECT_TRUE(store.written(path)) << why << ": the store wrote nothing in its place";
            }
            EXPECT_EQ(told.count(store.told), said ? 1 : 0) << why << ": " << told.all().toStdString();
            if (said) {
                EXPECT_TRUE(told.all().contains(QString::fromUtf8(store.setAside ? "“%1.bad”" : "“%1”")
                                                    .arg(QFileInfo(path).fileName())))
                    << why << ": " << told.all().toStdString();
            }
        }
    }
}

// Several stores that can't be read at start are told in one message, so
// that none takes another's place before it is seen.
TEST(StoreFiles, SeveralUnreadFilesAtStartAreToldTogether)
{
    ModelFolder folder;
    folder.write("History/index.json", "{not a list");
    folder.write("printers.json", "[]");
    folder.write("session.json", "{}");
    auto model = folder.make();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Some of your saved work couldn’t be read"));
    for (const QString& file : {QStringLiteral("index.json.bad"), QStringLiteral("printers.json.bad"),
                                QStringLiteral("session.json.bad")})
        EXPECT_TRUE(model->message()->detail.contains(u'“' + file + u'”')) << model->message()->detail.toStdString();
    EXPECT_EQ(folder.read("History/index.json.bad"), "{not a list");
    EXPECT_EQ(folder.read("printers.json.bad"), "[]");
    EXPECT_EQ(folder.read("session.json.bad"), "{}");
}

// A settings file Tagsmith can't read is kept aside before any setting is
// written over it, and said.
TEST(StoreFiles, ASettingsFileThatCannotBeReadIsKeptAside)
{
    ModelFolder folder;
    const QString path = folder.path("Tagsmith.settings");
    folder.write("Tagsmith.settings", "not the settings layout");
    auto options = folder.options();
    options.settings = std::make_shared<QSettings>(path, SettingsFile::format());
    auto model = std::make_unique<BenchModel>(options);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Your settings couldn’t be read"));
    EXPECT_EQ(folder.read("Tagsmith.settings.bad"), "not the settings layout");
    model->settings().setValue("printer", "Office");
    model->settings().sync();
    EXPECT_EQ(QSettings(path, SettingsFile::format()).value("printer").toString(), QStringLiteral("Office"));
    EXPECT_EQ(folder.read("Tagsmith.settings.bad"), "not the settings layout");
}

// A save on the window's thread while another copy of Tagsmith saves the
// same store: the window waits only a moment, is told that another copy is
// saving (free space is no help there), and the same save goes through
// once that copy is done.
TEST(StoreFiles, ASaveWhileAnotherCopySavesIsToldAtOnce)
{
    if (TestSupport::ranAsLockHolder())
        return;
    struct Save {
        const char* what;
        QString file;
        QString told;
        std::function<void(BenchModel&)> before; // what the save needs first
        std::function<void(BenchModel&)> save;
        std::function<bool(const QString& path)> saved;
        bool again = true; // the same save can be made again once refused
    };
    const auto history = [](const QString& path) { return PrintHistory(QFileInfo(path).path()).load(); };
    const auto recordOne = [](BenchModel& model) {
        model.recordShippingJob(someJob(QStringLiteral("Shelf tags")), std::nullopt);
        model.waitForHistoryWrites();
    };
    const Save saves[] = {
        {"Printer Setup’s Save", "printers.json", QStringLiteral("The printer setup couldn’t be saved"), {},
         [](BenchModel& model) { model.savePrinterSetup(QStringLiteral("Office"), {1, 2, 1.01, 1}); },
         [](const QString& path) { return PrinterCalibrations::read(path).value.byPrinter.contains("Office"); }},
        {"deleting a printed job", "History/index.json", QStringLiteral("The job couldn’t be deleted"), recordOne,
         [](BenchModel& model) {
             const PrintRecord record = model.history().first();
             model.deleteJob(record);
         },
         [history](const QString& path) { return history(path).isEmpty(); }},
        {"undoing that", "History/index.json", QStringLiteral("The job couldn’t be restored"),
         [recordOne](BenchModel& model) {
             recordOne(model);
             const PrintRecord record = model.history().first();
             model.deleteJob(record);
         },
         [](BenchModel& model) { model.undoStack()->undo(); },
         [history](const QString& path) { return history(path).size() == 1; }, false},
        {"an envelope printer set up", "Envelopes/printers.json",
         QStringLiteral("The envelope settings couldn’t be saved"), {},
         [](BenchModel& model) {
             auto& envelopes = dynamic_cast<EnvelopeModel&>(model.envelopes());
             envelopes.setPrinterSetup(envelopes.currentSetup().feed == EnvelopeFeed::wide ? EnvelopeFeed::turnedLeft
                                                                                          : EnvelopeFeed::wide,
                                       1, 1);
         },
         [](const QString& path) { return EnvelopePrinters::read(path).state == StoredState::read; }},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.what);
        ModelFolder folder;
        QUndoStack stack;
        Told told;
        auto model = folder.make();
        model->setUndoStack(&stack);
        if (save.before)
            save.before(*model);
        const QString path = folder.path(save.file);
        TestSupport::LockHolder other(QStringLiteral("take"), path);
        ASSERT_TRUE(other.held());
        told.watch(*model);
        {
            const TestSupport::HangGuard guard(std::string(save.what) + " while another copy saves");
            QElapsedTimer waited;
            waited.start();
            save.save(*model);
            // Far below the 20 s a save off the window's thread waits.
            EXPECT_LT(waited.elapsed(), 5'000);
        }
        ASSERT_EQ(told.count(save.told), 1) << told.all().toStdString();
        const QString detail = told.messages.last().detail;
        EXPECT_TRUE(detail.startsWith(QStringLiteral("Another copy of Tagsmith is saving “%1”")
                                          .arg(QFileInfo(path).fileName())))
            << detail.toStdString();
        EXPECT_FALSE(detail.contains(QStringLiteral("free space"))) << detail.toStdString();
        EXPECT_FALSE(save.saved(path)) << "saved under another copy's lock";
        ASSERT_TRUE(other.release());
        if (save.again) {
            save.save(*model);
            EXPECT_TRUE(save.saved(path));
            EXPECT_EQ(told.count(save.told), 1) << told.all().toStdString();
        }
    }
}

// Anything but a file where the settings file belongs (a pipe held the
// start-up for good) is set aside before the start-up's settings are made,
// and told by the model as an unreadable settings file is.
TEST(StoreFiles, ASettingsFileThatIsNoFileIsSetAsideAndTold)
{
    const TestSupport::AsTheApplication named;
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"a pipe", TestSupport::makePipe},
        {"a folder", [](const QString& path) { return QDir().mkpath(path); }},
        {"a device", [](const QString& path) { return QFile::link("/dev/zero", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelFolder folder;
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, folder.path("config"));
        const QString path = folder.path("config/Corvane/Tagsmith.settings");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        ASSERT_TRUE(c.make(path));
        std::unique_ptr<BenchModel> model;
        {
            const TestSupport::HangGuard guard(std::string("starting where the settings file is ") + c.what);
            SettingsFile::install();
            auto options = folder.options();
            options.settings = nullptr; // the start-up's own
            model = std::make_unique<BenchModel>(options);
        }
        ASSERT_TRUE(model->message());
        EXPECT_EQ(model->message()->title, QStringLiteral("Your settings couldn’t be read"));
        const QString detail = model->message()->detail;
        EXPECT_TRUE(detail.startsWith(QStringLiteral("“Tagsmith.settings” is %1, not a file").arg(c.what)))
            << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("“Tagsmith.settings.bad”"))) << detail.toStdString();
        model->settings().setValue("printer", "Office");
        model->settings().sync();
        EXPECT_EQ(SettingsFile::read(path).value.value("printer").toString(), QStringLiteral("Office"));
    }
}

// The stores themselves never write over a file they couldn't read, even
// when no one set it aside first; one that can't be moved is not written
// over at all.
TEST(StoreFiles, StoresNeverWriteOverAFileTheyCouldNotRead)
{
    struct Store {
        const char* what;
        QString file;
        qint64 cap;
        std::function<std::expected<void, QString>(const QString& folder)> write;
    };
    const Store stores[] = {
        {"the print history's index", "History/index.json", qint64(64) << 20,
         [](const QString& folder) -> std::expected<void, QString> {
             const auto added = PrintHistory(QDir(folder).filePath("History")).add(someJob("Job"), std::nullopt, 200);
             if (!added)
                 return std::unexpected(added.error());
             return {};
         }},
        {"the printer calibrations", "printers.json", qint64(16) << 20,
         [](const QString& folder) {
             PrinterCalibrations store;
             store.setCalibration("Office", {1, 2, 1, 1});
             return store.save(QDir(folder).filePath("printers.json"));
         }},
        {"the remembered crops", "layouts.json", qint64(4) << 20,
         [](const QString& folder) {
             CropMemory memory;
             memory.remember("site", QRectF(0, 0, 0.5, 0.5), QuarterTurn::none, 1);
             return memory.save(QDir(folder).filePath("layouts.json"));
         }},
    };
    for (const Store& store : stores) {
        for (const Refusal refusal : allRefusals) {
            const std::string why = std::string(store.what) + ", " + name(refusal);
            QTemporaryDir dir;
            const QString path = QDir(dir.path()).filePath(store.file);
            const Planted planted = plant(path, refusal, store.cap);
            const TestSupport::HangGuard guard(why);
            const auto written = store.write(dir.path());
            if (noFile(refusal)) {
                // A folder is no file: never replaced, and not moved by a
                // store (the window moves one found at start, and says so).
                EXPECT_FALSE(written) << why;
                EXPECT_TRUE(stillThere(path, planted)) << why;
                continue;
            }
            EXPECT_TRUE(written) << why << ": " << (written ? QString() : written.error()).toStdString();
            EXPECT_TRUE(stillThere(path + QStringLiteral(".bad"), planted)) << why;

            // Every name beside it taken: nothing is written, and it says why.
            QTemporaryDir full;
            const QString other = QDir(full.path()).filePath(store.file);
            const Planted again = plant(other, refusal, store.cap);
            for (int n = 1; n <= Files::maxAsideCopies; ++n)
                QDir().mkpath(other + QStringLiteral(".bad") + (n == 1 ? QString() : u' ' + QString::number(n)));
            const auto refused = store.write(full.path());
            ASSERT_FALSE(refused) << why;
            EXPECT_EQ(refused.error(), Files::notSetAside(other)) << why;
            EXPECT_TRUE(stillThere(other, again)) << why;
        }
    }
}

// A disk that fills part way through a save is told in the system's words,
// for every store and save that writes through the one atomic writer, the
// file small enough to wait in its buffer or too large to.
TEST(StoreFiles, ADiskThatFillsIsToldInTheSystemsWords)
{
    const QString reason = Files::systemReason(EFBIG);
    // A design whose file is about `kilobytes` long.
    const auto design = [](int kilobytes) {
        LabelTemplate tmpl = BuiltIns::templates().first();
        tmpl.id = QUuid::createUuid();
        tmpl.name = QString(kilobytes * 1024, u'n');
        return tmpl;
    };
    struct Save {
        const char* what;
        std::function<std::expected<void, QString>(const QString& folder, int kilobytes)> save;
    };
    const Save saves[] = {
        {"a template",
         [&](const QString& folder, int kilobytes) -> std::expected<void, QString> {
             if (auto saved = TemplateLibrary(folder).save(design(kilobytes)); !saved)
                 return std::unexpected(saved.error().message);
             return {};
         }},
        {"the print history",
         [&](const QString& folder, int kilobytes) -> std::expected<void, QString> {
             PrintJob job = someJob(QString(kilobytes * 1024, u't'));
             if (auto added = PrintHistory(folder).add(job, std::nullopt, 200); !added)
                 return std::unexpected(added.error());
             return {};
         }},
        {"the printer calibrations",
         [](const QString& folder, int kilobytes) {
             PrinterCalibrations store;
             store.setCalibration(QString(kilobytes * 1024, u'p'), {1, 2, 1, 1});
             return store.save(QDir(folder).filePath("printers.json"));
         }},
        {"the card list",
         [](const QString& folder, int kilobytes) {
             EnvelopeBook book;
             PostalAddress address;
             address.name = QString(kilobytes * 1024, u'a');
             book.addresses.append(address);
             return book.save(QDir(folder).filePath("card-list.json"));
         }},
        {"the envelope printers",
         [](const QString& folder, int kilobytes) {
             EnvelopePrinters printers;
             printers.set(QString(kilobytes * 1024, u'e'), {EnvelopeFeed::turnedLeft, 1, 1});
             return printers.save(QDir(folder).filePath("printers.json"));
         }},
        {"the remembered crops",
         [](const QString& folder, int kilobytes) {
             CropMemory memory;
             memory.remember(QString(kilobytes * 1024, u'c'), QRectF(0, 0, 0.5, 0.5), QuarterTurn::none, 1);
             return memory.save(QDir(folder).filePath("layouts.json"));
         }},
        {"a saved PDF", [](const QString& folder, int kilobytes) {
             return Files::writeAtomically(QDir(folder).filePath("labels.pdf"), QByteArray(kilobytes * 1024, 'p'));
         }},
    };
    // Where the disk fills: in the buffer's last bytes, part way through a
    // write past the buffer, and before the first byte.
    const struct {
        const char* where;
        int kilobytes;
        rlim_t room;
    } sizes[] = {{"at the end", 8, 1000}, {"part way", 100, 20 * 1024}, {"at the start", 100, 0}};
    for (const Save& save : saves) {
        for (const auto& size : sizes) {
            QTemporaryDir dir;
            std::expected<void, QString> saved;
            {
                const TestSupport::DiskFullAt full(size.room);
                ASSERT_TRUE(full.set());
                saved = save.save(dir.path(), size.kilobytes);
            }
            ASSERT_FALSE(saved) << save.what << ", " << size.where;
            EXPECT_TRUE(saved.error().contains(reason))
                << save.what << ", " << size.where << ": " << saved.error().toStdString();
            EXPECT_FALSE(saved.error().contains(QStringLiteral("Unknown error"))) << save.what << ", " << size.where;
        }
    }
}

// The working state that the disk cut short: the window says why.
TEST(StoreFiles, AWorkingStateTheDiskCutShortIsToldWithItsReason)
{
    ModelFolder folder;
    auto model = folder.make(std::chrono::milliseconds(60000));
    // A table large enough to pass the file's buffer.
    QList<QStringList> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({QStringLiteral("Item %1").arg(i), QStringLiteral("1.50")});
    model->setTable(SpreadsheetTable({"Name", "Price"}, rows, "items.csv"));
    {
        const TestSupport::DiskFullAt full(20 * 1024);
        ASSERT_TRUE(full.set());
        model->flushPendingSave();
    }
    QCoreApplication::sendPostedEvents(model.get());
    QTest::qWait(10);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Your work couldn’t be kept for next time"));
    EXPECT_TRUE(model->message()->detail.contains(Files::systemReason(EFBIG) + QStringLiteral(". Check this computer has free space.")))
        << model->message()->detail.toStdString();
}

// Save as Template refused for its size: no advice to free space, and no
// word of a file there that isn't; the same when it is brought back.
TEST(StoreFiles, ATemplateTooLargeIsToldWithoutWrongAdvice)
{
    ModelFolder folder;
    auto model = folder.make();
    model->setMessage(std::nullopt);
    // A line of 33 million characters makes a file load would refuse.
    LabelTemplate design = model->template_();
    ASSERT_FALSE(design.fields.isEmpty());
    design.fields.first().text = QString(33 << 20, u'T');
    model->setTemplate(design);
    model->saveAsTemplate(QStringLiteral("Huge"));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The template couldn’t be saved"));
    const QString detail = model->message()->detail;
    EXPECT_FALSE(detail.contains(QStringLiteral("free space"))) << detail.left(200).toStdString();
    EXPECT_FALSE(detail.contains(QStringLiteral("file there is kept"))) << detail.right(200).toStdString();
    EXPECT_TRUE(detail.startsWith(QStringLiteral("The template “Huge” would be ")));
    EXPECT_TRUE(detail.endsWith(QStringLiteral("more than the 32 MB Tagsmith reads back, so it wasn’t saved.")))
        << detail.right(200).toStdString();
    EXPECT_TRUE(model->savedTemplates().isEmpty());
    EXPECT_TRUE(QDir(folder.path("Templates")).entryList(QDir::Files).isEmpty());
}

// A working state that can't be read nor moved aside (every name beside it
// taken) is never written over; each save tries again, and once a name is
// free it is moved and the work is saved in its place.
TEST(StoreFiles, AWorkingStateThatCannotBeMovedIsNeverWrittenOver)
{
    ModelFolder folder;
    folder.write("session.json", "{not json");
    for (int n = 1; n <= Files::maxAsideCopies; ++n)
        folder.write(QStringLiteral("session.json.bad") + (n == 1 ? QString() : u' ' + QString::number(n)), "x");
    auto model = folder.make();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The label you were working on couldn’t be restored"));
    EXPECT_TRUE(model->message()->detail.contains(Files::notSetAside(folder.sessionPath())))
        << model->message()->detail.toStdString();
    for (int copies : {2, 3}) {
        model->setCopies(copies);
        model->flushPendingSave();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(folder.read("session.json"), "{not json") << copies;
    }
    QFile::remove(folder.path("session.json.bad 7"));
    model->setCopies(4);
    model->flushPendingSave();
    EXPECT_EQ(folder.read("session.json.bad 7"), "{not json");
    const auto written = BenchModel::Session::decode(folder.read("session.json"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->copies, 4);
    // Written in place from then on: the new file is never taken for the old.
    model->setCopies(5);
    model->flushPendingSave();
    EXPECT_EQ(BenchModel::Session::decode(folder.read("session.json"))->copies, 5);
    EXPECT_EQ(folder.read("session.json.bad 7"), "{not json");
}

namespace {

// A run of this program that writes to a store as one copy of Tagsmith
// does, told the store, its own number and the shared support folder.
const char* const writerVariable = "TAGSMITH_TEST_STORE_WRITER";

// Saves each copy makes: enough for their writes to overlap many times,
// and few enough for every store to keep them all (100 crops at most).
constexpr int savesPerCopy = 30;
constexpr int copies = 3;

// Makes `save` again for as long as another copy holds it up.
template <typename Save>
auto untilNotBusy(Save save)
{
    for (;;)
        if (auto saved = save(); saved || !Files::StoreLock::isBusy(saved.error()))
            return saved;
}

QString writerName(int copy, int save)
{
    return QStringLiteral("Copy %1 save %2").arg(copy).arg(save);
}

// What one copy does: a calibration, a print job, an address typed, an
// envelope printer set up or a crop corrected per save, each saved at once
// as the application saves it (the last two as their models do, counting
// this copy's changes from what it read or last saved). Saved from the
// window's thread, a save another copy holds up for longer than it waits
// is told, and made again, as the message asks.
void runWriter(const QString& store, int copy, const QString& support)
{
    QTemporaryDir settings;
    BenchModel::Options options;
    options.supportFolder = support;
    options.printerSource = [] { return PrinterQueues{}; };
    options.settings = std::make_shared<QSettings>(settings.filePath("settings.ini"), QSettings::IniFormat);
    if (store == u"history") {
        const PrintHistory history(QDir(support).filePath("History"));
        for (int save = 0; save < savesPerCopy; ++save)
            ASSERT_TRUE(untilNotBusy(
                [&, job = someJob(writerName(copy, save))] { return history.add(job, std::nullopt, PrintHistory::limit); }));
        return;
    }
    if (store == u"envelopePrinters") {
        const QString path = QDir(support).filePath("Envelopes/printers.json");
        EnvelopePrinters base = EnvelopePrinters::read(path).value;
        EnvelopePrinters mine = base;
        for (int save = 0; save < savesPerCopy; ++save) {
            mine.set(writerName(copy, save), {EnvelopeFeed::turnedLeft, 1, 1});
            ASSERT_TRUE(untilNotBusy([&] { return mine.saveChange(path, base); }));
            base = mine;
        }
        return;
    }
    if (store == u"crops") {
        const QString path = QDir(support).filePath("layouts.json");
        CropMemory base = CropMemory::read(path).value;
        CropMemory mine = base;
        for (int save = 0; save < savesPerCopy; ++save) {
            mine.remember(writerName(copy, save), QRectF(0, 0, 0.5, 0.5), QuarterTurn::none, save);
            ASSERT_TRUE(untilNotBusy([&] { return mine.saveChange(path, base); }));
            base = mine;
        }
        return;
    }
    BenchModel model(options);
    ASSERT_FALSE(model.message()) << model.message()->detail.toStdString();
    for (int save = 0; save < savesPerCopy; ++save) {
        if (store == u"calibrations") {
            untilNotBusy([&] {
                model.setMessage(std::nullopt);
                model.savePrinterSetup(writerName(copy, save), Calibration{double(save + 1), 0, 1, 1});
                return model.message() ? std::expected<void, QString>(std::unexpect, model.message()->detail)
                                       : std::expected<void, QString>();
            });
        } else {
            auto& envelopes = dynamic_cast<EnvelopeModel&>(model.envelopes());
            envelopes.addAddress();
            EnvelopeBook book = envelopes.book();
            book.addresses.last().name = writerName(copy, save);
            envelopes.setBook(book);
            envelopes.flushPendingSave();
        }
        ASSERT_FALSE(model.message()) << model.message()->detail.toStdString();
    }
}

} // namespace

// Copies of Tagsmith on one home folder (two computers sharing it over the
// network) saving at the same time: each keeps what the others saved.
// Every copy is a run of this program of its own.
TEST(StoreFiles, CopiesSavingAtOnceLoseNothing)
{
    if (const QString asked = qEnvironmentVariable(writerVariable); !asked.isEmpty()) {
        const QStringList parts = asked.split(u'|');
        ASSERT_EQ(parts.size(), 3);
        runWriter(parts[0], parts[1].toInt(), parts[2]);
        return;
    }
    struct Case {
        const char* store;
        // The names found in the store's file afterwards.
        std::function<QStringList(const QString& support)> saved;
    };
    const Case cases[] = {
        {"calibrations",
         [](const QString& support) {
             const auto stored = PrinterCalibrations::read(QDir(support).filePath("printers.json"));
             EXPECT_EQ(stored.state, StoredState::read) << stored.reason.toStdString();
             return QStringList(stored.value.byPrinter.keys());
         }},
        {"history",
         [](const QString& support) {
             QStringList titles;
             for (const PrintRecord& record : PrintHistory(QDir(support).filePath("History")).load())
                 titles.append(record.title);
             return titles;
         }},
        {"envelopePrinters",
         [](const QString& support) {
             const auto stored = EnvelopePrinters::read(QDir(support).filePath("Envelopes/printers.json"));
             EXPECT_EQ(stored.state, StoredState::read) << stored.reason.toStdString();
             return QStringList(stored.value.byPrinter.keys());
         }},
        {"crops",
         [](const QString& support) {
             const auto stored = CropMemory::read(QDir(support).filePath("layouts.json"));
             EXPECT_EQ(stored.state, StoredState::read) << stored.reason.toStdString();
             return QStringList(stored.value.entries.keys());
         }},
        {"cardList",
         [](const QString& support) {
             const auto stored = EnvelopeBook::read(QDir(support).filePath("Envelopes/card-list.json"));
             EXPECT_EQ(stored.state, StoredState::read) << stored.reason.toStdString();
             QStringList names;
             for (const PostalAddress& address : stored.value.addresses)
                 names.append(address.name);
             return names;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        QTemporaryDir support;
        ASSERT_TRUE(support.isValid());
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int copy = 0; copy < copies; ++copy) {
            auto run = std::make_unique<QProcess>();
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(writerVariable, QStringLiteral("%1|%2|%3").arg(c.store).arg(copy).arg(support.path()));
            run->setProcessEnvironment(environment);
            run->setProcessChannelMode(QProcess::MergedChannels);
            run->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=StoreFiles.CopiesSavingAtOnceLoseNothing")});
            runs.push_back(std::move(run));
        }
        for (auto& run : runs) {
            ASSERT_TRUE(run->waitForFinished(120000));
            const QByteArray output = run->readAll();
            EXPECT_EQ(run->exitCode(), 0) << output.toStdString();
            EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        }
        const QStringList saved = c.saved(support.path());
        QStringList missing;
        for (int copy = 0; copy < copies; ++copy)
            for (int save = 0; save < savesPerCopy; ++save)
                if (!saved.contains(writerName(copy, save)))
                    missing.append(writerName(copy, save));
        EXPECT_TRUE(missing.isEmpty()) << missing.size() << " lost, such as " << missing.value(0).toStdString();
    }
}
