/*
 * Checks the picture store LabelImages through real files on disk. Test pictures are drawn and
 * encoded in memory, written to a temporary folder and imported with add, which answers with a
 * stored name or an ImageError; that name is then the key for image, rendered and removeUnused.
 * The stores keep pictures and conversions in memory as well as on disk, so several tests delete a
 * file or open a second store to tell which of the two answered. The last tests cover clean-up,
 * use from many threads and the shared store.
 */
#include "Images/LabelImages.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace VodudAde;

namespace {

// A folder of its own per test.
struct Folder {
    // Deletes the folder with its contents when destroyed. Tests declare it before their stores,
    // so it outlives them.
    QTemporaryDir dir;
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
};

// A failed ASSERT leaves just this helper, not the test that called it, so the test goes on
// without the file. The data is flushed when f closes on return.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. When
// encoding fails the caller still gets the bytes written so far, perhaps none.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << qPrintable(writer.errorString());
    return data;
}

// A camera-style JPEG: stored sideways with an Exif orientation of 6
// (turn 90° clockwise to show upright).
QByteArray sidewaysJpeg(const QImage& image)
{
    QByteArray jpeg = encoded(image, "jpeg");
    // The segment's length counts its own two bytes but not the FFE1 marker: 2 + 6 + 8 + 2 + 12 +
    // 4 = 34.
    const QByteArray app1 = QByteArray::fromHex("FFE10022"                 // APP1, 34 bytes
                                                "457869660000"             // "Exif\0\0"
                                                "49492A0008000000"         // little-endian TIFF, IFD at 8
                                                "0100"                     // one entry
                                                "120103000100000006000000" // Orientation = 6
                                                "00000000");               // no next IFD
    // Offset 2 is just past the JPEG's start-of-image marker, ahead of the segments the encoder
    // wrote.
    jpeg.insert(2, app1);
    return jpeg;
}

// The one red corner makes the picture lopsided, so a turn or a mirror image shows in which corner
// is red afterwards. At 300 × 200 the mark covers 75 × 50 pixels.
QImage marked(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, w / 4, h / 4, Qt::red); // top-left corner
    return image;
}

// The wide margins allow for colours shifted by JPEG compression and scaling. White fails on its
// green and blue of 255.
bool reddish(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

const QRegularExpression storedName(QStringLiteral(
    "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$"));

} // namespace

TEST(LabelImages, ImportsPicturesUprightAndNoLargerThanTheLimit)
{
    Folder folder;
    LabelImages store(folder.dir.path());

    QByteArray pdf;
    {
        // The inner block matters: the painter and the writer must be destroyed, in that order,
        // before the PDF in the byte array is complete.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        // Without margins the writer's width and height span the whole page, so the red quarter
        // starts exactly in the page's corner.
        writer.setPageMargins(QMarginsF());
        QPainter p(&writer);
        p.fillRect(QRectF(0, 0, writer.width() / 4.0, writer.height() / 4.0), Qt::red);
    }

    struct Case {
        const char* what;
        QString file;
        QByteArray data;
        QSize size;
        // The corners expected to be red once the picture is upright. A clockwise quarter turn
        // carries the mark from top left to top right, as in the rotated JPEG.
        bool redTopLeft, redTopRight;
    };
    // Sizes follow from a longer side of at most 1200: 3000 × 1000 shrinks by 0.4 to 1200 × 400,
    // and 4000 × 3000 is turned first, then shrunk by 0.3 to 900 × 1200. Smaller pictures aren't
    // enlarged, but a PDF page has no pixels of its own and is drawn at the full 1200.
    const Case cases[] = {
        {"small PNG keeps its size", "a.png", encoded(marked(300, 200), "png"), {300, 200}, true, false},
        {"wide PNG", "b.png", encoded(marked(3000, 1000), "png"), {1200, 400}, true, false},
        {"rotated JPEG", "c.jpg", sidewaysJpeg(marked(4000, 3000)), {900, 1200}, false, true},
        {"TIFF", "d.tif", encoded(marked(1600, 1600), "tiff"), {1200, 1200}, true, false},
        {"WebP", "e.webp", encoded(marked(80, 40), "webp"), {80, 40}, true, false},
        {"GIF", "f.gif", [] {
             // Read from a file because Qt can't write GIF. If it can't be opened the data is
             // empty, and the import below fails the test.
             QFile f(QStringLiteral(TEST_DATA_DIR "/red-pixel.gif"));
             return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
         }(), {1, 1}, true, true},
        {"PDF: first page, longer side 1200", "g.pdf", pdf, {1200, 600}, true, false},
        {"a misleading extension", "h.txt", encoded(marked(30, 20), "png"), {30, 20}, true, false},
    };
    for (const auto& c : cases) {
        writeFile(folder.path(c.file), c.data);
        const auto name = store.add(folder.path(c.file));
        ASSERT_TRUE(name.has_value()) << c.what;
        EXPECT_TRUE(storedName.match(*name).hasMatch()) << qPrintable(*name);
        // Read back from the file, not the cache.
        LabelImages fresh(folder.dir.path());
        const auto picture = fresh.image(*name);
        ASSERT_TRUE(picture.has_value()) << c.what;
        EXPECT_EQ(picture->size(), c.size) << c.what;
        const int w = picture->width(), h = picture->height();
        // Samples a sixteenth in from each side, well inside the mark and clear of its blurred
        // edge: at 1200 × 400 the points are (75, 25) and (1124, 25). In the 1 × 1 GIF both are
        // pixel (0, 0), hence red twice.
        EXPECT_EQ(reddish(picture->pixel(w / 16, h / 16)), c.redTopLeft) << c.what;
        EXPECT_EQ(reddish(picture->pixel(w - 1 - w / 16, h / 16)), c.redTopRight) << c.what;
        EXPECT_EQ(store.image(*name)->size(), c.size) << c.what;
    }
}

TEST(LabelImages, RefusesFilesThatAreNotPictures)
{
    Folder folder;
    LabelImages store(folder.dir.path());
    // Just the opening of such a file, 24 bytes, followed by 64 zeros: there is no picture data in
    // it to decode.
    const QByteArray heic = QByteArray::fromHex("00000018667479706865696300000000") + "mif1heic" +
                            QByteArray(64, '\0');
    // The 60 bytes kept of broken.png include its whole signature and header (33 bytes), so the
    // size can be read and the failure comes from the pixels that are cut off.
    const struct {
        const char* file;
        QByteArray data;
    } cases[] = {
        {"notes.txt", "Just some words, not a picture.\n"},
        {"empty.png", ""},
        {"photo.heic", heic},
        {"broken.png", encoded(marked(50, 50), "png").left(60)},
        {"broken.pdf", "%PDF-1.7\nthis is no document"},
    };
    for (const auto& c : cases) {
        writeFile(folder.path(QString::fromLatin1(c.file)), c.data);
        const auto result = store.add(folder.path(QString::fromLatin1(c.file)));
        ASSERT_FALSE(result.has_value()) << c.file;
        EXPECT_EQ(result.error(), ImageError::unreadable) << c.file;
    }
    // A header promising 100,000 × 100,000 pixels is refused before decoding.
    EXPECT_EQ(store.add(QStringLiteral(TEST_DATA_DIR "/huge-header.png")).error(), ImageError::unreadable);
    EXPECT_EQ(store.add(folder.path(QStringLiteral("missing.png"))).error(), ImageError::unreadable);
    EXPECT_EQ(store.add(folder.dir.path()).error(), ImageError::unreadable); // a folder
    // The exact wording shown to the user is pinned here, so changing a message means changing the
    // test.
    EXPECT_EQ(errorDescription(ImageError::unreadable),
              QStringLiteral("That file isn’t a picture this computer can read (try PNG, JPEG, TIFF or PDF)."));
    EXPECT_EQ(errorDescription(ImageError::notSaved),
              QStringLiteral("The picture couldn’t be saved in the app’s folder."));
    // Only the source files are in the folder: nothing was stored.
    EXPECT_TRUE(QDir(folder.dir.path()).entryList({QStringLiteral("*-*-*.png")}).isEmpty());
}

TEST(LabelImages, CannotSaveWithoutAWritableFolder)
{
    Folder folder;
    writeFile(folder.path(QStringLiteral("a.png")), encoded(marked(10, 10), "png"));
    LabelImages none;
    // The source file is a good picture, so the error must be about saving, not reading. The next
    // line checks the same for a picture already in memory.
    EXPECT_EQ(none.add(folder.path(QStringLiteral("a.png"))).error(), ImageError::notSaved);
    EXPECT_EQ(none.add(marked(10, 10)).error(), ImageError::notSaved);

    // A folder path that runs through a file cannot be made.
    LabelImages blocked(folder.path(QStringLiteral("a.png/Images")));
    EXPECT_EQ(blocked.add(marked(10, 10)).error(), ImageError::notSaved);

    // A missing folder is made on the first import.
    LabelImages later(folder.path(QStringLiteral("Support/Images")));
    // Neither Support nor Images exists yet, so both levels have to be made.
    const auto name = later.add(marked(10, 10));
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(QFile::exists(folder.path(QStringLiteral("Support/Images/") + *name)));
}

TEST(LabelImages, RefusesNamesThatAreNotPlainFileNames)
{
    Folder folder;
    QDir(folder.dir.path()).mkpath(QStringLiteral("Images/sub"));
    const QByteArray png = encoded(marked(10, 10), "png");
    // The refused names below lead to real pictures where they can, so a refusal comes from the
    // form of the name and not from a missing file.
    writeFile(folder.path(QStringLiteral("Images/sub/x.png")), png);
    writeFile(folder.path(QStringLiteral("outside.png")), png);
    writeFile(folder.path(QStringLiteral("Images/ok.png")), png);
    LabelImages store(folder.path(QStringLiteral("Images")));
    // The last name is ok.png with a null character after it: a path cut off at that character
    // would open the existing file.
    for (const QString& name : {QString(), QStringLiteral("sub/x.png"), QStringLiteral("../outside.png"),
                                QStringLiteral(".."), QStringLiteral("ok.png") + QChar(0)})
        EXPECT_FALSE(store.image(name).has_value()) << qPrintable(name);
    EXPECT_TRUE(store.image(QStringLiteral("ok.png")).has_value());
    EXPECT_FALSE(store.image(QStringLiteral("missing.png")).has_value());
    EXPECT_FALSE(store.rendered(QStringLiteral("sub/x.png"), ImageStyle::gray, 4, 4).has_value());
}

TEST(LabelImages, SettingTheFolderEmptiesBothCaches)
{
    Folder folder;
    LabelImages store(folder.dir.path());
    const auto name = store.add(marked(20, 20));
    ASSERT_TRUE(name.has_value());
    // Fills the cache of conversions, which convertedCount counts apart from the pictures
    // themselves.
    ASSERT_TRUE(store.rendered(*name, ImageStyle::dots, 10, 10).has_value());
    EXPECT_EQ(store.convertedCount(), 1);
    // With the file gone, the cache alone can still supply the picture.
    ASSERT_TRUE(QFile::remove(folder.path(*name)));
    EXPECT_TRUE(store.image(*name).has_value()); // still cached
    // Setting an unchanged path must still empty the caches; skipping it as a change of nothing
    // would break the checks below.
    store.setFolder(folder.dir.path());         // the same folder again
    EXPECT_EQ(store.convertedCount(), 0);
    EXPECT_FALSE(store.image(*name).has_value());
    EXPECT_EQ(store.folder(), folder.dir.path());
}

TEST(LabelImages, ConvertsAndCachesBySize)
{
    Folder folder;
    LabelImages store(folder.dir.path());
    const auto name = store.add(marked(40, 30));
    ASSERT_TRUE(name.has_value());

    // A 40 × 30 picture asked for at 354 × 236 comes out at exactly that size, though the
    // proportions differ.
    const auto bw = store.rendered(*name, ImageStyle::blackAndWhite, 354, 236);
    ASSERT_TRUE(bw.has_value());
    EXPECT_EQ(bw->size(), QSize(354, 236));
    // Three refusals: an empty size, one of 48 million pixels and an unknown name. None may take a
    // place in the cache, so the count stays at the one conversion above.
    EXPECT_FALSE(store.rendered(*name, ImageStyle::gray, 0, 10).has_value());
    EXPECT_FALSE(store.rendered(*name, ImageStyle::gray, 8000, 6000).has_value());
    EXPECT_FALSE(store.rendered(QStringLiteral("nothing.png"), ImageStyle::gray, 10, 10).has_value());
    EXPECT_EQ(store.convertedCount(), 1);

    // After 201 different conversions the next new one empties the cache first.
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(store.rendered(*name, ImageStyle::gray, i, 1).has_value());
    // One black-and-white conversion plus 200 gray ones of different widths.
    EXPECT_EQ(store.convertedCount(), 201);
    ASSERT_TRUE(store.rendered(*name, ImageStyle::gray, 1, 1).has_value()); // cached: no reset
    EXPECT_EQ(store.convertedCount(), 201);
    // Same picture and size as the cached gray one, but another style counts as a new conversion.
    // The cache is emptied before it is stored, leaving 1 rather than 0.
    ASSERT_TRUE(store.rendered(*name, ImageStyle::dots, 1, 1).has_value());
    EXPECT_EQ(store.convertedCount(), 1);
}

TEST(LabelImages, CleanUpDeletesOnlyUnusedOldPictures)
{
    Folder folder;
    LabelImages store(folder.dir.path());
    const auto used = store.add(marked(10, 10));
    // Equal pictures must still get names of their own, or removing one would take the other with
    // it.
    const auto unused = store.add(marked(10, 10));
    ASSERT_TRUE(used && unused);
    const QByteArray png = encoded(marked(4, 4), "png");
    // All three hold valid PNG data, so it is their names, without a lower-case .png at the end,
    // that must spare them.
    for (const char* other : {"notes.txt", "LOUD.PNG", "archive.png.bak"})
        writeFile(folder.path(QString::fromLatin1(other)), png);
    ASSERT_TRUE(store.image(*unused).has_value());
    ASSERT_TRUE(store.rendered(*used, ImageStyle::gray, 5, 5).has_value());

    // Every file here is older than the moment this clean-up started.
    store.removeUnused({*used}, QDateTime::currentDateTimeUtc().addSecs(60));

    QStringList left = QDir(folder.dir.path()).entryList(QDir::Files);
    QStringList expected{QStringLiteral("LOUD.PNG"), *used, QStringLiteral("archive.png.bak"),
                         QStringLiteral("notes.txt")};
    // Stored names are random, so their place in the listing varies; both lists are sorted to
    // compare contents alone.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(store.image(*unused).has_value()); // dropped from the cache too
    EXPECT_TRUE(store.image(*used).has_value());
    // The clean-up drops all conversions, even that of the picture it kept; they can be made again
    // from the file.
    EXPECT_EQ(store.convertedCount(), 0);
}

TEST(LabelImages, CleanUpKeepsPicturesAddedAfterItStarted)
{
    Folder folder;
    LabelImages store(folder.dir.path());
    // The caller starts collecting the names still in use…
    const QDateTime started = QDateTime::currentDateTimeUtc();
    // …while the user imports a picture that no collected name includes yet.
    const auto fresh = store.add(marked(10, 10));
    ASSERT_TRUE(fresh.has_value());
    // No name is given as in use, so the start time alone protects the new picture.
    store.removeUnused({}, started);
    EXPECT_TRUE(QFile::exists(folder.path(*fresh)));
    EXPECT_TRUE(store.image(*fresh).has_value()); // still readable from the folder
}

TEST(LabelImages, CleanUpWithoutAFolderDoesNothing)
{
    // Pictures beside a store without a folder, or with a missing one, are
    // never its to remove, and the missing folder is not made.
    Folder folder;
    const QByteArray png = encoded(marked(4, 4), "png");
    writeFile(folder.path("old.png"), png);
    // A cut-off a minute ahead and an empty set of names protect nothing, so old.png must survive
    // because neither store has its folder.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);
    LabelImages store;
    store.removeUnused({}, later);
    EXPECT_FALSE(store.folder().has_value());
    LabelImages missing(folder.path("Images"));
    missing.removeUnused({}, later);
    EXPECT_FALSE(QFileInfo::exists(folder.path("Images")));
    EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::Files), QStringList{"old.png"});
}

TEST(LabelImages, ServesManyThreadsWhileTheFolderChangesAndCleansUp)
{
    Folder folder;
    LabelImages store(folder.dir.path());
    QStringList names;
    for (int i = 0; i < 4; ++i)
        names.append(store.add(marked(30 + i, 20)).value_or(QString()));
    // Atomic because all four readers add to it at once.
    std::atomic<int> converted = 0;
    std::vector<std::thread> readers;
    // The reader's number is captured by value since the loop goes on changing it; everything else
    // is shared by reference and must outlive the threads.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            // Every reader runs all its rounds: on a busy machine the folder
            // changes below may all be over before a reader thread starts.
            for (int i = 0; i < 200; ++i) {
                // In any one round the four readers ask for four different pictures. Names repeat
                // every 4 rounds and widths (10 to 16) every 7, so each reader goes through 28
                // combinations, mixing cached and new conversions.
                const QString& name = names[(t + i) % names.size()];
                if (store.rendered(name, ImageStyle::dots, 10 + i % 7, 10).has_value())
                    ++converted;
                store.image(name);
            }
        });
    for (int i = 0; i < 20; ++i) {
        store.setFolder(folder.dir.path());
        // All four names are listed as in use, so no file may vanish, however the clean-up falls
        // between the reads.
        store.removeUnused(QSet<QString>(names.begin(), names.end()), QDateTime::currentDateTimeUtc());
    }
    // Joining comes before the counter is checked and before the store and folder go away;
    // destroying a thread not yet joined would end the program.
    for (auto& r : readers)
        r.join();
    EXPECT_GT(converted.load(), 0);
    for (const QString& name : names)
        EXPECT_TRUE(QFile::exists(folder.path(name)));
}

TEST(LabelImages, TheSharedStoreStartsWithoutAFolder)
{
    // Each call must return the same object. The next check also relies on no earlier test in this
    // process having given the shared store a folder.
    EXPECT_EQ(&LabelImages::shared(), &LabelImages::shared());
    EXPECT_FALSE(LabelImages::shared().folder().has_value());
}
