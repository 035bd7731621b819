// Opening a PDF: refusals in their order, the permission mask from raw
// encryption dictionaries and from qpdf, and hostile byte patterns.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/PdfObjects.h"
#include "PdfBuilder.h"
#include "TestSupport/WorkClock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

using Refusal = FaithfulPDF::Refusal;
using Printing = FaithfulPDF::Printing;

// With no extra catalog entries this page opens without refusal, so a case that adds one entry
// shows the effect of that entry alone.
QByteArray onePage(const QByteArray& catalogExtra = {})
{
    PdfBuilder b;
    b.addPage("0 0 10 10 re f\n");
    b.catalogExtra = catalogExtra;
    return b.build();
}

// The file is still well formed, so it is refused as empty and not as unreadable. An extra catalog
// entry lets a second reason for refusal compete with the empty one.
QByteArray noPages(const QByteArray& catalogExtra = {})
{
    PdfBuilder b;
    b.catalogExtra = catalogExtra;
    return b.build();
}

// Encryption of a revision with one permission (or none) taken away.
Encryption encryption(int revision, bool Encryption::*without = nullptr, const QByteArray& user = {})
{
    // The pointer to member lets a table of cases name the one flag to clear. Left null, it clears
    // nothing and the fresh object keeps its defaults, which grant everything. An empty user
    // password means the file opens without asking for one.
    Encryption e;
    e.revision = revision;
    e.user = user;
    if (without)
        e.*without = false;
    return e;
}

// No user password is set, so these files can be read and the permissions alone decide whether
// they are refused.
QByteArray encryptedPage(int revision, bool Encryption::*without = nullptr)
{
    PdfBuilder b;
    b.addPage("");
    return b.written(encryption(revision, without));
}

// Turns the result of opening inside out: nullopt means the file opened, so one table can hold
// refusals and successes side by side.
std::optional<Refusal> refusal(const QByteArray& bytes, bool allowPrinting = true)
{
    const auto opened = FaithfulPDF::open(bytes, allowPrinting);
    return opened ? std::nullopt : std::optional(opened.error());
}

TEST(FaithfulPDF, RefusalsInOrder)
{
    // Several files carry two or more faults at once, and the expected value shows which check
    // comes first. The password-protected file has no pages, yet it must report locked. Likewise a
    // dynamic form and a ban on printing must each be reported before the missing pages.
    struct Case {
        QByteArray bytes;
        std::optional<Refusal> expected;
        bool allowPrinting;
        const char* why;
    } cases[] = {
        {QByteArray(), Refusal::unreadable, true, "no bytes"},
        {"not a pdf at all", Refusal::unreadable, true, "not a PDF"},
        {PdfBuilder().written(encryption(4, nullptr, "secret")), Refusal::locked, true, "a user password"},
        {onePage("/NeedsRendering true"), Refusal::dynamicForm, true, "dynamic form"},
        {noPages("/NeedsRendering true"), Refusal::dynamicForm, true, "dynamic form before empty"},
        {onePage("/NeedsRendering false"), std::nullopt, true, "false needs no rendering"},
        {noPages(), Refusal::empty, true, "no pages"},
        {PdfBuilder().written(encryption(3, &Encryption::print)), Refusal::restricted, true, "restricted before empty"},
        {encryptedPage(3, &Encryption::print),
         Refusal::restricted, true, "no printing at all"},
        {encryptedPage(3, &Encryption::modify),
         Refusal::restricted, false, "any restriction without allowPrinting"},
        {encryptedPage(3, &Encryption::modify),
         std::nullopt, true, "restricted but printable"},
        {encryptedPage(6), std::nullopt, false,
         "encrypted without restrictions"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.bytes, c.allowPrinting), c.expected) << c.why;

    // Security handlers other than the standard password one.
    for (const QByteArray handler : {"/Filter/FOPN_foweb/V 1/R 2/Length 40/P -4",
                                     "/Filter/Adobe.PubSec/SubFilter/adbe.pkcs7.s4/V 4/R 4/Length 128/P -4"}) {
        // build() is given no Encryption here, so the dictionary only declares a handler. /P -4
        // takes nothing away at revision 2, so permissions do not explain the refusal; it must
        // come from the handler.
        PdfBuilder foreign;
        foreign.addPage("0 0 10 10 re f\n");
        const int dictionary = foreign.add("<<" + handler + ">>");
        foreign.trailerExtra = "/Encrypt " + PdfBuilder::ref(dictionary) +
                               "/ID[<0123456789abcdef0123456789abcdef><0123456789abcdef0123456789abcdef>]";
        EXPECT_EQ(refusal(foreign.build()), Refusal::foreignProtection) << handler.toStdString();
    }

    // This file has three reasons to be refused: a password, a dynamic form and no pages. Only the
    // password may be reported.
    PdfBuilder locked;
    locked.catalogExtra = "/NeedsRendering true";
    EXPECT_EQ(refusal(locked.written(encryption(4, nullptr, "secret"))), Refusal::locked)
        << "locked before dynamic form";
}

// A tree of the most pages opens, flat or in nodes; a page more, or one node
// of a hundred thousand kids, is refused before either library lists them.
TEST(FaithfulPDF, PageTreesPastTheMostPagesAreRefused)
{
    // `perNode` pages in each of `nodes` nodes under the root, or straight
    // under the root when `nodes` is 0.
    const auto tree = [](int nodes, int perNode) {
        // Object 2 is the root of the page tree. It is overwritten at the end, once its kids are
        // known.
        PdfBuilder b;
        QByteArrayList top;
        for (int n = 0; n < std::max(nodes, 1); ++n) {
            // The node needs its number before its kids are written, because each page points back
            // to its parent. A null object reserves the number, and set() fills it in after the
            // loop.
            const int parent = nodes ? b.add("null") : 2;
            QByteArrayList kids;
            for (int i = 0; i < perNode; ++i)
                kids << PdfBuilder::ref(b.add("<</Type/Page/Parent " + PdfBuilder::ref(parent) + "/MediaBox[0 0 200 100]>>"));
            // A flat tree needs a single pass: the pages hang directly from object 2, and no node
            // in between is written.
            if (!nodes) {
                top = kids;
                break;
            }
            b.set(parent, "<</Type/Pages/Parent 2 0 R/Kids[" + kids.join(' ') + "]/Count " +
                              QByteArray::number(perNode) + ">>");
            top << PdfBuilder::ref(parent);
        }
        // The count covers all pages below the root, not its direct kids: 100 nodes of 5 pages
        // would give 500. std::max makes the flat tree, with 0 nodes, count as one group.
        b.set(2, "<</Type/Pages/Kids[" + top.join(' ') + "]/Count " +
                     QByteArray::number(std::max(nodes, 1) * perNode) + ">>");
        return b.build();
    };
    constexpr int most = FaithfulPDF::maxPages;
    // The case of 101 nodes keeps every node small and exceeds the limit only in total, by most /
    // 100 pages, so a check of each node's own kids would miss it. The cases with 100 nodes need
    // the limit to be a multiple of 100.
    const struct {
        int nodes, perNode;
        bool opens;
    } cases[] = {
        {0, most, true}, {100, most / 100, true}, {0, most + 1, false}, {101, most / 100, false}, {0, 100'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nodes << " nodes of " << c.perNode);
        const auto opened = FaithfulPDF::open(tree(c.nodes, c.perNode), true);
        if (c.opens) {
            ASSERT_TRUE(opened.has_value());
            EXPECT_EQ((*opened)->pageCount(), most);
        } else {
            ASSERT_FALSE(opened.has_value());
            EXPECT_EQ(opened.error(), Refusal::tooManyPages);
        }
    }
}

TEST(FaithfulPDF, FoldedMasks)
{
    using Entry = FaithfulPDF::EncryptEntry;
    // At revision 3 high-quality printing has its own bit, at revision 2 it follows plain
    // printing, so -3900 gives 1 at revision 3 but 3 at revision 2. Several dictionaries fold to
    // what all of them allow: -1340 gives 35 and -1852 gives 3, and 35 & 3 is 3. No dictionary at
    // all gives 1, low printing only, and not full rights.
    struct Case {
        QList<Entry> entries;
        int mask;
    } cases[] = {
        {{{-1852, 3}}, 3},
        {{{-3900, 3}}, 1},
        {{{-3900, 2}}, 3},
        {{{-1340, 3}}, 35},
        {{{-4, 3}}, 255},
        {{{-4, 2}}, 255},
        {{{-3904, 3}}, 0},
        {{}, 1},
        {{{-4, 3}, {-1852, 3}}, 3},
        {{{-1340, 3}, {-1852, 3}}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaithfulPDF::foldPermissions(c.entries), c.mask) << c.entries.size();
}

TEST(FaithfulPDF, EncryptEntriesFromRawBytes)
{
    using Entry = FaithfulPDF::EncryptEntry;
    // The inputs are fragments without a file header or cross-reference table, because this
    // reading works on text alone. An entry needs both /P and /R as integers in a dictionary that
    // is closed; if either is missing, nothing is returned for it. A search for 7 0 obj also hits
    // the tail of 27 0 obj, so the character before the number matters.
    struct Case {
        QByteArray bytes;
        QList<Entry> entries;
        const char* why;
    } cases[] = {
        {"trailer<</Encrypt<</P -1852/R 3>>>>", {{-1852, 3}}, "direct dictionary"},
        {"7 0 obj<</P -3900/R 2>>endobj 17 0 obj<</P -4/R 3>>endobj trailer<</Encrypt 7 0 R>>", {{-3900, 2}},
         "17 0 obj is not 7 0 obj"},
        {"7 0 obj<</P 1/R 2>>endobj\n7 0 obj<</P -3904/R 3>>endobj trailer<</Encrypt 7 0 R>>", {{-3904, 3}},
         "the newest header wins"},
        {"7 0 obj<</P -4/R 3>>endobj 27 0 obj<</P 0/R 3>>endobj trailer<</Encrypt 7 0 R>>", {{-4, 3}},
         "a later header after a digit is passed over"},
        {"7 0 obj<</CF<</StdCF<</P 4>>>>/P -4/R 4>>endobj trailer<</Encrypt 7 0 R>>", {{-4, 4}},
         "values only at depth 1"},
        {"<</Encrypt<</O(/P 4)/P -1852/R 3>>>>", {{-1852, 3}}, "a string holding /P 4"},
        {"<</Encrypt<</P -4>>>>", {}, "no /R"},
        {"<</Encrypt 9 0 R>>", {}, "no such object"},
        {"<</EncryptMetadata false/Encrypt<</P -4 %comment /P 0\n/R 3>>>>", {{-4, 3}}, "comments skipped"},
        {"<</Encrypt<</P 12.0/R 3>>>>", {}, "not an integer"},
        {"<</Encrypt<</P -4/R 3", {}, "the end of the bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FaithfulPDF::encryptPermissions(c.bytes), c.entries) << c.why;

    // Both values come first and the dictionary is properly closed in the check below, so only its
    // length can make the result empty. The scan must give up on a long dictionary without
    // returning the values it has already seen.
    QByteArray long_ = "<</Encrypt<</P -4/R 3";
    for (int i = 0; i < 4000; ++i)
        long_ += " 1";
    EXPECT_TRUE(FaithfulPDF::encryptPermissions(long_ + ">>>>").isEmpty()) << "4000 steps";
}

TEST(FaithfulPDF, MentionsOfEncryptThatLeadNowhereHideNothing)
{
    // Every permission granted, behind a comment of 100,000 mentions.
    QByteArray file = encryptedPage(4);
    // The comment goes after the first line so that the header stays at the start of the file. It
    // moves all that follows by 900,002 bytes, so the stored offsets no longer fit. Had the scan
    // given up among the mentions, the mask would fall to 1 and the file would count as
    // restricted.
    file.insert(file.indexOf('\n') + 1, "%" + QByteArray("/Encrypt ").repeated(100000) + "\n");
    const auto opened = FaithfulPDF::open(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)->permissions(), 255);
    EXPECT_FALSE((*opened)->restricted());
    EXPECT_EQ((*opened)->printing(), Printing::high);
}

TEST(FaithfulPDF, IncrementalUpdateFoldsBothDictionaries)
{
    // The first dictionary denies only modifying and the second allows only low printing. Low
    // printing is the one right both grant, so the fold gives 1.
    PdfBuilder b;
    b.addPage("0 0 10 10 re f\n");
    const QByteArray base = b.written(encryption(3, &Encryption::modify));
    // A second, stricter dictionary in an update section: only its text is read.
    const QByteArray updated = appendUpdate(base, {{99, "<</Filter/Standard/P -3900/R 3>>"}}, "/Encrypt 99 0 R");
    const auto entries = FaithfulPDF::encryptPermissions(updated);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(FaithfulPDF::foldPermissions(entries), 1);
}

// Our bits agree with qpdf's own report for every revision and flag.
TEST(FaithfulPDF, PermissionsAgreeWithQpdf)
{
    struct Flag {
        bool Encryption::*member;
        const char* name;
    };
    const Flag flags[] = {
        {&Encryption::print, "print"}, {&Encryption::printHigh, "print high"}, {&Encryption::modify, "modify"},
        {&Encryption::extract, "extract"}, {&Encryption::accessibility, "accessibility"},
        {&Encryption::assemble, "assemble"}, {&Encryption::annotate, "annotate"}, {&Encryption::fillForms, "forms"},
    };
    // The text after the colon matters: a denied right reads "not allowed" there, so it cannot
    // match. The bits are those of our own mask, which lets the two results be compared as plain
    // numbers.
    const std::pair<const char*, int> lines[] = {
        {"print low resolution: allowed", 1},     {"print high resolution: allowed", 2},
        {"modify other: allowed", 4},             {"modify document assembly: allowed", 8},
        {"extract for any purpose: allowed", 16}, {"extract for accessibility: allowed", 32},
        {"modify annotations: allowed", 64},      {"modify forms: allowed", 128},
    };
    for (int revision : {2, 3, 4, 6}) {
        for (const Flag& flag : flags) {
            const QByteArray pdf = encryptedPage(revision, flag.member);
            // Makes sure qpdf accepts the built file first, so that a disagreement below is about
            // permissions and not about a malformed file.
            ASSERT_TRUE(qpdfChecks(pdf));
            const QByteArray report = runTool("qpdf", {"--show-encryption", "%1"}, pdf);
            // The expected mask comes from the report and not from the flag that was cleared,
            // since at revision 2 some rights share a bit and cannot be taken away separately.
            int theirs = 0;
            for (const auto& [line, bit] : lines)
                if (report.contains(line))
                    theirs |= bit;
            const auto opened = FaithfulPDF::open(pdf);
            const int ours = opened ? (*opened)->permissions() : -1;
            // QPDF reads from this memory without taking ownership, so the bytes must outlive it.
            // Being declared before the parser, they are destroyed after it.
            const QByteArray qpdfCopy = pdf;
            QPDF parsed;
            parsed.processMemoryFile("x", qpdfCopy.constData(), std::size_t(qpdfCopy.size()));
            EXPECT_EQ(FaithfulPDF::documentPermissions(parsed), theirs) << revision << " without " << flag.name;
            // An opened file has the rights granted by both qpdf and the raw reading. The only
            // refusal accepted here is restricted, as happens when printing itself is denied.
            if (opened)
                EXPECT_EQ(ours, theirs & FaithfulPDF::foldPermissions(FaithfulPDF::encryptPermissions(pdf)));
            else
                EXPECT_EQ(opened.error(), Refusal::restricted) << revision << " without " << flag.name;
        }
    }
}

TEST(FaithfulPDF, FilesFromTheQpdfCommand)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.pdf");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(onePage());
    // Closing writes out the buffered bytes before the qpdf process reads the file by name.
    file.close();
    // The arguments after --encrypt are the user password, the owner password and the key length.
    // An empty user password lets the file open without one. With 40 bits there is no separate
    // right for high-quality printing, so denying only modification leaves printing high. For
    // refused files the last two fields are not compared.
    struct Case {
        QStringList arguments;
        std::optional<Refusal> refusal;
        Printing printing;
        bool restricted;
    } cases[] = {
        {{"--encrypt", "", "owner", "256", "--print=low", "--"}, std::nullopt, Printing::low, true},
        {{"--allow-weak-crypto", "--encrypt", "", "owner", "40", "--print=n", "--"}, Refusal::restricted,
         Printing::none, true},
        {{"--allow-weak-crypto", "--encrypt", "", "owner", "40", "--modify=n", "--"}, std::nullopt, Printing::high,
         true},
        {{"--encrypt", "user", "owner", "256", "--"}, Refusal::locked, Printing::none, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString out = dir.filePath(QString("out%1.pdf").arg(n++));
        QProcess process;
        process.start("qpdf", QStringList{plain} + c.arguments + QStringList{out});
        ASSERT_TRUE(process.waitForFinished());
        // Opening the output also shows that qpdf produced it; otherwise the test stops here and
        // prints the arguments.
        QFile made(out);
        ASSERT_TRUE(made.open(QIODevice::ReadOnly)) << c.arguments.join(' ').toStdString();
        const auto opened = FaithfulPDF::open(made.readAll());
        if (c.refusal) {
            ASSERT_FALSE(opened) << c.arguments.join(' ').toStdString();
            EXPECT_EQ(opened.error(), *c.refusal);
            continue;
        }
        ASSERT_TRUE(opened) << c.arguments.join(' ').toStdString();
        EXPECT_EQ((*opened)->printing(), c.printing);
        EXPECT_EQ((*opened)->restricted(), c.restricted);
        EXPECT_EQ((*opened)->pageCount(), 1);
    }
}

TEST(FaithfulPDF, EncryptedWithoutReadableDictionaryPrintsLow)
{
    QByteArray pdf = encryptedPage(4);
    // qpdf still finds the dictionary through the cross-reference table, but
    // a second space in its header hides it from the raw reading.
    const qsizetype at = pdf.indexOf("/Encrypt ");
    ASSERT_GE(at, 0);
    // Skips the 9 characters of "/Encrypt " and takes the digits up to the next space, so "12 0 R"
    // gives "12". The newline in the replacement below keeps object 112 from matching as well. The
    // added space comes after the object's start, so its own offset stays right.
    const QByteArray number = pdf.mid(at + 9).split(' ').value(0);
    pdf.replace("\n" + number + " 0 obj", "\n" + number + " 0  obj");
    ASSERT_TRUE(FaithfulPDF::encryptPermissions(pdf).isEmpty());
    const auto opened = FaithfulPDF::open(pdf);
    ASSERT_TRUE(opened);
    // Without a raw entry the fold gives 1, and that caps whatever qpdf reports, although this
    // file grants everything. An encrypted file whose dictionary cannot be read as text is thus
    // treated as restricted, not as free.
    EXPECT_EQ((*opened)->printing(), Printing::low);
    EXPECT_TRUE((*opened)->restricted());
    EXPECT_EQ((*opened)->permissions(), 1);
}

TEST(FaithfulPDF, AbsurdPredictorsAreRefusedCheaply)
{
    // The largest accepted values are 100000 columns and 32 colors. 4294967296 is 2^32 and would
    // wrap to 0 in 32 bits, so it must be judged before any narrowing. #75 is the hex escape for
    // u, which makes /Col#75mns the same name as /Columns. Longer or differently spelled names do
    // not count.
    struct Case {
        QByteArray text;
        bool bounded;
    } cases[] = {
        {"/DecodeParms<</Columns 5/Predictor 12>>", true},
        {"/DecodeParms<</Columns 100000/Colors 32>>", true},
        {"/DecodeParms<</Columns 100001>>", false},
        {"/DecodeParms << /Columns 4294967296 /Predictor 12 >>", false},
        {"/DecodeParms<</Col#75mns 4294967296>>", false},
        {"/DecodeParms<</Colors 33>>", false},
        {"/DecodeParms<</Columns 7 0 R>>", true},
        {"/ColumnsWide 99999999 /Colours 99", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfPredictorsBounded(c.text), c.bounded) << c.text.toStdString();

    // A cross-reference stream whose predictor claims 2^32 columns: the PDF
    // library spends seconds and a gigabyte on it, so it is refused first.
    PdfBuilder b;
    b.addPage("0 0 50 50 re f");
    const QByteArray packed = runTool("qpdf", {"--object-streams=generate", "%1", "-"}, b.build());
    // If this text were absent, the replacement below would change nothing and the hostile file
    // would equal the good one.
    ASSERT_TRUE(packed.contains("/Columns 4 ")) << "qpdf writes a predictor for its cross-reference stream";
    QByteArray hostile = packed;
    hostile.replace("/Columns 4 ", "/Columns 4294967296 ");
    // One clock covers both entry points, opening and textLost, so neither may hand the file to
    // the library before checking the predictor.
    const TestSupport::WorkClock timer;
    EXPECT_EQ(refusal(hostile), Refusal::unreadable);
    EXPECT_TRUE(FaithfulPDF::textLost(hostile).isEmpty());
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(refusal(packed), std::nullopt) << "the file as qpdf wrote it opens";
}

TEST(FaithfulPDF, PackedEncryptFileStaysFast)
{
    // 10 MB of "/Encrypt N 0 R" with distinct N and no headers.
    QByteArray bytes;
    bytes.reserve(10 << 20);
    // Each round adds about 25 bytes, which makes some 420,000 mentions. The numbers cycle from 0
    // to 999, and every round ends in text shaped like the header of object 1, so searching the
    // whole file again for each mention would be quadratic.
    for (int n = 0; bytes.size() < (10 << 20); ++n)
        bytes += "/Encrypt " + QByteArray::number(n % 1000) + " 0 R 1 0 obj ";
    // The processor time of the best of three.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        const TestSupport::WorkClock timer;
        (void)FaithfulPDF::encryptPermissions(bytes);
        // Other load on the machine can only make a run slower, so the smallest time is the
        // closest to the real cost of the scan.
        best = std::min(best, timer.elapsed());
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's unoptimised build scans about 40 times slower; a scan
    // gone quadratic would still take minutes.
    constexpr qint64 limit = 4000;
#else
    constexpr qint64 limit = 100;
#endif
    EXPECT_LT(best, limit);
    std::printf("10 MB packed with /Encrypt: %lld ms\n", static_cast<long long>(best));
}

} // namespace
