// The main window and its sheets on screens of every size: where the screen
// has room they keep their designed sizes; on a smaller one they fit its
// available area and their content scrolls, every button within reach.
// Each screen is a fresh run of this program on an offscreen platform of
// that size.
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/TagsmithApp.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace TagsmithTest;
using Tagsmith::BenchModel;
using Tagsmith::MainWindow;
using Sheet = MainWindow::Sheet;

namespace {

// The screen a run of this program is asked to check, as "WxH"; empty in
// the ordinary run, whose screen is the platform's default.
const char* const screenVariable = "TAGSMITH_TEST_SCREEN";

struct Designed {
    Sheet sheet;
    QSize size;
};
const QList<Designed> designedSheets{
    {Sheet::printerSetup, {620, 820}}, {Sheet::help, {580, 720}},         {Sheet::welcome, {640, 700}},
    {Sheet::packingSlips, {760, 620}}, {Sheet::history, {620, 520}},      {Sheet::fnskuPaste, {560, 460}},
};

void setShown(BenchModel& model, Sheet sheet, bool shown)
{
    switch (sheet) {
    case Sheet::printerSetup: model.setShowPrinterSetup(shown); break;
    case Sheet::help: model.setShowHelp(shown); break;
    case Sheet::welcome: model.setShowWelcome(shown); break;
    case Sheet::packingSlips: model.setShowPackingSlips(shown); break;
    case Sheet::history: model.setShowHistory(shown); break;
    case Sheet::fnskuPaste: model.setShowFNSKUPaste(shown); break;
    case Sheet::exportProgress: break;
    }
}

// Every shown button of `window` with a name can be brought into view: it lies inside
// the window, and inside the scroll area that holds it once scrolled to.
void expectEveryButtonReachable(QWidget* window)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // A list's rows (a button among them) scroll with the list.
        bool inList = false;
        for (QWidget* up = button->parentWidget(); up && up != window; up = up->parentWidget())
            inList = inList || qobject_cast<QAbstractItemView*>(up);
        const QString name = button->text().isEmpty() ? button->accessibleName() : button->text();
        if (!button->isVisibleTo(window) || name.isEmpty() || inList)
            continue;
        SCOPED_TRACE(name.toStdString());
        QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
        for (QWidget* up = button->parentWidget(); up && up != window; up = up->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
                scroll->ensureWidgetVisible(button, 0, 0);
                QApplication::processEvents();
                shown = QRect(button->mapTo(window, QPoint(0, 0)), button->size());
                const QRect viewport(scroll->viewport()->mapTo(window, QPoint(0, 0)), scroll->viewport()->size());
                EXPECT_TRUE(viewport.contains(shown)) << "within its scroll area";
            }
        EXPECT_TRUE(window->rect().contains(shown)) << "within the window";
    }
}

} // namespace

// Run on whatever screen the platform has.
TEST(ScreenSizes, TheWindowAndItsSheetsFitTheScreen)
{
    ModelFolder folder;
    folder.settings->setValue("welcomeSeen", true);
    auto options = folder.options();
    options.printerSource = [] {
        Tagsmith::PrinterQueues queues;
        queues.queues << Tagsmith::PrinterQueues::Queue{QStringLiteral("Office"), QStringLiteral("Office")};
        queues.defaultQueue = QStringLiteral("Office");
        return queues;
    };
    BenchModel model(options);
    Tagsmith::TagsmithApp shell(model);
    shell.showWindow();
    MainWindow* window = shell.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    const QScreen* screen = window->screen();
    ASSERT_TRUE(screen);
    const QString asked = qEnvironmentVariable(screenVariable);
    if (!asked.isEmpty()) {
        ASSERT_EQ(QStringLiteral("%1x%2").arg(screen->size().width()).arg(screen->size().height()), asked)
            << "the platform took the screen asked for";
    }
    const QSize room = screen->availableGeometry().size() - Tagsmith::Kit::windowFrame;

    // The window: 1240 × 780 where that fits; never larger than the room,
    // and never needing more; its content scrolls where it holds more.
    EXPECT_EQ(window->size(), QSize(1240, 780).boundedTo(room));
    EXPECT_LE(window->minimumSizeHint().width(), room.width());
    EXPECT_LE(window->minimumSizeHint().height(), room.height());
    auto* content = window->findChild<QScrollArea*>("contentScroll");
    ASSERT_TRUE(content);
    const QSize needed = window->content()->minimumSizeHint();
    EXPECT_EQ(content->horizontalScrollBar()->maximum() > 0, needed.width() > content->viewport()->width());
    EXPECT_EQ(content->verticalScrollBar()->maximum() > 0, needed.height() > content->viewport()->height());

    // Every tab, the Envelopes tab with its card list and the PDF to 4×6 tab
    // with a label PDF: on a screen of 1024 ×
    // 600 or more the window itself never scrolls; the tabs' side panels and
    // lists scroll inside it, and every button is in the window.
    VodudAde::EnvelopeBook book = dynamic_cast<Tagsmith::EnvelopeModel&>(model.envelopes()).book();
    VodudAde::PostalAddress address;
    address.name = QStringLiteral("Ada Park");
    address.street = QStringLiteral("12 Elm Street");
    address.city = QStringLiteral("Riverton");
    address.state = QStringLiteral("OR");
    address.zip = QStringLiteral("97000");
    book.addresses.append(address);
    dynamic_cast<Tagsmith::EnvelopeModel&>(model.envelopes()).setBook(book);
    auto& shipping = dynamic_cast<Tagsmith::ShippingModel&>(model.shipping());
    shipping.load(VodudAde::LabelPdfs::make(VodudAde::LabelPdfs::Case::letterTopHalf), QStringLiteral("label.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning() && !shipping.items().isEmpty(); }, 20000));
    const bool roomy = room.width() >= 1016 && room.height() >= 560;
    for (const BenchModel::Tab tab : BenchModel::allTabs()) {
        SCOPED_TRACE(Tagsmith::ContentView::tabTitle(tab).toStdString());
        model.setTab(tab);
        QApplication::processEvents();
        if (roomy) {
            EXPECT_EQ(content->horizontalScrollBar()->maximum(), 0) << "the window scrolls across";
            EXPECT_EQ(content->verticalScrollBar()->maximum(), 0) << "the window scrolls down";
        }
        expectEveryButtonReachable(window);
    }
    model.setTab(BenchModel::Tab::design);
    QApplication::processEvents();

    for (const Designed& designed : designedSheets) {
        SCOPED_TRACE(int(designed.sheet));
        setShown(model, designed.sheet, true);
        QDialog* sheet = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->sheet(designed.sheet)) && sheet->isVisible(); },
                                    5000));
        QApplication::processEvents();
        EXPECT_EQ(sheet->size(), designed.size.boundedTo(room));
        expectEveryButtonReachable(sheet);
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus ? focus->objectName() : QString(), "sheetScroll") << "a field has the focus, as before";
        // At its designed size nothing scrolls but what always did.
        if (sheet->size() == designed.size)
            if (auto* area = sheet->findChild<QScrollArea*>("sheetScroll")) {
                EXPECT_EQ(area->verticalScrollBar()->maximum() + area->horizontalScrollBar()->maximum(), 0);
            }
        setShown(model, designed.sheet, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->sheet(designed.sheet); }, 5000));
    }
    // The window goes with the test, leaving no window for the next test to find.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    model.waitForWrites();
}

// A laptop's 1366 × 768, a netbook's 1024 × 600 and a large 1920 × 1200:
// the check above, each in a run of this program on a screen of that size.
TEST(ScreenSizes, SmallAndLargeScreens)
{
    if (qEnvironmentVariableIsSet(screenVariable))
        GTEST_SKIP() << "already the run of one screen";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QSize screen : {QSize(1366, 768), QSize(1024, 600), QSize(1920, 1200)}) {
        const QString name = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        SCOPED_TRACE(name.toStdString());
        const QString config = dir.filePath(name + ".json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "", "width": %1, "height": %2}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        file.close();
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config);
        environment.insert(screenVariable, name);
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ScreenSizes.TheWindowAndItsSheetsFitTheScreen")});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}
