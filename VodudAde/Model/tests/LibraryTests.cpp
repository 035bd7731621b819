// The template folder.
#include "Model/TemplateJson.h"
#include "Model/TemplateLibrary.h"

#include "Core/Json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace VodudAde;

namespace {

// Each call makes a new id, so two templates with the same name are still two different templates
// to the library.
LabelTemplate named(const QString& name)
{
    LabelTemplate t;
    t.id = QUuid::createUuid();
    t.name = name;
    t.size = LabelSize::inches(2, 1);
    t.fields = {LabelField::create(FieldKind::text)};
    return t;
}

// An existing file is overwritten. The file object closes when the function returns, so the bytes
// are written out before the test goes on. A failed ASSERT leaves only this helper, not the test
// that called it.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Keeps the order it is given, so it can also check how load() sorts.
QStringList names(const QList<LabelTemplate>& templates)
{
    QStringList list;
    for (const auto& t : templates)
        list.append(t.name);
    return list;
}

// A snapshot of name, size and modification time in name order. Two equal snapshots mean that no
// file was added, removed, renamed or rewritten in between. Hidden files count, subfolders don't.
QStringList folderContents(const QString& folder)
{
    QStringList list;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        list.append(info.fileName() + QString::number(info.size()) + info.lastModified().toString(Qt::ISODateWithMs));
    return list;
}

// Sets or clears the file's immutable flag, which keeps even root from
// removing or renaming it; false where the system doesn't allow it.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The present flags are read first so that only the immutable bit changes.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Skipped when the read failed, because flags would then still be built from 0 and writing
    // them would clear the file's other flags.
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST(TemplateLibrary, LoadSkipsWhatIsNotATemplateAndChangesNothing)
{
    QTemporaryDir dir;
    const TemplateLibrary library(dir.path());
    const LabelTemplate t = named("Shelf");
    ASSERT_TRUE(library.save(t));
    const QByteArray good = *TemplateJson::encode(t, true);

    // These first three files hold valid templates, so only their names can rule them out: a "._"
    // prefix, another extension, and an extension in capitals. The last has an id of its own and
    // would show up as a second template if it were read.
    put(dir.filePath("._" + Json::uuidText(t.id) + ".json"), good);
    put(dir.filePath("notes.txt"), good);
    put(dir.filePath("upper.JSON"), *TemplateJson::encode(named("Upper"), true));
    put(dir.filePath("broken.json"), "{ not json");
    put(dir.filePath("wrongtype.json"), R"({"id":"5B0E1C4D-3F2A-4B6C-8D7E-9F0A1B2C3D4E","name":7})");
    put(dir.filePath("unknowncase.json"),
        R"({"id":"5B0E1C4D-3F2A-4B6C-8D7E-9F0A1B2C3D4E","name":"x","kind":"PriceTags","size":{"width":1,"height":1,"unit":"inches"}})");
    // 1e400 is beyond the largest double, about 1.8e308, so the number can't be held even though
    // the text is well formed.
    put(dir.filePath("huge.json"),
        R"({"id":"5B0E1C4D-3F2A-4B6C-8D7E-9F0A1B2C3D4E","name":"x","size":{"width":1,"height":1,"unit":"inches"},"serial":{"start":1e400,"step":1,"digits":4,"perCopy":true}})");
    put(dir.filePath("empty.json"), "");
    // A folder whose name ends like a template file must be passed over. The snapshot lists files
    // only, so its survival is checked separately at the end.
    QDir(dir.path()).mkdir("folder.json");

    // Taken after all the files are in place, so any difference later comes from load().
    const QStringList before = folderContents(dir.path());
    const auto loaded = library.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0], t);
    EXPECT_EQ(folderContents(dir.path()), before);
    EXPECT_TRUE(QDir(dir.path()).exists("folder.json"));
}

// A folder that doesn't exist counts as an empty library, not as an error.
TEST(TemplateLibrary, MissingFolderLoadsEmpty)
{
    QTemporaryDir dir;
    EXPECT_TRUE(TemplateLibrary(dir.filePath("nowhere")).load().isEmpty());
}

TEST(TemplateLibrary, SortsByNameNumericallyIgnoringCase)
{
    QTemporaryDir dir;
    const TemplateLibrary library(dir.path());
    // Plain character order would give Apple, Tag 10, banana, tag 100, tag 9. The expected order
    // needs both case ignored and 9 compared with 10 as numbers.
    for (const char* name : {"Tag 10", "tag 9", "Apple", "tag 100", "banana"})
        ASSERT_TRUE(library.save(named(name)));
    EXPECT_EQ(names(library.load()), (QStringList{"Apple", "banana", "tag 9", "Tag 10", "tag 100"}));
}

TEST(TemplateLibrary, SaveCreatesTheFolderAndReplaces)
{
    QTemporaryDir dir;
    // Neither of the two folder levels exists yet, so the first save has to make both.
    const QString folder = dir.filePath("Support/Templates");
    const TemplateLibrary library(folder);
    LabelTemplate t = named("First");
    ASSERT_TRUE(library.save(t));
    t.name = "Second";
    ASSERT_TRUE(library.save(t));
    // The file is named by the id, not the template's name, so a renamed template replaces its own
    // file and no second one appears.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{Json::uuidText(t.id) + ".json"});
    const auto loaded = library.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].name, "Second");

    // The file is indented, so a person can read it.
    QFile f(library.path(t.id));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\n    \"id\": "));
}

TEST(TemplateLibrary, SaveFailsOnAFolderThatCannotBeMade)
{
    QTemporaryDir dir;
    // An ordinary file stands where a parent folder would have to be. That stops even root, which
    // a folder without write permission would not.
    put(dir.filePath("file"), "x");
    const TemplateLibrary library(dir.filePath("file/Templates"));
    EXPECT_FALSE(library.save(named("A")));
}

TEST(TemplateLibrary, SaveFailureKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const TemplateLibrary library(dir.path());
    LabelTemplate t = named("Kept");
    ASSERT_TRUE(library.save(t));
    LabelTemplate bad = t;
    // JSON has no way to write NaN, so this template can't be encoded. It shares its id with the
    // saved one and would have replaced that file.
    bad.margin = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(library.save(bad));
    const auto loaded = library.load();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0], t);
}

TEST(TemplateLibrary, StrayCopiesUnderOtherNames)
{
    QTemporaryDir dir;
    const TemplateLibrary library(dir.path());
    LabelTemplate t = named("Copied");
    put(dir.filePath("My label.json"), *TemplateJson::encode(t, true));
    ASSERT_EQ(library.load().size(), 1) << "a file not named by its id still loads";

    t.name = "Edited";
    ASSERT_TRUE(library.save(t));
    // Saving writes the file named by the id and leaves the stray copy alone, so both are on disk
    // while load() reports one template.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    const auto loaded = library.load();
    ASSERT_EQ(loaded.size(), 1) << "one template per id";
    EXPECT_EQ(loaded[0].name, "Edited") << "the file named by the id wins";

    const LabelTemplate other = named("Other");
    ASSERT_TRUE(library.save(other));
    // Both files must go. If only the one named by the id were removed, the stray would be loaded
    // again under its old name "Copied". The other template shows that nothing else is taken.
    ASSERT_TRUE(library.remove(t.id));
    EXPECT_EQ(names(library.load()), QStringList{"Other"}) << "a deleted template does not come back";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{Json::uuidText(other.id) + ".json"});
}

TEST(TemplateLibrary, ADeleteThatCantRemoveEveryCopyRemovesNone)
{
    QTemporaryDir dir;
    const TemplateLibrary library(dir.path());
    const LabelTemplate t = named("Shelf");
    ASSERT_TRUE(library.save(t));
    // A stray copy of the same id that can't be removed, after the file
    // named by the id could have been.
    const QString stray = dir.filePath("Shelf copy.json");
    put(stray, *TemplateJson::encode(t, true));
    // Setting the flag needs privileges and a file system that supports it, so the test is skipped
    // rather than failed where that is missing.
    if (!setImmutable(stray, true))
        GTEST_SKIP() << "this system doesn't let the test make a file that can't be removed";
    const QStringList before = folderContents(dir.path());
    const auto removed = library.remove(t.id);
    // Cleared before any ASSERT, since a failed one leaves the test at once and the temporary
    // folder could then not be deleted.
    setImmutable(stray, false);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().message, QStringLiteral("“Shelf copy.json” couldn’t be removed (Operation not permitted)."));
    EXPECT_EQ(folderContents(dir.path()), before) << "every file is where it was";
    // Two files but one template, because both hold the same id.
    EXPECT_EQ(library.load(), QList<LabelTemplate>{t});
    // Once it can be removed, the delete takes both.
    ASSERT_TRUE(library.remove(t.id));
    // Hidden files are listed too, so anything set aside during the delete would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(TemplateLibrary, DeletingAnUnknownIdChangesNothing)
{
    QTemporaryDir dir;
    const TemplateLibrary library(dir.path());
    ASSERT_TRUE(library.save(named("A")));
    put(dir.filePath("broken.json"), "{");
    const QStringList before = folderContents(dir.path());
    // Nothing to remove counts as success, even beside a file that can't be read, and below even
    // when the folder is missing.
    EXPECT_TRUE(library.remove(QUuid::createUuid()));
    EXPECT_EQ(folderContents(dir.path()), before);
    EXPECT_TRUE(TemplateLibrary(dir.filePath("missing")).remove(QUuid::createUuid()));
}
