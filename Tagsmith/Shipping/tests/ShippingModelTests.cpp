// The converter's model without windows: stored settings, opening and
// scanning, crop and turn editing with undo, and the barcode checks.
#include "ShippingTestSupport.h"

#include "Core/Json.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"
#include "Shipping/QuarterTurns.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <future>
#include <thread>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

TEST_F(ShippingFixture, OptionsAreStoredAndReadBack)
{
    EXPECT_EQ(shipping.options(), ShippingOptions{});
    EXPECT_TRUE(stored().isEmpty()); // nothing written until set

    QSignalSpy changed(&shipping, &ShippingModel::optionsChanged);
    shipping.setOptions(ShippingOptions{});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(stored().isEmpty()); // an equal value is stored all the same

    ShippingOptions options;
    options.packingSlips = true;
    options.size = LabelSize::millimeters(100, 150);
    shipping.setOptions(options);
    EXPECT_EQ(changed.size(), 1);

    // A partial stored value reads with defaults and is written back whole.
    folder.settings->setValue(ShippingModel::optionsKey, QByteArray(R"({"preset":"wholePage"})"));
    auto second = folder.make();
    auto& again = dynamic_cast<ShippingModel&>(second->shipping());
    EXPECT_EQ(again.options().preset, ShippingPreset::wholePage);
    EXPECT_TRUE(stored().contains("\"print\""));

    // Unreadable: defaults, and the stored bytes stay.
    folder.settings->setValue(ShippingModel::optionsKey, QByteArray(R"({"preset":"topRight"})"));
    auto third = folder.make();
    EXPECT_EQ(dynamic_cast<ShippingModel&>(third->shipping()).options(), ShippingOptions{});
    EXPECT_EQ(stored(), QByteArray(R"({"preset":"topRight"})"));
}

TEST_F(ShippingFixture, OpeningScansAndChecksEveryLabel)
{
    const QUuid before = shipping.documentID();
    loadLabel();
    EXPECT_NE(shipping.documentID(), before);
    EXPECT_EQ(model->tab(), BenchModel::Tab::shipping);
    EXPECT_EQ(shipping.pageCount(), 1);
    EXPECT_EQ(shipping.pageSizes(), QList<QSizeF>{QSizeF(612, 792)});
    EXPECT_EQ(shipping.selected(), 0);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Open Shipping Label"));
    ASSERT_TRUE(checksDone());
    EXPECT_TRUE(shipping.checks().value(0).isOK()) << shipping.checks().value(0).summary().toStdString();

    const QUuid opened = shipping.documentID();
    stack.undo();
    EXPECT_FALSE(shipping.hasPDF());
    EXPECT_TRUE(shipping.items().isEmpty());
    EXPECT_TRUE(shipping.fileName().isEmpty());
    EXPECT_NE(shipping.documentID(), opened);
    stack.redo();
    EXPECT_TRUE(shipping.hasPDF());
    EXPECT_EQ(shipping.items().size(), 1);
}

TEST_F(ShippingFixture, PagesPastThoseScannedAreNamedWithOrWithoutALabel)
{
    // 201 label-size pages, blank but for labels on the pages given (from 0).
    const auto document = [](const QList<int>& labelled) {
        const auto bytes = PdfPages::make(ShippingSamples::labelSize, ShippingDetector::maxPages + 1,
                                          [&](std::int64_t i, Canvas& canvas) {
                                              if (labelled.contains(int(i)))
                                                  ShippingSamples::drawLabel(
                                                      canvas, QRectF(QPointF(0, 0), ShippingSamples::labelSize),
                                                      QuarterTurn::none, i + 1);
                                          });
        return bytes.value_or(QByteArray());
    };
    const QString pastTheEnd =
        QStringLiteral("Only the first 200 pages were looked at; page 201 wasn’t. Open it as a PDF of its own.");
    struct Case {
        QList<int> labelled;
        qsizetype found;
        QString title;
        const char* why;
    };
    const Case cases[] = {
        {{200}, 0, QStringLiteral("No label was found in “label.pdf”"), "the only label past page 200"},
        {{0, 200}, 1, ShippingJob::missedTitle, "a label on page 1 as well"},
    };
    for (const Case& c : cases) {
        model->setMessage(std::nullopt);
        shipping.load(document(c.labelled), QStringLiteral("label.pdf"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 300000)) << c.why;
        EXPECT_EQ(shipping.items().size(), c.found) << c.why;
        ASSERT_TRUE(model->message()) << c.why;
        EXPECT_EQ(model->message()->title, c.title) << c.why;
        EXPECT_EQ(model->message()->detail, pastTheEnd) << c.why;
    }
}

TEST_F(ShippingFixture, RefusedFilesAreWorded)
{
    folder.write(QStringLiteral("junk.pdf"), "not a pdf at all");
    shipping.open(folder.path(QStringLiteral("junk.pdf")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.opening(); }, 10000));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, QStringLiteral("“junk.pdf” couldn’t be read"));
    EXPECT_FALSE(shipping.hasPDF());
}

TEST_F(ShippingFixture, CropsAreClippedRoundedAndRemembered)
{
    loadLabel();
    const int steps = stack.count();
    shipping.adjustCrop(0, QRectF(-10.4, 20.5, 300.2, 200.6));
    EXPECT_TRUE(sameRect(shipping.items()[0].crop, QRectF(0, 21, 290, 201)));
    EXPECT_TRUE(shipping.items()[0].remembered);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Adjust Crop"));
    EXPECT_TRUE(shipping.memory()[shipping.items()[0].layoutKey]);
    EXPECT_TRUE(CropMemory::load(folder.path(QStringLiteral("layouts.json"))) == shipping.memory());

    // Too narrow before rounding, or unchanged after it: nothing happens.
    shipping.adjustCrop(0, QRectF(0, 0, 17.9, 300));
    shipping.adjustCrop(0, QRectF(0.2, 20.7, 289.9, 200.8));
    shipping.adjustCrop(7, QRectF(0, 0, 100, 100));
    EXPECT_EQ(stack.count(), steps + 1);

    stack.undo();
    EXPECT_FALSE(shipping.memory()[shipping.items()[0].layoutKey]);
    EXPECT_FALSE(shipping.items()[0].remembered);
    EXPECT_EQ(shipping.pageSize(5), QSizeF(612, 792));
}

TEST_F(ShippingFixture, ADamagedCropMemoryIsMovedAsideBeforeItIsReplaced)
{
    const QByteArray damaged = "{\"entries\": not what we write";
    folder.write(QStringLiteral("layouts.json"), damaged);
    auto second = folder.make();
    auto& again = dynamic_cast<ShippingModel&>(second->shipping());
    again.load(LabelPdfs::make(LabelPdfs::Case::letterTopHalf), QStringLiteral("label.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again.scanning(); }, 20000));
    ASSERT_FALSE(again.items().isEmpty());
    again.adjustCrop(0, QRectF(10, 20, 300, 200));

    QFile aside(folder.path(QStringLiteral("layouts.json.bad")));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);
    EXPECT_EQ(CropMemory::load(folder.path(QStringLiteral("layouts.json"))), again.memory());
    ASSERT_TRUE(second->message());
    EXPECT_EQ(second->message()->title, QStringLiteral("The remembered crops couldn’t be read"));
    EXPECT_TRUE(second->message()->detail.contains(QStringLiteral("“layouts.json.bad”")));

    // Once aside, later changes just write.
    again.adjustCrop(0, QRectF(10, 20, 320, 200));
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("layouts.json.bad 2"))));
}

TEST_F(ShippingFixture, TurnsResetAndLayouts)
{
    loadLabel();
    const QuarterTurn first = shipping.items()[0].turn;
    const QString key = shipping.items()[0].layoutKey;
    shipping.turn(-1);
    EXPECT_TRUE(shipping.items()[0].remembered);
    EXPECT_EQ(shipping.memory()[key]->turn, QuarterTurns::adding(first, 3));
    // Turned back: the automatic result, not a crop of the user's.
    shipping.turn(+1);
    EXPECT_EQ(shipping.items()[0].turn, first);
    EXPECT_FALSE(shipping.items()[0].remembered);
    EXPECT_FALSE(shipping.memory()[key]);
    for (int i = 0; i < 4; ++i)
        shipping.turn(+1);
    EXPECT_EQ(shipping.items()[0].turn, first);
    EXPECT_FALSE(shipping.items()[0].remembered);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Turn Right"));
    stack.undo();
    EXPECT_EQ(shipping.items()[0].turn, QuarterTurns::adding(first, 3));
    EXPECT_TRUE(shipping.items()[0].remembered);
    shipping.turn(+1);

    shipping.resetCrop();
    EXPECT_EQ(stack.undoText(), QStringLiteral("Reset Crop"));
    EXPECT_FALSE(shipping.items()[0].remembered);
    EXPECT_FALSE(shipping.memory()[shipping.items()[0].layoutKey]);

    const QList<ShippingItem> automatic = shipping.items();
    shipping.chooseLayout(ShippingPreset::automatic); // the same: nothing
    EXPECT_EQ(stack.undoText(), QStringLiteral("Reset Crop"));
    shipping.chooseLayout(ShippingPreset::wholePage);
    EXPECT_TRUE(shipping.scanning());
    stack.undo();
    EXPECT_FALSE(shipping.scanning());
    EXPECT_EQ(shipping.options().preset, ShippingPreset::automatic);
    EXPECT_TRUE(stored().contains("\"automatic\""));
    QTest::qWait(300); // the void scan's result, if any, must not land
    EXPECT_EQ(shipping.items(), automatic);
}

TEST_F(ShippingFixture, ANewSharpnessRechecksEveryLabel)
{
    loadLabel(LabelPdfs::Case::sideBySide);
    ASSERT_TRUE(checksDone());
    ShippingOptions options = shipping.options();
    options.print.dpi = 300;
    shipping.setOptions(options);
    EXPECT_TRUE(shipping.checks().isEmpty());
    ASSERT_TRUE(checksDone());
    // Packing slips alone only store the settings.
    options.packingSlips = true;
    shipping.setOptions(options);
    EXPECT_EQ(shipping.checks().size(), 2);
}

// A PDF opened while the labels of the one before are still being checked
// is checked next, not after every label of that one.
TEST_F(ShippingFixture, AnotherPDFIsCheckedBeforeTheRestOfTheOneBefore)
{
    // However slowly this build checks a label, every check ends in a result.
    VodudAde::PdfWorkerLimits limits;
    limits.pageDeadline = std::chrono::minutes(5);
    shipping.setWorkerLimits(limits);
    const auto checkedIn = [&](const auto& open) {
        QElapsedTimer clock;
        clock.start();
        open();
        EXPECT_TRUE(checksDone(600000));
        return clock.elapsed();
    };
    // What this machine takes just now for one slow label, and for the label
    // opened after: the wait allowed is a few times both, far less than the
    // checks of every label before.
    const qint64 slowOne = checkedIn(
        [&] { shipping.load(LabelPdfs::slowPages(1), QStringLiteral("one.pdf"), wholePages(1)); });
    const qint64 labelAlone = checkedIn([&] { loadLabel(); });
    constexpr int count = 40;
    shipping.load(LabelPdfs::slowPages(count), QStringLiteral("before.pdf"), wholePages(count));
    const qint64 took = checkedIn([&] { loadLabel(); });
    EXPECT_TRUE(shipping.checks().value(0).isOK());
    EXPECT_LT(took, 3 * (slowOne + labelAlone) + 1000)
        << "one slow label " << slowOne << " ms, the label alone " << labelAlone << " ms";
}

// The document's worker ended from outside in the middle of a scan and of a
// conversion: the tab says the file couldn't be read, undo and the other
// tabs go on, and the next PDF opens in a fresh worker.
TEST_F(ShippingFixture, AWorkerThatDiesRefusesItsDocumentAndNothingElse)
{
    // Killed from outside, as the memory killer does: the reading stopped.
    const QString stopped = QStringLiteral("“label.pdf” couldn’t be read: the reading stopped before it finished.");
    const auto killSoon = [&](int afterMs) {
        return std::async(std::launch::async, [document = shipping.document(), afterMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
            const pid_t pid = document ? document->processId() : 0;
            if (pid > 0)
                ::kill(pid, SIGKILL);
            return pid > 0;
        });
    };

    // In the middle of a scan.
    shipping.load(LabelPdfs::manyPages(60), QStringLiteral("label.pdf"));
    ASSERT_TRUE(shipping.scanning());
    auto killed = killSoon(150);
    ASSERT_TRUE(killed.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, stopped);
    EXPECT_TRUE(shipping.items().isEmpty());
    stack.undo();
    EXPECT_FALSE(shipping.hasPDF());
    model->setTab(BenchModel::Tab::design);
    EXPECT_EQ(model->tab(), BenchModel::Tab::design);

    // In the middle of a conversion.
    model->setMessage(std::nullopt);
    shipping.load(LabelPdfs::manyPages(40), QStringLiteral("label.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 120000));
    ASSERT_EQ(shipping.items().size(), 40);
    const QTemporaryDir out;
    saveAnswer = out.filePath(QStringLiteral("saved.pdf"));
    killed = killSoon(20);
    save();
    ASSERT_TRUE(killed.get());
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, stopped);
    EXPECT_FALSE(QFile::exists(*saveAnswer));
    stack.undo();
    EXPECT_FALSE(shipping.hasPDF());

    model->setMessage(std::nullopt);
    loadLabel();
    EXPECT_EQ(shipping.items().size(), 1);
    EXPECT_FALSE(model->message());
}
