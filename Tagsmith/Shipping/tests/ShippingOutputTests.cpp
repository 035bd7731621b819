// The converter's panels, its print and save requests, the pre-flight and
// the print history, with panels and questions answered in code.
#include "ShippingTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Shipping/BarcodeReader.h"

#include "Shipping/ShippingJob.h"
#include "Model/BuiltIns.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QTimer>
#include <QPdfWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <csignal>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// A Letter page with nothing on it.
QByteArray blankPDF()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    QPainter painter(&writer);
    painter.end();
    return bytes;
}

} // namespace

TEST_F(ShippingFixture, TheOpenPanelOpensTheChosenPDF)
{
    shipping.chooseFile(); // cancelled
    ASSERT_EQ(openPanels.size(), 1);
    EXPECT_EQ(openPanels[0].message, QStringLiteral("Choose a shipping label PDF (8.5 × 11 or A4, or already 4 × 6)."));
    EXPECT_EQ(openPanels[0].prompt, QStringLiteral("Open"));
    EXPECT_FALSE(openPanels[0].folder);
    EXPECT_FALSE(shipping.hasPDF());
    EXPECT_EQ(stack.count(), 0);

    folder.write(QStringLiteral("label.pdf"), LabelPdfs::make(LabelPdfs::Case::fourBySix));
    openAnswer = folder.path(QStringLiteral("label.pdf"));
    shipping.chooseFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.hasPDF() && !shipping.scanning(); }, 20000));
    EXPECT_EQ(shipping.fileName(), QStringLiteral("label.pdf"));
    EXPECT_EQ(shipping.items().size(), 1);
}

TEST_F(ShippingFixture, TheChosenWatchFolderIsStoredAndWatched)
{
    shipping.chooseWatchFolder(); // cancelled
    ASSERT_EQ(openPanels.size(), 1);
    EXPECT_TRUE(openPanels[0].folder);
    EXPECT_EQ(openPanels[0].prompt, QStringLiteral("Watch"));
    EXPECT_TRUE(openPanels[0].message.startsWith(QStringLiteral("Choose the folder your browser saves downloads to.")));
    EXPECT_FALSE(shipping.watchedFolder());
    EXPECT_FALSE(folder.settings->contains(FolderWatch::settingsKey));

    QTemporaryDir downloads;
    openAnswer = downloads.path();
    shipping.chooseWatchFolder();
    EXPECT_EQ(shipping.watchedFolder(), QFileInfo(downloads.path()).absoluteFilePath());
    EXPECT_EQ(folder.settings->value(FolderWatch::settingsKey).toString(),
              QFileInfo(downloads.path()).absoluteFilePath());

    // A folder gone by the time it is stored keeps the one watched.
    openAnswer = downloads.filePath(QStringLiteral("gone"));
    shipping.chooseWatchFolder();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("That folder can’t be watched"));
    EXPECT_EQ(shipping.watchedFolder(), QFileInfo(downloads.path()).absoluteFilePath());
}

TEST_F(ShippingFixture, ARequestWithoutLabelsSaysWhy)
{
    // No PDF: the open panel, and nothing is printed once one is chosen.
    shipping.start(ShippingModel::Action::print);
    EXPECT_EQ(openPanels.size(), 1);
    EXPECT_FALSE(model->message());

    shipping.load(LabelPdfs::make(LabelPdfs::Case::letterTopHalf), QStringLiteral("label.pdf"));
    ASSERT_TRUE(shipping.scanning());
    shipping.start(ShippingModel::Action::print);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("No label to print"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("Still looking for the label. Try again in a moment."));

    shipping.load(blankPDF(), QStringLiteral("blank.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));
    ASSERT_TRUE(shipping.items().isEmpty());
    shipping.start(ShippingModel::Action::export_);
    EXPECT_EQ(model->message()->title, QStringLiteral("No label to print"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("No label was found in this PDF."));
    EXPECT_TRUE(savePanels.isEmpty());
}

TEST_F(ShippingFixture, LostBarcodesAskFirst)
{
    // Modules too thin for 203 dpi: the label's barcode is lost.
    loadLabel(LabelPdfs::Case::thinModules);
    ASSERT_TRUE(checksDone());
    ASSERT_FALSE(shipping.checks().value(shipping.items()[0].id).isOK());
    QSignalSpy asked(&shipping, &ShippingModel::pendingLostChanged);
    shipping.start(ShippingModel::Action::export_);
    ASSERT_TRUE(shipping.pendingLost());
    EXPECT_EQ(shipping.pendingLost()->lost, 1);
    EXPECT_EQ(shipping.pendingLost()->action, ShippingModel::Action::export_);
    EXPECT_EQ(shipping.pendingLost()->items, shipping.items());
    EXPECT_TRUE(savePanels.isEmpty()); // nothing until answered

    // The same request again is a new question.
    const QUuid first = shipping.pendingLost()->id;
    shipping.start(ShippingModel::Action::export_);
    EXPECT_NE(shipping.pendingLost()->id, first);
    shipping.setPendingLost(std::nullopt); // "Cancel"
    EXPECT_EQ(asked.size(), 3);
    EXPECT_TRUE(savePanels.isEmpty());
}

namespace {

// The source after `edit` changed it (its first page given).
QByteArray edited(const QByteArray& source, const std::function<void(QPDF&, QPDFObjectHandle page)>& edit)
{
    QPDF pdf;
    pdf.processMemoryFile("source", source.constData(), size_t(source.size()));
    edit(pdf, QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle());
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// The source with one annotation added to its first page.
QByteArray annotated(const QByteArray& source, const char* annotation)
{
    return edited(source, [annotation](QPDF& pdf, QPDFObjectHandle page) {
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        annots.appendItem(pdf.makeIndirectObject(QPDFObjectHandle::parse(annotation)));
        page.replaceKey("/Annots", annots);
    });
}

// The source with a printing stamp on its first page that belongs to a
// layer the document doesn't list: a viewer may hide it, the printout shows it.
QByteArray onAnUnlistedLayer(const QByteArray& source)
{
    return edited(source, [](QPDF& pdf, QPDFObjectHandle page) {
        QPDFObjectHandle layer = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /OCG /Name (Unlisted) >>"));
        QPDFObjectHandle look = pdf.newStream("0 0 10 10 re f");
        look.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>"));
        QPDFObjectHandle stamp =
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Stamp /F 4 /Rect [10 10 20 20] /AP << >> >>");
        stamp.replaceKey("/OC", layer);
        stamp.getKey("/AP").replaceKey("/N", look);
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        annots.appendItem(pdf.makeIndirectObject(stamp));
        page.replaceKey("/Annots", annots);
        pdf.getRoot().replaceKey("/OCProperties", QPDFObjectHandle::parse("<< /OCGs [] /D << >> >>"));
    });
}

int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput() + process.readAllStandardError();
    return process.exitCode();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The PDF as only printing is allowed.
QByteArray printOnly(const QByteArray& source)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
    QFile file(plain);
    file.open(QIODevice::WriteOnly);
    file.write(source);
    file.close();
    run(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                                 QStringLiteral("--modify=none"), QStringLiteral("--extract=n"), QStringLiteral("--"),
                                 plain, locked});
    return readFile(locked);
}

} // namespace

TEST_F(ShippingFixture, SavingWritesTheConvertedPDF)
{
    loadLabel(LabelPdfs::Case::letterTopHalf);
    QTemporaryDir out;
    saveAnswer = out.filePath(QStringLiteral("saved.pdf"));
    save();
    ASSERT_EQ(savePanels.size(), 1);
    EXPECT_EQ(savePanels[0].suggestedName, QStringLiteral("label – 4 × 6 in.pdf"));
    EXPECT_EQ(savePanels[0].message, QStringLiteral("Save the label as a 4 × 6 in PDF."));
    EXPECT_EQ(savePanels[0].extension, QStringLiteral("pdf"));
    EXPECT_FALSE(model->message());

    const QByteArray saved = readFile(*saveAnswer);
    // The same file the engine makes, but for the times the PDF writer
    // stamps into it (its metadata dates and the document id).
    const auto timeless = [](const QByteArray& pdf) {
        QString text = QString::fromLatin1(pdf);
        text.replace(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[^<\"]*")),
                     QStringLiteral("T"));
        text.replace(QRegularExpression(QStringLiteral("/ID\\s*\\[\\s*<[0-9a-fA-F]*>\\s*<[0-9a-fA-F]*>\\s*\\]")),
                     QStringLiteral("/ID"));
        return text;
    };
    const auto made = ShippingJob::pdf(shipping.pdf(), shipping.items(), shipping.options(), std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_EQ(timeless(saved), timeless(*made));
    QByteArray report;
    EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), *saveAnswer}, &report), 0) << report.constData();
    EXPECT_EQ(run(QStringLiteral("pdfinfo"), {*saveAnswer}, &report), 0);
    EXPECT_FALSE(report.contains("Syntax Error")) << report.constData();
    model->waitForHistoryWrites();
    EXPECT_TRUE(model->history().isEmpty()); // saving isn't printing

    // Nowhere to write: said, and nothing else changes.
    saveAnswer = out.filePath(QStringLiteral("saved.pdf/inside.pdf"));
    save();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The PDF couldn’t be saved"));

    // Three labels with packing slips are counted as labels, not pages.
    ShippingOptions options = shipping.options();
    options.packingSlips = true;
    options.size = LabelSize::millimeters(100, 150);
    shipping.setOptions(options);
    load(LabelPdfs::manyPages(3), QStringLiteral("three.pdf"));
    saveAnswer.reset();
    save();
    ASSERT_EQ(savePanels.size(), 3);
    EXPECT_EQ(savePanels[2].suggestedName, QStringLiteral("three – 100 × 150 mm.pdf"));
    EXPECT_EQ(savePanels[2].message, QStringLiteral("Save 3 labels as a PDF, one per page."));
}

TEST_F(ShippingFixture, APrintOnlySourceIsRefusedBeforeAnyPanel)
{
    const QByteArray locked = printOnly(LabelPdfs::make(LabelPdfs::Case::letterTopHalf));
    ASSERT_FALSE(locked.isEmpty());
    load(locked);
    save();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("No PDF can be saved"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("“label.pdf” can be printed, but its owner’s protection doesn’t "
                                                       "allow saving a new PDF of it."));
    EXPECT_TRUE(savePanels.isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

// Saving a document slow to convert leaves the window free and shows that it
// is converting. Past the document's time the labels made by then are
// offered, with the rest named in the question; a time that ends before the
// first label makes none, says so and opens no panel.
TEST_F(ShippingFixture, ASlowSaveKeepsTheLabelsMadeInItsTime)
{
    using namespace std::chrono_literals;
    constexpr int count = 60; // each takes a good part of a second to convert
    const QByteArray slow = LabelPdfs::slowPages(count);
    const QList<ShippingItem> items = wholePages(count);
    PdfWorkerLimits limits;
    // Time enough to open the document and make the first labels on a busy
    // machine, not enough for all.
    limits.documentBudget = 5s;
    shipping.setWorkerLimits(limits);
    shipping.load(slow, QStringLiteral("slow.pdf"), items);
    ASSERT_EQ(shipping.items().size(), count);
    QTemporaryDir out;
    saveAnswer = out.filePath(QStringLiteral("slow.pdf"));

    shipping.start(ShippingModel::Action::export_);
    EXPECT_TRUE(shipping.converting()); // the request came back at once
    EXPECT_TRUE(questions.isEmpty());
    // A machine too busy to give the worker its time ends the wait at the
    // worker's own backstop, several times the time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.converting(); }, 180000));
    EXPECT_FALSE(model->message());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("Before you save"));
    EXPECT_TRUE(questions[0].text.startsWith(
        QStringLiteral("Converting this PDF took too long, so the ")))
        << questions[0].text.toStdString();
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral(" labels on pages "))) << questions[0].text.toStdString();
    ASSERT_EQ(savePanels.size(), 1);
    QPDF saved;
    const QByteArray bytes = readFile(*saveAnswer);
    saved.processMemoryFile("saved", bytes.constData(), std::size_t(bytes.size()));
    const int pages = int(QPDFPageDocumentHelper(saved).getAllPages().size());
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, count);
    EXPECT_EQ(savePanels[0].message, pages == 1 ? QStringLiteral("Save the label as a 4 × 6 in PDF.")
                                                : QStringLiteral("Save %1 labels as a PDF, one per page.").arg(pages));
    QByteArray report;
    EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), *saveAnswer}, &report), 0) << report.constData();

    // No time at all: a time of a moment would hold on how finely the
    // system counts processor time (some count in hundredths of a second).
    limits.documentBudget = 0ms;
    shipping.setWorkerLimits(limits);
    shipping.load(slow, QStringLiteral("slow.pdf"), items);
    save();
    EXPECT_EQ(savePanels.size(), 1);
    EXPECT_EQ(questions.size(), 1) << questions.last().text.toStdString();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("The labels couldn’t be converted"));

    // Quitting in the middle of a conversion doesn't wait for its time, nor
    // for a check under way on the PDF open before, held up in its worker.
    shipping.setWorkerLimits({});
    shipping.load(slow, QStringLiteral("before.pdf"), items);
    // Once the first label is checked the next one's check is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.checks().isEmpty(); }, 300000));
    const pid_t before = shipping.document()->processId();
    ASSERT_GT(before, 0);
    ::kill(before, SIGSTOP);
    QElapsedTimer opening;
    opening.start();
    shipping.load(slow, QStringLiteral("slow.pdf"), items);
    EXPECT_LT(opening.elapsed(), 3000); // the window didn't wait for that check
    shipping.start(ShippingModel::Action::export_);
    ASSERT_TRUE(shipping.converting());
    QTest::qWait(300);
    QElapsedTimer quitting;
    quitting.start();
    model.reset();
    // The conversion alone would go on for 13 s and more, the check until
    // its 10 s deadline.
    EXPECT_LT(quitting.elapsed(), 3000);
}

namespace {

// Prints go to a PDF file through the print road, answered in code.
struct PrintFixture : ShippingFixture {
    PrintEnvironment saved = printEnvironment();
    QTemporaryDir out;
    QString printed = out.filePath(QStringLiteral("printed.pdf"));
    // The print queue the dialog chooses; none prints to `printed`.
    std::optional<QString> queue;
    bool accept = true;
    int asked = 0;

    PrintFixture()
    {
        printEnvironment().window = [] { return nullptr; };
        printEnvironment().ask = [this](PrintChoice& choice, const PrintPanelOptions&, QWidget*,
                                        std::function<void(bool)> answer) {
            ++asked;
            if (queue) {
                choice.printer = *queue;
            } else {
                QFile::remove(printed);
                choice.outputFileName = printed;
            }
            answer(accept);
        };
    }
    ~PrintFixture() override { printEnvironment() = saved; }

    struct Page {
        QSizeF size;
        QString payloads; // sorted, comma-separated
        bool upright = true; // every linear barcode reads left to right
    };
    // The pages printed, their barcodes read at twice the printer's 203 dpi.
    static QList<Page> pages(const Poppler::Document& document)
    {
        QList<Page> result;
        for (int page = 0; page < document.numPages(); ++page) {
            Page p;
            p.size = PrintTest::pageSize(document, page);
            QStringList payloads;
            for (const FoundBarcode& found : BarcodeReader::read(PrintTest::render(document, page, 406))) {
                payloads << found.payload;
                p.upright = p.upright && (!found.isLinear || std::abs(found.degrees) < 2);
            }
            payloads.sort();
            p.payloads = payloads.join(u',');
            result.append(p);
        }
        return result;
    }
    // The two labels of the side-by-side Letter page: 4 × 6 in pages, each
    // with its own barcodes, read upright.
    static void expectTwoLabels(const QList<Page>& printed)
    {
        ASSERT_EQ(printed.size(), 2);
        for (const auto& page : printed) {
            EXPECT_EQ(page.size, QSizeF(288, 432));
            EXPECT_TRUE(page.payloads.contains(QStringLiteral("TEST"))) << page.payloads.toStdString();
            EXPECT_TRUE(page.upright);
        }
        EXPECT_NE(printed[0].payloads, printed[1].payloads);
    }
    QList<Page> pages()
    {
        const auto document = PrintTest::openPDF(printed);
        return document ? pages(*document) : QList<Page>();
    }
};

// The same requests printed through the local CUPS server's PDF queue
// (scripts/cups-test-env); skipped when no server runs. Each test opens its
// PDF under a name of its own: the queue names its files after the job.
struct CupsFixture : PrintFixture {
    const QString name = PrintTest::uniqueTitle(QStringLiteral("Tagsmith-shipping"));
    QSet<QString> before;

    void SetUp() override
    {
        if (const auto reason = PrintTest::cupsUnavailable())
            GTEST_SKIP() << reason->toStdString();
        queue = PrintTest::officeQueue;
    }
    // Prints the open labels, or does `print`, and reads what arrived.
    QList<Page> arrived(const std::function<void()>& print)
    {
        before = PrintTest::printedFiles(*queue);
        print();
        const auto document = PrintTest::nextPrinted(*queue, name, before);
        if (!document) {
            ADD_FAILURE() << "nothing arrived from " << queue->toStdString();
            return {};
        }
        return pages(*document);
    }
};

} // namespace

TEST_F(PrintFixture, LabelsPrintAtTheLabelSizeAndAreRecorded)
{
    loadLabel(LabelPdfs::Case::sideBySide);
    ASSERT_EQ(shipping.items().size(), 2);
    shipping.start(ShippingModel::Action::print);
    ASSERT_EQ(asked, 1);
    const auto upright = pages();
    ASSERT_NO_FATAL_FAILURE(expectTwoLabels(upright));

    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 1);
    const PrintRecord record = model->history()[0];
    EXPECT_EQ(record.kind, PrintRecord::Kind::shipping);
    EXPECT_EQ(record.title, QStringLiteral("label.pdf"));
    EXPECT_EQ(record.detail, QStringLiteral("4 × 6 in"));
    EXPECT_EQ(record.count, 2);
    const auto job = model->printHistory().job(record.id);
    ASSERT_TRUE(job && job->shippingJob());
    EXPECT_EQ(job->shippingJob()->items, shipping.items());
    EXPECT_EQ(model->printHistory().pdf(record.id), shipping.pdf());

    // Sideways: the pages turn, the barcodes still read.
    ShippingOptions options = shipping.options();
    options.print.rotate = true;
    shipping.setOptions(options);
    shipping.start(ShippingModel::Action::print);
    const auto sideways = pages();
    ASSERT_EQ(sideways.size(), 2);
    EXPECT_EQ(sideways[0].size, QSizeF(432, 288));
    EXPECT_EQ(sideways[0].payloads, upright[0].payloads);

    // A cancelled print adds no record.
    accept = false;
    shipping.start(ShippingModel::Action::print);
    model->waitForHistoryWrites();
    EXPECT_EQ(model->history().size(), 2);
}

// A page that takes past its deadline is left out and named, not the file,
// wherever it lies: the scan finds the other labels and names the page as
// the document's time names the pages it leaves unread, and they print and
// save. A job whose label lies on such a page prints and
// saves its other labels, with that one named as left out.
TEST_F(PrintFixture, ASlowPageIsLeftOutNotTheFile)
{
    using namespace std::chrono_literals;
    PdfWorkerLimits limits;
    limits.pageDeadline = 4s; // a label page reads well within it; the stalled one never ends
    shipping.setWorkerLimits(limits);
    constexpr int labels = 3;
    QTemporaryDir out;
    const struct {
        const char* order;
        QList<int> stalled;
        QString named;
    } orders[] = {
        {"first", {0}, QStringLiteral("Page 1 takes too long to read")},
        {"in the middle", {1}, QStringLiteral("Page 2 takes too long to read")},
        {"last", {labels}, QStringLiteral("Page 4 takes too long to read")},
        {"several", {0, labels + 1}, QStringLiteral("Pages 1, 5 take too long to read")},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.order);
        const QByteArray data = LabelPdfs::withStalledPages(labels, order.stalled);
        shipping.load(data, QStringLiteral("slow.pdf"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 60000));
        EXPECT_EQ(shipping.items().size(), labels);
        ASSERT_TRUE(model->message());
        EXPECT_EQ(model->message()->title, QStringLiteral("Not every page was read"));
        EXPECT_TRUE(model->message()->detail.contains(order.named)) << model->message()->detail.toStdString();
        ASSERT_TRUE(shipping.document());
        EXPECT_FALSE(shipping.document()->failure());
        ASSERT_TRUE(checksDone(60000));

        model->setMessage(std::nullopt);
        questions.clear();
        shipping.start(ShippingModel::Action::print);
        EXPECT_EQ(pages().size(), labels);
        EXPECT_FALSE(model->message()) << model->message()->title.toStdString();
        EXPECT_TRUE(questions.isEmpty());

        saveAnswer = out.filePath(QStringLiteral("slow-%1.pdf").arg(order.stalled.size() * 10 + order.stalled[0]));
        savePanels.clear();
        save();
        EXPECT_FALSE(model->message());
        ASSERT_EQ(savePanels.size(), 1);
        QPDF saved;
        const QByteArray bytes = readFile(*saveAnswer);
        saved.processMemoryFile("saved", bytes.constData(), std::size_t(bytes.size()));
        EXPECT_EQ(QPDFPageDocumentHelper(saved).getAllPages().size(), std::size_t(labels));
    }

    // A job printed again whose second label lies on the stalled page: its
    // check finds the page too slow; print and save leave it out and say so.
    const QByteArray data = LabelPdfs::withStalledPages(labels, {1});
    shipping.load(data, QStringLiteral("again.pdf"), wholePages(labels + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.document() && shipping.document()->isSlow(1); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.checks().size() == labels; }, 60000));
    const QString leftOut = QStringLiteral("Converting this PDF took too long, so the label on page 2 is left out. "
                                           "Open the PDF in a PDF viewer, print it to PDF, then open that.");
    model->setMessage(std::nullopt);
    questions.clear();
    shipping.start(ShippingModel::Action::print);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].title, QStringLiteral("Before you print"));
    EXPECT_TRUE(questions[0].text.startsWith(leftOut)) << questions[0].text.toStdString();
    EXPECT_EQ(pages().size(), labels);
    EXPECT_FALSE(model->message());
    model->waitForHistoryWrites();
    ASSERT_FALSE(model->history().isEmpty());
    EXPECT_EQ(model->history()[0].count, labels) << "the record holds the labels printed";

    questions.clear();
    savePanels.clear();
    saveAnswer = out.filePath(QStringLiteral("again.pdf"));
    save();
    EXPECT_FALSE(model->message());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].text.startsWith(leftOut)) << questions[0].text.toStdString();
    ASSERT_EQ(savePanels.size(), 1);
    QPDF saved;
    const QByteArray bytes = readFile(*saveAnswer);
    saved.processMemoryFile("saved", bytes.constData(), std::size_t(bytes.size()));
    EXPECT_EQ(QPDFPageDocumentHelper(saved).getAllPages().size(), std::size_t(labels));
}

TEST_F(PrintFixture, AJobPrintsAgainFromItsCopy)
{
    loadLabel(LabelPdfs::Case::fourBySix);
    load(LabelPdfs::manyPages(3), QStringLiteral("three.pdf"));
    ASSERT_EQ(shipping.items().size(), 3);
    shipping.start(ShippingModel::Action::print);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 1);
    const PrintRecord first = model->history()[0];

    // Labels 2 to 5 of three: two pages, a record of its own with those two.
    stack.undo(); // the converter's own PDF doesn't matter
    model->reprint(first, 2, 5, false);
    const auto again = pages();
    ASSERT_EQ(again.size(), 2);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 2);
    const PrintRecord second = model->history()[0];
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.count, 2);
    EXPECT_EQ(second.title, QStringLiteral("three.pdf"));
    const auto job = model->printHistory().job(second.id);
    ASSERT_TRUE(job && job->shippingJob());
    const auto printedFirst = model->printHistory().job(first.id);
    ASSERT_TRUE(printedFirst && printedFirst->shippingJob());
    EXPECT_EQ(job->shippingJob()->items, printedFirst->shippingJob()->items.mid(1, 2));
    EXPECT_EQ(shipping.fileName(), QStringLiteral("label.pdf")); // the open PDF stays

    // Opened again (read off the GUI thread): its labels as printed, no scan.
    model->openJob(second);
    EXPECT_TRUE(shipping.opening());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.opening(); }, 20000));
    EXPECT_EQ(shipping.fileName(), QStringLiteral("three.pdf"));
    EXPECT_FALSE(shipping.scanning());
    EXPECT_EQ(shipping.items(), job->shippingJob()->items);

    // A copy that no longer opens says so and prints nothing.
    asked = 0;
    shipping.printAgain(QByteArray("not a pdf"), *job->shippingJob(), std::nullopt);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("That job can’t be printed again"));
    EXPECT_EQ(model->message()->detail, QStringLiteral("Its copy of the PDF is missing."));
    EXPECT_EQ(asked, 0);
}

TEST_F(PrintFixture, APrintOnlySourceOnlyGoesToAPrinter)
{
    load(printOnly(LabelPdfs::make(LabelPdfs::Case::letterTopHalf)));
    shipping.start(ShippingModel::Action::print);
    // The dialog's file choice isn't a printer: refused, nothing written.
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("No PDF can be saved"));
    EXPECT_FALSE(QFileInfo::exists(printed) && QFileInfo(printed).size() > 0);
    model->waitForHistoryWrites();
    EXPECT_TRUE(model->history().isEmpty());
}

TEST_F(PrintFixture, ThePreflightStopsWarnsOrGoesOn)
{
    struct Case {
        QByteArray pdf;
        const char* question; // the question's title, when asked
        const char* text;
        bool firstCancels; // else the second button cancels
        const char* why;
    };
    const QByteArray source = LabelPdfs::make(LabelPdfs::Case::letterTopHalf);
    const Case cases[] = {
        {annotated(source, "<< /Type /Annot /Subtype /Square /Rect [10 10 30 30] /F 36 >>"), "Before you print",
         "Page 1: some marks can’t be drawn and will be missing.", false,
         "a mark that prints but isn't shown can't be drawn"},
        {onAnUnlistedLayer(source), "Hidden content may show", "Page 1: content on layers that are off may show.", true,
         "a layer that may be off: going on is the second choice"},
        {annotated(source, "<< /Type /Annot /Subtype /Link /Rect [10 10 30 30] /Dest [0 /Fit] >>"), nullptr, nullptr,
         false, "a link neither stops nor warns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        questions.clear();
        asked = 0;
        load(c.pdf);
        firstButton = c.firstCancels; // the cancelling button, where asked
        shipping.start(ShippingModel::Action::print);
        EXPECT_FALSE(model->message());
        if (c.question) {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_EQ(questions[0].title, QString::fromUtf8(c.question));
            EXPECT_EQ(questions[0].first, c.firstCancels ? QStringLiteral("Cancel") : QStringLiteral("Print"));
            EXPECT_EQ(questions[0].second, c.firstCancels ? QStringLiteral("Print Anyway") : QStringLiteral("Cancel"));
            EXPECT_EQ(questions[0].firstCancels, c.firstCancels);
            EXPECT_TRUE(questions[0].text.contains(QString::fromUtf8(c.text))) << questions[0].text.toStdString();
            EXPECT_EQ(asked, 0); // cancelled
            firstButton = !c.firstCancels;
            shipping.start(ShippingModel::Action::print);
        } else {
            EXPECT_TRUE(questions.isEmpty());
        }
        EXPECT_EQ(asked, 1);
    }

    // A redaction in a stored copy stops printing it again, before any dialog.
    model->waitForHistoryWrites();
    ASSERT_FALSE(model->history().isEmpty());
    const auto job = model->printHistory().job(model->history()[0].id);
    ASSERT_TRUE(job && job->shippingJob());
    asked = 0;
    questions.clear();
    shipping.printAgain(annotated(source, "<< /Type /Annot /Subtype /Redact /Rect [100 500 200 600] >>"),
                        *job->shippingJob(), std::nullopt);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("This label can’t be converted"));
    EXPECT_TRUE(model->message()->detail.startsWith(QStringLiteral("Page 1: redactions are marked")));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(CupsFixture, LabelsArriveAtTheQueueAtTheLabelSize)
{
    load(LabelPdfs::make(LabelPdfs::Case::sideBySide), name + QStringLiteral(".pdf"));
    ASSERT_EQ(shipping.items().size(), 2);
    const auto print = [&] { shipping.start(ShippingModel::Action::print); };
    const auto upright = arrived(print);
    ASSERT_NO_FATAL_FAILURE(expectTwoLabels(upright));

    ShippingOptions options = shipping.options();
    options.print.rotate = true;
    shipping.setOptions(options);
    const auto sideways = arrived(print);
    ASSERT_EQ(sideways.size(), 2);
    for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(sideways[page].size, QSizeF(432, 288));
        EXPECT_EQ(sideways[page].payloads, upright[page].payloads);
    }
    model->waitForHistoryWrites();
    EXPECT_EQ(model->history().size(), 2);
}

TEST_F(CupsFixture, APrintOnlyPDFPrintsThroughTheProtectedPathAndIsNotSaved)
{
    load(printOnly(LabelPdfs::make(LabelPdfs::Case::letterTopHalf)), name + QStringLiteral(".pdf"));
    ASSERT_TRUE(shipping.document()->isPrintOnly());
    const auto printedPages = arrived([&] { shipping.start(ShippingModel::Action::print); });
    ASSERT_EQ(printedPages.size(), 1);
    EXPECT_EQ(printedPages[0].size, QSizeF(288, 432));
    EXPECT_FALSE(printedPages[0].payloads.isEmpty());
    EXPECT_FALSE(model->message());
    model->waitForHistoryWrites();
    EXPECT_EQ(model->history().size(), 1);

    save();
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("No PDF can be saved"));
    EXPECT_TRUE(savePanels.isEmpty());
}

TEST_F(CupsFixture, LabelsTwoToThreeOfAJobPrintAgain)
{
    load(LabelPdfs::manyPages(3), name + QStringLiteral(".pdf"));
    ASSERT_EQ(shipping.items().size(), 3);
    const auto first = arrived([&] { shipping.start(ShippingModel::Action::print); });
    ASSERT_EQ(first.size(), 3);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 1);

    const auto again = arrived([&] { model->reprint(model->history()[0], 2, 3, false); });
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0].payloads, first[1].payloads);
    EXPECT_EQ(again[1].payloads, first[2].payloads);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 2);
    EXPECT_EQ(model->history()[0].count, 2);
    EXPECT_EQ(model->history()[0].title, name + QStringLiteral(".pdf"));
}

TEST_F(CupsFixture, AQueueThatRefusesJobsIsToldAndNothingIsRecorded)
{
    if (const auto reason = PrintTest::cupsUnavailable({PrintTest::closedQueue}))
        GTEST_SKIP() << reason->toStdString();
    queue = PrintTest::closedQueue;
    const struct {
        const char* name;
        QByteArray pdf;
    } cases[] = {
        {"labels", LabelPdfs::make(LabelPdfs::Case::sideBySide)},
        {"labels whose owner allows only printing", printOnly(LabelPdfs::make(LabelPdfs::Case::letterTopHalf))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.pdf, name + QStringLiteral(".pdf"));
        ASSERT_FALSE(shipping.items().isEmpty());
        model->setMessage(std::nullopt);
        asked = 0;
        shipping.start(ShippingModel::Action::print);
        EXPECT_EQ(asked, 1);
        const auto told = model->message();
        EXPECT_TRUE(told) << "the refusal went unsaid";
        if (told) {
            EXPECT_EQ(told->title, PrintTest::refusedTitle(name + QStringLiteral(".pdf")));
            EXPECT_EQ(told->detail, PrintTest::refusedDetail());
        }
        model->waitForHistoryWrites();
        EXPECT_TRUE(model->history().isEmpty());
    }
}

TEST_F(PrintFixture, OnlyCheckedLabelsThatFailedCountAsLost)
{
    // Two labels on the thin-module page: both checks lose the barcode,
    // then the second is moved and its new check hasn't come back.
    loadLabel(LabelPdfs::Case::thinModules);
    ShippingItem second = shipping.items()[0];
    second.id += 1;
    shipping.load(shipping.pdf(), QStringLiteral("label.pdf"), QList<ShippingItem>{shipping.items()[0], second});
    ASSERT_TRUE(checksDone());
    ASSERT_FALSE(shipping.checks().value(second.id).isOK());
    shipping.adjustCrop(1, second.crop.adjusted(0, 0, -4, 0));
    ASSERT_FALSE(shipping.checks().contains(second.id));

    shipping.start(ShippingModel::Action::print);
    ASSERT_TRUE(shipping.pendingLost());
    EXPECT_EQ(shipping.pendingLost()->lost, 1);
    EXPECT_EQ(shipping.pendingLost()->items.size(), 2);
    EXPECT_EQ(asked, 0);
    // Confirmed: both labels print.
    shipping.output(shipping.pendingLost()->action, shipping.pendingLost()->items);
    EXPECT_FALSE(shipping.pendingLost());
    EXPECT_EQ(pages().size(), 2);
}

TEST_F(PrintFixture, TheProgressPanelShowsForMoreThanTenPages)
{
    bool progress = false;
    QTimer look; // runs only while the job lets events through
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            progress = progress || qobject_cast<QProgressDialog*>(window);
    });
    for (const auto& [count, shows] : {std::pair{10, false}, std::pair{11, true}}) {
        SCOPED_TRACE(count);
        load(LabelPdfs::manyPages(count), QStringLiteral("many.pdf"));
        progress = false;
        look.start();
        shipping.output(ShippingModel::Action::print, shipping.items());
        look.stop();
        EXPECT_EQ(pages().size(), count);
        EXPECT_EQ(progress, shows);
    }
}

TEST_F(PrintFixture, APageThatPrintsBlankKeepsTheJobOutOfTheHistory)
{
    loadLabel();
    // At this sharpness the label's picture is too large to make.
    ShippingOptions options = shipping.options();
    options.print.dpi = 3000;
    shipping.setOptions(options);
    shipping.output(ShippingModel::Action::print, shipping.items());
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("Some labels printed blank"));
    EXPECT_TRUE(model->message()->detail.startsWith(QStringLiteral("Page 1 couldn’t be drawn")));
    model->waitForHistoryWrites();
    EXPECT_TRUE(model->history().isEmpty());
}

TEST_F(PrintFixture, TheRecordNamesTheSizeThePackingSlipsAndTheSticker)
{
    const LabelTemplate fragile = *BuiltIns::named(QStringLiteral("Fragile"));
    struct Case {
        LabelPdfs::Case pdf;
        bool slips;
        bool sticker;
        int pages;
        const char* detail;
    };
    const Case cases[] = {
        {LabelPdfs::Case::letterTopHalf, true, true, 3, "4 × 6 in · packing slips · Fragile sticker"},
        {LabelPdfs::Case::fourBySix, true, true, 2, "4 × 6 in · Fragile sticker"}, // no slip to print
        {LabelPdfs::Case::letterTopHalf, false, false, 1, "4 × 6 in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        ShippingOptions options = shipping.options();
        options.packingSlips = c.slips;
        options.sticker = c.sticker ? std::optional(fragile.id) : std::nullopt;
        shipping.setOptions(options);
        loadLabel(c.pdf);
        shipping.output(ShippingModel::Action::print, shipping.items());
        EXPECT_EQ(pages().size(), c.pages);
        model->waitForHistoryWrites();
        ASSERT_FALSE(model->history().isEmpty());
        EXPECT_EQ(model->history()[0].detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(model->history()[0].count, 1);
    }
}

TEST_F(PrintFixture, AStickerDeletedSincePrintsAgainAsStored)
{
    LabelTemplate mine = *BuiltIns::named(QStringLiteral("Fragile"));
    mine.id = QUuid::createUuid();
    mine.name = QStringLiteral("Handle With Care");
    model->setSavedTemplates({mine});
    ShippingOptions options = shipping.options();
    options.sticker = mine.id;
    shipping.setOptions(options);
    loadLabel(LabelPdfs::Case::fourBySix);
    shipping.output(ShippingModel::Action::print, shipping.items());
    EXPECT_EQ(pages().size(), 2);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 1);
    const PrintRecord first = model->history()[0];

    model->setSavedTemplates({});
    // Printed again: the sticker as it was printed.
    model->reprint(first, 1, 1, true);
    EXPECT_EQ(pages().size(), 2);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 2);
    EXPECT_EQ(model->history()[0].detail, QStringLiteral("4 × 6 in · Handle With Care sticker"));
    // A new print names a sticker no longer there: none is printed.
    shipping.output(ShippingModel::Action::print, shipping.items());
    EXPECT_EQ(pages().size(), 1);
    model->waitForHistoryWrites();
    ASSERT_EQ(model->history().size(), 3);
    EXPECT_EQ(model->history()[0].detail, QStringLiteral("4 × 6 in"));
}
