/*
 * Takes archives from buildZip, often patches a few bytes at known offsets, and checks what
 * ZipReader makes of them. Directory faults must show up in entries, member faults only later in
 * extract, and read combines the lookup by path with the extraction. Failures are compared by
 * their full message, so a case that fails for another reason doesn’t pass. The offsets rely on
 * the sizes buildZip writes: 30 bytes for a local header before its name, 22 for an end record
 * without a comment.
 */
#include "Import/ZipReader.h"

#include "QtPrinters.h"
#include "ZipBuilder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace VodudAde;
using Testing::buildZip;
using Testing::putLE;
using Testing::ZipMember;
using Testing::ZipOptions;

namespace {

// Success becomes a text of its own, because error() may not be called on a result that holds a
// value.
QString failure(const std::expected<QList<ZipReader::Entry>, ZipReader::Failure>& result)
{
    return result ? QStringLiteral("(no failure)") : result.error().message;
}

// Goes through the directory first, so a message from there shows that the damage was caught
// before extraction. Only the first member is extracted.
QString extractFailure(const QByteArray& zip)
{
    const auto list = ZipReader::entries(zip);
    if (!list)
        return list.error().message;
    if (list->isEmpty())
        return QStringLiteral("(no entries)");
    const auto bytes = ZipReader::extract(list->first(), zip);
    return bytes ? QStringLiteral("(no failure)") : bytes.error().message;
}

const QString notAZip = QStringLiteral("It isn’t a zip archive.");

} // namespace

TEST(ZipReader, ReadsMembersByPath)
{
    const QByteArray big(100000, 'q');
    const QByteArray zip = buildZip({
        ZipMember("xl/workbook.xml", "<workbook/>"),
        ZipMember("stored.txt", "plain bytes", 0),
        ZipMember("big.bin", big),
        ZipMember("empty", "", 8),
        ZipMember("XL/Both.xml", "upper"),
        ZipMember("xl/both.xml", "lower"),
    });
    const auto list = ZipReader::entries(zip);
    ASSERT_TRUE(list) << failure(list).toStdString();
    ASSERT_EQ(list->size(), 6);
    EXPECT_EQ((*list)[0].path, QStringLiteral("xl/workbook.xml"));
    EXPECT_EQ((*list)[1].method, 0);
    EXPECT_EQ((*list)[2].size, 100000u);

    // Without a list, read has to find the members itself; the calls below pass the list already
    // parsed.
    EXPECT_EQ(ZipReader::read("xl/workbook.xml", zip).value(), QByteArray("<workbook/>"));
    EXPECT_EQ(ZipReader::read("XL/WORKBOOK.XML", zip, &*list).value(), QByteArray("<workbook/>"));
    EXPECT_EQ(ZipReader::read("stored.txt", zip, &*list).value(), QByteArray("plain bytes"));
    EXPECT_EQ(ZipReader::read("big.bin", zip, &*list).value(), big);
    // An empty member yields a present but empty value, unlike a missing one, which yields no
    // value.
    EXPECT_EQ(ZipReader::read("empty", zip, &*list).value(), QByteArray(""));
    // An exact match wins even though "XL/Both.xml" comes earlier in the archive and differs only
    // in case.
    EXPECT_EQ(ZipReader::read("xl/both.xml", zip, &*list).value(), QByteArray("lower"));
    EXPECT_EQ(ZipReader::read("XL/Both.xml", zip, &*list).value(), QByteArray("upper"));
    // Nothing matches exactly here, so case is ignored and the earlier of the two members is
    // taken.
    EXPECT_EQ(ZipReader::read("xl/BOTH.xml", zip, &*list).value(), QByteArray("upper"));
    // A path that isn’t there counts as success without a value, so callers can tell an absent
    // member from a damaged archive.
    const auto missing = ZipReader::read("nothing", zip, &*list);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());
}

TEST(ZipReader, NamesAndZip64)
{
    // The first name is Latin-1 with the UTF-8 flag off. The second member has its sizes and
    // offset only in the extra block, behind an unrelated block that must be skipped.
    const QByteArray zip = buildZip({ZipMember("caf\xe9.txt", "latin").latin1Name(), ZipMember("a.txt", "sixty-four").inZip64()},
                                    ZipOptions{{}, true});
    const auto list = ZipReader::entries(zip);
    ASSERT_TRUE(list) << failure(list).toStdString();
    ASSERT_EQ(list->size(), 2);
    EXPECT_EQ((*list)[0].path, QString::fromUtf8("café.txt"));
    // The ordinary size field is all ones, so 10 can only come from the ZIP64 block.
    EXPECT_EQ((*list)[1].size, 10u);
    EXPECT_EQ(ZipReader::read("a.txt", zip, &*list).value(), QByteArray("sixty-four"));
    EXPECT_EQ(ZipReader::read(QString::fromUtf8("café.txt"), zip, &*list).value(), QByteArray("latin"));
}

TEST(ZipReader, FindsTheEndRecord)
{
    EXPECT_EQ(failure(ZipReader::entries(QByteArray())), notAZip);
    // One byte too short for an end record; the next case has the length but no signature, and the
    // one after has the signature but only 14 bytes.
    EXPECT_EQ(failure(ZipReader::entries(QByteArray(21, '\0'))), notAZip);
    EXPECT_EQ(failure(ZipReader::entries(QByteArray(22, '\0'))), notAZip);
    EXPECT_EQ(failure(ZipReader::entries(QByteArray("PK\x05\x06", 4) + QByteArray(10, '\0'))), notAZip);

    // The longest comment a two-byte length allows, so the signature lies as far from the end as
    // it may.
    QByteArray longest = buildZip({ZipMember("a", "1")}, ZipOptions{QByteArray(65535, 'c')});
    EXPECT_EQ(ZipReader::entries(longest).value().size(), 1);
    longest.append('x'); // 65,536 bytes after the end record
    EXPECT_EQ(failure(ZipReader::entries(longest)), notAZip);

    // A comment holding the signature: the last occurrence is taken, and here
    // it runs past the end.
    const QByteArray fake = buildZip({ZipMember("a", "1")}, ZipOptions{QByteArray("PK\x05\x06", 4)});
    EXPECT_EQ(failure(ZipReader::entries(fake)), notAZip);

    // An archive without members is just the 22-byte end record, and it is valid.
    const QByteArray none = buildZip({});
    const auto emptyList = ZipReader::entries(none);
    ASSERT_TRUE(emptyList);
    EXPECT_TRUE(emptyList->isEmpty());
    EXPECT_FALSE(ZipReader::read("a", none).value().has_value());
}

TEST(ZipReader, RefusesDamagedDirectories)
{
    const QString cutOff = QStringLiteral("The file is damaged (its directory is cut off).");
    const QString badDirectory = QStringLiteral("The file’s directory is damaged.");
    const QString badZip64 = QStringLiteral("The file’s ZIP64 record is damaged.");
    const QByteArray good = buildZip({ZipMember("a.txt", "hello"), ZipMember("b.txt", "world")});
    // The end record starts here, as there is no comment. Its total count is at 10, the
    // directory's size at 12 and the directory's offset at 16.
    const qsizetype end = good.size() - 22;

    QByteArray offsetPast = good;
    offsetPast.replace(end + 16, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray sizePast = good;
    // Claims 65,536 bytes of directory, far more than the archive has.
    sizePast.replace(end + 12, 4, QByteArray("\x00\x00\x01\x00", 4));
    QByteArray moreEntries = good;
    // Claims three entries where the directory holds two.
    moreEntries.replace(end + 10, 2, QByteArray("\x03\x00", 2));
    QByteArray countFFFF = good; // 0xFFFF entries, no locator
    countFFFF.replace(end + 10, 2, QByteArray("\xff\xff", 2));
    QByteArray badSignature = good;
    badSignature[good.indexOf(QByteArray("PK\x01\x02", 4))] = 'X';

    QByteArray zip64 = buildZip({ZipMember("a", "1")}, ZipOptions{{}, true});
    // The 20-byte locator sits right before the end record, and its offset field begins at byte 8.
    const qsizetype locatorAt = zip64.size() - 22 - 20;
    QByteArray zip64Past = zip64;
    // The largest signed 64-bit value, so adding a record length to it as a signed number would
    // overflow.
    zip64Past.replace(locatorAt + 8, 8, QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f", 8));
    QByteArray zip64NoSignature = zip64;
    zip64NoSignature[zip64.indexOf(QByteArray("PK\x06\x06", 4))] = 'X';
    QByteArray zip64Short = zip64;
    zip64Short.replace(locatorAt + 8, 8, QByteArray(8, '\0'));
    // Points 50 bytes before the end, too few for the 56-byte record. The archive is under 256
    // bytes long, so the low byte alone holds the offset.
    zip64Short.replace(locatorAt + 8, 1, QByteArray(1, char(zip64.size() - 50)));

    const QList<std::pair<QByteArray, QString>> cases = {
        {offsetPast, cutOff},         {sizePast, cutOff},          {moreEntries, badDirectory},
        {countFFFF, badDirectory},    {badSignature, badDirectory}, {zip64Past, badZip64},
        {zip64NoSignature, badZip64}, {zip64Short, badZip64},
    };
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(failure(ZipReader::entries(cases[i].first)), cases[i].second) << "case " << i;

    // A name running past the directory's end.
    QByteArray longName = buildZip({ZipMember("a.txt", "x")});
    const qsizetype header = longName.indexOf(QByteArray("PK\x01\x02", 4));
    // Byte 28 of a directory entry is the name's length, which becomes 255.
    longName.replace(header + 28, 2, QByteArray("\xff\x00", 2));
    EXPECT_EQ(failure(ZipReader::entries(longName)), badDirectory);
}

TEST(ZipReader, RefusesDamagedMembers)
{
    const QString damaged = QStringLiteral("“m.xml” is damaged.");
    const QString method = QStringLiteral("“m.xml” uses a kind of compression that can’t be read.");
    const QString check = QStringLiteral("“m.xml” didn’t check out (the file may be damaged).");
    auto one = [](ZipMember m) { return buildZip({m}); };
    auto member = [](QByteArray content, std::uint16_t method = 8) { return ZipMember("m.xml", content, method); };
    QByteArray badLocal = one(member("content"));
    // Only the local header is broken; the directory still lists the member, so the failure comes
    // from extract.
    badLocal[0] = 'X';
    QByteArray corrupt = one(member(QByteArray(1000, 'z')));
    // The data starts at 30 + 5 + 3 = 38, after the header, the name and the extra field, so these
    // two bytes lie inside the DEFLATE stream.
    corrupt[40] = char(0xFF);
    corrupt[41] = char(0xFF);
    QByteArray truncated = one(member(QByteArray("some text that deflates to a few bytes").repeated(40)));
    const qsizetype directory = truncated.indexOf(QByteArray("PK\x01\x02", 4));
    // Cuts the last 8 bytes of the compressed data, which moves the directory forward by 8.
    truncated.remove(directory - 8, 8);
    // The directory's offset is 6 bytes before the end. Without this correction the directory
    // wouldn’t be found and the member would never be reached. The recorded compressed size stays,
    // so the data now runs 8 bytes into the directory.
    truncated.replace(truncated.size() - 6, 4,
                      [&] { QByteArray b; putLE(b, std::uint64_t(directory - 8), 4); return b; }());

    // The empty content gives CRC 0, but 5 bytes are promised and there is no data at all.
    QByteArray emptyDeflate = one(member("", 8).withSize(5).withData({}));

    // The refused size is 256 MiB plus one byte. Sizes are wrong in both directions: "stored" has
    // 6 bytes against 7, "deflated" has 8 against 4 and 20.
    const QList<std::pair<QByteArray, QString>> cases = {
        {badLocal, damaged},
        {one(member("x").withSize(268435457u)), QStringLiteral("“m.xml” is too large to read.")},
        {emptyDeflate, damaged},
        {one(member("x", 12)), method},
        {one(member("x", 14)), method},
        {one(member("x", 99)), method},
        {one(member("stored", 0).withSize(7)), check},
        {one(member("stored", 0).withCrc(1234)), check},
        {one(member("", 8).withCrc(1)), check},
        {one(member("deflated").withSize(4)), check},
        {one(member("deflated").withSize(20)), check},
        {corrupt, check},
        {truncated, check},
    };
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(extractFailure(cases[i].first), cases[i].second) << "case " << i;

    // An empty DEFLATE member with CRC 0 is fine.
    EXPECT_EQ(extractFailure(one(member("", 8))), QStringLiteral("(no failure)"));
}

TEST(ZipReader, SharedBudgetBoundsWhatIsInflated)
{
    // The budget counts inflated bytes: 1000 − 600 leaves 400, which is too little for the 600 of
    // the second member.
    const QByteArray zip = buildZip({ZipMember("a", QByteArray(600, 'a')), ZipMember("b", QByteArray(600, 'b'))});
    const auto list = ZipReader::entries(zip).value();
    std::uint64_t budget = 1000;
    EXPECT_TRUE(ZipReader::extract(list[0], zip, &budget));
    EXPECT_EQ(budget, 400u);
    const auto refused = ZipReader::extract(list[1], zip, &budget);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, QStringLiteral("“b” is too large to read."));
}

TEST(ZipReader, ReadsArchivesMadeByZipTools)
{
    QFile expected(QStringLiteral(TEST_DATA_DIR "/tools-content.txt"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QByteArray text = expected.readAll();
    for (const char* name : {"tools.zip", "tools64.zip"}) {
        QFile file(QStringLiteral(TEST_DATA_DIR "/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray zip = file.readAll();
        const auto list = ZipReader::entries(zip);
        ASSERT_TRUE(list) << failure(list).toStdString();
        // Without a minimum, an empty list would pass the loop below unchecked.
        EXPECT_GE(list->size(), 2) << name;
        for (const ZipReader::Entry& entry : *list) {
            const auto bytes = ZipReader::extract(entry, zip);
            ASSERT_TRUE(bytes) << bytes.error().message.toStdString();
            // Each member of both archives must hold the same text as the file read above.
            EXPECT_EQ(*bytes, text) << name << " " << entry.path.toStdString();
        }
    }
}
