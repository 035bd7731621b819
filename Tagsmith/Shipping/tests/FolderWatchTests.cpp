// The watched folder offers new label PDFs once they have finished arriving.
#include "Tagsmith/Models/FolderWatch.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

using Tagsmith::FolderWatch;

namespace {

// Starts with the prefix that the fixture's test function accepts as a label.
const QByteArray label = "%PDF-1.7 a shipping label";

// Runs a real FolderWatch on a temporary folder, with a simple test function in place of the PDF
// reader. Member order matters: the folder and counter exist before the watch that uses them, and
// the spy is built after the watch it listens to, so destruction runs in the safe reverse order.
struct WatchFixture : ::testing::Test {
    QTemporaryDir dir;
    std::atomic<int> tested{0};
    // The first bytes decide the verdict: "too slow" is a failure of the reader, "a shipping" is a
    // label, and all else is an ordinary file. Each call is counted, so a test can show that a
    // file was never read at all.
    FolderWatch watch{[this](const QByteArray& bytes) -> FolderWatch::Verdict {
        ++tested;
        if (bytes.startsWith("%PDF-1.7 too slow"))
            return std::unexpected(VodudAde::PdfWorker::Failure::tooSlow);
        return bytes.startsWith("%PDF-1.7 a shipping");
    }};
    QSignalSpy offered{&watch, &FolderWatch::labelFound};

    // Short waits, so that the pauses in these tests are long enough for the watch to finish its
    // work.
    WatchFixture() { watch.setTiming({100, 100, 100, 3000}); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A failed ASSERT leaves only this helper, not the test that called it. The file is closed on
    // return, so its content is complete by then.
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // File names in the order they were offered, repeats included, so comparing the whole list
    // also catches a second offer.
    QStringList names() const
    {
        QStringList result;
        for (const QList<QVariant>& call : offered)
            result << QFileInfo(call.at(0).toString()).fileName();
        return result;
    }

    // Writes a label in place, growing for longer than the debounce and one
    // stability wait.
    void growSlowly(const QString& name)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(label);
        file.flush();
        // Eight pauses of 60 ms keep the file growing for about 480 ms. The first bytes already
        // pass as a label, so an offer made too early would not be held back by the content.
        for (int i = 0; i < 8; ++i) {
            QTest::qWait(60);
            file.write("more bytes ");
            file.flush();
        }
    }

    // Lets the watch run until it has been quiet for a while.
    void settle(int ms = 1200) { QTest::qWait(ms); }
};

} // namespace

TEST_F(WatchFixture, FilesPresentAtStartAreNeverOffered)
{
    write(QStringLiteral("old.pdf"), label);
    ASSERT_TRUE(watch.start(dir.path()));
    write(QStringLiteral("other.txt"), "x"); // an event that lists old.pdf again
    settle();
    EXPECT_TRUE(names().isEmpty());
    // Stronger than not being offered: the old file was not even handed to the test function.
    EXPECT_EQ(tested, 0);
}

TEST_F(WatchFixture, ARenamedDownloadIsOfferedOnce)
{
    ASSERT_TRUE(watch.start(dir.path()));
    // The temporary name doesn't end in .pdf, so only the rename makes the file a candidate, as
    // when a browser finishes a download.
    write(QStringLiteral("x.pdf.part"), label);
    QTest::qWait(50);
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("x.pdf.part")), path(QStringLiteral("x.pdf"))));
    settle();
    EXPECT_EQ(names(), QStringList{QStringLiteral("x.pdf")});
    // Another change in the folder gives the watch a reason to look again, and x.pdf must not be
    // offered a second time.
    write(QStringLiteral("unrelated.txt"), "x");
    settle();
    EXPECT_EQ(names(), QStringList{QStringLiteral("x.pdf")});
}

TEST_F(WatchFixture, AFileWrittenSlowlyInPlaceIsOfferedWhenItStopsGrowing)
{
    ASSERT_TRUE(watch.start(dir.path()));
    growSlowly(QStringLiteral("slow.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() >= 1; }, 3000));
    // The wait above ends at the first offer; this extra time lets a wrong second one show up.
    settle(600);
    EXPECT_EQ(names(), QStringList{QStringLiteral("slow.pdf")});
}

TEST_F(WatchFixture, AnOldEmptyFileDoesNotStopTheWaitForANewOne)
{
    // The last value drops from 3000 to 600, so the 1000 ms pause below outlasts it and the empty
    // file's wait is over before the new file starts.
    watch.setTiming({100, 100, 100, 600});
    ASSERT_TRUE(watch.start(dir.path()));
    write(QStringLiteral("empty.pdf"), QByteArray());
    settle(1000); // past the empty file's minute
    growSlowly(QStringLiteral("slow.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() >= 1; }, 3000));
    EXPECT_EQ(names(), QStringList{QStringLiteral("slow.pdf")});
}

TEST_F(WatchFixture, ManyFilesAreOfferedOneAfterAnotherInListingOrder)
{
    ASSERT_TRUE(watch.start(dir.path()));
    QStringList expected;
    for (int i = 0; i < 10; ++i) {
        // Single digits keep the order of writing and the order by name the same, so one expected
        // list serves for both.
        const QString name = QStringLiteral("label-%1.pdf").arg(i);
        write(name, label);
        expected << name;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() >= 10; }, 5000));
    EXPECT_EQ(names(), expected);
}

// Puts one acceptable file among those to be passed over: hidden names, an ordinary letter, an
// empty file, one in a subfolder and one too large. The capital extension of LABEL.PDF must still
// count.
TEST_F(WatchFixture, OnlyPlainPDFsThatLookLikeLabelsAreOffered)
{
    ASSERT_TRUE(watch.start(dir.path()));
    write(QStringLiteral(".hidden.pdf"), label);
    write(QStringLiteral("._label.pdf"), label);
    write(QStringLiteral("LABEL.PDF"), label);
    write(QStringLiteral("letter.pdf"), "%PDF-1.7 an ordinary letter");
    write(QStringLiteral("empty.pdf"), QByteArray());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    write(QStringLiteral("sub/inner.pdf"), label);
    // Too large to read: never handed to the test.
    {
        QFile big(path(QStringLiteral("big.pdf")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // Sets the length to 60 MiB, 62,914,560 bytes, without writing any content.
        ASSERT_TRUE(big.resize(60ll << 20));
    }
    // With nothing to wait for in the files that must be ignored, a fixed pause gives each of them
    // time to be offered wrongly.
    settle(1500);
    EXPECT_EQ(names(), QStringList{QStringLiteral("LABEL.PDF")});
    EXPECT_EQ(tested, 2); // LABEL.PDF and letter.pdf only
}

// A reader failure is reported through its own signal and must not hold up the files behind it.
TEST_F(WatchFixture, ADownloadTheReaderGivesUpOnIsNamedAndTheNextIsOffered)
{
    QStringList refused;
    QObject::connect(&watch, &FolderWatch::fileRefused, [&](const QString& path, VodudAde::PdfWorker::Failure failure) {
        EXPECT_EQ(failure, VodudAde::PdfWorker::Failure::tooSlow);
        refused << QFileInfo(path).fileName();
    });
    ASSERT_TRUE(watch.start(dir.path()));
    write(QStringLiteral("a-hostile.pdf"), "%PDF-1.7 too slow to draw");
    write(QStringLiteral("b-label.pdf"), label);
    // Only the offer is waited for. The refusal is checked straight after, so it must have been
    // signalled by then: a-hostile.pdf is dealt with before b-label.pdf.
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered.size() >= 1; }, 5000));
    EXPECT_EQ(refused, QStringList{QStringLiteral("a-hostile.pdf")});
    EXPECT_EQ(names(), QStringList{QStringLiteral("b-label.pdf")});
}

TEST_F(WatchFixture, StartingAndStopping)
{
    // A folder that doesn't exist is refused, and folder() stays empty rather than keeping the
    // failed path.
    EXPECT_FALSE(watch.start(path(QStringLiteral("missing"))));
    EXPECT_FALSE(watch.folder());
    ASSERT_TRUE(watch.start(dir.path()));
    EXPECT_EQ(watch.folder(), QDir(dir.path()).absolutePath());
    watch.stop();
    // Would be offered if the watch were still running, so silence shows that stop() took effect.
    write(QStringLiteral("after.pdf"), label);
    settle(500);
    EXPECT_TRUE(names().isEmpty());

    // The settings file can sit in the same folder because the watch is stopped by now.
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    EXPECT_FALSE(FolderWatch::savedFolder(settings));
    settings.setValue(QLatin1String(FolderWatch::settingsKey), dir.path());
    EXPECT_EQ(FolderWatch::savedFolder(settings), dir.path());
    // A saved path counts only while its folder exists; "gone" was never created, so nothing is
    // returned although the key is set.
    settings.setValue(QLatin1String(FolderWatch::settingsKey), dir.filePath(QStringLiteral("gone")));
    EXPECT_FALSE(FolderWatch::savedFolder(settings));
}
