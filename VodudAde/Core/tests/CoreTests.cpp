/*
 * Each test here drives the Core helpers through public calls alone, most often by walking a local
 * table of inputs and expected results in one loop. The file tests build their own temporary
 * folder, make a real obstacle there (a pipe, a link, a size limit, a folder without write
 * permission), and then check both the reported message and what is left on disk. Results that
 * carry a value or an error are asserted before being dereferenced, so one failure ends the test
 * instead of reading an empty result. The settings tests also change process-wide Qt state, namely
 * search paths, application names and the default format, so the order of install, use and restore
 * matters in them.
 */
#include "Core/Background.h"
#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/SettingsFile.h"
#include "Core/StoredRead.h"
#include "Core/Text.h"
#include "TestSupport/AsTheApplication.h"
#include "TestSupport/DiskFull.h"
#include "TestSupport/HangGuard.h"
#include "TestSupport/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QCoreApplication>
#include <QtEndian>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimeZone>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <expected>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VodudAde;

TEST(Text, TrimsAndLines)
{
    // The trim takes the space and tab from the front and the tab and space from the back, then
    // stops at the line break, so the blank before that break stays too.
    EXPECT_EQ(Text::trimSpacesTabs(QStringLiteral(" \tab \n\t ")), QStringLiteral("ab \n"));
    EXPECT_EQ(Text::trimWhitespace(QStringLiteral(" \r\nab\n ")), QStringLiteral("ab"));
    // Three different breaks give four parts. Were "\r\n" taken as two breaks, an empty string
    // would stand between "a" and "b".
    EXPECT_EQ(Text::lines(QStringLiteral("a\r\nb\rc\nd")), (QStringList{"a", "b", "c", "d"}));
    // A break at the very end still opens a last, empty line, so the count of lines is one more
    // than the count of breaks.
    EXPECT_EQ(Text::lines(QStringLiteral("a\r\n")), (QStringList{"a", ""}));
}

// The join must look past closing quotation marks and trailing blanks to find out whether the
// reason already ends as a sentence; the table holds one case for each of those.
TEST(Text, AReasonAndItsAdviceAreTwoSentences)
{
    const QString advice = QStringLiteral("Check this computer has free space.");
    // The reasons are plain char strings holding UTF-8, since two contain curly quotation marks;
    // they have to be read with fromUtf8, not as Latin-1.
    const struct {
        const char* reason;
        const char* expected;
    } cases[] = {
        {"No space left on device", "No space left on device. Check this computer has free space."},
        {"The file is locked.", "The file is locked. Check this computer has free space."},
        {"Is it full?  ", "Is it full? Check this computer has free space."},
        {"It said “no room.”", "It said “no room.” Check this computer has free space."},
        {"It said “no room”", "It said “no room”. Check this computer has free space."},
        {"", "Check this computer has free space."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text::sentences(QString::fromUtf8(c.reason), advice), QString::fromUtf8(c.expected)) << c.reason;
    // With no advice the reason still gets its full stop, but no separating space is left after
    // it.
    EXPECT_EQ(Text::sentences(QStringLiteral("Gone"), QString()), QStringLiteral("Gone."));
}

// What a print server or a file says is shown as it reads: line breaks kept
// where lines are, other control characters made visible, and nothing that
// reorders or hides words.
TEST(Text, OutsideTextIsShownAsItReads)
{
    // Every input has two expected forms, because a line break or a tab turns into a blank only
    // where a single line is shown; the other replacements are the same in both.
    struct Case {
        QString in;
        QString lines;   // where lines are shown
        QString oneLine; // where one line is
        const char* why;
    };
    // A control character is shown by adding its code to U+2400: 0x1B gives U+241B and 0x07 gives
    // U+2407. Delete, 0x7F, lies outside that run and has its own picture, U+2421. In the C1 range
    // U+0085 is a line break and so becomes "\n" or a blank, while U+009B becomes U+FFFD.
    const Case cases[] = {
        {"Paper jam in tray 2", "Paper jam in tray 2", "Paper jam in tray 2", "ordinary words"},
        {"<a href=\"http://example.invalid/x\">here</a>", "<a href=\"http://example.invalid/x\">here</a>",
         "<a href=\"http://example.invalid/x\">here</a>", "markup is words"},
        {"a\r\nb\rc\nd\u2028e", "a\nb\nc\nd\ne", "a b c d e", "every line break"},
        {"a\tb", "a\tb", "a b", "a tab"},
        {QStringLiteral("x\x1b[31my\x07\x7f"), QStringLiteral(u"x\u241b[31my\u2407\u2421"),
         QStringLiteral(u"x\u241b[31my\u2407\u2421"), "controls made visible"},
        {QStringLiteral(u"a\u0085b\u009bc"), QStringLiteral(u"a\nb\ufffdc"), QStringLiteral(u"a b\ufffdc"), "C1"},
        {QStringLiteral(u"Office\u202Egnp.exe"), "Officegnp.exe", "Officegnp.exe", "a right-to-left override"},
        {QStringLiteral(u"\u2066a\u2067b\u2068c\u2069\u200e\u200f\u202a\u202b\u202c\u202d"), "abc", "abc",
         "isolates, marks and embeddings"},
        {QStringLiteral(u"zero\u200Bwidth\uFEFF\u00ADtag\U000E0041"), "zerowidthtag", "zerowidthtag", "invisibles"},
        {QStringLiteral(u"\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral(u"\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         QStringLiteral(u"\U0001F469\u200D\U0001F4BB \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645"),
         "joiners stay"},
        {QString(QChar(0xD800)) + u'x', QStringLiteral(u"\ufffdx"), QStringLiteral(u"\ufffdx"), "a lone surrogate"},
    };
    for (const Case& c : cases) {
        // The first call leaves the second argument out, so it also pins down the default, which
        // keeps lines.
        EXPECT_EQ(Text::shownPlain(c.in), c.lines) << c.why;
        EXPECT_EQ(Text::shownPlain(c.in, false), c.oneLine) << c.why;
    }
}

// Zeros may go only when they follow the given decimal point. "1000" has no point and keeps its
// zeros, while "10,00" with a comma loses both zeros and then the bare comma.
TEST(Text, NumbersLoseTheZerosEndingTheirFraction)
{
    struct Case {
        const char* text;
        const char16_t* point;
        const char* shown;
    };
    // The point is passed for each case because it depends on the locale: "2.50" read with a comma
    // has no fraction at all, so it comes back unchanged.
    const Case cases[] = {
        {"2.500", u".", "2.5"}, {"3.000", u".", "3"},  {"1000", u".", "1000"}, {"-0.250", u".", "-0.25"},
        {"3,50", u",", "3,5"},  {"10,00", u",", "10"}, {"100", u",", "100"},   {"0.0", u".", "0"},
        {"2.50", u",", "2.50"}, // another locale's point: nothing to drop
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text::withoutTrailingZeros(QString::fromLatin1(c.text), c.point), QString::fromLatin1(c.shown))
            << c.text;
}

TEST(Text, Graphemes)
{
    // Three clusters in eight UTF-16 units: "e" with its accent (2), "x" (1), and two emoji held
    // together by a joiner (2 + 1 + 2).
    const QString family = QString::fromUtf8("e\u0301x\U0001F469\u200D\U0001F467");
    EXPECT_EQ(Text::graphemeCount(family), 3);
    EXPECT_EQ(Text::graphemePrefix(family, 1), QString::fromUtf8("e\u0301"));
    // Asking for more clusters than there are gives the whole text and is no error.
    EXPECT_EQ(Text::graphemePrefix(family, 9), family);
    // A prefix is found in a window of the text's start, widened when a
    // grapheme reaches past it: the result never splits one.
    const QString marks(22, QChar(0x0301));
    // The letter and its 22 accents are one cluster of 23 units. "\r\n" is the second cluster and
    // brings the total to 25, which is why two clusters are the first 25 units and leave "b" out.
    const QString accented = QStringLiteral("a") + marks + QStringLiteral("\r\nb");
    EXPECT_EQ(Text::graphemePrefix(accented, 1), QStringLiteral("a") + marks);
    EXPECT_EQ(Text::graphemePrefix(accented, 2), accented.first(25)); // "\r\n" is one
    // The text is 5,242,880 units long and only 30 are wanted, the case for which looking at a
    // window of the start pays.
    EXPECT_EQ(Text::graphemePrefix(QString(5 << 20, u'w'), 30), QString(30, u'w'));
    EXPECT_EQ(Text::nfc(QString::fromUtf8("e\u0301")), QString::fromUtf8("\u00e9"));
}

// The prefix keeps whole clusters, unless one cluster alone holds more
// units than the prefix may hold characters (and than 64): that one is cut
// inside and ends the prefix, so a letter under a quarter of a million
// accents never reaches a layout whole.
TEST(Text, APrefixCutsInsideOnlyAClusterThatAlonePassesTheBound)
{
    // Four emoji of two units each and three joiners of one. A cluster can therefore be far longer
    // than a count of one and still has to be kept whole, since 11 is under 64.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"); // 11 units
    // A flag followed by six tag characters, all outside the BMP, so 14 units that form a single
    // cluster.
    const QString flag = QString::fromUtf8("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");
    const auto accents = [](qsizetype n) { return QString(n, QChar(0x0301)); };
    // Each mark takes two units, so a cut at a given number of units can fall in the middle of
    // one; the BMP accents above can't show that.
    const auto astralMarks = [](qsizetype n) { // U+1D167, a combining mark outside the BMP
        QString marks;
        for (qsizetype i = 0; i < n; ++i)
            marks += QString::fromUtf8("\U0001D167");
        return marks;
    };
    // The bound serves in two ways: as the number of clusters asked for and, being greater than
    // 64, as the most units a single cluster may hold before it is cut.
    const qsizetype bound = 32'767;
    struct Case {
        QString text;
        qsizetype count;
        QString expected;
        const char* why;
    };
    // The limit for one cluster is the larger of the count and 64. With a count of 1, "e" and 500
    // accents is cut to 64 units, the letter and 63 accents. With a count of 1000, "a" and 499
    // two-unit marks make 999 units; the next unit would be half of a pair, so the cut stays at
    // 999.
    const Case cases[] = {
        {QString(bound + 5, u'a'), bound, QString(bound, u'a'), "plain text: count characters"},
        {QString(bound - 1, u'a') + family + family, bound, QString(bound - 1, u'a') + family,
         "an emoji sequence at the boundary is kept whole"},
        {QString(bound - 1, u'a') + flag + u'b', bound, QString(bound - 1, u'a') + flag,
         "a tag-sequence flag at the boundary is kept whole"},
        {QString(bound - 1, u'a') + QStringLiteral("\r\nb"), bound, QString(bound - 1, u'a') + QStringLiteral("\r\n"),
         "CR LF is one character, never split"},
        {u'a' + accents(262'000), bound, u'a' + accents(bound - 1),
         "a cluster that alone passes the bound is cut at it"},
        {QStringLiteral("xy") + u'a' + accents(262'000) + u'z', bound, QStringLiteral("xya") + accents(bound - 1),
         "the cut cluster ends the prefix; the clusters before it stay"},
        {u'a' + accents(bound - 1) + u'z', bound, u'a' + accents(bound - 1) + u'z',
         "a cluster just within the bound is kept whole"},
        {u'a' + accents(bound) + u'z', bound, u'a' + accents(bound - 1), "one unit past the bound is cut"},
        {u'a' + astralMarks(40'000), 1000, u'a' + astralMarks(499), "a cut never splits a surrogate pair"},
        {u'e' + accents(500) + u'x', 1, u'e' + accents(63), "a short prefix cuts at 64 units, not at its count"},
        {u'e' + accents(60) + u'x', 1, u'e' + accents(60), "an accented letter of real text stays whole"},
        {family + u'x', 1, family, "a prefix of one keeps an emoji sequence whole"},
        {family + family, 2, family + family, "the whole text when it holds no more"},
    };
    for (const Case& c : cases) {
        const QString prefix = Text::graphemePrefix(c.text, c.count);
        // Sizes are compared first, since two lengths are easier to read in a failure than two
        // strings of tens of thousands of units.
        EXPECT_EQ(prefix.size(), c.expected.size()) << c.why;
        EXPECT_EQ(prefix, c.expected) << c.why;
    }
}

// A number is taken when it is whole and in range, even if it is stored as a double. Strings and
// booleans are refused, not converted.
TEST(Json, IntegersAreWholeAndWithin64Bits)
{
    struct Case { QJsonValue value; std::optional<std::int64_t> expected; };
    // 9223372036854775808.0 is 2 to the power of 63, one more than INT64_MAX, and must be refused
    // before a cast, which would be undefined. The smallest value is written as a subtraction
    // because its digits without the sign don't fit in a long long.
    const Case cases[] = {
        {QJsonValue(1.0), 1},
        {QJsonValue(1.5), std::nullopt},
        {QJsonValue(qint64(-9223372036854775807LL - 1)), INT64_MIN},
        {QJsonValue(1e300), std::nullopt},
        {QJsonValue(9223372036854775808.0), std::nullopt},
        {QJsonValue(QStringLiteral("1")), std::nullopt},
        {QJsonValue(true), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Json::toInt64(c.value), c.expected);
    // INT64_MAX has no exact double: it would round up to 2 to the power of 63 and be refused.
    // This passes only if parsing keeps whole numbers as integers. 1e19 is valid JSON but lies
    // above the range, which ends near 9.22e18.
    const auto parsed = Json::parse("[9223372036854775807, 1e19]");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Json::toInt64(parsed->toArray()[0]), INT64_MAX);
    EXPECT_EQ(Json::toInt64(parsed->toArray()[1]), std::nullopt);
}

TEST(Json, WritingRefusesNonFiniteNumbers)
{
    // The NaN sits in an array inside the object, so the check has to go down through nested
    // values, not just over the top level.
    QJsonObject object{{"a", QJsonArray{1.0, std::nan("")}}};
    EXPECT_FALSE(Json::write(object, true));
    // Replacing the one bad value makes the same object writable, which shows that the number was
    // the reason for the refusal.
    object["a"] = 2.5;
    EXPECT_TRUE(Json::write(object, false));
}

// Writing gives upper case, while reading takes either case but only the bare form with hyphens.
// QUuid's own reader also takes braces, so parseUuid has to check the shape itself.
TEST(Json, UuidTextIsUpperCaseAndReadStrictly)
{
    const QUuid id = QUuid::fromString(QStringLiteral("1abe1000-0000-4000-8000-000000000001"));
    EXPECT_EQ(Json::uuidText(id), QStringLiteral("1ABE1000-0000-4000-8000-000000000001"));
    EXPECT_EQ(Json::parseUuid(QStringLiteral("1abe1000-0000-4000-8000-000000000001")), id);
    EXPECT_FALSE(Json::parseUuid(QStringLiteral("{1abe1000-0000-4000-8000-000000000001}")));
    // The length is right and every other character is valid; only the first hyphen is replaced. A
    // check of length alone would let this through.
    EXPECT_FALSE(Json::parseUuid(QStringLiteral("1abe1000x0000-4000-8000-000000000001")));
    EXPECT_FALSE(Json::parseUuid(QStringLiteral("not a uuid")));
}

TEST(Files, AtomicWriteAndMoveAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/name.json");
    // The folder "sub" doesn't exist yet, so the write has to create it first.
    ASSERT_TRUE(Files::writeAtomically(path, "{}"));
    EXPECT_EQ(Files::read(path), QByteArray("{}"));
    // The file is renamed, not copied: the old path is free afterwards and its bytes are found
    // under the name with ".bad" added.
    EXPECT_TRUE(Files::moveAside(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(Files::read(path + ".bad"), QByteArray("{}"));
    EXPECT_FALSE(Files::read(dir.filePath("missing")));

    // A second and third bad file take the next free names; no copy is lost.
    ASSERT_TRUE(Files::writeAtomically(path, "second"));
    EXPECT_TRUE(Files::moveAside(path));
    ASSERT_TRUE(Files::writeAtomically(path, "third"));
    EXPECT_TRUE(Files::moveAside(path));
    // The earlier copies are read again after the later moves, since a rename onto a name in use
    // would silently replace what was there.
    EXPECT_EQ(Files::read(path + ".bad"), QByteArray("{}"));
    EXPECT_EQ(Files::read(path + ".bad 2"), QByteArray("second"));
    EXPECT_EQ(Files::read(path + ".bad 3"), QByteArray("third"));

    // With every name taken the file stays where it is.
    for (int n = 4; n <= Files::maxAsideCopies; ++n)
        ASSERT_TRUE(Files::writeAtomically(path + ".bad " + QString::number(n), "old"));
    // The names from ".bad 4" up to the last one allowed are filled by now, and the first three by
    // the moves above, so this file has nowhere to go.
    ASSERT_TRUE(Files::writeAtomically(path, "last"));
    EXPECT_FALSE(Files::moveAside(path));
    EXPECT_EQ(Files::read(path), QByteArray("last"));
    EXPECT_EQ(Files::read(path + ".bad 3"), QByteArray("third"));
}

// Each case writes over an existing file while the room is limited, then checks four things: the
// write reports failure, the reason is the system's, the old bytes are intact and no working file
// remains. The same write is then repeated without the limit, to show that the limit was the only
// cause.
TEST(Files, AWriteTheDiskCutsShortLeavesTheOldFile)
{
    const QByteArray kilobyte(1024, 'k');
    using Write = std::function<std::expected<void, QString>(const QString& path)>;
    struct Case {
        const char* why;
        Write write;
        rlim_t room = 1000;
    };
    // The returned function outlives this call, so it copies the number of kilobytes; a reference
    // to the parameter would dangle. The kilobyte of data belongs to the test and outlives both.
    const auto streamed = [&](int kilobytes) -> Write {
        return [&, kilobytes](const QString& path) -> std::expected<void, QString> {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return std::unexpected(file.errorString());
            // The results of the single writes are ignored on purpose: commit is the one place
            // where a failure of an earlier write has to come out.
            for (int i = 0; i < kilobytes; ++i)
                file.write(kilobyte);
            return Files::commit(file);
        };
    };
    const auto whole = [&](int kilobytes) -> Write {
        return [&, kilobytes](const QString& path) { return Files::writeAtomically(path, kilobyte.repeated(kilobytes)); };
    };
    // Room is counted in bytes and is 1000 unless given. In the case cut near its end it is 99 *
    // 1024 + 10 = 101,386 of the 102,400 bytes to be written, so nearly all of the file goes out
    // before the failure.
    const Case cases[] = {
        {"the whole file at once", whole(4)},
        // Past the file's buffer the bytes go to the disk at once: a write
        // it cuts short part way carries no reason of its own ("Unknown
        // error"), and the system's is the one to tell.
        {"the whole file, cut short part way", whole(100)},
        {"the whole file, cut short near its end", whole(100), rlim_t(99 * 1024 + 10)},
        {"the whole file, no room from the start", whole(100), 0},
        {"a small file, no room from the start", whole(1), 0},
        // Streamed writes, as a PDF export makes: all still in the file's
        // buffer at the end, or flushed on the way and failing there.
        {"a stream the buffer holds", streamed(8)},
        {"a stream past the buffer", streamed(100)},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("card-list.json");
        ASSERT_TRUE(Files::writeAtomically(path, "old"));
        std::expected<void, QString> written;
        {
            // The limit holds only within this block. It has to be gone before the checks below,
            // which write again and expect that to work.
            const TestSupport::DiskFullAt full(c.room);
            ASSERT_TRUE(full.set());
            written = c.write(path);
        }
        EXPECT_FALSE(written.has_value()) << c.why << ": the cut-short file was taken for written";
        if (!written) {
            // The expected text is the system's message for EFBIG, the error for a file that
            // passes a size limit. A general text such as "Unknown error" would fail here.
            EXPECT_EQ(written.error(), QString::fromStdString(std::system_category().message(EFBIG))) << c.why;
        }
        EXPECT_EQ(Files::read(path), QByteArray("old")) << c.why;
        // Hidden files are listed too, so a working file whose name starts with a dot can't go
        // unnoticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"card-list.json"})
            << c.why << ": no working file is left behind";
        // With room again the same write goes through.
        EXPECT_TRUE(c.write(path).has_value()) << c.why;
        // Every write in the table is a whole number of kilobytes, while "old" has 3 bytes and
        // would leave a remainder of 3.
        EXPECT_EQ(QFileInfo(path).size() % 1024, 0) << c.why;
    }
}

// The writer takes the reader's limit as a third argument, and both treat it as inclusive: 4096
// bytes pass and 4097 don't.
TEST(Files, AStoreNeverWritesWhatItsReaderRefuses)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("card-list.json");
    ASSERT_TRUE(Files::writeAtomically(path, "old"));
    // At the reader's cap the bytes go out; one past it they don't, and the
    // file that was there stays for the reader to take.
    ASSERT_TRUE(Files::writeAtomically(path, QByteArray(4096, 'a'), 4096));
    EXPECT_EQ(Files::read(path, 4096)->size(), 4096);
    const auto refused = Files::writeAtomically(path, QByteArray(4097, 'b'), 4096);
    ASSERT_FALSE(refused);
    // The size in the message is rounded up: 4097 bytes are told as 5 KB. Rounded to the nearest
    // it would read as 4 KB, more than 4 KB.
    EXPECT_EQ(refused.error(), QStringLiteral("“card-list.json” would be 5 KB, more than the 4 KB Tagsmith reads "
                                              "back, so it wasn’t saved and the file there is kept."));
    EXPECT_EQ(Files::read(path, 4096), QByteArray(4096, 'a'));
    // With no file there, none is said to be kept.
    const QString fresh = dir.filePath("new.json");
    const auto refusedNew = Files::writeAtomically(fresh, QByteArray(4097, 'b'), 4096);
    ASSERT_FALSE(refusedNew);
    EXPECT_EQ(refusedNew.error(),
              QStringLiteral("“new.json” would be 5 KB, more than the 4 KB Tagsmith reads back, so it wasn’t saved."));
    // The error is plain text, so callers tell this kind of failure from others by handing the
    // message back to isTooLargeToStore; its wording and that test have to change together.
    EXPECT_TRUE(Files::isTooLargeToStore(refusedNew.error()));
    EXPECT_FALSE(QFileInfo::exists(fresh));

    // A document the user owns is indented while that fits its reader, and
    // compact past it: the same document, read back by the same reader.
    QJsonArray rows;
    for (int i = 0; i < 50; ++i)
        rows.append(QJsonObject{{"name", QStringLiteral("Row %1").arg(i)}, {"street", "1 High St"}});
    const QJsonObject document{{"addresses", rows}};
    const QByteArray indented = *Json::write(document, true);
    const QByteArray compact = *Json::write(document, false);
    ASSERT_GT(indented.size(), compact.size());
    // The third argument is the largest size at which the indented form is still used. At exactly
    // that size it stays indented; one byte less gives the compact form.
    EXPECT_EQ(Json::write(document, true, indented.size()), indented);
    EXPECT_EQ(Json::write(document, true, indented.size() - 1), compact);
    EXPECT_EQ(Json::write(document, false, compact.size() - 1), compact) << "what is still too large is the writer's";
    // A limit never changes what counts as valid: a NaN is refused before any choice between the
    // two forms.
    EXPECT_FALSE(Json::write(QJsonObject{{"x", std::nan("")}}, true, 1));
}

// The write and the separate question "may this be replaced" have to agree for every kind of
// target, or a caller that asks first would be told something else than it then meets.
TEST(Files, OnlyRegularFilesAreReplaced)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("next.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.pdf"));
    ASSERT_TRUE(Files::writeAtomically(dir.filePath("real.pdf"), "old"));
    // A link to a regular file may be written: the link stays a link, as checked at the end, and
    // the file it leads to takes the new bytes.
    ASSERT_TRUE(QFile::link(dir.filePath("real.pdf"), dir.filePath("link.pdf")));
    const struct {
        const char* name;
        bool replaced;
    } cases[] = {
        {"next.png", false}, {"folder.pdf", false}, {"real.pdf", true}, {"link.pdf", true}, {"new.pdf", true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        const auto written = Files::writeAtomically(path, "new");
        EXPECT_EQ(written.has_value(), c.replaced) << c.name;
        EXPECT_EQ(Files::replaceable(path).has_value(), c.replaced) << c.name;
        if (!written) {
            EXPECT_EQ(written.error(),
                      QStringLiteral("“%1” isn’t a regular file, so it can’t be replaced.").arg(c.name));
        }
    }
    // lstat looks at the name itself and opens nothing, so it can confirm that the pipe is still
    // there without waiting on it.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(QFileInfo(dir.filePath("link.pdf")).isSymLink());
    EXPECT_EQ(Files::read(dir.filePath("real.pdf")), QByteArray("new"));
}

// Files are compared by what they are, not by how their paths are spelled: a detour through "./",
// a symbolic link and a hard link all lead to the input and are refused.
TEST(Files, AnOutputIsNeverAnInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir.filePath("book.json"), "{}"));
    ASSERT_TRUE(Files::writeAtomically(dir.filePath("other.pdf"), "%PDF"));
    ASSERT_TRUE(QFile::link(dir.filePath("book.json"), dir.filePath("link.pdf")));
    // A hard link has no target path to resolve, so only the identity of the file on disk can show
    // that it is the same as the input.
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("book.json")).constData(),
                     QFile::encodeName(dir.filePath("hard.pdf")).constData()),
              0);
    // The second input doesn't exist. Writing to that name is allowed, as there is nothing there
    // that could be lost.
    const QStringList inputs{dir.filePath("book.json"), dir.filePath("missing.csv")};
    const struct {
        QString output;
        bool allowed;
    } cases[] = {
        {dir.filePath("book.json"), false},
        {dir.path() + "/./book.json", false},
        {dir.filePath("link.pdf"), false},
        {dir.filePath("hard.pdf"), false},
        {dir.filePath("other.pdf"), true},
        {dir.filePath("new.pdf"), true},
        {dir.filePath("missing.csv"), true},
    };
    for (const auto& c : cases) {
        const auto allowed = Files::writableOutput(c.output, inputs);
        EXPECT_EQ(allowed.has_value(), c.allowed) << c.output.toStdString();
        if (!allowed) {
            // The message names the output as the user gave it, such as "link.pdf", and not the
            // input it turned out to be.
            EXPECT_EQ(allowed.error(), QStringLiteral("“%1” is also a file being read, so it can’t be written over. "
                                                      "Choose another file to write.")
                                           .arg(QFileInfo(c.output).fileName()));
        }
    }
    // No inputs are given here, so the refusal comes from the kind of target alone.
    EXPECT_FALSE(Files::writableOutput(dir.path(), {}).has_value()) << "a folder is never replaced";
}

TEST(Files, ReadsOnlyRegularFilesAndStopsAtItsCap)
{
    // Whatever a path leads to, a read ends at once or at its cap: pipes and
    // devices claim no size, or one that never ends.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("contacts.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, dir.filePath("fifo.vcf")));
    ASSERT_TRUE(QFile::link("/dev/urandom", dir.filePath("random.vcf")));
    // This link is made while its target doesn't exist yet; the next one closes the circle, so
    // that following either never arrives at a file.
    ASSERT_TRUE(QFile::link(dir.filePath("loop-a"), dir.filePath("loop-b")));
    ASSERT_TRUE(QFile::link(dir.filePath("loop-b"), dir.filePath("loop-a")));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.vcf"));
    ASSERT_TRUE(Files::writeAtomically(dir.filePath("card.vcf"), "0123456789"));
    ASSERT_TRUE(QFile::link(dir.filePath("card.vcf"), dir.filePath("link.vcf")));
    using Kind = Files::ReadFailure::Kind;
    // The file holds ten bytes, so a cap of 10 reads it whole and a cap of 9 refuses it. Links are
    // followed before the kind is judged, yet the message keeps the name that was asked for:
    // "fifo.vcf" is called a pipe, though it is a link to one.
    const struct {
        QString path;
        qint64 cap;
        std::optional<Kind> refused;
        const char16_t* message;
    } cases[] = {
        {dir.filePath("card.vcf"), 10, std::nullopt, u""},
        {dir.filePath("link.vcf"), 10, std::nullopt, u""},
        {dir.filePath("card.vcf"), 9, Kind::tooLarge, u"“card.vcf” is larger than 9 bytes, too large to read."},
        {fifo, 10, Kind::notRegular, u"“contacts.fifo” is a pipe, not a file, so it wasn’t read."},
        {dir.filePath("fifo.vcf"), 10, Kind::notRegular, u"“fifo.vcf” is a pipe, not a file, so it wasn’t read."},
        {dir.filePath("random.vcf"), 10, Kind::notRegular, u"“random.vcf” is a device, not a file, so it wasn’t read."},
        {"/dev/zero", 1 << 20, Kind::notRegular, u"“zero” is a device, not a file, so it wasn’t read."},
        {dir.filePath("folder.vcf"), 10, Kind::notRegular, u"“folder.vcf” is a folder, not a file, so it wasn’t read."},
        {dir.filePath("gone.vcf"), 10, Kind::missing, u"“gone.vcf” isn’t there any more."},
        {dir.filePath("loop-a"), 10, Kind::unreadable, u"“loop-a” is a link that leads round in a circle."},
    };
    for (const auto& c : cases) {
        const auto read = Files::read(c.path, c.cap);
        // This has to be an assertion that ends the test, as the lines below take either the value
        // or the error without asking again.
        ASSERT_EQ(read.has_value(), !c.refused) << c.path.toStdString();
        if (read) {
            EXPECT_EQ(*read, QByteArray("0123456789"));
            continue;
        }
        EXPECT_EQ(read.error().kind, *c.refused) << c.path.toStdString();
        EXPECT_EQ(read.error().message, QString::fromUtf16(c.message));
    }
    // Files the system makes up as they are read claim to be empty; what
    // they hold is still read, up to the cap.
    const auto status = Files::read("/proc/self/status", 1 << 20);
    // The reported size is zero here, so a reader that trusted it would return nothing. The second
    // read, with a cap of 8, shows that the cap is also applied to the bytes as they arrive.
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->startsWith("Name:"));
    EXPECT_EQ(Files::read("/proc/self/status", 8).error().kind, Kind::tooLarge);
}

// guarded returns a new callable that runs the work and turns anything thrown into the error side
// of the result. A result or an error that the work returns itself passes through untouched.
TEST(Background, AnExceptionBecomesTheWorksMessage)
{
    using Result = std::expected<int, QString>;
    // The three throws take three different paths: lack of memory has its own advice, a standard
    // exception adds its text and a full stop, and a thrown int has no text to add.
    const struct {
        std::function<Result()> work;
        Result result;
    } cases[] = {
        {[]() -> Result { return 7; }, 7},
        {[]() -> Result { return std::unexpected(QStringLiteral("its own")); }, std::unexpected(QStringLiteral("its own"))},
        {[]() -> Result { throw std::bad_alloc(); },
         std::unexpected(QStringLiteral("There wasn’t enough memory to finish. Close other programs, or try a "
                                        "smaller file, and try again."))},
        {[]() -> Result { throw std::runtime_error("disk on fire"); },
         std::unexpected(QStringLiteral("Something unexpected stopped it: disk on fire."))},
        {[]() -> Result { throw 42; }, std::unexpected(QStringLiteral("Something unexpected stopped it."))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Background::guarded(c.work)(), c.result);

    // On a pool thread, where an exception that got out would end the process.
    QThreadPool pool;
    // The counter is changed on a pool thread and read on this one, so it is atomic.
    std::atomic<int> fallbacks = 0;
    // This work returns nothing, so there is no result to carry the message; the second argument
    // receives it instead.
    pool.start(Background::guarded([]() -> void { throw std::bad_alloc(); },
                                   [&fallbacks](const QString&) { ++fallbacks; }));
    pool.start(Background::guardedOr([]() -> void { throw std::bad_alloc(); }));
    // Waiting comes before the count is read, and also before the counter goes out of scope, since
    // the handler holds a reference to it.
    pool.waitForDone();
    EXPECT_EQ(fallbacks, 1);
    // Where guarded would need an error side, guardedOr gives the empty value of the return type,
    // here an optional without a value.
    EXPECT_EQ(Background::guardedOr([]() -> std::optional<int> { throw std::bad_alloc(); })(), std::nullopt);
}

// A safe component is one name within a folder. It may not be empty, hold a separator or hold two
// dots in a row, even in the middle as in "a..b"; single dots, spaces and letters beyond ASCII are
// fine.
TEST(Files, SafeComponents)
{
    for (const char* bad : {"", ".", "..", "a/b", "../x", "a..b"})
        EXPECT_FALSE(Files::isSafeComponent(QString::fromUtf8(bad))) << bad;
    // The null character is built as a QString because a C string would end at it and test the
    // empty name again.
    EXPECT_FALSE(Files::isSafeComponent(QString(QChar(0))));
    for (const char16_t* bad : {u"a\nb.sh", u"a\rb", u"\x1B[31m.sh", u"a\x7F", u"a\u0085b", u"a\u2028b"})
        EXPECT_FALSE(Files::isSafeComponent(QString::fromUtf16(bad))) << QString::fromUtf16(bad).toStdString();
    EXPECT_TRUE(Files::isSafeComponent(QStringLiteral("Tagsmith 2.0 – Zoë.deb")));
    EXPECT_TRUE(Files::isSafeComponent(QStringLiteral("1ABE1000-0000-4000-8000-000000000001.png")));
}

// Settings files: the values the application keeps read back as they were
// written; a full disk keeps the old file; the older file in Qt's own format
// is brought over once; a damaged file reads as no settings.
TEST(SettingsFile, KeepsValuesTheOldFileAndTheOlderFormat)
{
    QTemporaryDir dir;
    const QSettings::Format format = SettingsFile::format();
    const QString path = dir.filePath("Tagsmith.settings");
    // One value for each type that has to survive: text with curly quotation marks, raw bytes, a
    // boolean, a double with a fraction, an integer, a list and an empty string.
    const QMap<QString, QVariant> values{
        {"printer", QStringLiteral("Rollo \u201cX1040\u201d")},
        {"packingSlipDesign", QByteArray(R"({"shopName":"Shop","logo":"logo.png"})")},
        {"update/automatic", true},
        {"update/lastCheck", 788'000'000.25},
        {"colour", 3},
        {"recent", QStringList{"a.csv", "b.xlsx"}},
        {"empty", QString()},
    };
    {
        QSettings settings(path, format);
        for (auto it = values.begin(); it != values.end(); ++it)
            settings.setValue(it.key(), it.value());
        // The sync forces the write now, so that the status below tells of the file and not just
        // of values held in memory.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    // Each call opens the file with a new QSettings and collects every key, so an extra key would
    // make the maps differ just as a missing one would.
    const auto readBack = [&] {
        QSettings settings(path, format);
        QMap<QString, QVariant> read;
        for (const QString& key : settings.allKeys())
            read.insert(key, settings.value(key));
        return read;
    };
    EXPECT_EQ(readBack(), values);

    // A change the disk has no room for: the file stays as it was.
    const QByteArray before = Files::read(path).value_or(QByteArray());
    // A failed read was turned into empty bytes above. Without this check, comparing empty with
    // empty later would look like success.
    ASSERT_FALSE(before.isEmpty());
    QSettings::Status status = QSettings::NoError;
    {
        // The change is made before the limit is set and stays in memory until the sync. Its value
        // alone has 4000 bytes against a room of 1000, so the save must fail.
        QSettings settings(path, format);
        settings.setValue("packingSlipDesign", QByteArray(4000, 'x'));
        const TestSupport::DiskFullAt full(1000);
        ASSERT_TRUE(full.set());
        settings.sync();
        status = settings.status();
    }
    EXPECT_EQ(status, QSettings::AccessError);
    EXPECT_EQ(Files::read(path), before);

    // A damaged file reads as no settings, without fault.
    for (const QByteArray& damaged : {QByteArray("[General]\nprinter=X\n"), before.left(before.size() / 2),
                                      before + "more"}) {
        // Three kinds of damage: a file in another format, one cut in half, and a complete one
        // with extra bytes at its end. The last shows that trailing bytes make the whole file
        // count as damaged, and no keys are taken from the part that is sound.
        const QString other = dir.filePath("damaged.settings");
        ASSERT_TRUE(Files::writeAtomically(other, damaged));
        QSettings settings(other, format);
        EXPECT_EQ(settings.status(), QSettings::FormatError) << damaged.toStdString();
        EXPECT_TRUE(settings.allKeys().isEmpty());
    }

    // The older file is brought over once and left as it was.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    // Both formats are pointed at the temporary folder before any settings are opened by name, so
    // the user's own files are neither read nor changed.
    QSettings::setPath(format, QSettings::UserScope, dir.filePath("config"));
    // The names are global to the process and decide which file a plain QSettings opens; they are
    // kept here and put back at the end for the tests that follow.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName("Corvane");
    QCoreApplication::setApplicationName("Tagsmith");
    QString olderPath;
    {
        QSettings older(QSettings::NativeFormat, QSettings::UserScope, "Corvane", "Tagsmith");
        older.setValue("printer", "Office");
        older.setValue("packingSlipDesign", QByteArray(R"({"shopName":"Shop"})"));
        older.sync();
        olderPath = older.fileName();
    }
    const QByteArray olderBytes = Files::read(olderPath).value_or(QByteArray());
    ASSERT_FALSE(olderBytes.isEmpty());
    // install does two things that the next block relies on: it copies the older values into the
    // new file, and it makes the new format the default, so that a QSettings made without
    // arguments opens that file.
    SettingsFile::install();
    EXPECT_EQ(Files::read(olderPath), olderBytes);
    {
        QSettings ours;
        EXPECT_TRUE(ours.fileName().endsWith(".settings")) << ours.fileName().toStdString();
        EXPECT_EQ(ours.value("printer").toString(), "Office");
        EXPECT_EQ(ours.value("packingSlipDesign").toByteArray(), QByteArray(R"({"shopName":"Shop"})"));
        // No sync is needed here: QSettings writes its pending changes when it is destroyed at the
        // end of the block.
        ours.setValue("printer", "Shop floor");
    }
    // Once only: what the older file says later doesn't come over again.
    {
        QSettings older(QSettings::NativeFormat, QSettings::UserScope, "Corvane", "Tagsmith");
        older.setValue("printer", "Office again");
    }
    // The second install finds a settings file already in place, so "Shop floor" has to win over
    // the "Office again" just written to the older one.
    SettingsFile::install();
    EXPECT_EQ(QSettings().value("printer").toString(), "Shop floor");
    QSettings::setDefaultFormat(QSettings::NativeFormat);
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
}

// QSettings opens its file as a file, and a pipe there held the start-up
// for good: anything but a file where the settings file belongs is set
// aside before the first QSettings is made, and told once; a file (or a
// link to one) stays. A lock on it that names no copy goes too.
TEST(SettingsFile, AnythingButAFileWhereItBelongsIsSetAsideFirst)
{
    QTemporaryDir dir;
    const TestSupport::AsTheApplication named;
    // Each maker puts one kind of thing at the path and says whether it managed to. The last field
    // decides which half of the checks runs: a word means set aside and reported, null means kept
    // and nothing told.
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
        const char* is; // what the reason calls it; none when it stays
    } cases[] = {
        {"a pipe", TestSupport::makePipe, "a pipe"},
        {"a link to a pipe",
         [](const QString& path) { return TestSupport::makePipe(path + ".fifo") && QFile::link(path + ".fifo", path); },
         "a pipe"},
        {"a socket",
         TestSupport::makeSocket,
         "a socket"},
        {"a folder", [](const QString& path) { return QDir().mkpath(path); }, "a folder"},
        {"a link to a device", [](const QString& path) { return QFile::link("/dev/zero", path); }, "a device"},
        {"a settings file", [](const QString& path) { return Files::writeAtomically(path, {}).has_value(); }, nullptr},
        {"a link to a settings file",
         [](const QString& path) {
             return Files::writeAtomically(path + ".real", {}).has_value() && QFile::link(path + ".real", path);
         },
         nullptr},
        {"an empty lock file beside none",
         [](const QString& path) { return Files::writeAtomically(path + ".lock", {}).has_value(); }, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Short: a socket's name has room for about a hundred bytes.
        const QString config = dir.filePath(QString::number(++n));
        // Every case gets its own numbered folder, so neither copies set aside nor cached settings
        // of one case can be met by the next.
        QSettings::setPath(SettingsFile::format(), QSettings::UserScope, config);
        const QString path = config + "/Corvane/Tagsmith.settings";
        ASSERT_TRUE(QDir().mkpath(config + "/Corvane"));
        ASSERT_TRUE(c.make(path));
        {
            // The guard spans both install and the first save, since opening a pipe could block in
            // either.
            const TestSupport::HangGuard guard(std::string("settings where ") + c.what + " was");
            SettingsFile::install();
            // Else QSettings obeys it for half a minute at every save.
            EXPECT_FALSE(QFileInfo::exists(path + ".lock")) << "a lock file naming no copy is left";
            QSettings ours;
            // Paths are made absolute but links are not resolved, so a settings file reached
            // through a link still has to report the link's own path.
            EXPECT_EQ(QFileInfo(ours.fileName()).absoluteFilePath(), QFileInfo(path).absoluteFilePath());
            ours.setValue("printer", "Office");
            ours.sync();
            EXPECT_EQ(ours.status(), QSettings::NoError);
        }
        EXPECT_EQ(SettingsFile::read(path).value.value("printer").toString(), "Office");
        // The report is kept by path from the time of install and handed out once; asking takes it
        // away, as the last check of the loop shows.
        const auto told = SettingsFile::setAsideAtInstall(path);
        if (!c.is) {
            EXPECT_FALSE(told);
            EXPECT_FALSE(QFileInfo::exists(path + ".bad"));
            continue;
        }
        ASSERT_TRUE(told);
        EXPECT_EQ(told->reason.toStdString(),
                  QStringLiteral("“Tagsmith.settings” is %1, not a file, so it wasn’t read.").arg(c.is).toStdString());
        // The copy's place is wrapped twice, so both layers are checked before the double
        // dereference below.
        ASSERT_TRUE(told->aside && *told->aside);
        EXPECT_EQ(**told->aside, path + ".bad");
        // lstat is used because what was kept may itself be a link; the question is whether that
        // name exists, not what it leads to.
        struct stat kept {};
        EXPECT_EQ(::lstat(QFile::encodeName(path + ".bad").constData(), &kept), 0) << "what was there is lost";
        EXPECT_FALSE(SettingsFile::setAsideAtInstall(path)) << "told twice";
    }
}

// A save that fails says what is really wrong, from the system's error: a
// folder that may not be written, a disk that can only be read, no room;
// only the last is told to look for free space.
TEST(Files, AFailedWriteSaysWhatIsWrong)
{
    const QString path = QStringLiteral("/home/ann/.local/share/Corvane/Tagsmith/printers.json");
    const QString folder = QStringLiteral("“/home/ann/.local/share/Corvane/Tagsmith”");
    // Only a fragment of each message is matched, so EACCES and EPERM can each test a different
    // part. ENOSPC and EDQUOT both count as lack of room, the latter for a user's quota.
    const struct {
        int error;
        const char* says;
        bool freeSpace;
    } cases[] = {
        {EACCES, "Tagsmith isn’t allowed to write in the folder", false},
        {EPERM, "Check the folder’s permissions", false},
        {EROFS, "is on a disk that can only be read", false},
        {ENOSPC, "Check this computer has free space", true},
        {EDQUOT, "Check this computer has free space", true},
        {EIO, "couldn’t be written", false},
    };
    for (const auto& c : cases) {
        const QString said = Files::cannotWrite(path, c.error);
        SCOPED_TRACE(said.toStdString());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says)));
        EXPECT_TRUE(said.contains(folder));
        EXPECT_EQ(said.contains(QStringLiteral("free space")), c.freeSpace);
        // EIO is the one error here with no remedy to offer, so its message must not be recognised
        // as one that says what helps.
        EXPECT_EQ(Files::saysWhatHelps(said), c.error != EIO);
    }

    // A folder this user may not write in, for real (root may write anywhere).
    if (::geteuid() == 0)
        return;
    QTemporaryDir dir;
    const QString locked = QDir(dir.path()).filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    // The folder can be entered and listed but nothing can be created in it, which makes the
    // system itself refuse the write.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto written = Files::writeAtomically(QDir(locked).filePath("printers.json"), "{}");
    // Write permission is given back before the first assertion that could leave the test, so that
    // the temporary folder can be removed whatever happened.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().contains(QStringLiteral("isn’t allowed to write"))) << written.error().toStdString();
}

// A file that can't be read and can't be kept aside either is named with
// its folder and why: every name for a copy taken is said so, not blamed
// on free space.
TEST(Files, AFileThatCannotBeSetAsideSaysWhereAndWhy)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("printers.json");
    // The bytes are deliberately not JSON, and they are compared again at the end: a file that
    // can't be set aside must stay exactly as it was.
    ASSERT_TRUE(Files::writeAtomically(path, "{not json"));
    for (int n = 1; n <= Files::maxAsideCopies; ++n)
        ASSERT_TRUE(Files::writeAtomically(path + ".bad" + (n == 1 ? QString() : QStringLiteral(" %1").arg(n)), "x"));
    const auto aside = Files::setAside(path);
    ASSERT_FALSE(aside);
    EXPECT_TRUE(aside.error().contains(QStringLiteral("no free name to keep it under in the folder “%1”")
                                           .arg(QDir::toNativeSeparators(dir.path()))))
        << aside.error().toStdString();
    // The message names the last name tried. The number is written out here while the loop above
    // runs to maxAsideCopies, so the two have to be changed together.
    EXPECT_TRUE(aside.error().contains(QStringLiteral("“printers.json.bad 100”"))) << aside.error().toStdString();
    EXPECT_TRUE(Files::saysWhatHelps(aside.error()));
    EXPECT_EQ(Files::read(path), QByteArray("{not json"));
}

TEST(Files, Seconds2001RoundTrip)
{
    const QDateTime t(QDate(2026, 12, 16), QTime(6, 30, 15, 250), Qt::UTC);
    const double s = Files::secondsSince2001(t);
    // From the start of 2001 to this day are 9480 days, or 819,072,000 seconds, and 6:30:15.25
    // adds 23,415.25. The quarter of a second is exact in binary, so the way back gives the same
    // millisecond.
    EXPECT_DOUBLE_EQ(s, 819095415.25);
    EXPECT_EQ(Files::dateFromSecondsSince2001(s), t);
}

// The single-byte code pages agree with iconv's tables, except where iconv
// keeps older Mac OS Roman choices: the Apple sign at another private-use
// point, and Greek capital delta where the code page now has INCREMENT.
TEST(Text, CodePagesAgreeWithIconv)
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(char(byte));
    // Each call runs the iconv program on the given bytes, so it has to be installed. Its output
    // is big-endian, two bytes to a character, and is taken here without swapping; the callers put
    // the order right.
    auto iconv = [&](const char* from, const QByteArray& bytes) {
        QProcess process;
        process.start("iconv", {"-f", from, "-t", "UTF-16BE"});
        process.write(bytes);
        process.closeWriteChannel();
        process.waitForFinished();
        const QByteArray out = process.readAllStandardOutput();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()), out.size() / 2);
    };
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0xF0 || byte == 0xC6)
            continue;
        const QString mac = iconv("MACINTOSH", QByteArray(1, char(byte)));
        // The first character is used below, so an empty answer, as when the program couldn't be
        // run, has to end the test here.
        ASSERT_EQ(mac.size(), 1) << byte;
        // For a character such as U+20AC the output bytes are 20 AC, which a little-endian machine
        // reads as 0xAC20; qFromBigEndian turns that back, and does nothing on a big-endian one.
        EXPECT_EQ(Text::macRoman(uchar(byte)), char16_t(qFromBigEndian(mac[0].unicode()))) << byte;
        const auto windows = Text::windows1252(uchar(byte));
        const QString cp = iconv("CP1252", QByteArray(1, char(byte)));
        // For a byte the code page leaves undefined, iconv gives no character, so the size of its
        // output tells whether windows1252 should have a value.
        EXPECT_EQ(windows.has_value(), cp.size() == 1) << byte;
        if (windows && cp.size() == 1) {
            EXPECT_EQ(*windows, char16_t(qFromBigEndian(cp[0].unicode()))) << byte;
        }
    }
    // One undefined byte refuses the whole text, even after two good ones; no partial or
    // substituted text is returned.
    EXPECT_FALSE(Text::decodeWindows1252("ab\x81"));
    EXPECT_EQ(Text::decodeWindows1252("\x80x"), QString::fromUtf16(u"\u20ACx"));
}
