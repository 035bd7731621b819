// Envelopes printed through a real CUPS server with PDF queues
// (scripts/cups-test-env): the page size of the feed, the address where the
// envelope's own PDF has it, moved by the feed's turn and the nudge, and the
// nudge of the printer chosen in the dialog. Skipped when no server runs.
#include "EnvelopeSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Tagsmith/Models/Printing.h"

#include "Envelopes/EnvelopeExport.h"
#include "Envelopes/EnvelopePrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace EnvelopeTest;
using namespace Tagsmith;
using namespace VodudAde;

namespace {

struct Word {
    QString text;
    QRectF box; // points, from the page's top left
};
using PageWords = QList<Word>;

QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

// The words of every page as `pdftotext -bbox` finds them.
QList<PageWords> words(const QString& pdf)
{
    QList<PageWords> pages;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"page") {
            pages.append(PageWords());
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const auto at = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
            const QRectF box(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
            pages.last().append({xml.readElementText(), box});
        }
    }
    return pages;
}

// Page sizes in points as `pdfinfo` reports them, after the page's rotation.
QList<QSizeF> pageSizes(const QString& pdf)
{
    const QString info = QString::fromUtf8(
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("1000"), pdf}));
    static const QRegularExpression size(QStringLiteral(R"(^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression rotation(QStringLiteral(R"(^Page\s+\d+ rot:\s+(\d+))"),
                                             QRegularExpression::MultilineOption);
    QList<QSizeF> sizes;
    for (auto m = size.globalMatch(info); m.hasNext();) {
        const auto match = m.next();
        sizes.append(QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()));
    }
    qsizetype page = 0;
    for (auto m = rotation.globalMatch(info); m.hasNext(); ++page) {
        if (m.next().captured(1).toInt() % 180 != 0 && page < sizes.size())
            sizes[page].transpose();
    }
    return sizes;
}

// The page count qpdf reads from the document's page tree.
qsizetype qpdfPageCount(const QString& pdf)
{
    const QJsonDocument json = QJsonDocument::fromJson(
        run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"), pdf}));
    return json.object().value(QStringLiteral("pages")).toArray().size();
}

// One printed line of text: where it starts and ends along its reading
// direction and the middle of its height, in points from the top left.
struct Line {
    double low = 0, high = 0, across = 0;
};

// The page's words gathered into lines: words whose middles lie within a
// few points of each other across the reading direction.
QList<Line> lines(PageWords page, bool vertical)
{
    const auto across = [vertical](const QRectF& box) { return vertical ? box.center().x() : box.center().y(); };
    std::sort(page.begin(), page.end(), [&](const Word& a, const Word& b) { return across(a.box) < across(b.box); });
    QList<Line> out;
    double first = 0;
    int count = 0;
    for (const Word& word : std::as_const(page)) {
        const double low = vertical ? word.box.top() : word.box.left();
        const double high = vertical ? word.box.bottom() : word.box.right();
        if (out.isEmpty() || across(word.box) - first > 5) {
            first = across(word.box);
            out.append({low, high, first});
            count = 1;
            continue;
        }
        Line& line = out.last();
        line.low = std::min(line.low, low);
        line.high = std::max(line.high, high);
        line.across = (line.across * count + across(word.box)) / (count + 1);
        ++count;
    }
    return out;
}

// A box of the envelope's own page (points from the top left) where the
// page printed with `setup` has it: the nudge, then the feed's turn.
QRectF onPrintedPage(const QRectF& box, QSizeF envelope, const EnvelopePrinterSetup& setup)
{
    const QSizeF paper = EnvelopeGeometry::paper(envelope, setup.feed);
    const QRectF up(box.x(), envelope.height() - box.bottom(), box.width(), box.height());
    const QRectF mapped = EnvelopeGeometry::transform(envelope, setup).mapRect(up);
    return QRectF(mapped.x(), paper.height() - mapped.bottom(), mapped.width(), mapped.height());
}

// Where the baseline of an upright word's box lies: the sans-serif faces
// the envelopes print in put it four fifths of the way down their boxes.
QRectF baseline(const QRectF& box)
{
    return QRectF(box.left(), box.top() + 0.8 * box.height(), box.width(), 0);
}

// Expects the printed page's lines and ink where the envelope's own page
// has them, moved as `setup` says.
//
// The printer's copy goes through ghostscript's Type 3 fonts, which
// `pdftotext -bbox` reads in one of two ways. Upright text keeps word
// boxes, but not always their letters; turned text gives one point per
// letter, where the letter starts on its baseline, so such a line lies on
// the baseline and ends no further out than its last letter. Either way
// the first letter of a line can drop out of the extracted text: the end a
// line starts from may lie one capital's width inwards. The ink, read from
// the rendered page, must match closely.
void expectPlaced(const QString& printed, int page, const PageWords& own, const QImage& ownPicture,
                  QSizeF envelope, const EnvelopePrinterSetup& setup)
{
    SCOPED_TRACE("page " + std::to_string(page));
    const bool vertical = setup.feed != EnvelopeFeed::wide;
    // Which way the lines read on the printed page, from the top left.
    const QTransform turn = EnvelopeGeometry::transform(envelope, setup);
    const QPointF along = turn.map(QPointF(1, 0)) - turn.map(QPointF(0, 0));
    const bool startsLow = vertical ? along.y() < 0 : along.x() > 0;

    const PageWords printedWords = words(printed).value(page);
    const bool letterPoints = !printedWords.isEmpty()
                              && std::all_of(printedWords.cbegin(), printedWords.cend(), [](const Word& word) {
                                     return word.box.width() < 0.5 || word.box.height() < 0.5;
                                 });
    PageWords expected;
    for (const Word& word : own)
        expected.append({word.text, onPrintedPage(letterPoints ? baseline(word.box) : word.box, envelope, setup)});
    const QList<Line> want = lines(expected, vertical);
    const QList<Line> got = lines(printedWords, vertical);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_FALSE(want.isEmpty());
    for (qsizetype i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        const double start = startsLow ? got[i].low - want[i].low : want[i].high - got[i].high;
        const double end = startsLow ? want[i].high - got[i].high : got[i].low - want[i].low; // short of the end
        EXPECT_GE(start, -1.5);
        EXPECT_LE(start, 14);
        if (letterPoints) {
            EXPECT_NEAR(got[i].across, want[i].across, 1.5);
            EXPECT_GE(end, 0);
            EXPECT_LE(end, 20); // the last letter's width
        } else {
            EXPECT_NEAR(got[i].across, want[i].across, 2.5);
            EXPECT_NEAR(end, 0, 1.5);
        }
    }

    const auto document = PrintTest::openPDF(printed);
    ASSERT_TRUE(document);
    const QRectF ink(PrintTest::inkBox(PrintTest::render(*document, page, 72)));
    const QRectF wantInk = onPrintedPage(QRectF(PrintTest::inkBox(ownPicture)), envelope, setup);
    EXPECT_NEAR(ink.left(), wantInk.left(), 2);
    EXPECT_NEAR(ink.top(), wantInk.top(), 2);
    EXPECT_NEAR(ink.right(), wantInk.right(), 2);
    EXPECT_NEAR(ink.bottom(), wantInk.bottom(), 2);
}

struct CupsFixture : EnvelopeFixture {
    PrintEnvironment savedEnvironment = printEnvironment();
    QStringList titles;           // the job titles the model gave
    QStringList preselected;      // the queue the dialog opened on
    std::optional<QString> pick;  // the queue the user picks in the dialog
    QString jobTitle;             // this job's own title, to find its file
    QList<PostalAddress> people;

    ~CupsFixture() override { printEnvironment() = savedEnvironment; }

    void SetUp() override
    {
        if (const auto reason = PrintTest::cupsUnavailable())
            GTEST_SKIP() << reason->toStdString();
        systemPrinters = true;
        start();
        printEnvironment().window = [] { return nullptr; };
        printEnvironment().ask = [this](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                        std::function<void(bool)> answer) {
            titles << choice.title;
            preselected << choice.printer;
            if (pick)
                choice.printer = *pick;
            // Only for finding this job's file among other tests' files.
            choice.title = jobTitle;
            answer(true);
        };
        const QStringList names = {QStringLiteral("Ann Lee"), QStringLiteral("Bob Stone"), QStringLiteral("Cy Marsh")};
        for (int i = 0; i < names.size(); ++i)
            people << person(names[i], QStringLiteral("%1 Bay Road").arg(12 + i), QStringLiteral("Portland"),
                             QStringLiteral("9720%1").arg(i + 1));
        EnvelopeBook book = envelopes->book();
        book.addresses = people;
        book.returnAddress = person(QStringLiteral("Dee Park"), QStringLiteral("5 Hill Lane"));
        envelopes->setBook(book);
    }

    void choose(const QString& queue) { model->printers().setChosen(queue); }

    // Prints every listed envelope and returns the file cups-pdf made of it.
    std::optional<QString> print(const QString& queue)
    {
        jobTitle = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-envelopes"));
        envelopes->request(EnvelopeModel::Action::print);
        return PrintTest::waitForPrintedPDF(queue, jobTitle);
    }

    // The envelopes' own PDF: every envelope at its size, unturned.
    QString ownPDF()
    {
        QList<QStringList> blocks;
        for (const PostalAddress& address : std::as_const(people))
            blocks << envelopes->block(address);
        const auto data = EnvelopeExport::pdf(blocks, envelopes->book().returnLines(), envelopes->design(), false);
        EXPECT_TRUE(data.has_value());
        const QString path = folder.path("envelopes.pdf");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data.value_or(QByteArray()));
        return path;
    }

    // The printed file holds the three envelopes at the page size of
    // `setup`'s feed, each placed as `setup` says.
    void expectEnvelopes(const QString& printed, const EnvelopePrinterSetup& setup)
    {
        const QSizeF envelope = envelopes->envelopeSize().qSize();
        const QSizeF paper = EnvelopeGeometry::paper(envelope, setup.feed);
        EXPECT_EQ(qpdfPageCount(printed), 3);
        EXPECT_EQ(pageSizes(printed), QList<QSizeF>(3, paper));
        const QString own = ownPDF();
        const QList<PageWords> ownWords = words(own);
        const auto ownDocument = PrintTest::openPDF(own);
        ASSERT_TRUE(ownDocument);
        ASSERT_EQ(ownWords.size(), 3);
        for (int page = 0; page < 3; ++page)
            expectPlaced(printed, page, ownWords[page], PrintTest::render(*ownDocument, page, 72), envelope, setup);
    }
};

} // namespace

TEST_F(CupsFixture, ThreeA7EnvelopesArriveWideWithTheAddressInPlace)
{
    choose(PrintTest::officeQueue);
    const auto printed = print(PrintTest::officeQueue);
    ASSERT_TRUE(printed) << "nothing arrived";
    EXPECT_EQ(titles, QStringList{"3 Envelopes"});
    EXPECT_EQ(preselected, QStringList{PrintTest::officeQueue});
    EXPECT_EQ(envelopes->envelopeSize().qSize(), QSizeF(522, 378)); // A7
    expectEnvelopes(*printed, {EnvelopeFeed::wide, 0, 0});
    EXPECT_EQ(envelopes->justPrinted(), (QList<QUuid>{people[0].id, people[1].id, people[2].id}));
}

TEST_F(CupsFixture, AQueueSetToTurnLeftWithANudgeGetsTallPagesWithTheAddressMoved)
{
    choose(PrintTest::officeQueue);
    const EnvelopePrinterSetup setup{EnvelopeFeed::turnedLeft, 9, -12};
    envelopes->setPrinterSetup(setup.feed, setup.offsetX, setup.offsetY);
    ASSERT_EQ(envelopes->currentPrinterName(), PrintTest::officeQueue);
    const auto printed = print(PrintTest::officeQueue);
    ASSERT_TRUE(printed) << "nothing arrived";
    expectEnvelopes(*printed, setup); // 378 × 522
}

TEST_F(CupsFixture, ALabelPrinterChosenInTheDialogBringsItsNudgeButNotItsFeed)
{
    choose(PrintTest::labelQueue);
    envelopes->setPrinterSetup(EnvelopeFeed::turnedRight, 18, 9);
    choose(PrintTest::officeQueue);
    envelopes->setPrinterSetup(EnvelopeFeed::wide, -6, 4);
    pick = PrintTest::labelQueue;
    const auto printed = print(PrintTest::labelQueue);
    ASSERT_TRUE(printed) << "nothing arrived at the queue chosen in the dialog";
    EXPECT_EQ(preselected, QStringList{PrintTest::officeQueue});
    // The office queue's wide feed, the label printer's nudge.
    expectEnvelopes(*printed, {EnvelopeFeed::wide, 18, 9});
}

TEST_F(CupsFixture, AQueueThatRefusesJobsIsToldAndNoEnvelopeCountsAsSent)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::closedQueue}))
        GTEST_SKIP() << reason->toStdString();
    choose(PrintTest::closedQueue);
    struct Road {
        const char* name;
        QString title;
        std::function<void()> print;
    };
    const QList<Road> roads = {
        {"envelopes", QStringLiteral("3 Envelopes"), [&] { envelopes->request(EnvelopeModel::Action::print); }},
        {"back flaps", QStringLiteral("3 Back Flaps"), [&] { envelopes->printBackFlaps(); }},
        {"the alignment sheet", QStringLiteral("Envelope Alignment Sheet"), [&] { envelopes->printAlignmentSheet(); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        model->setMessage(std::nullopt);
        preselected.clear();
        road.print();
        EXPECT_EQ(preselected, QStringList{PrintTest::closedQueue});
        const auto told = model->message();
        EXPECT_TRUE(told) << "the refusal went unsaid";
        if (told) {
            EXPECT_EQ(told->title, PrintTest::refusedTitle(road.title));
            EXPECT_EQ(told->detail, PrintTest::refusedDetail());
        }
        EXPECT_FALSE(envelopes->justPrinted()); // nothing to mark as sent
    }
}
