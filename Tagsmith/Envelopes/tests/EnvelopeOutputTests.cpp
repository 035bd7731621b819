// Envelope output on the envelope model: print requests and their titles,
// pages per feed, the mark-as-sent offer, envelope and back-flap PDFs, the
// alignment sheet and the printer setups with their file.
#include "EnvelopeSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/Models/Printing.h"

#include <QApplication>
#include <QDir>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

using namespace EnvelopeTest;
using namespace Tagsmith;
using namespace VodudAde;

namespace {

// Swaps the print panel and the save panel for lambdas that answer at once, so the model's real
// output code runs through to a PDF on disk. A test sets acceptPrint or file first, calls the
// model, and then reads printTitles, savePanels and the document at printed.
struct OutputFixture : EnvelopeFixture {
    QString printed = folder.path("printed.pdf");
    bool acceptPrint = true;
    QStringList printTitles;
    std::optional<QString> file;
    QList<ExportPanels::SavePanel> savePanels;
    // Copied by a member initialiser, which runs before the constructor body installs its lambdas,
    // so this holds the environment as it was before the test.
    PrintEnvironment savedEnvironment = printEnvironment();
    QList<PostalAddress> people;

    OutputFixture()
    {
        printEnvironment().window = [] { return nullptr; };
        printEnvironment().ask = [this](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                        std::function<void(bool)> answer) {
            // Removing the last job's PDF means a test that opens printed can't mistake an earlier
            // print for the one it just asked for.
            QFile::remove(printed);
            // The title is noted before the answer is given, so a declined print counts in
            // printTitles too.
            printTitles << choice.title;
            choice.outputFileName = printed;
            answer(acceptPrint);
        };
        exportPanels.chooseFile = [this](const ExportPanels::SavePanel& panel) {
            savePanels.append(panel);
            // An empty file stands for a cancelled panel. The panel is recorded either way, so
            // savePanels counts the times it was asked for, not the files written.
            return file;
        };
    }
    ~OutputFixture() override
    {
        // The environment is shared beyond this fixture and its ask lambda captures this, so
        // leaving it installed would let a later print call into a destroyed object.
        printEnvironment() = savedEnvironment;
    }
    // Fills the book with twelve guests and a complete return address. The copies in people keep
    // the ids, so people[0] is Guest 1 and people[10] is Guest 11.
    void SetUp() override
    {
        start();
        for (int i = 1; i <= 12; ++i)
            people << person(QStringLiteral("Guest %1").arg(i), QStringLiteral("%1 Bay Rd").arg(i));
        // This is a copy: the edits below reach the model only through setBook.
        EnvelopeBook book = envelopes->book();
        book.addresses = people;
        book.returnAddress.name = QStringLiteral("Ann Lee");
        book.returnAddress.street = QStringLiteral("12 Oak St");
        book.returnAddress.city = QStringLiteral("Portland");
        book.returnAddress.state = QStringLiteral("OR");
        book.returnAddress.zip = QStringLiteral("97201");
        envelopes->setBook(book);
    }
    void withoutReturnAddress()
    {
        EnvelopeBook book = envelopes->book();
        book.returnAddress = EnvelopeBook::blankAddress();
        envelopes->setBook(book);
    }
    std::unique_ptr<Poppler::Document> open(const QString& path) const { return PrintTest::openPDF(path); }
    // Pages count from 0 and the null rectangle asks Poppler for the text of the whole page. A
    // page that doesn't exist gives an empty string instead of a crash.
    static QString text(const Poppler::Document& document, int page)
    {
        std::unique_ptr<Poppler::Page> p(document.page(page));
        return p ? p->text(QRectF()) : QString();
    }
};

} // namespace

// There are two reasons for having nothing to print, a filter that matches nobody and a book
// without addresses, and each has its own advice.
TEST_F(OutputFixture, NothingToPrintSaysWhy)
{
    envelopes->setSearch(QStringLiteral("nobody"));
    envelopes->request(EnvelopeModel::Action::print);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("No envelopes to print"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("Nothing matches the filter. Choose Everyone above the list."));

    envelopes->remove({});
    EnvelopeBook book = envelopes->book();
    book.addresses.clear();
    envelopes->setBook(book);
    envelopes->request(EnvelopeModel::Action::pdf);
    // The search for nobody is still set here, so an empty book takes precedence over a filter
    // without matches when the advice is chosen.
    EXPECT_EQ(model->message()->detail, QStringLiteral("Import your card list first: from Contacts, a CSV or Excel "
                                                       "file, or the Spreadsheet tab."));
    // Both requests stop before a panel is opened.
    EXPECT_TRUE(printTitles.isEmpty());
    EXPECT_TRUE(savePanels.isEmpty());
}

TEST_F(OutputFixture, PrintingTheVisibleSelectionOffersToMarkItSent)
{
    // Three selected, one hidden by the search: two envelopes.
    envelopes->setSelection({people[0].id, people[1].id, people[10].id});
    envelopes->setSearch(QStringLiteral(" Bay Rd"));
    EnvelopeBook book = envelopes->book();
    // Marks Guest 11 as sent, so the notSent filter below takes it out of the three selected and
    // leaves Guests 1 and 2.
    book.cards.setSent(true, {people[10].id}, 2025);
    envelopes->setBook(book);
    envelopes->setFilter(CardList::Filter::notSent);

    envelopes->request(EnvelopeModel::Action::print);
    ASSERT_EQ(printTitles, QStringList{"2 Envelopes"});
    // The offer holds the ids that were really printed, in list order, and not the whole
    // selection.
    EXPECT_EQ(envelopes->justPrinted(), (QList<QUuid>{people[0].id, people[1].id}));
    const auto document = open(printed);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 2);
    // Page sizes are in points, 72 to the inch: 7.25 in is 522 and 5.25 in is 378.
    EXPECT_EQ(PrintTest::pageSize(*document, 0), QSizeF(522, 378)); // A7, wide
    EXPECT_TRUE(text(*document, 0).contains(QStringLiteral("Guest 1")));
    EXPECT_TRUE(text(*document, 1).contains(QStringLiteral("Guest 2")));
    EXPECT_TRUE(text(*document, 0).contains(QStringLiteral("Ann Lee"))); // return address on the front

    // A cancelled print leaves the offer as it was.
    envelopes->setJustPrinted(std::nullopt);
    acceptPrint = false;
    envelopes->perform(EnvelopeModel::Action::print, {people[3].id});
    // A single envelope is titled with its guest's name instead of a count.
    EXPECT_EQ(printTitles.last(), QStringLiteral("Envelope – Guest 4"));
    EXPECT_FALSE(envelopes->justPrinted());

    // Ids no longer listed are skipped; none left prints nothing.
    envelopes->perform(EnvelopeModel::Action::print, {QUuid::createUuid()});
    // Still the two titles from before, so an unknown id doesn't even open the print panel.
    EXPECT_EQ(printTitles.size(), 2);
}

TEST_F(OutputFixture, TwelveEnvelopesShowTheirProgress)
{
    bool progressSeen = false;
    QTimer watch;
    // A timer of 0 ms fires whenever events are processed, so it gets to look at the top-level
    // windows while the print is still running. The flag stays set once a progress dialog has been
    // found, even if the dialog is gone by the end.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            progressSeen = progressSeen || qobject_cast<QProgressDialog*>(widget);
    });
    watch.start(0);
    envelopes->request(EnvelopeModel::Action::print);
    EXPECT_EQ(printTitles.last(), QStringLiteral("12 Envelopes"));
    EXPECT_TRUE(progressSeen);
    EXPECT_EQ(envelopes->justPrinted()->size(), 12);

    // A job of two must finish without a progress dialog, so the dialog depends on the number of
    // envelopes.
    progressSeen = false;
    envelopes->setSelection({people[0].id, people[1].id});
    envelopes->request(EnvelopeModel::Action::print);
    EXPECT_FALSE(progressSeen);
}

// The feed turns only the pages meant for the printer. The same A7 envelope is 378 × 522 when
// printed and 522 × 378 in the saved PDF.
TEST_F(OutputFixture, AShortEdgeFeedPrintsTallPagesAndThePDFStaysWide)
{
    envelopes->setPrinterSetup(EnvelopeFeed::turnedLeft, 0, 0);
    envelopes->setSelection({people[0].id});
    envelopes->request(EnvelopeModel::Action::print);
    auto document = open(printed);
    ASSERT_TRUE(document);
    EXPECT_EQ(PrintTest::pageSize(*document, 0), QSizeF(378, 522));

    file = folder.path("out/envelopes.pdf");
    // Drops the offer left by the print above, otherwise the check after the save would see that
    // one.
    envelopes->setJustPrinted(std::nullopt);
    envelopes->request(EnvelopeModel::Action::pdf);
    ASSERT_EQ(savePanels.size(), 1);
    EXPECT_EQ(savePanels[0].suggestedName, QStringLiteral("Envelopes – A7.pdf"));
    EXPECT_EQ(savePanels[0].extension, QStringLiteral("pdf"));
    EXPECT_EQ(savePanels[0].message, QStringLiteral("A page per envelope at A7 (7.25 × 5.25 in), for a print shop or "
                                                    "to print later. Print it at 100% (Actual Size)."));
    document = open(*file);
    ASSERT_TRUE(document);
    // The single selected guest still limits the output, so the PDF has one page and not twelve.
    ASSERT_EQ(document->numPages(), 1);
    EXPECT_EQ(PrintTest::pageSize(*document, 0), QSizeF(522, 378));
    EXPECT_FALSE(envelopes->justPrinted()); // a PDF sets nothing
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), *file});
    // This needs the qpdf tool on the path: if it can't be started, the wait returns false and the
    // test fails here instead of skipping the check.
    ASSERT_TRUE(qpdf.waitForFinished(30000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
}

// Envelopes have no PNG form in this command: on their tab the PNG output takes the PDF route,
// with a .pdf name and, as nothing is selected, a page for each of the twelve guests.
TEST_F(OutputFixture, SaveAsPNGOnTheEnvelopesTabSavesAPDF)
{
    model->setTab(BenchModel::Tab::envelopes);
    file = folder.path("all.pdf");
    model->output(BenchModel::Output::png);
    ASSERT_EQ(savePanels.size(), 1);
    EXPECT_TRUE(savePanels[0].suggestedName.endsWith(QStringLiteral(".pdf")));
    const auto document = open(*file);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->numPages(), 12);
    EXPECT_FALSE(envelopes->justPrinted());
}

TEST_F(OutputFixture, APDFThatCannotBeMadeOrWrittenSaysWhy)
{
    file = folder.path("nothing.pdf");
    // Calls savePDF directly with no ids, because request would stop earlier with its own message
    // about having nothing to print.
    envelopes->savePDF({}, false, QStringLiteral("Envelopes"));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The PDF couldn’t be saved"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("There are no envelopes to save."));
    EXPECT_FALSE(QFileInfo::exists(*file));

    model->setMessage(std::nullopt);
    file = folder.path("taken");
    // A folder already standing at the chosen path makes the write fail without relying on file
    // permissions. The reason given may differ between systems, so only its presence is checked.
    ASSERT_TRUE(QDir().mkpath(*file));
    envelopes->request(EnvelopeModel::Action::pdf);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The PDF couldn’t be saved"));
    EXPECT_FALSE(model->message()->detail.isEmpty());

    // A cancelled panel says nothing.
    model->setMessage(std::nullopt);
    file.reset();
    envelopes->request(EnvelopeModel::Action::pdf);
    EXPECT_FALSE(model->message());
}

TEST_F(OutputFixture, BackFlapsNeedAReturnAddress)
{
    envelopes->setSelection({people[0].id, people[1].id, people[2].id});
    envelopes->printBackFlaps();
    EXPECT_EQ(printTitles.last(), QStringLiteral("3 Back Flaps"));
    auto document = open(printed);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 3);
    // The last of the three flaps is checked: it carries the sender and no guest's name.
    EXPECT_TRUE(text(*document, 2).contains(QStringLiteral("Ann Lee")));
    EXPECT_FALSE(text(*document, 2).contains(QStringLiteral("Guest")));
    EXPECT_FALSE(envelopes->justPrinted()); // flaps never offer

    // An empty visible list prints nothing, but its PDF still has one flap.
    envelopes->setSearch(QStringLiteral("nobody"));
    envelopes->printBackFlaps();
    // The count is still one, from the three flaps printed first.
    EXPECT_EQ(printTitles.size(), 1);
    file = folder.path("flaps.pdf");
    envelopes->saveBackFlapsPDF();
    EXPECT_EQ(savePanels.last().suggestedName, QStringLiteral("Back Flaps – A7.pdf"));
    document = open(*file);
    ASSERT_TRUE(document);
    // With no visible envelope to count, the saved PDF falls back to a single flap, which is
    // enough for a print shop to repeat.
    EXPECT_EQ(document->numPages(), 1);

    // Without a return address the editor opens and nothing prints.
    withoutReturnAddress();
    // Brings the guests back into view, so the missing return address is the only thing left that
    // can stop the print.
    envelopes->setSearch(QString());
    envelopes->printBackFlaps();
    EXPECT_TRUE(envelopes->showReturnEditor());
    // Closed again so that the next check proves saving opens the editor by itself, not just
    // printing.
    envelopes->setShowReturnEditor(false);
    envelopes->saveBackFlapsPDF();
    EXPECT_TRUE(envelopes->showReturnEditor());
    EXPECT_EQ(printTitles.size(), 1);
    EXPECT_EQ(savePanels.size(), 1);
}

// Offsets are points: 3.6 / 72 is the 0.05 in expected on the sheet, and a positive first offset
// reads as right.
TEST_F(OutputFixture, TheAlignmentSheetCarriesTheSizeAndTheNudge)
{
    envelopes->setPrinterSetup(EnvelopeFeed::wide, 3.6, -7.2);
    envelopes->printAlignmentSheet();
    EXPECT_EQ(printTitles.last(), QStringLiteral("Envelope Alignment Sheet"));
    const auto document = open(printed);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 1);
    // Collapsing line breaks and runs of spaces lets the phrases below match even where the sheet
    // wraps its text.
    const QString words = text(*document, 0).simplified();
    EXPECT_TRUE(words.contains(QStringLiteral("Alignment sheet: A7 (7.25 × 5.25 in)"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("0.05 in right"))) << words.toStdString();
}

TEST_F(OutputFixture, PrinterSetupsAreWrittenAtOnceUnderThePrinterName)
{
    // No printer: the empty name.
    envelopes->setPrinterSetup(EnvelopeFeed::turnedRight, 2, 0);
    EXPECT_EQ(envelopes->currentSetup(), (EnvelopePrinterSetup{EnvelopeFeed::turnedRight, 2, 0}));
    // Loads a fresh copy from the file, so the check covers what was written and not what the
    // model holds in memory.
    EnvelopePrinters onDisk = EnvelopePrinters::load(envelopes->printersPath());
    EXPECT_EQ(onDisk.byPrinter.keys(), QStringList{QString()});

    // Back to the standard: the entry goes.
    envelopes->setPrinterSetup(EnvelopeFeed::wide, 0, 0);
    onDisk = EnvelopePrinters::load(envelopes->printersPath());
    EXPECT_TRUE(onDisk.byPrinter.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(envelopes->printersPath()));

    // A write that fails keeps the setup in memory and says so.
    QFile::remove(envelopes->printersPath());
    ASSERT_TRUE(QDir().mkpath(envelopes->printersPath()));
    envelopes->setPrinterSetup(EnvelopeFeed::turnedLeft, 0, 0);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The envelope settings couldn’t be saved"));
    EXPECT_TRUE(model->message()->detail.endsWith(QStringLiteral(" Check this computer has free space.")));
    // The user's choice still applies to this session although it didn't reach the disk.
    EXPECT_EQ(envelopes->currentSetup().feed, EnvelopeFeed::turnedLeft);
}

// Uses the plain fixture because the damaged file must be in place before start(), which the SetUp
// of OutputFixture would already have called.
TEST_F(EnvelopeFixture, ADamagedPrinterFileIsKeptAsideBeforeTheFirstWrite)
{
    const QByteArray damaged = "[1, 2";
    folder.write("Envelopes/printers.json", damaged);
    start();
    // A file that can't be parsed counts as having no printers, and start-up goes on.
    EXPECT_TRUE(envelopes->printers().byPrinter.isEmpty());
    settle();
    EXPECT_EQ(folder.read("Envelopes/printers.json"), damaged); // reading never writes

    envelopes->setPrinterSetup(EnvelopeFeed::turnedLeft, 1, 1);
    // The old bytes have to be moved aside before the new setup takes the file's name, or whatever
    // could still be rescued from them would be lost.
    EXPECT_EQ(folder.read("Envelopes/printers.json.bad"), damaged);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The envelope printer settings couldn’t be read"));
    EXPECT_EQ(EnvelopePrinters::load(envelopes->printersPath()).setup(QString()).feed, EnvelopeFeed::turnedLeft);

    model->setMessage(std::nullopt);
    envelopes->setPrinterSetup(EnvelopeFeed::turnedRight, 1, 1);
    EXPECT_FALSE(model->message()); // told once
    // The second write finds a readable file, so it sets no further copy aside.
    EXPECT_FALSE(QFileInfo::exists(folder.path("Envelopes/printers.json.bad 2")));
}

// A printer's stored nudge replaces the one that came with the job only when the page really goes
// to a queue.
TEST(EnvelopePrintOffset, OnlyAPageForAPrintQueueTakesThatPrintersNudge)
{
    EnvelopePrinters printers;
    printers.set(QStringLiteral("Office"), {EnvelopeFeed::turnedLeft, 5, -4});
    using Destination = ProtectedPrint::Destination;
    struct Case {
        Destination destination;
        std::pair<double, double> expected;
        const char* why;
    };
    const QList<Case> cases = {
        {{true, true, {}, "Office"}, {5, -4}, "spooled to a queue with a setup"},
        {{true, true, {}, "Zebra"}, {0, 0}, "a queue without a setup: no nudge"},
        {{false, true, {}, "Office"}, {1, 2}, "a preview keeps the job's nudge"},
        {{true, false, "/tmp/x.pdf", ""}, {1, 2}, "a file keeps the job's nudge"},
        {{true, true, "/tmp/x.ps", "Office"}, {1, 2}, "printing to a file"},
    };
    // The job's own nudge is 1, 2. The first row replaces it with the 5, -4 stored for Office. The
    // second gives 0, 0 and not 1, 2, because a queue without an entry must not inherit a nudge
    // meant for another printer. The other three keep 1, 2 even where Office is named.
    for (const Case& c : cases)
        EXPECT_EQ(EnvelopeModel::printOffset(printers, c.destination, 1, 2), c.expected) << c.why;
}
