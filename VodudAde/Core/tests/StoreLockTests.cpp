// The lock a store's save takes: one no running copy holds is taken at
// once, whatever it holds; one a running copy holds is obeyed, the window's
// thread waiting only a moment and told why; nothing in the lock's place
// ever holds the caller.
#include "Core/Files.h"
#include "Core/StoreLock.h"
#include "TestSupport/HangGuard.h"
#include "TestSupport/LockHolder.h"
#include "TestSupport/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>
#include <optional>
#include <future>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VodudAde;
using TestSupport::HangGuard;
using TestSupport::LockHolder;

namespace {

QByteArray lockContents(const QString& path)
{
    QFile file(path + ".lock");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool plantLock(const QString& path, const QByteArray& contents)
{
    QFile file(path + ".lock");
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

// A lock file no running copy holds is taken at once by the window's
// thread, which would give up long before a lock it obeys grows old:
// whatever the file holds, and however its copy ended.
TEST(StoreLock, ALockNoRunningCopyHoldsIsTakenAtOnce)
{
    if (TestSupport::ranAsLockHolder())
        return;
    ASSERT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    const struct {
        const char* what;
        std::function<bool(const QString& path)> leave;
    } cases[] = {
        {"an empty lock file", [](const QString& path) { return plantLock(path, {}); }},
        {"a lock file of garbage", [](const QString& path) { return plantLock(path, "\x01\xff garbage\n\n"); }},
        {"a lock file whose first line is no process",
         [](const QString& path) { return plantLock(path, "12ab\nTagsmith\nhost\n"); }},
        {"a lock file cut off within its process's number", [](const QString& path) { return plantLock(path, "-"); }},
        {"the lock of a copy on this computer that ended",
         [here](const QString& path) { return plantLock(path, "999999999\nTagsmith\n" + here + "\n"); }},
        {"the lock of a copy that was killed while holding it",
         [](const QString& path) {
             LockHolder holder(QStringLiteral("take"), path);
             return holder.held() && holder.kill() && QFileInfo::exists(path + ".lock");
         }},
        {"the empty lock file of a copy killed before it wrote in it",
         [](const QString& path) {
             LockHolder holder(QStringLiteral("unfilled"), path);
             return holder.held() && holder.kill() && QFileInfo(path + ".lock").size() == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("printers.json");
        ASSERT_TRUE(c.leave(path));
        {
            const HangGuard guard(c.what);
            const auto lock = Files::StoreLock::take(path);
            ASSERT_TRUE(lock) << lock.error().toStdString();
            // Held now by this process, in the form every copy reads.
            EXPECT_TRUE(lockContents(path).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
            LockHolder other(QStringLiteral("take"), path);
            EXPECT_FALSE(other.held()) << "another copy took a lock held here";
            other.kill();
        }
        EXPECT_FALSE(QFileInfo::exists(path + ".lock")) << "the lock wasn't let go";
    }
}

// A copy that has just made its lock file, and has yet to lock it and write
// its name in it (held up there by a busy computer), keeps it: the file is
// taken over only once it has stood unnamed longer than that ever takes.
// Taken at once, two copies would each save over the other's save.
TEST(StoreLock, ALockFileJustMadeIsLeftToItsMaker)
{
    if (TestSupport::ranAsLockHolder())
        return;
    for (const QByteArray& contents : {QByteArray(), QByteArray("\x01garbled")}) {
        SCOPED_TRACE(contents.isEmpty() ? "empty" : "garbled");
        QTemporaryDir dir;
        const QString path = dir.filePath("index.json");
        QElapsedTimer made;
        made.start();
        ASSERT_TRUE(plantLock(path, contents));
        // Off the window's thread, as the saves of print jobs are, which
        // wait as long as a save may take.
        auto taking = std::async(std::launch::async, [&] {
            auto lock = Files::StoreLock::take(path);
            return std::pair(lock.has_value(), made.elapsed());
        });
        const auto [taken, after] = taking.get();
        EXPECT_TRUE(taken);
        EXPECT_GE(after, 250) << "taken from a copy still making it";
    }
}

// A lock a running copy holds is obeyed, also when its file is still
// empty. The window's thread waits a moment and is told why, in words
// that need no advice after them; a save off that thread waits for it.
TEST(StoreLock, ALockARunningCopyHoldsIsObeyed)
{
    if (TestSupport::ranAsLockHolder())
        return;
    for (const QString& how : {QStringLiteral("take"), QStringLiteral("unfilled")}) {
        SCOPED_TRACE(how.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("layouts.json");
        LockHolder holder(how, path);
        ASSERT_TRUE(holder.held());
        const QByteArray before = lockContents(path);

        const HangGuard guard("a lock another copy holds");
        QElapsedTimer waited;
        waited.start();
        const auto refused = Files::StoreLock::take(path);
        // A window left frozen is seen; the workers' wait is 20 s.
        EXPECT_LT(waited.elapsed(), 5'000);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().toStdString(),
                  QStringLiteral("Another copy of Tagsmith is saving “layouts.json” in the folder “%1” and hasn’t "
                                 "finished. Try again in a moment.")
                      .arg(QDir::toNativeSeparators(dir.path()))
                      .toStdString());
        EXPECT_TRUE(Files::StoreLock::isBusy(refused.error()));
        EXPECT_TRUE(Files::saysWhatHelps(refused.error()));
        EXPECT_EQ(lockContents(path), before) << "the holder's lock file was touched";
        EXPECT_FALSE(Files::StoreLock::clearAbandoned(path));
        EXPECT_TRUE(QFileInfo::exists(path + ".lock"));

        // Off the window's thread a save waits, and goes on once the
        // holder lets go.
        auto later = std::async(std::launch::async, [&path] { return Files::StoreLock::take(path).has_value(); });
        EXPECT_EQ(later.wait_for(std::chrono::milliseconds(800)), std::future_status::timeout)
            << "the lock was taken from a copy holding it";
        ASSERT_TRUE(holder.release()) << holder.output().toStdString();
        EXPECT_TRUE(later.get());
    }
}

// Anything but a file where the lock goes (a pipe would hold whoever
// opened it) refuses the save at once, saying what to move.
TEST(StoreLock, NothingButAFileWhereTheLockGoesHoldsTheCaller)
{
    const struct {
        const char* what;
        std::function<bool(const QString& lock)> make;
    } cases[] = {
        {"a pipe", TestSupport::makePipe},
        {"a folder", [](const QString& lock) { return QDir().mkpath(lock); }},
        {"a socket",
         TestSupport::makeSocket},
        {"a link to a pipe",
         [](const QString& lock) {
             return TestSupport::makePipe(lock + ".fifo") && QFile::link(lock + ".fifo", lock);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("card-list.json");
        ASSERT_TRUE(c.make(path + ".lock"));
        const HangGuard guard(std::string("the lock's place taken by ") + c.what);
        const auto refused = Files::StoreLock::take(path);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().toStdString(), QStringLiteral("“card-list.json.lock” in the folder “%1” isn’t a file, so "
                                                  "“card-list.json” can’t be locked for saving. Move it out of the "
                                                  "folder, then try again.")
                                       .arg(QDir::toNativeSeparators(dir.path()))
                                       .toStdString());
        EXPECT_TRUE(Files::saysWhatHelps(refused.error()));
        EXPECT_FALSE(Files::StoreLock::isBusy(refused.error()));
        struct stat status {};
        EXPECT_EQ(::lstat(QFile::encodeName(path + ".lock").constData(), &status), 0) << "it was removed";
    }
}

// The one way every store saves: under the lock, what is there is read
// again and handed to the change; a file that can't be read is kept aside
// first, anything but a file is left for the write to refuse, and a change
// that fails, or a lock another copy holds, writes nothing.
TEST(StoreLock, ASaveUnderTheLockReadsKeepsAndWritesInThatOrder)
{
    if (TestSupport::ranAsLockHolder())
        return;
    // A store of one line of text; "?" at its start can't be read.
    const auto read = [](const QString& path) {
        return Files::readStored<QByteArray>(
            path, 1 << 10,
            [](const QByteArray& data) -> std::expected<QByteArray, QString> {
                if (data.startsWith('?'))
                    return std::unexpected(QStringLiteral("not a line"));
                return data;
            },
            [] { return QByteArray(); });
    };
    const struct {
        const char* what;
        std::optional<QByteArray> there; // none: nothing; "/": a folder
        bool changeFails;
        StoredState seen;                 // what the change was given
        std::optional<QByteArray> saved;  // what the file holds after
        std::optional<QByteArray> kept;   // what was kept aside
    } cases[] = {
        {"nothing there", std::nullopt, false, StoredState::missing, "|mine", std::nullopt},
        {"a file it reads", "theirs", false, StoredState::read, "theirs|mine", std::nullopt},
        {"a file it can't read", "?bytes", false, StoredState::unreadable, "|mine", "?bytes"},
        {"a folder", "/", false, StoredState::unreadable, std::nullopt, std::nullopt},
        {"a change that fails", "theirs", true, StoredState::read, "theirs", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("store.json");
        if (c.there == "/") {
            ASSERT_TRUE(QDir().mkpath(path));
        } else if (c.there) {
            ASSERT_TRUE(Files::writeAtomically(path, *c.there));
        }
        std::optional<StoredState> seen;
        const auto saved = Files::saveUnderLock(
            path, read,
            [&](const StoredRead<QByteArray>& there) -> std::expected<QByteArray, QString> {
                seen = there.state;
                // The lock is held while the change is made.
                EXPECT_TRUE(QFileInfo::exists(path + ".lock"));
                if (c.changeFails)
                    return std::unexpected(QStringLiteral("no change"));
                return there.value + "|mine";
            },
            [&path](const QByteArray& line) { return Files::writeAtomically(path, line); });
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(saved.has_value(), c.saved && !c.changeFails);
        if (c.changeFails) {
            EXPECT_EQ(saved.error(), QStringLiteral("no change"));
        }
        if (c.there == "/") {
            EXPECT_TRUE(QFileInfo(path).isDir()) << "a folder was moved or replaced";
            EXPECT_EQ(saved.error(), Files::replaceable(path).error());
        } else {
            EXPECT_EQ(Files::read(path).value_or("(none)"), c.saved.value_or("(none)"));
        }
        EXPECT_EQ(Files::read(path + ".bad").value_or("(none)"), c.kept.value_or("(none)"));
        EXPECT_FALSE(QFileInfo::exists(path + ".lock")) << "the lock wasn't let go";
    }

    // Another copy saving: nothing is read, changed or written.
    QTemporaryDir dir;
    const QString path = dir.filePath("store.json");
    ASSERT_TRUE(Files::writeAtomically(path, "theirs"));
    LockHolder other(QStringLiteral("take"), path);
    ASSERT_TRUE(other.held());
    bool changed = false;
    const auto refused = Files::saveUnderLock(
        path, read,
        [&](const StoredRead<QByteArray>&) {
            changed = true;
            return QByteArray("mine");
        },
        [&path](const QByteArray& line) { return Files::writeAtomically(path, line); });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(Files::StoreLock::isBusy(refused.error()));
    EXPECT_FALSE(changed);
    EXPECT_EQ(Files::read(path).value_or("(none)"), QByteArray("theirs"));
}
