// The Design tab's canvas, notice and footer on a real model.
#include "Tagsmith/Design/ColorControls.h"
#include "Tagsmith/Design/DesignView.h"
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Parts/LabelImage.h"

#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Batch/Batch.h"
#include "Model/BuiltIns.h"
#include "Output/LabelPages.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace Tagsmith::Design;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

LabelTemplate builtIn(const QString& name)
{
    auto tmpl = BuiltIns::named(name);
    EXPECT_TRUE(tmpl) << name.toStdString();
    return *tmpl;
}

// Width and height are in points, 72 to the inch; the unit is how the size is shown. So 162 by 90
// reads as 2.25 × 1.25 in.
LabelTemplate sized(double w, double h, QList<LabelField> fields = {})
{
    LabelTemplate tmpl = BuiltIns::blank();
    tmpl.size = {w, h, LengthUnit::inches};
    tmpl.fields = fields;
    return tmpl;
}

// The field brings its own id from create, which the tests use to recognise it in the model and on
// the canvas.
LabelField line(FieldKind kind, const QString& name, double share = 1, bool sameRow = false)
{
    LabelField field = LabelField::create(kind);
    field.name = name;
    field.share = share;
    field.sameRow = sameRow;
    return field;
}

struct CanvasFixture : ::testing::Test {
    // Declared before the model, which is made from it, so the folder is also destroyed after the
    // model.
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    // The model's pending writes finish while the folder still exists.
    void TearDown() override { model->waitForWrites(); }
};

} // namespace

// The expected values come from a margin of 48 on each side. For the first case 896 − 96 = 800 and
// 800 / 162 = 4.94, while the height would allow 500 / 90 = 5.56, so the width decides. The second
// would reach 904 / 72 = 12.6 without the cap. The result has no lower bound: 80 − 96 = −16 gives
// a negative zoom.
TEST(LabelCanvasZoom, FitsTheLabelWithinTheMarginAndAtMostSixTimes)
{
    struct Case {
        QSizeF canvas, label;
        double zoom;
        const char* why;
    } cases[] = {
        {{896, 596}, {162, 90}, 800.0 / 162, "width decides"},
        {{1000, 700}, {72, 36}, 6, "capped at 6"},
        {{400, 1000}, {72, 72}, 304.0 / 72, "narrow canvas"},
        {{96, 500}, {72, 72}, 0, "no room: nothing to draw"},
        {{80, 80}, {72, 72}, -16.0 / 72, "less than nothing"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LabelCanvas::zoom(c.canvas, c.label), c.zoom, 1e-9) << c.why;
}

TEST(LabelCanvasHit, TheLaterOfOverlappingFramesTakesTheClick)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // The frames overlap from 50 to 100 both ways. The last point lies within their common bounds
    // but in neither frame: it is right of the first and above the second.
    const QList<LabelCanvas::Frame> frames{{a, QRectF(0, 0, 100, 100)}, {b, QRectF(50, 50, 100, 100)}};
    EXPECT_EQ(LabelCanvas::hit(frames, {75, 75}), b);
    EXPECT_EQ(LabelCanvas::hit(frames, {25, 25}), a);
    EXPECT_EQ(LabelCanvas::hit(frames, {125, 25}), std::nullopt);
}

TEST_F(CanvasFixture, BoxIsCentredAndFramesFollowTheLayout)
{
    model->setTemplate(sized(162, 90, {line(FieldKind::text, "A"), line(FieldKind::price, "B")}));
    LabelCanvas canvas(*model);
    canvas.resize(896, 596);
    // 800 / 162, the width case of the zoom test.
    EXPECT_NEAR(canvas.zoom(), 4.938, 0.001);
    const QRectF box = canvas.labelBox();
    EXPECT_NEAR(box.left(), 48, 1e-6);
    // The label is 90 × 4.938 = 444.4 high, and half of the remaining 151.6 is 75.8.
    EXPECT_NEAR(box.top(), 75.8, 0.05);
    EXPECT_NEAR(box.height(), 444.4, 0.05);
    const auto frames = canvas.frames();
    ASSERT_EQ(frames.size(), 2);
    // The first line is the higher one on screen.
    EXPECT_LT(frames[0].rect.top(), frames[1].rect.top());
    // The hundredth of a pixel allows for rounding in the scaled rectangles.
    for (const auto& frame : frames)
        EXPECT_TRUE(box.adjusted(-0.01, -0.01, 0.01, 0.01).contains(frame.rect));
}

TEST_F(CanvasFixture, SingleClickSelectsAfterTheIntervalAndDoubleClickOnlyOpensPictures)
{
    LabelField text = line(FieldKind::text, "Text");
    LabelField picture = line(FieldKind::image, "Logo");
    model->setTemplate(sized(162, 90, {text, picture}));
    LabelCanvas canvas(*model);
    canvas.resize(896, 596);
    const auto frames = canvas.frames();
    ASSERT_EQ(frames.size(), 2);
    // Centres are used so that the click still lands in the frame after toPoint rounds it.
    const QPointF inFirst = frames[0].rect.center();
    EXPECT_EQ(canvas.fieldAt(inFirst), text.id);
    EXPECT_EQ(canvas.fieldAt(frames[1].rect.center()), picture.id);
    EXPECT_EQ(canvas.fieldAt(QPointF(1, 1)), std::nullopt);

    // A single click selects once the double-click interval has passed.
    model->setSelectedField(std::nullopt);
    // The canvas can't yet know whether a second click follows, so the selection has to be empty
    // right after this one.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, inFirst.toPoint());
    EXPECT_EQ(model->selectedField(), std::nullopt) << "not before the interval";
    // The 2000 milliseconds are an upper limit; the wait ends as soon as the field is selected.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->selectedField() == text.id; }, 2000));

    // A double click on a text line does nothing, not even select, however
    // it ends: the platform's sequence is press, release, press, double
    // click, release.
    const auto event = [&](QEvent::Type type, QPointF at) {
        // On release no button is held any more, so the held buttons are none while the changed
        // button is still the left one.
        QMouseEvent mouse(type, at, canvas.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &mouse);
    };
    model->setSelectedField(std::nullopt);
    // Sent one by one rather than through QTest, to include the second press before the double
    // click and the release after it, either of which could start a late selection.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        event(type, inFirst);
    // Waits past the whole interval: a selection still pending from the first click would have
    // happened by now and be caught below.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(model->selectedField(), std::nullopt);

    // A click after a double click is a click again.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, inFirst.toPoint());
    // Shows that the double click leaves no state behind that swallows the next click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->selectedField() == text.id; }, 2000));
}

// Without a mouse: the arrows pick the line before or after, Return on a
// picture line opens the picture chooser the double click opens.
TEST_F(CanvasFixture, TheKeyboardPicksLinesAndOpensThePictureChooser)
{
    LabelField text = line(FieldKind::text, "Text");
    LabelField price = line(FieldKind::price, "Price");
    LabelField picture = line(FieldKind::image, "Logo");
    model->setTemplate(sized(162, 90, {text, price, picture}));
    model->setSelectedField(std::nullopt);
    LabelCanvas canvas(*model);
    EXPECT_EQ(canvas.focusPolicy(), Qt::StrongFocus) << "reached with Tab and by a click";
    // The presses build on each other, each starting from the line the one before left selected.
    // Right acts like Down and Left like Up, and neither end wraps round: Down on the picture and
    // Up on the text keep their line.
    const struct {
        Qt::Key key;
        QUuid selected;
    } presses[] = {
        {Qt::Key_Down, text.id}, // nothing picked: the first line, as Up does
        {Qt::Key_Down, price.id},  {Qt::Key_Right, picture.id}, {Qt::Key_Down, picture.id}, // the last stays
        {Qt::Key_Up, price.id},    {Qt::Key_Left, text.id},     {Qt::Key_Up, text.id},
    };
    model->setSelectedField(std::nullopt);
    for (const auto& press : presses) {
        QTest::keyClick(&canvas, press.key);
        EXPECT_EQ(model->selectedField(), press.selected) << press.key;
    }
    // Looks for a visible file dialog among the application's windows. The key press returns while
    // the dialog is open, so it can be examined afterwards.
    const auto chooser = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
                return dialog;
        // Both returns need the same type for the lambda's result to be deduced, hence the cast.
        return static_cast<QFileDialog*>(nullptr);
    };
    QTest::keyClick(&canvas, Qt::Key_Return);
    EXPECT_FALSE(chooser()) << "a text line has no picture";
    // Selected directly, as the arrow presses ended on the text line.
    model->setSelectedField(picture.id);
    QTest::keyClick(&canvas, Qt::Key_Return);
    QFileDialog* dialog = chooser();
    ASSERT_TRUE(dialog);
    // Closes the chooser without a picture, so it isn't left open for later tests.
    dialog->reject();
}

// A line clicked on the canvas brings its editor into the inspector's view,
// its top first, from above the view or below it.
TEST_F(CanvasFixture, ClickingALineScrollsItsEditorIntoView)
{
    model->chooseTemplate(builtIn("Price Tag"));
    model->setSelectedField(std::nullopt);
    DesignView view(*model);
    // Low enough that the inspector can't show everything at once, which the scroll bar check
    // below confirms.
    view.resize(1000, 520);
    view.show();
    QApplication::processEvents();
    InspectorView& inspector = *view.inspector();
    QScrollBar* bar = inspector.verticalScrollBar();
    // Each case first scrolls to one end, so the editor has to be brought in from there: the third
    // and second lines from the top, the first from the bottom.
    struct Case {
        int line;
        bool fromBottom;
    } cases[] = {{2, false}, {0, true}, {1, false}};
    for (const Case& c : cases) {
        const QUuid id = model->template_().fields[c.line].id;
        SCOPED_TRACE(model->template_().fields[c.line].name.toStdString());
        bar->setValue(c.fromBottom ? bar->maximum() : 0);
        // The click point comes from the frame with the line's id, so it doesn't depend on the
        // order of the frames.
        QPointF at;
        for (const auto& frame : view.canvas()->frames())
            if (frame.id == id)
                at = frame.rect.center();
        QTest::mouseClick(view.canvas(), Qt::LeftButton, {}, at.toPoint());
        // The canvas selects after the double-click interval, so the editor's position means
        // nothing before this.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedField() == id; }, 2000));
        QApplication::processEvents();
        // Without a scroll bar everything would be in view anyway and the checks below would prove
        // nothing.
        ASSERT_TRUE(bar->isVisible());
        const QRect shown = inspector.viewport()->rect();
        // The editor in the viewport's coordinates, where 0 is the top of what is visible; a
        // negative top means it is scrolled out above.
        const QRect editor(inspector.fieldEditor()->mapTo(inspector.viewport(), QPoint(0, 0)),
                           inspector.fieldEditor()->size());
        EXPECT_TRUE(shown.contains(editor.topLeft())) << editor.top() << " in 0…" << shown.height();
        // An editor taller than the view can't fit, so its visible top is enough; a shorter one
        // must be visible down to its end.
        EXPECT_TRUE(editor.height() > shown.height() || shown.contains(editor)) << editor.bottom();
    }
}

// Every control that changes the ink of the label shows on the canvas at
// once, through the controls themselves: the canvas painted after the click
// is the canvas a fresh view paints of the same design.
TEST_F(CanvasFixture, CanvasShowsEveryColourTheControlsPick)
{
    const ColorPick saved = colorPick();
    // Answers each request for a colour with the same green, so clicking a well changes the colour
    // without a dialog waiting for a user.
    colorPick() = [](const QColor&, QWidget*) { return std::optional(QColor(0x12, 0x6B, 0x3A)); };
    // A strongly coloured picture, so that printing it in full colour looks different from the
    // other choices.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(QColor(0xD0, 0x20, 0x20));
    const QString redFile = folder.path("red.png");
    ASSERT_TRUE(red.save(redFile));

    using Act = std::function<void(InspectorView&)>;
    // Fetched anew for each use, because the editor is rebuilt after some changes and a pointer
    // kept across them would be stale.
    const auto editor = [](InspectorView& inspector) { return inspector.fieldEditor(); };
    const auto press = [](QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); };
    const auto bandOn = [&](InspectorView& inspector) {
        press(editor(inspector)->colors()->band());
        QApplication::processEvents(); // the editor is built again with the band's colours
    };
    // The built-in design, the name of the line to select, the action on the inspector and the
    // text shown on failure.
    struct Case {
        const char* design;
        const char* line;
        Act act;
        const char* why;
    } cases[] = {
        {"Price Tag", "Name", [&](InspectorView& i) { press(editor(i)->colors()->textColor()->swatches()[2]); },
         "a text colour swatch"},
        {"Price Tag", "Price", [&](InspectorView& i) { press(editor(i)->colors()->textColor()->well()); },
         "the text colour well"},
        {"Sale Tag", "Banner", bandOn, "the coloured band switched on"},
        {"Sale Tag", "Banner",
         [&](InspectorView& i) {
             // The band comes first, so that its colour shows on the label when the swatch is
             // pressed.
             bandOn(i);
             press(editor(i)->colors()->bandColor()->swatches()[5]);
         },
         "a band colour swatch"},
        {"Price Tag", "Name",
         [&](InspectorView& i) {
             bandOn(i);
             press(editor(i)->colors()->bandColor()->well());
         },
         "the band colour well"},
        {"Price Tag", "SKU", [&](InspectorView& i) { press(editor(i)->colors()->barColor()->swatches()[1]); },
         "a bar colour swatch"},
        {"Price Tag", "SKU", [&](InspectorView& i) { press(editor(i)->colors()->barColor()->well()); },
         "the bar colour well"},
        {"Sale Tag", "Was", [&](InspectorView& i) { press(i.colorsSection()->paper()->swatches()[3]); },
         "a paper swatch"},
        {"Sale Tag", "Was", [&](InspectorView& i) { press(i.colorsSection()->border()->well()); },
         "the border colour well"},
        {"Sale Tag", "Was", [&](InspectorView& i) { i.colorsSection()->themeMenu()->menu()->actions()[2]->trigger(); },
         "a colour theme"},
        {"Inventory Label", "Received", [&](InspectorView& i) { press(editor(i)->dayColors()); }, "day colours"},
        {"Price Tag", "Logo",
         [&](InspectorView& i) {
             QComboBox* printAs = editor(i)->picture()->printAs();
             // The full-colour choice is the last entry of the list.
             const int colour = printAs->count() - 1;
             printAs->setCurrentIndex(colour);
             // QComboBox sends activated for a user's choice and not for setCurrentIndex, so the
             // test sends it itself.
             emit printAs->activated(colour);
         },
         "a picture printed in full colour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LabelTemplate tmpl = builtIn(c.design);
        // This case needs a picture line that the test adds itself; the other lines are looked up
        // by name in the design.
        if (QString::fromLatin1(c.line) == u"Logo") {
            LabelField logo = line(FieldKind::image, "Logo");
            tmpl.fields.append(logo);
        }
        model->chooseTemplate(tmpl);
        // The picture is set after the template is chosen, on the last field of the model's own
        // design, which is the line just appended.
        if (QString::fromLatin1(c.line) == u"Logo")
            model->usePicture(model->template_().fields.last().id, redFile);
        for (const LabelField& field : model->template_().fields)
            if (field.name == QString::fromLatin1(c.line))
                model->setSelectedField(field.id);
        ASSERT_TRUE(model->selectedField());
        DesignView view(*model);
        view.resize(1100, 700);
        view.show();
        QApplication::processEvents();
        // Converts each picture to the same format, so that comparing two of them compares their
        // pixels.
        const auto shot = [](QWidget& canvas) { return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        const QImage before = shot(*view.canvas());
        c.act(*view.inspector());
        QApplication::processEvents();
        const QImage after = shot(*view.canvas());
        LabelCanvas fresh(*model);
        // The same size gives the same zoom and position, so any difference left comes from what
        // is painted.
        fresh.resize(view.canvas()->size());
        // Painted by a canvas created after the change, which can't hold an earlier picture.
        const QImage want = shot(fresh);
        // Without this check a control that does nothing would pass, since old, new and fresh
        // pictures would all be equal.
        EXPECT_NE(want, before) << "the control changed nothing on the label";
        EXPECT_TRUE(after == want) << "the canvas kept the old picture";
    }
    colorPick() = saved;
}

TEST_F(CanvasFixture, PicturePlaceholderCaptionOnlyAboveFiftyPoints)
{
    // The caption shows in frames above 50 points; compare the accent pixels
    // under the symbol in a tall and a short frame.
    for (const auto& [height, caption] : {std::pair{90.0, true}, std::pair{20.0, false}}) {
        // At 400 pixels the width sets the zoom, 304 / 162 = 1.88. The 90-point label becomes 169
        // pixels high and the 20-point one 38, on either side of the limit of 50.
        model->setTemplate(sized(162, height, {line(FieldKind::image, "Logo")}));
        LabelCanvas canvas(*model);
        canvas.resize(400, 400);
        const auto frames = canvas.frames();
        ASSERT_EQ(frames.size(), 1);
        const QRectF r = frames[0].rect;
        EXPECT_EQ(r.height() > 50, caption);
        QImage shot(QSize(400, 400), QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter painter(&shot);
            canvas.paintCanvas(painter, QSizeF(400, 400), 1);
        }
        // Tinted pixels below the symbol's centre line come from the caption.
        const int symbol = int(std::min(28.0, r.height() * 0.35));
        int tinted = 0;
        // Starts 4 pixels under the symbol's lower edge and keeps clear of the frame's border. The
        // symbol is 35 % of the frame's height up to 28: a frame 100 high gives 28, one 30 high
        // gives 10.
        for (int y = int(r.center().y() + symbol / 2.0 + 4); y < int(r.bottom() - 2); ++y)
            for (int x = int(r.left() + 4); x < int(r.right() - 4); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Adds one for each pixel whose blue exceeds its red by more than 40; black, white
                // and grey have equal parts and don't count.
                tinted += c.blue() > c.red() + 40;
            }
        EXPECT_EQ(tinted > 0, caption) << "height " << height;
    }
}

TEST_F(CanvasFixture, AccessibleFramesNameTheLineAndKind)
{
    LabelField price = line(FieldKind::price, "Price");
    LabelField serial = line(FieldKind::serial, "No");
    model->setTemplate(sized(162, 90, {price, serial}));
    // The second line is selected so that the two lines' states differ and a mix-up shows.
    model->setSelectedField(serial.id);
    LabelCanvas canvas(*model);
    canvas.resize(896, 596);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&canvas);
    ASSERT_TRUE(iface);
    // The label preview is child 0 and the two lines follow in the design's order, so line n is
    // child n + 1 counting from 0.
    ASSERT_EQ(iface->childCount(), 3);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), "Label preview");
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "Price, price field");
    EXPECT_EQ(iface->child(2)->text(QAccessible::Name), "No, serial number field");
    EXPECT_FALSE(iface->child(1)->state().selected);
    EXPECT_TRUE(iface->child(2)->state().selected);
    // A press through the accessibility interface selects at once, without the double-click
    // interval a mouse click waits for.
    iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->selectedField(), price.id);
}

TEST_F(CanvasFixture, EmptyDesignHasNothingToClick)
{
    model->setTemplate(sized(162, 90));
    LabelCanvas canvas(*model);
    canvas.resize(896, 596);
    EXPECT_TRUE(canvas.frames().isEmpty());
    // The label still has its box, but a point inside it belongs to no line.
    EXPECT_EQ(canvas.fieldAt(canvas.labelBox().center()), std::nullopt);
}

TEST_F(CanvasFixture, FooterStepsThroughTheSheetRows)
{
    model->setTemplate(sized(162, 90, {line(FieldKind::text, "A")}));
    CanvasFooter footer(*model);
    // 162 / 72 = 2.25 and 90 / 72 = 1.25.
    EXPECT_EQ(footer.sizeText()->text(), "2.25 × 1.25 in");
    EXPECT_TRUE(footer.rowText()->isHidden()) << "no table";

    // The last argument gives each row's number in the original sheet, and the footer shows that
    // number instead of the index: the row at index 0 is called 2.
    model->setTable(SpreadsheetTable({"A"}, {{"x"}}, "one.csv", QList<std::int64_t>{2}));
    EXPECT_FALSE(footer.rowText()->isHidden());
    EXPECT_EQ(footer.rowText()->text(), "Row 2 of the sheet");
    EXPECT_EQ(footer.rowText()->accessibleName(), "Showing sheet row 2");
    // With a single row there is nowhere to step, so both buttons are off.
    EXPECT_FALSE(footer.previousButton()->isEnabled());
    EXPECT_FALSE(footer.nextButton()->isEnabled());

    // Numbers with gaps tell index and sheet row apart: one step leads to index 1, which has to
    // read as row 5.
    model->setTable(SpreadsheetTable({"A"}, {{"x"}, {"y"}, {"z"}}, "three.csv", QList<std::int64_t>{2, 5, 9}));
    footer.nextButton()->click();
    EXPECT_EQ(model->previewRow(), 1);
    EXPECT_EQ(footer.rowText()->text(), "Row 5 of the sheet");
    EXPECT_TRUE(footer.previousButton()->isEnabled());
    footer.nextButton()->click();
    // The second step reaches index 2, the last of three rows.
    EXPECT_FALSE(footer.nextButton()->isEnabled());
    EXPECT_EQ(footer.previousButton()->toolTip(), "Previous row (Alt+Left)");

    model->setTable(SpreadsheetTable({"A"}, {}, "empty.csv"));
    EXPECT_TRUE(footer.rowText()->isHidden()) << "a table without rows";
}

TEST_F(CanvasFixture, NoticeShowsForABlackOnlyPrinterAndSwitchesTheInk)
{
    // A model of its own, because the printer list has to be in the options before the model is
    // made. The folder comes first and so outlives the model.
    ModelFolder printerFolder;
    auto options = printerFolder.options();
    // Supplies one made-up queue as the default, so the result doesn't depend on the printers of
    // the machine running the test.
    options.printerSource = [] {
        PrinterQueues queues;
        queues.queues.append(PrinterQueues::Queue{"Zebra_ZD420", "Zebra ZD420"});
        queues.defaultQueue = "Zebra_ZD420";
        return queues;
    };
    BenchModel printing(options);
    LabelTemplate tmpl = builtIn("Price Tag");
    // A red first line gives the design a colour that the printer can't reproduce.
    tmpl.fields[0].color = LabelColor(0.78, 0.16, 0.16);
    printing.setTemplate(tmpl);
    ASSERT_TRUE(printing.printsBlackOnly());
    DesignView view(printing);
    EXPECT_FALSE(view.notice()->isHidden());
    EXPECT_EQ(view.notice()->text()->text(), "Zebra_ZD420 prints in black only; colours will print as black.");
    // The notice alone doesn't change the preview: the canvas stays in colour until the button is
    // pressed.
    EXPECT_EQ(view.canvas()->ink(), InkMode::color);
    view.notice()->previewAsPrinted()->click();
    EXPECT_TRUE(printing.previewAsPrinted());
    EXPECT_EQ(view.canvas()->ink(), InkMode::blackOnly);

    // A sheet design prints in colour: the notice goes.
    printing.chooseSheet(QString("5160"));
    EXPECT_TRUE(view.notice()->isHidden());
    // Back in colour although nothing here has switched the preview as printed off again.
    EXPECT_EQ(view.canvas()->ink(), InkMode::color);
    // TearDown waits for the fixture's model and not for this one, so its writes are finished
    // here, before its folder goes.
    printing.waitForWrites();
}
