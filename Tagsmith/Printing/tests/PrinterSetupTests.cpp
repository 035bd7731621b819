// The Printer Setup sheet on a real editor model with a fake list of print
// queues: the printer and colour choice, label presets, the test page and the
// measurements, Save and Remove.
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Printing/PrinterSetupView.h"
#include "Tagsmith/Printing/PrinterStatusView.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/PrintTestSupport.h"

#include "Output/SheetLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace VodudAde;
using namespace TagsmithTest;
using Length = PrinterSetupView::Length;

namespace {

// A model whose print queues the test decides. The printer source captures this, so the object
// must stay where it was built, and queues is declared before model so that it outlives the
// monitor reading it.
struct SetupModel {
    ModelFolder folder;
    PrinterQueues queues;
    std::unique_ptr<BenchModel> model;

    explicit SetupModel(PrinterQueues initial = {}, std::optional<QString> chosen = std::nullopt)
        : queues(std::move(initial))
    {
        // Stored before the model is built, because a monitor reads the saved choice when it is
        // constructed.
        if (chosen)
            folder.settings->setValue("chosenPrinter", *chosen);
        auto options = folder.options();
        // Returns a copy of queues as they are at the time of the reading, so a later change is
        // seen by the next refresh.
        options.printerSource = [this] { return queues; };
        model = std::make_unique<BenchModel>(options);
        // A 4 × 6 in roll design unless a test says otherwise.
        setDesign(LabelSize::inches(4, 6));
    }
    // Starts from the built-in design again on each call, so a sheet or a turn set by an earlier
    // call doesn't carry over.
    void setDesign(LabelSize size, std::optional<QString> sheet = std::nullopt, bool rotate = false)
    {
        LabelTemplate design = PrintTest::builtIn("Price Tag");
        design.size = size;
        design.sheet = sheet;
        design.print.rotate = rotate;
        model->setTemplate(design);
    }
    // Replacing the list isn't enough by itself: the monitor keeps what it last read until
    // refresh() reads again.
    void setQueues(PrinterQueues value)
    {
        queues = std::move(value);
        model->printers().refresh();
    }
};

// One queue guessed to print colour and one guessed black only. The default is also the first in
// the list.
const PrinterQueues twoQueues{{{"Office_Laser", "HP LaserJet Pro M404"}, {"Shop_Zebra", "Zebra ZD421"}},
                              QString("Office_Laser")};

// Fills the four measure fields as a user would, in the order left, top, width, height.
// QStringList::value() gives an empty string past the end, so a shorter list clears the remaining
// fields instead of leaving old numbers in them.
void type(PrinterSetupView& view, const QStringList& values)
{
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = view.measure(Length(i))->field();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, values.value(i));
        // Sent by hand so that the value is taken without depending on the window really getting
        // and losing the focus.
        QMetaObject::invokeMethod(field, "editingFinished");
    }
}

// The texts as read in the list; trimming drops any spaces around an item, so callers compare the
// words alone.
QStringList pickerTexts(QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i).trimmed();
    return texts;
}

} // namespace

TEST(PrinterSetup, WithoutPrintQueuesOnlyTheTestPageAndLabelsRemain)
{
    SetupModel s;
    PrinterSetupView view(*s.model);
    view.show();
    EXPECT_EQ(view.printer(), "");
    EXPECT_FALSE(view.color());
    // isVisibleTo() asks whether the widget would show along with the sheet, so it also works in
    // the tests that never call show().
    EXPECT_FALSE(view.printerPicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.colorToggle()->isVisibleTo(&view));
    EXPECT_TRUE(view.labelsPicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.saveButton()->isEnabled());
    EXPECT_EQ(view.saveButton()->toolTip(), "Add a printer to this computer first");
    // The test page doesn't depend on the list of queues, so its button stays usable while Save is
    // off.
    EXPECT_TRUE(view.testButton()->isEnabled());
    EXPECT_EQ(view.statusView()->firstLine()->text(), "No printer is set up on this computer");

    // Return does nothing while Save is disabled: no other button takes it.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_TRUE(view.isVisible());
    // A dialog's result is Rejected before it closes too, so it is the visibility check above that
    // proves Return did nothing.
    EXPECT_EQ(view.result(), QDialog::Rejected);
    for (QPushButton* button : view.findChildren<QPushButton*>())
        EXPECT_EQ(button->isDefault(), button == view.saveButton()) << button->text().toStdString();
}

TEST(PrinterSetup, StartsOnTheReadyPrinterElseTheFirstQueueWithItsColourGuess)
{
    struct Case {
        const char* why;
        std::optional<QString> chosen;
        std::optional<bool> storedAnswer; // for the starting printer
        QString printer;
        bool color;
    };
    // Without a stored answer the colour comes from the guess; with one, the answer wins in both
    // directions. Old_Printer isn't in the list, so no current printer exists and the sheet falls
    // back to the first queue.
    const QList<Case> cases{
        {"the system default", std::nullopt, std::nullopt, "Office_Laser", true},
        {"the chosen label printer", QString("Shop_Zebra"), std::nullopt, "Shop_Zebra", false},
        {"a stored answer wins on a label printer", QString("Shop_Zebra"), true, "Shop_Zebra", true},
        {"a stored answer wins on a laser", QString("Office_Laser"), false, "Office_Laser", false},
        {"the chosen one has gone", QString("Old_Printer"), std::nullopt, "Office_Laser", true},
    };
    for (const Case& c : cases) {
        SetupModel s(twoQueues, c.chosen);
        // Answered before the sheet is built, because the sheet takes its starting colour when it
        // is constructed.
        if (c.storedAnswer)
            s.model->printers().setPrintsInColor(*c.storedAnswer, c.printer);
        PrinterSetupView view(*s.model);
        EXPECT_EQ(view.printer(), c.printer) << c.why;
        EXPECT_EQ(view.color(), c.color) << c.why;
        EXPECT_EQ(view.colorToggle()->isChecked(), c.color) << c.why;
        EXPECT_EQ(view.printerPicker()->currentData().toString(), c.printer) << c.why;
    }
}

// A queue whose name turns the direction of text doesn't scramble the list.
TEST(PrinterSetup, TheListShowsQueueNamesAsPlainText)
{
    // U+202E is dropped from the shown name, while the line break becomes a space so that the two
    // words stay apart.
    SetupModel s({{{QString::fromUtf8("Shop\u202eZebra"), "ZD421"}, {"Office\nLaser", ""}}, std::nullopt});
    PrinterSetupView view(*s.model);
    EXPECT_EQ(pickerTexts(view.printerPicker()), (QStringList{"ShopZebra (ZD421)", "Office Laser"}));
    // What is picked is still the queue itself.
    EXPECT_EQ(view.printerPicker()->itemData(0).toString(), QString::fromUtf8("Shop\u202eZebra"));
}

TEST(PrinterSetup, PickingAPrinterGuessesItsColourAgainAndTheListNeverMovesIt)
{
    SetupModel s(twoQueues);
    PrinterSetupView view(*s.model);
    EXPECT_EQ(view.statusView()->firstLine()->text(), "Connected: Office_Laser (HP LaserJet Pro M404)");
    EXPECT_EQ(pickerTexts(view.printerPicker()),
              (QStringList{"Office_Laser (HP LaserJet Pro M404)", "Shop_Zebra (Zebra ZD421)"}));
    view.colorToggle()->click(); // unsaved: off for the laser
    EXPECT_FALSE(view.color());

    view.printerPicker()->setCurrentIndex(1);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a pick made by the user, so
    // the test emits it.
    emit view.printerPicker()->activated(1);
    EXPECT_EQ(view.printer(), "Shop_Zebra");
    // False would also result if the laser's unsaved answer had been carried over. Going back to
    // the laser below, where the guess is colour, tells the two apart.
    EXPECT_FALSE(view.color());
    // The status line tells of the printer being set up, not the saved one.
    EXPECT_EQ(view.statusView()->firstLine()->text(), "Connected: Shop_Zebra (Zebra ZD421)");
    EXPECT_EQ(s.model->printers().chosen(), std::nullopt) << "nothing saved yet";
    view.setPrinter("Office_Laser"); // the unsaved change is gone
    EXPECT_TRUE(view.color());

    // The queue goes away while the sheet is open: the picker shows nothing
    // chosen, the printer being set up stays; it comes back chosen.
    s.setQueues({{{"Shop_Zebra", "Zebra ZD421"}}, std::nullopt});
    // The sheet holds its printer by name, apart from the picker's index. Losing the queue sets
    // the index to -1 but must not move the setup to Shop_Zebra, or a later save would go to the
    // wrong printer.
    EXPECT_EQ(view.printer(), "Office_Laser");
    EXPECT_EQ(view.printerPicker()->currentIndex(), -1);
    EXPECT_EQ(view.statusView()->firstLine()->text(), "“Office_Laser” isn’t connected");
    EXPECT_TRUE(view.color());
    s.setQueues(twoQueues);
    EXPECT_EQ(view.printerPicker()->currentData().toString(), "Office_Laser");
}

TEST(PrinterSetup, TheGuessedBrandHeadsTheLabelsPicker)
{
    using Brand = PrinterPreset::Brand;
    SetupModel s({{{"Office", ""}, {"dymo_lw_450", ""}, {"Brother_QL_820NWB", ""}, {"Thermal", "Rollo X1038"}}, QString("Office")});
    PrinterSetupView view(*s.model);
    // The guessed brand moves to the front and the others keep the order Rollo, DYMO, Zebra,
    // Brother. A queue without a known brand in its name or model, such as Office, gets that order
    // unchanged.
    const QList<std::pair<QString, QList<Brand>>> orders{
        {"Office", {Brand::rollo, Brand::dymo, Brand::zebra, Brand::brother}},
        {"dymo_lw_450", {Brand::dymo, Brand::rollo, Brand::zebra, Brand::brother}},
        {"Brother_QL_820NWB", {Brand::brother, Brand::rollo, Brand::dymo, Brand::zebra}},
        {"Thermal", {Brand::rollo, Brand::dymo, Brand::zebra, Brand::brother}}, // by its model
    };
    for (const auto& [printer, order] : orders) {
        view.setPrinter(printer);
        EXPECT_EQ(view.brandOrder(), order) << printer.toStdString();
    }

    view.setPrinter("dymo_lw_450");
    const QStringList texts = pickerTexts(view.labelsPicker());
    // One item for the design's own size, four brand headings and 27 labels. With DYMO first the
    // headings fall at 1, 10, 17 and 24, which leaves 8, 6, 6 and 7 labels under them.
    ASSERT_EQ(texts.size(), 1 + 4 + 27);
    EXPECT_EQ(texts[0], "This design’s size (4 × 6 in)");
    EXPECT_EQ(texts[1], "DYMO LabelWriter · 300 dpi");
    EXPECT_EQ(texts[2], "30252 Address, 3.5 × 1.125 in");
    EXPECT_EQ(texts[10], "Rollo · 203 dpi");
    EXPECT_EQ(texts[17], "Zebra · 203 dpi");
    EXPECT_EQ(texts[24], "Brother QL · 300 dpi");
    // The cast holds because a QComboBox uses a QStandardItemModel unless it is given another
    // model.
    auto* items = static_cast<QStandardItemModel*>(view.labelsPicker()->model());
    EXPECT_FALSE(items->item(1)->isEnabled()); // headings cannot be chosen
    // The item's data is the preset's id: the brand, a dash and the label's title. The tests below
    // find and apply presets by this string.
    EXPECT_EQ(items->item(2)->data(Qt::UserRole).toString(), "dymo-30252 Address, 3.5 × 1.125 in");
}

TEST(PrinterSetup, APresetResizesTheDesignAtOnceInTwoWritesAndCancelKeepsIt)
{
    SetupModel s(twoQueues);
    PrinterSetupView view(*s.model);
    view.show();
    // The version is taken after the sheet is built, so the difference below counts what the
    // preset alone writes.
    const qint64 before = s.model->version();
    int designChanges = 0;
    QObject::connect(s.model.get(), &BenchModel::changed, [&](BenchModel::Property p) {
        designChanges += p == BenchModel::Property::template_;
    });

    const int index = view.labelsPicker()->findData("dymo-30252 Address, 3.5 × 1.125 in");
    // findData() gives -1 for an unknown id, and 0 is the design's own size, so a real preset must
    // lie above 0.
    ASSERT_GT(index, 0);
    view.labelsPicker()->setCurrentIndex(index);
    emit view.labelsPicker()->activated(index);
    EXPECT_EQ(s.model->template_().size, LabelSize::inches(3.5, 1.125));
    EXPECT_EQ(s.model->template_().print.dpi, 300);
    // One pick raises the version twice and is announced twice; size and resolution have both
    // changed by the end.
    EXPECT_EQ(s.model->version(), before + 2);
    EXPECT_EQ(designChanges, 2);
    // The first item follows the design's new size while the picker stays on the preset that was
    // picked.
    EXPECT_EQ(pickerTexts(view.labelsPicker())[0], "This design’s size (3.5 × 1.125 in)");
    EXPECT_EQ(view.labelsPicker()->currentIndex(), index);
    // The gap comes off both sides: 3.5 - 2 × 0.125 = 3.25 in wide and 1.125 - 2 × 0.125 = 0.875
    // in tall.
    EXPECT_EQ(view.testText()->text(),
              "The test prints a box 3.25 in wide and 0.875 in tall, 0.125 in inside every edge, with ruler marks "
              "along it.");

    // The first item and an unknown id change nothing back.
    view.labelsPicker()->setCurrentIndex(0);
    emit view.labelsPicker()->activated(0);
    view.applyPreset("dymo-no such label");
    EXPECT_EQ(s.model->template_().size, LabelSize::inches(3.5, 1.125));
    EXPECT_EQ(s.model->version(), before + 2);

    // A Brother stock in millimetres.
    view.setPreset("brother-DK-1209 Small address, 62 × 29 mm");
    EXPECT_EQ(s.model->template_().size, LabelSize::millimeters(62, 29));
    EXPECT_EQ(s.model->template_().print.dpi, 300);

    // Escape rejects the sheet, but the preset went into the design when it was picked and isn't
    // rolled back.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Rejected);
    EXPECT_EQ(s.model->template_().size, LabelSize::millimeters(62, 29));
}

TEST(PrinterSetup, ASheetDesignNamesItsSheetAndHasNoPresetsOrSidewaysToggle)
{
    SetupModel s(twoQueues);
    s.setDesign(SheetLayout::layout("5160")->label, QString("5160"));
    PrinterSetupView view(*s.model);
    EXPECT_EQ(view.sheetLabels()->text(), "Avery 5160 on US Letter paper");
    EXPECT_TRUE(view.sheetLabels()->isVisibleTo(&view));
    EXPECT_FALSE(view.labelsPicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.sidewaysToggle()->isVisibleTo(&view));

    // The sheet stays open while the design changes under it, so its text and rows must follow the
    // model, not just its state at construction.
    s.setDesign(SheetLayout::layout("L7160")->label, QString("L7160"));
    EXPECT_EQ(view.sheetLabels()->text(), "Avery L7160 on A4 paper");
    s.setDesign(LabelSize::inches(2, 1), QString("no-such-sheet")); // treated as a roll
    EXPECT_TRUE(view.labelsPicker()->isVisibleTo(&view));
    EXPECT_TRUE(view.sidewaysToggle()->isVisibleTo(&view));
}

// The test page of each kind of design, as setupTarget makes it.
TEST(PrinterSetup, TestPageGapAndBoxFollowTheDesign)
{
    // One design with the page it should give, in points, and the sentence describing the box on
    // that page.
    struct Case {
        const char* why;
        LabelSize size;
        std::optional<QString> sheet;
        bool rotate;
        QSizeF page;
        QString sentence;
    };
    const auto box = [](const char* w, const char* h, const char* gap) {
        return QStringLiteral("The test prints a box %1 wide and %2 tall, %3 inside every edge, with ruler marks along "
                              "it.")
            .arg(w, h, gap);
    };
    // A sheet design tests the whole sheet with a 0.5 in or 12 mm gap: 8.5 - 2 × 0.5 = 7.5 in. A
    // roll uses 0.125 in or 3 mm, but at most a sixth of the shorter side: 0.5 / 6 ≈ 0.083 in,
    // leaving a box of 0.333 in. Printing sideways swaps the page's sides. A4 is held as 595.276 ×
    // 841.89 points; 210 mm converted exactly would miss the 1e-9 tolerance.
    const QList<Case> cases{
        {"US Letter sheet", LabelSize::inches(2.625, 1), QString("5160"), false, {612, 792},
         box("7.5 in", "10 in", "0.5 in")},
        {"A4 sheet", LabelSize::millimeters(63.5, 38.1), QString("L7160"), false, {595.276, 841.89},
         box("186 mm", "273 mm", "12 mm")},
        {"2 × 1 in roll", LabelSize::inches(2, 1), std::nullopt, false, {144, 72}, box("1.75 in", "0.75 in", "0.125 in")},
        {"62 × 29 mm roll", LabelSize::millimeters(62, 29), std::nullopt, false,
         {millimetersToPoints(62), millimetersToPoints(29)}, box("56 mm", "23 mm", "3 mm")},
        {"a sixth of a small side", LabelSize::inches(0.5, 0.5), std::nullopt, false, {36, 36},
         box("0.333 in", "0.333 in", "0.083 in")},
        {"4 × 6 in printed sideways", LabelSize::inches(4, 6), std::nullopt, true, {432, 288},
         box("5.75 in", "3.75 in", "0.125 in")},
    };
    SetupModel s;
    // One sheet serves the whole loop, so the sentence, picture and placeholders have to update as
    // the design changes.
    PrinterSetupView view(*s.model);
    for (const Case& c : cases) {
        s.setDesign(c.size, c.sheet, c.rotate);
        const CalibrationPage page = s.model->setupTarget();
        EXPECT_NEAR(page.size.width(), c.page.width(), 1e-9) << c.why;
        EXPECT_NEAR(page.size.height(), c.page.height(), 1e-9) << c.why;
        EXPECT_EQ(view.testText()->text(), c.sentence) << c.why;
        EXPECT_EQ(view.picture()->page(), page) << c.why;
        // The picture fits 130 × 120 points.
        const double f = view.picture()->factor();
        // The larger ratio being 1 means one side fills its limit and the other stays within it. A
        // page of 144 × 72 points gets the factor 130 / 144 ≈ 0.903 and is drawn 65 points tall.
        EXPECT_NEAR(std::max(page.size.width() * f / 130, page.size.height() * f / 120), 1.0, 1e-9) << c.why;
        // The empty field hints at the gap in the design's unit, which is what a perfect print
        // would measure there.
        EXPECT_EQ(view.measure(Length::left)->field()->placeholderText(),
                  formatPoints(c.size.unit, page.gap))
            << c.why;
    }
}

TEST(PrinterSetup, MeasurementsBecomeACorrectionWithinTheTwentyPercentWindow)
{
    SetupModel s(twoQueues);
    PrinterSetupView view(*s.model);
    const QString warning = "Those numbers are more than 20% off the box’s size. Measure again, in inches, from the "
                            "paper’s edge to the middle of the box’s line.";
    struct Case {
        QStringList typed;
        QString status;
    };
    // The box should be 3.75 × 5.75 in, 0.125 in from the edges. Scale is expected over measured,
    // and the move is the gap less the scaled measurement: 3.75 / 3.7 ≈ 1.014 and 0.125 - 0.2 ×
    // 1.014 ≈ -0.078, so left. A width of 4.6875 gives 0.8 and 3.125 gives 1.2, both still
    // accepted; 4.7 gives 0.798 and 3.1 gives 1.21, both refused.
    const QList<Case> cases{
        {{"0.2", "0.1", "3.7", "5.8"},
         "Moves labels 0.078 in left and 0.026 in down, and prints them 1.4% wider and 0.9% shorter."},
        {{"0.125", "0.125", "3.75", "5.75"}, "No correction."},
        {{"0.2", "0.1", "3.7", ""}, ""},                      // three values: nothing yet
        {{"0.125", "0.125", "4.6875", "5.75"}, "Moves labels 0.025 in right, and prints them 20.0% narrower."}, // 0.8: inclusive
        {{"0.125", "0.125", "3.125", "5.75"}, "Moves labels 0.025 in left, and prints them 20.0% wider."}, // 1.2: inclusive
        {{"0.125", "0.125", "4.7", "5.75"}, warning},
        {{"0.125", "0.125", "3.1", "5.75"}, warning},
        {{"0", "0.125", "3.75", "5.75"}, "Moves labels 0.125 in right."}, // a left of 0 is fine
        {{"-0.1", "0.125", "3.75", "5.75"}, warning},
        {{"0.125", "-0.01", "3.75", "5.75"}, warning},
        {{"0.125", "0.125", "0", "5.75"}, warning},
        {{"0.125", "0.125", "3.75", "many"}, ""}, // not a number counts as empty
    };
    for (const Case& c : cases) {
        type(view, c.typed);
        EXPECT_EQ(view.measuredStatus(), c.status) << c.typed.join(' ').toStdString();
        EXPECT_EQ(view.statusLine()->text(), c.status) << c.typed.join(' ').toStdString();
        // The line is hidden while it has nothing to say, so incomplete input doesn't look like an
        // error.
        EXPECT_EQ(view.statusLine()->isVisibleTo(&view), !c.status.isEmpty());
    }

    // Typed again because the last case above left the height unreadable, and a correction needs
    // four values.
    type(view, {"0.2", "0.1", "3.7", "5.8"});
    const auto correction = view.measuredCalibration();
    ASSERT_TRUE(correction);
    // A correction is marked with the outlined check, in the secondary colour.
    EXPECT_EQ(view.findChild<QLabel*>("statusIcon")->pixmap().toImage(),
              SymbolImage::pixmap("checkmark.circle", 16, Kit::secondary(view.palette()), view.devicePixelRatioF())
                  .toImage());
    // The same sums in points: the box is 3.75 × 72 = 270 wide and was measured as 3.7 × 72 =
    // 266.4.
    EXPECT_NEAR(correction->scaleX, 270 / 266.4, 1e-9);
    EXPECT_NEAR(correction->scaleY, 414 / 417.6, 1e-9);
    // 9 - 14.4 × 270 / 266.4 ≈ -5.5946, the gap less the scaled left measurement. Below, 9 - 7.2 ×
    // 414 / 417.6 ≈ 1.8621.
    EXPECT_NEAR(correction->offsetX, -5.5946, 1e-4);
    EXPECT_NEAR(correction->offsetY, 1.8621, 1e-4);
    const auto measured = view.measurements();
    ASSERT_TRUE(measured);
    EXPECT_NEAR(measured->left, 14.4, 1e-9);
    EXPECT_NEAR(measured->height, 417.6, 1e-9);
    EXPECT_EQ(view.saveButton()->toolTip(), "Print to Office_Laser from now on, with this fix");
    type(view, {"0.2", "0.1", "3.7", ""});
    // With the height gone there is no correction to save, so the tooltip no longer promises a
    // fix.
    EXPECT_EQ(view.saveButton()->toolTip(), "Print to Office_Laser from now on");
}

TEST(PrinterSetup, NumbersAreReadAndShownInTheUsersLocale)
{
    SetupModel s;
    s.setDesign(LabelSize::millimeters(62, 29));
    PrinterSetupView view(*s.model);
    view.setLocale(QLocale(QLocale::German, QLocale::Germany));
    Measure* left = view.measure(Length::left);
    // Commas are decimal separators here. The third value has five decimals, to show how the field
    // shortens it.
    type(view, {"3,25", "2,8", "56,12345", "23"});
    EXPECT_EQ(view.length(Length::left), 3.25);
    EXPECT_EQ(left->field()->text(), "3,25");
    EXPECT_EQ(view.measure(Length::width)->field()->text(), "56,123"); // three decimals at most
    EXPECT_EQ(view.measure(Length::height)->field()->text(), "23");
    ASSERT_TRUE(view.measurements());
    // length() gives the number in the design's unit, while measurements() gives points: 3.25 mm ≈
    // 9.213.
    EXPECT_NEAR(view.measurements()->left, 3.25 * 72 / 25.4, 1e-9);
    EXPECT_TRUE(view.statusLine()->text().startsWith("Moves labels")) << view.statusLine()->text().toStdString();
    EXPECT_EQ(left->toolTip(), "A perfect print measures 3 mm.");
    EXPECT_EQ(left->field()->placeholderText(), "3");

    // Switching to English shows the same numbers the English way.
    view.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(left->field()->text(), "3.25");
    // A comma isn't a decimal separator in this locale, so the text isn't read as 0.2 or 2: the
    // value is dropped and the field emptied.
    type(view, {"0,2"});
    EXPECT_EQ(view.length(Length::left), std::nullopt);
    EXPECT_EQ(left->field()->text(), "");
}

TEST(PrinterSetup, SaveStoresPrinterColourCorrectionAndTurnInThatOrder)
{
    SetupModel s(twoQueues);
    PrinterSetupView view(*s.model);
    view.show();
    view.setPrinter("Shop_Zebra");
    // The guess for the Zebra is black only, so one click turns colour on. That disagrees with the
    // guess and is therefore stored as an override.
    view.colorToggle()->click(); // this label printer prints colour after all
    type(view, {"0.2", "0.1", "3.7", "5.8"});
    view.sidewaysToggle()->click();
    // Recording starts after the edits, so the list holds what saving announces and nothing from
    // filling in the sheet.
    QStringList order;
    QObject::connect(&s.model->printers(), &PrinterMonitor::chosenChanged, [&] { order << "printer"; });
    QObject::connect(&s.model->printers(), &PrinterMonitor::colorOverridesChanged, [&] { order << "colour"; });
    QObject::connect(s.model.get(), &BenchModel::changed, [&](BenchModel::Property p) {
        if (p == BenchModel::Property::calibrations)
            order << "correction";
        if (p == BenchModel::Property::template_)
            order << "turn";
    });

    // Read before saving, to compare the stored correction with what the open sheet had worked
    // out.
    const Calibration measured = *view.measuredCalibration();
    // Save is the sheet's default button and is enabled now, so Return presses it.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.result(), QDialog::Accepted);
    EXPECT_EQ(order, (QStringList{"printer", "colour", "correction", "turn"}));
    EXPECT_EQ(s.model->printers().chosen(), std::optional<QString>("Shop_Zebra"));
    EXPECT_EQ(s.folder.settings->value("chosenPrinter").toString(), "Shop_Zebra");
    EXPECT_EQ(s.model->printers().colorOverride("Shop_Zebra"), std::optional<bool>(true));
    EXPECT_EQ(s.model->calibrations().calibration("Shop_Zebra"), measured);
    // The correction has to be in the file as well as in memory, or it would be lost at the next
    // start.
    EXPECT_EQ(PrinterCalibrations::load(s.model->calibrationsPath()), s.model->calibrations());
    EXPECT_TRUE(s.model->template_().print.rotate);

    // Sideways again turns it back; without four values the correction stays.
    PrinterSetupView again(*s.model);
    EXPECT_EQ(again.printer(), "Shop_Zebra");
    EXPECT_TRUE(again.color());
    EXPECT_TRUE(again.savedNow()->isVisibleTo(&again));
    EXPECT_EQ(again.savedNow()->text(), s.model->calibrations().calibration("Shop_Zebra").summary(LengthUnit::inches));
    type(again, {"0.125", "0.125", "3.75"});
    // The toggle asks for a turn from the way the design lies now. The design is already rotated,
    // so saving with it on sets rotate back to false.
    again.setSideways(true);
    // A copy, so that the comparison after save() is with the earlier state.
    const PrinterCalibrations stored = s.model->calibrations();
    again.save();
    EXPECT_EQ(s.model->calibrations(), stored);
    EXPECT_FALSE(s.model->template_().print.rotate);
}

TEST(PrinterSetup, RemoveAsksThenForgetsTheFixAndStaysOpen)
{
    SetupModel s(twoQueues);
    // Saved before the sheet is built, so Remove and the line about the saved fix are there from
    // the start.
    s.model->savePrinterSetup("Office_Laser", Calibration{3, -2, 1.01, 0.99});
    PrinterSetupView view(*s.model);
    view.show();
    EXPECT_TRUE(view.removeButton()->isVisibleTo(&view));
    EXPECT_TRUE(view.savedNow()->isVisibleTo(&view));

    // Cancel in the question keeps it.
    view.removeButton()->click();
    // click() returns while the question is still open, so the test can read it and answer it. The
    // pointer is checked because the lines below use it.
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->text(), "Remove the fix saved for Office_Laser?");
    EXPECT_EQ(view.confirmation()->informativeText(),
              "Labels to this printer will print without correction. You can measure a new test page any time.");
    QTest::keyClick(view.confirmation(), Qt::Key_Escape);
    // Lets the event loop run once so that the closed question is cleaned up; after that
    // confirmation() is null again.
    QTest::qWait(0);
    EXPECT_FALSE(view.confirmation());
    EXPECT_TRUE(view.hasStoredFix());

    view.removeButton()->click();
    ASSERT_TRUE(view.confirmation());
    // The button is found by its text, so a different wording would leave the question unanswered
    // and fail the checks below.
    for (QAbstractButton* button : view.confirmation()->buttons())
        if (button->text() == "Remove")
            button->click();
    QTest::qWait(0);
    EXPECT_TRUE(view.isVisible());
    // Both the model and the file on disk must have forgotten the fix, otherwise it would return
    // with the next load.
    EXPECT_FALSE(s.model->calibrations().byPrinter.contains("Office_Laser"));
    EXPECT_FALSE(PrinterCalibrations::load(s.model->calibrationsPath()).byPrinter.contains("Office_Laser"));
    EXPECT_FALSE(view.removeButton()->isVisibleTo(&view));
    EXPECT_FALSE(view.savedNow()->isVisibleTo(&view));
}

TEST(PrinterSetup, AnUnwritableCalibrationsFileIsReportedAndTheSheetGoesOn)
{
    SetupModel s(twoQueues);
    s.model->savePrinterSetup("Office_Laser", Calibration{3, -2, 1.01, 0.99});
    // A folder where the file should be: every write fails.
    QFile::remove(s.model->calibrationsPath());
    // Opening a folder for writing fails whoever runs the test, whereas a read-only file could
    // still be written by root.
    ASSERT_TRUE(QDir().mkpath(s.model->calibrationsPath()));

    PrinterSetupView view(*s.model);
    view.show();
    view.removeFix();
    ASSERT_TRUE(s.model->message());
    EXPECT_EQ(s.model->message()->title, "The printer setup couldn’t be saved");
    EXPECT_TRUE(view.isVisible());
    EXPECT_FALSE(view.hasStoredFix()); // kept in memory for this run

    // Clears the first message, so the one checked after save() must come from that save.
    s.model->setMessage(std::nullopt);
    type(view, {"0.2", "0.1", "3.7", "5.8"});
    view.save();
    ASSERT_TRUE(s.model->message());
    // The beginning of the detail is left open; the test fixes just the advice at its end.
    EXPECT_TRUE(s.model->message()->detail.endsWith(" Check this computer has free space, then save it again."));
    // Unlike removing, saving closes the sheet even when the write fails. The printer choice is
    // kept in the settings, apart from the calibrations file, and the correction stays in memory.
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(s.model->printers().chosen(), std::optional<QString>("Office_Laser"));
    EXPECT_FALSE(s.model->calibrations().calibration("Office_Laser").isNone());
}

TEST(PrinterSetup, TheTestPagePictureIsAGreyDrawingOfThePage)
{
    const CalibrationPage roll(QSizeF(288, 432), LengthUnit::inches, false);
    // The same fit as the sheet's picture: the height decides, as 120 / 432 ≈ 0.278 is less than
    // 130 / 288 ≈ 0.451. Drawn at twice that factor, the image is about 160 × 240 pixels.
    const double f = std::min(130.0 / 288, 120.0 / 432);
    const auto image = TestPagePicture::render(roll, f * 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image->size(), QSize(int(288 * f * 2), int(432 * f * 2)));
    // The box line at the gap shows; the corner outside it stays white.
    const int gap = int(std::lround(9 * f * 2));
    EXPECT_EQ(qGray(image->pixel(1, 1)), 255);
    int darkest = 255;
    // Looks one pixel to either side and keeps the darkest, since a thin line may be spread over
    // neighbouring pixels. The row is at half height, away from the box's corners.
    for (int x = gap - 1; x <= gap + 1; ++x)
        darkest = std::min(darkest, qGray(image->pixel(x, image->height() / 2)));
    EXPECT_LT(darkest, 200);

    // 288 × 0.001 is 0.288, which leaves no whole pixel, so there is no image. A zero or negative
    // side gives none either, as the next two lines check.
    EXPECT_FALSE(TestPagePicture::render(roll, 0.001)); // under one pixel
    EXPECT_FALSE(TestPagePicture::render(CalibrationPage(QSizeF(0, 432), LengthUnit::inches, false), 1));
    EXPECT_FALSE(TestPagePicture::render(CalibrationPage(QSizeF(-72, 72), LengthUnit::inches, false), 1));
}

TEST(PrinterSetup, ADesignWithoutAreaGetsAWhitePictureAndNoTestPage)
{
    SetupModel s(twoQueues);
    // One side is zero and the other negative, so neither can give a scale.
    s.setDesign(LabelSize{0, -72, LengthUnit::inches});
    PrinterSetupView view(*s.model);
    view.show();
    EXPECT_EQ(view.picture()->factor(), 0);
    // The picture keeps its full frame although nothing can be scaled into it, so the sheet's
    // layout doesn't collapse.
    EXPECT_EQ(view.picture()->size(), QSize(130, 120));
    const QImage shown = view.picture()->grab().toImage();
    EXPECT_EQ(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), 255);

    PrintTest::Environment env(&s.model->printers());
    int asked = 0;
    // Counts how often the print dialog would open, and answers false as if it had been cancelled.
    env.choose = [&asked](PrintChoice&) { return ++asked, false; };
    view.setPrintEnvironment(env.environment);
    view.testButton()->click();
    // The page is refused before the dialog, so the user isn't asked for a printer in vain; the
    // message says what to do instead.
    EXPECT_EQ(asked, 0);
    ASSERT_TRUE(s.model->message());
    EXPECT_EQ(s.model->message()->title, "The test page couldn’t be printed");
    EXPECT_EQ(s.model->message()->detail, "Give this design a width and height first.");
}
