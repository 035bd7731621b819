// A print job's spool holds the user's labels: it goes with the process
// that ends by a signal it can catch, and the next start removes one left
// by a process that couldn't (SIGKILL), but never a spool a running copy
// holds. The spool's holder is this test program itself, run again.
#include "Tagsmith/Models/PrintSpool.h"

#include "PdfWorker/PdfWorker.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Tagsmith;

// Run by the test below in a process of its own: holds a spool in the
// folder it is given, as the application holds one during a print, until a
// signal ends it.
TEST(PrintSpoolHolder, DISABLED_HoldsASpoolUntilEnded)
{
    VodudAde::PdfWorker::removeFoldersOnSignals();
    PrintSpool spool(qEnvironmentVariable("TAGSMITH_SPOOL_FOLDER"));
    ASSERT_TRUE(spool.isValid());
    QFile file(spool.fileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x')); // a few labels' worth
    file.close();
    std::printf("spool: %s\n", qPrintable(spool.fileName()));
    std::fflush(stdout);
    QThread::sleep(60);
}

TEST(PrintSpool, NoSpoolOutlivesItsApplication)
{
    struct Case {
        const char* why;
        int signal;
        bool leftUntilSwept;
    };
    const QList<Case> cases{
        {"a session ended", SIGHUP, false},
        {"kill", SIGTERM, false},
        {"Ctrl+C", SIGINT, false},
        {"kill -9, which nothing can catch", SIGKILL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QTemporaryDir folder;
        QProcess holder;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAGSMITH_SPOOL_FOLDER"), folder.path());
        holder.setProcessEnvironment(environment);
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=PrintSpoolHolder.DISABLED_HoldsASpoolUntilEnded")});
        QString spool;
        while (spool.isEmpty() && holder.waitForReadyRead(20000))
            while (holder.canReadLine()) {
                const QString line = QString::fromLocal8Bit(holder.readLine()).trimmed();
                if (line.startsWith(QStringLiteral("spool: ")))
                    spool = line.mid(7);
            }
        ASSERT_FALSE(spool.isEmpty()) << "the holder didn't start";
        ASSERT_TRUE(QFile::exists(spool));

        // A running copy's spool is never taken for a leftover.
        EXPECT_EQ(PrintSpool::sweep(folder.path(), std::chrono::seconds(0)), 0);
        EXPECT_TRUE(QFile::exists(spool));

        ::kill(pid_t(holder.processId()), c.signal);
        ASSERT_TRUE(holder.waitForFinished(20000));
        EXPECT_EQ(QFile::exists(spool), c.leftUntilSwept);

        // The next start sweeps it, once it has been left alone a while.
        EXPECT_EQ(PrintSpool::sweep(folder.path(), std::chrono::seconds(3600)), 0);
        EXPECT_EQ(PrintSpool::sweep(folder.path(), std::chrono::seconds(0)), c.leftUntilSwept ? 1 : 0);
        EXPECT_FALSE(QFile::exists(spool));
    }
}

TEST(PrintSpool, TheSweepTakesOnlyTheUsersOwnSpools)
{
    QTemporaryDir folder, elsewhere;
    // A link named like a spool, to a file that isn't one.
    const QString target = elsewhere.filePath(QStringLiteral("labels.pdf"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(target, folder.filePath(QStringLiteral("tagsmith-job-link"))));
    // A file of another name.
    QFile other(folder.filePath(QStringLiteral("tagsmith-jobs.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    EXPECT_EQ(PrintSpool::sweep(folder.path(), std::chrono::seconds(0)), 0);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("tagsmith-job-link"))).isSymLink());
    EXPECT_TRUE(other.exists());
}
