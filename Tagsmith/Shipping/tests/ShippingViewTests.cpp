// The PDF to 4×6 tab's views on the real model with made-up label PDFs:
// crop box geometry, the canvas (zoom, renders, drags, keys, named
// actions), the side panel, footer, check line and preview, and the watch
// controls.
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Models/ShippingPanels.h"
#include "Tagsmith/Shipping/ConvertedPreview.h"
#include "Tagsmith/Shipping/CropBox.h"
#include "Tagsmith/Shipping/ShippingCanvas.h"
#include "Tagsmith/Shipping/ShippingFooter.h"
#include "Tagsmith/Shipping/ShippingView.h"
#include "Tagsmith/Shipping/WatchControls.h"
#include "Tagsmith/Kit/Style.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/ButtonLooks.h"
#include "TestSupportWidgets/ColumnFit.h"

#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingJob.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QEventLoop>
#include <QLabel>
#include <QLineF>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

bool same(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 && std::abs(a.width() - b.width()) < 1e-9 &&
           std::abs(a.height() - b.height()) < 1e-9;
}

std::string text(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

// MARK: - Crop box geometry

TEST(CropBoxGeometry, FramesDragsAndSteps)
{
    // Placing: y flips with the page height.
    EXPECT_TRUE(same(CropBox::frameRect(QRectF(0, 0, 612, 396), 792, 0.5), QRectF(0, 198, 306, 198)));
    EXPECT_TRUE(same(CropBox::frameRect(QRectF(100, 500, 200, 100), 792, 1), QRectF(100, 192, 200, 100)));

    struct Case {
        int handle;
        QPointF drag;
        double zoom;
        QRectF expected;
        const char* why;
    } cases[] = {
        {0, {150, 150}, 1, {200, 50, 50, 50}, "top left dragged past the opposite corner turns over"},
        {0, {-10, -20}, 1, {90, 100, 110, 120}, "top left out: left and top edges grow"},
        {1, {20, 0}, 1, {100, 100, 120, 100}, "top right: right edge"},
        {2, {0, 20}, 1, {100, 80, 100, 120}, "bottom left down: bottom edge moves down the page"},
        {3, {-40, -40}, 2, {100, 120, 80, 80}, "bottom right in, at zoom 2: half the view distance"},
    };
    const QRectF crop(100, 100, 100, 100);
    for (const Case& c : cases) {
        const QRectF got = CropBox::resized(crop, c.handle, c.drag, c.zoom);
        EXPECT_TRUE(same(got, c.expected)) << c.why << ": " << text(got);
    }
    EXPECT_TRUE(same(CropBox::moved(crop, {30, 30}, 0.5), QRectF(160, 40, 100, 100))) << "down on screen is down the page";

    struct Step {
        const char* name;
        QRectF expected;
    } steps[] = {
        {"Move Up", {50, 104.5, 200, 300}},  {"Move Down", {50, 95.5, 200, 300}},
        {"Move Left", {45.5, 100, 200, 300}}, {"Move Right", {54.5, 100, 200, 300}},
        {"Wider", {50, 100, 204.5, 300}},     {"Narrower", {50, 100, 195.5, 300}},
        {"Taller", {50, 95.5, 200, 304.5}},   {"Shorter", {50, 104.5, 200, 295.5}},
    };
    ASSERT_EQ(std::size(steps), CropBox::actions.size());
    for (size_t i = 0; i < CropBox::actions.size(); ++i) {
        EXPECT_STREQ(CropBox::actions[i].name, steps[i].name);
        const QRectF got = CropBox::applied(CropBox::actions[i], QRectF(50, 100, 200, 300));
        EXPECT_TRUE(same(got, steps[i].expected)) << steps[i].name << ": " << text(got);
    }

    // Handles: 6 pt of slack outside the 13 pt circle.
    EXPECT_EQ(CropBox::handleAt({100, 50}, {0, 0}), 0);
    EXPECT_EQ(CropBox::handleAt({100, 50}, {100 + 12, 50}), 3);
    EXPECT_EQ(CropBox::handleAt({100, 50}, {100 + 13, 50}), std::nullopt);
    EXPECT_EQ(CropBox::handleAt({100, 50}, {50, 25}), std::nullopt);
}

// The number tag keeps off the label it numbers and off the others, on the
// first side with room, and goes inside only where no side has any.
TEST(CropBoxGeometry, TheNumberTagStaysOffTheLabels)
{
    enum class Side { above, left, below, right, inside };
    const QRectF bounds(0, 0, 600, 800);
    const struct Case {
        QRectF frame;
        QList<QRectF> others;
        Side side;
        const char* why;
    } cases[] = {
        {{100, 100, 300, 200}, {}, Side::above, "room above"},
        {{100, 4, 300, 200}, {}, Side::left, "the top edge at the canvas's top"},
        {{2, 2, 300, 200}, {}, Side::below, "in the top-left corner"},
        {{2, 2, 300, 790}, {}, Side::right, "as tall as the canvas"},
        {{100, 300, 300, 200}, {{100, 80, 300, 219}}, Side::left, "another label just above"},
        {{0, 0, 600, 800}, {}, Side::inside, "the whole canvas"},
    };
    for (const Case& c : cases) {
        const QRectF tag = CropBox::tagRect(c.frame, 0, bounds, c.others);
        EXPECT_GT(tag.width(), tag.height()) << c.why;
        const Side side = tag.bottom() <= c.frame.top()   ? Side::above
                        : tag.right() <= c.frame.left()   ? Side::left
                        : tag.top() >= c.frame.bottom()   ? Side::below
                        : tag.left() >= c.frame.right()   ? Side::right
                                                          : Side::inside;
        EXPECT_EQ(side, c.side) << c.why;
        if (side == Side::inside)
            continue;
        EXPECT_TRUE(bounds.contains(tag)) << c.why;
        for (const QRectF& other : c.others)
            EXPECT_FALSE(other.intersects(tag)) << c.why;
        // Clear of the handle on the corner beside it.
        for (int handle = 0; handle < 4; ++handle) {
            const QPointF centre = c.frame.topLeft() + CropBox::handleCentre(c.frame.size(), handle);
            const QPointF nearest(std::clamp(centre.x(), tag.left(), tag.right()),
                                  std::clamp(centre.y(), tag.top(), tag.bottom()));
            EXPECT_GT(QLineF(centre, nearest).length(), CropBox::handleDiameter / 2) << c.why << " handle " << handle;
        }
    }
    // Wider for wider numbers.
    EXPECT_GT(CropBox::tagRect({100, 100, 300, 200}, 11, bounds, {}).width(),
              CropBox::tagRect({100, 100, 300, 200}, 0, bounds, {}).width());
}

TEST(CropBoxWords, NameAndValue)
{
    ShippingItem item;
    item.crop = QRectF(10, 10, 300, 200);
    item.turn = QuarterTurn::right;
    EXPECT_EQ(CropBox::accessibilityText(item), QStringLiteral("4.167 by 2.778 inches, turned right"));
    item.crop = QRectF(0, 0, 288, 432);
    item.turn = QuarterTurn::none;
    EXPECT_EQ(CropBox::accessibilityText(item), QStringLiteral("4 by 6 inches, upright"));
    EXPECT_EQ(CropBox::accessibleName(2), QStringLiteral("Crop for label 3"));
}

// MARK: - Canvas layout

TEST(ShippingCanvasLayout, ZoomAndPixels)
{
    struct Case {
        QSizeF canvas, page;
        double zoom;
        const char* why;
    } cases[] = {
        {{676, 856}, {612, 792}, 1.0, "Letter fits exactly with 32 pt around"},
        {{1000, 60}, {612, 792}, 0.1, "too small: never under 0.1"},
        {{800, 600}, {288, 432}, 536.0 / 432, "height decides"},
        {{800, 600}, {0, 792}, 536.0 / 792, "a page with no width: the height decides"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ShippingCanvas::zoom(c.canvas, c.page), c.zoom, 1e-9) << c.why;
    EXPECT_EQ(ShippingCanvas::pixels(2, 612, 1.0), 1224);
    EXPECT_EQ(ShippingCanvas::pixels(1, 612, 0.9999), 611) << "truncated";
    EXPECT_EQ(ShippingCanvas::pixels(2, std::numeric_limits<double>::infinity(), 1), 0);
}

// MARK: - Small views

TEST(ShippingPanelWords, FoundAndPrint)
{
    struct Case {
        bool scanning;
        int labels, pages;
        const char* found;
    } cases[] = {
        {true, 3, 2, "Looking…"},
        {false, 1, 1, "1 label on 1 page"},
        {false, 1, 2, "1 label on 2 pages"},
        {false, 0, 1, "0 labels on 1 page"},
        {false, 12, 9, "12 labels on 9 pages"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShippingPanel::foundText(c.scanning, c.labels, c.pages), QString::fromUtf8(c.found));
    EXPECT_EQ(ShippingPanel::printTitle(0), QStringLiteral("Print…"));
    EXPECT_EQ(ShippingPanel::printTitle(1), QStringLiteral("Print…"));
    EXPECT_EQ(ShippingPanel::printTitle(3), QStringLiteral("Print 3 Labels…"));
}

TEST(CheckLineLook, SymbolInOrder)
{
    const QPalette palette;
    const QColor secondary = CheckLine::look(std::nullopt, {}, palette).color;
    const QStringList cut{QStringLiteral("Its box may cut the label short.")};
    struct Case {
        std::optional<ConversionCheck> check;
        QStringList faults;
        const char* symbol;
        std::optional<QColor> color; // none: the secondary colour
        const char* why;
    } cases[] = {
        {std::nullopt, {}, "barcode.viewfinder", std::nullopt, "still checking"},
        {std::nullopt, cut, "barcode.viewfinder", std::nullopt, "still checking, whatever the other labels show"},
        {ConversionCheck{{"A", "B"}, {"A"}}, {}, "exclamationmark.triangle.fill", CropBox::orange, "lost one"},
        {ConversionCheck{{"A"}, {"A"}}, {}, "checkmark.circle.fill", QColor(0x2E, 0x8B, 0x3A), "all read"},
        {ConversionCheck{{"A"}, {"A"}}, cut, "exclamationmark.triangle.fill", CropBox::orange, "all read, but cut"},
        {ConversionCheck{{}, {"A"}}, {}, "checkmark.circle.fill", std::nullopt, "read only after"},
        {ConversionCheck{{}, {}}, {}, "questionmark.circle", std::nullopt, "no barcode at all"},
        {ConversionCheck{{}, {}}, cut, "exclamationmark.triangle.fill", CropBox::orange, "no barcode, and cut"},
    };
    for (const Case& c : cases) {
        const auto look = CheckLine::look(c.check, c.faults, palette);
        EXPECT_EQ(look.symbol, QString::fromUtf8(c.symbol)) << c.why;
        EXPECT_EQ(look.color, c.color.value_or(secondary)) << c.why;
        // What is wrong is said after what the barcodes show.
        if (c.check) {
            EXPECT_EQ(look.text, (QStringList{c.check->summary()} + c.faults).join(u' ')) << c.why;
        }
    }
    EXPECT_EQ(CheckLine::look(std::nullopt, {}, palette).text, QStringLiteral("Checking the barcode…"));
}

TEST(ConvertedPreviewBox, SizeDpiAndValue)
{
    EXPECT_EQ(ConvertedPreview::boxSize(LabelSize::inches(4, 6)), QSizeF(170, 255));
    EXPECT_EQ(ConvertedPreview::boxSize(LabelSize::inches(4, 4)), QSizeF(170, 170));
    const QSizeF mm = ConvertedPreview::boxSize(LabelSize::millimeters(100, 150));
    EXPECT_NEAR(mm.height(), 255, 1e-9);
    EXPECT_NEAR(ConvertedPreview::dpi(LabelSize::inches(4, 6), 1), 42.5, 1e-9);
    EXPECT_NEAR(ConvertedPreview::dpi(LabelSize::inches(4, 6), 2), 85, 1e-9);

    ShippingItem item;
    item.turn = QuarterTurn::left;
    EXPECT_EQ(ConvertedPreview::spokenValue(item), QStringLiteral("Turned left"));
    item.barcodes = {QStringLiteral("9400"), QStringLiteral("420")};
    item.turn = QuarterTurn::none;
    EXPECT_EQ(ConvertedPreview::spokenValue(item), QStringLiteral("Upright, barcode 9400, 420"));
}

// MARK: - The tab on a real model

namespace {

struct TabFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<BenchModel> model = folder.make();
    QUndoStack stack;
    ShippingModel& shipping = dynamic_cast<ShippingModel&>(model->shipping());
    // The panels the tab asked for, answered "cancel".
    int chooserCalls = 0;
    int savePanels = 0;
    ShippingView view{*model, shipping};

    TabFixture()
    {
        model->setUndoStack(&stack);
        ShippingPanels panels;
        panels.open = [this](const ShippingPanels::OpenPanel&) -> std::optional<QString> {
            ++chooserCalls;
            return std::nullopt;
        };
        panels.save = [this](const ExportPanels::SavePanel&) -> std::optional<QString> {
            ++savePanels;
            return std::nullopt;
        };
        panels.ask = [](const ShippingPanels::Question&) { return true; };
        shipping.setPanels(panels);
        view.resize(1200, 800);
        view.show();
    }
    ~TabFixture() override { model->waitForWrites(); }

    ShippingCanvas& canvas() { return *view.canvas(); }
    ShippingPanel& panel() { return *view.panel(); }

    void load(LabelPdfs::Case which, const QString& name = QStringLiteral("labels.pdf"))
    {
        shipping.load(LabelPdfs::make(which), name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));
        ASSERT_FALSE(shipping.items().isEmpty());
        QCoreApplication::processEvents();
    }
    bool checksDone()
    {
        return QTest::qWaitFor([&] { return shipping.checks().size() == shipping.items().size(); }, 20000);
    }
    QPoint centre(int index)
    {
        for (const auto& box : canvas().boxes())
            if (box.index == index)
                return box.frame.center().toPoint();
        ADD_FAILURE() << "no box " << index;
        return {};
    }
};

} // namespace

TEST_F(TabFixture, OpeningSwitchesToTheCanvasAndThePanelKeepsItsWidth)
{
    EXPECT_EQ(view.currentWidget(), view.emptyView());
    view.emptyView()->openButton()->click();
    EXPECT_EQ(chooserCalls, 1);

    load(LabelPdfs::Case::sideBySide);
    EXPECT_EQ(view.currentWidget(), view.workingView());
    EXPECT_EQ(panel().width(), ShippingPanel::panelWidth);
    EXPECT_EQ(canvas().width() + panel().width() + 1, view.width()) << "the canvas column takes the rest";
    view.resize(1600, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel().width(), ShippingPanel::panelWidth);

    stack.undo(); // back to no document: the first screen again
    EXPECT_EQ(view.currentWidget(), view.emptyView());
}

TEST_F(TabFixture, FooterStepsThroughTheLabelsWithoutUndo)
{
    load(LabelPdfs::Case::sideBySide);
    ShippingFooter& footer = *view.footer();
    EXPECT_EQ(footer.fileName()->text(), QStringLiteral("labels.pdf"));
    EXPECT_EQ(footer.countText()->text(), QStringLiteral("Label 1 of 2"));
    EXPECT_FALSE(footer.previousButton()->isEnabled());
    EXPECT_TRUE(footer.nextButton()->isEnabled());
    EXPECT_FALSE(footer.pageText()->isVisibleTo(&view)) << "a one-page PDF shows no page";
    EXPECT_EQ(panel().labelSection()->title(), QStringLiteral("Label 1"));
    EXPECT_EQ(panel().printButton()->text(), QStringLiteral("Print 2 Labels…"));
    EXPECT_TRUE(drawnProminent(panel().printButton()));

    const int steps = stack.count();
    footer.nextButton()->click();
    EXPECT_EQ(shipping.selected(), 1);
    EXPECT_FALSE(footer.nextButton()->isEnabled());
    EXPECT_EQ(panel().labelSection()->title(), QStringLiteral("Label 2"));
    EXPECT_EQ(panel().preview()->item(), shipping.selectedItem());
    footer.previousButton()->click();
    EXPECT_EQ(shipping.selected(), 0);
    EXPECT_EQ(stack.count(), steps);

    // One label: no arrows, no count; its section is just "Label".
    load(LabelPdfs::Case::slipOnlyPage);
    EXPECT_FALSE(footer.countText()->isVisibleTo(&view));
    EXPECT_FALSE(footer.nextButton()->isVisibleTo(&view));
    EXPECT_EQ(panel().labelSection()->title(), QStringLiteral("Label"));
    EXPECT_EQ(panel().printButton()->text(), QStringLiteral("Print…"));
    EXPECT_TRUE(footer.pageText()->isVisibleTo(&view));
    EXPECT_EQ(footer.pageText()->text(), QStringLiteral("Page 1 of 2"));
    EXPECT_EQ(panel().found()->text(), QStringLiteral("1 label on 2 pages"));
}

TEST_F(TabFixture, TheCanvasRendersThePageAtTheScreensPixels)
{
    load(LabelPdfs::Case::letterTopHalf);
    view.resize(340 + 1 + 676, 856 + view.footer()->height() + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().renderedKey() == canvas().renderKey(); }, 10000));
    EXPECT_EQ(canvas().size(), QSize(676, 856));
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.0);
    EXPECT_EQ(canvas().renderKey().pixels, 612);
    EXPECT_EQ(canvas().renderKey().document, shipping.documentID());
    EXPECT_DOUBLE_EQ(canvas().renderDpi(), 72);
    ASSERT_TRUE(canvas().rendered());
    EXPECT_EQ(canvas().rendered()->width(), 612);
    EXPECT_TRUE(canvas().rendered()->allGray());

    // A resize that keeps the pixel width renders nothing new.
    QSignalSpy finished(&canvas(), &ShippingCanvas::renderFinished);
    view.resize(view.width(), view.height() + 40);
    QTest::qWait(300);
    EXPECT_EQ(finished.size(), 0);
    // A smaller canvas renders again; the old picture stays until then.
    view.resize(view.width() - 200, view.height());
    EXPECT_EQ(canvas().rendered()->width(), 612);
    ASSERT_TRUE(finished.wait(10000));
    // The key truncates; the picture's side is rounded.
    EXPECT_NEAR(canvas().rendered()->width(), canvas().renderKey().pixels, 1);

    // The badge shows exactly while a scan runs, and while a save converts.
    EXPECT_FALSE(canvas().badge()->isVisible());
    shipping.rescan();
    EXPECT_TRUE(canvas().badge()->isVisible());
    EXPECT_EQ(canvas().badge()->accessibleName(), QStringLiteral("Finding the label…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));
    EXPECT_FALSE(canvas().badge()->isVisible());
    shipping.start(ShippingModel::Action::export_);
    EXPECT_TRUE(canvas().badge()->isVisible());
    EXPECT_EQ(canvas().badge()->accessibleName(), QStringLiteral("Converting the labels…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.converting(); }, 20000));
    EXPECT_FALSE(canvas().badge()->isVisible());
    EXPECT_EQ(savePanels, 1);
}

TEST_F(TabFixture, DraggingMovesAndResizesAsOneStep)
{
    load(LabelPdfs::Case::sideBySide);
    const double zoom = canvas().zoom();
    const QRectF second = shipping.items()[1].crop;

    // A press that moves less than 2 pt only selects.
    int steps = stack.count();
    const QPoint at = centre(1);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, at);
    QTest::mouseMove(&canvas(), at + QPoint(1, 0));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, at + QPoint(1, 0));
    EXPECT_EQ(shipping.selected(), 1);
    EXPECT_EQ(stack.count(), steps);
    EXPECT_TRUE(canvas().hasFocus());

    // Dragging the first box selects it at once and moves it in one step.
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, centre(0));
    const QPoint start = centre(0);
    for (int x = 5; x <= 40; x += 5)
        QTest::mouseMove(&canvas(), start + QPoint(x, x));
    EXPECT_EQ(shipping.selected(), 0);
    ASSERT_TRUE(canvas().dragged());
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, start + QPoint(40, 40));
    EXPECT_FALSE(canvas().dragged());
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Adjust Crop"));
    const QRectF before = shipping.items()[0].detectedCrop;
    EXPECT_NEAR(shipping.items()[0].crop.x(), before.x() + 40 / zoom, 0.51);
    EXPECT_NEAR(shipping.items()[0].crop.y(), before.y() - 40 / zoom, 0.51);
    EXPECT_TRUE(sameRect(shipping.items()[1].crop, second));

    // A corner dragged into a box under 18 pt is refused: no step, the
    // box goes back to its crop.
    steps = stack.count();
    const QRectF crop = shipping.items()[0].crop;
    const QRectF frame = canvas().boxes()[0].frame;
    const QPoint corner = frame.topLeft().toPoint();
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, corner);
    const QPoint end(int(frame.right() - 5), int(frame.bottom() - 5));
    QTest::mouseMove(&canvas(), corner + QPoint(3, 3));
    QTest::mouseMove(&canvas(), end);
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, end);
    EXPECT_EQ(stack.count(), steps);
    EXPECT_TRUE(sameRect(shipping.items()[0].crop, crop));

    // A corner dragged outward resizes, clipped to the page.
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(&canvas(), corner - QPoint(3, 3));
    QTest::mouseMove(&canvas(), QPoint(2, 2));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(stack.count(), steps + 1);
    const QSizeF page = shipping.pageSize(0);
    EXPECT_EQ(shipping.items()[0].crop.left(), 0);
    EXPECT_EQ(shipping.items()[0].crop.bottom(), page.height());
    EXPECT_EQ(shipping.items()[0].crop.right(), crop.right());
    EXPECT_EQ(shipping.items()[0].crop.top(), crop.top());
}

TEST_F(TabFixture, ArrowKeysMoveOrResizeTheSelectedCrop)
{
    load(LabelPdfs::Case::letterTopHalf);
    const QRectF start(100, 300, 100, 100);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QRectF expected;
    } cases[] = {
        {Qt::Key_Right, {}, {105, 300, 100, 100}},       // 104.5 rounds away from zero
        {Qt::Key_Left, {}, {96, 300, 100, 100}},         // 95.5 → 96
        {Qt::Key_Up, {}, {100, 305, 100, 100}},
        {Qt::Key_Down, {}, {100, 296, 100, 100}},
        {Qt::Key_Right, Qt::AltModifier, {100, 300, 105, 100}},
        {Qt::Key_Left, Qt::AltModifier, {100, 300, 96, 100}},  // 95.5 → 96
        {Qt::Key_Up, Qt::AltModifier, {100, 296, 100, 105}},   // 295.5, 104.5: the top stays within rounding
        {Qt::Key_Down, Qt::AltModifier, {100, 305, 100, 96}},
    };
    for (const Case& c : cases) {
        shipping.adjustCrop(0, start);
        ASSERT_TRUE(sameRect(shipping.items()[0].crop, start));
        QTest::keyClick(&canvas(), c.key, c.mods);
        EXPECT_TRUE(sameRect(shipping.items()[0].crop, c.expected))
            << int(c.key) << " " << int(c.mods) << ": " << text(shipping.items()[0].crop);
    }
    // Shorter on an 18 pt crop would leave 13.5 pt: nothing changes.
    shipping.adjustCrop(0, QRectF(100, 300, 100, 18));
    const int steps = stack.count();
    QTest::keyClick(&canvas(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(stack.count(), steps);
    // With no label selected the keys do nothing.
    shipping.setSelected(5);
    QTest::keyClick(&canvas(), Qt::Key_Right);
    EXPECT_EQ(stack.count(), steps);
}

TEST_F(TabFixture, CropBoxesOfferTheirActionsByName)
{
    load(LabelPdfs::Case::sideBySide, QStringLiteral("two.pdf"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&canvas());
    ASSERT_TRUE(iface);
    ASSERT_EQ(iface->childCount(), 3);
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("Page 1 of two.pdf"));
    QAccessibleInterface* box = iface->child(2);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Crop for label 2"));
    EXPECT_EQ(box->text(QAccessible::Value), CropBox::accessibilityText(shipping.items()[1]));
    EXPECT_FALSE(box->state().selected);
    auto* actions = static_cast<QAccessibleActionInterface*>(box->interface_cast(QAccessible::ActionInterface));
    ASSERT_TRUE(actions);
    QStringList names;
    for (const auto& action : CropBox::actions)
        names << QString::fromUtf8(action.name);
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()} + names);

    // An action on the box that isn't selected selects it first: one step.
    const QRectF crop = shipping.items()[1].crop;
    const int steps = stack.count();
    actions->doAction(QStringLiteral("Taller"));
    EXPECT_EQ(shipping.selected(), 1);
    EXPECT_TRUE(box->state().selected);
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Adjust Crop"));
    EXPECT_NEAR(shipping.items()[1].crop.bottom(), crop.bottom(), 1) << "the top edge stays";
    EXPECT_NEAR(shipping.items()[1].crop.top(), crop.top() - 4.5, 0.5) << "the bottom edge moves down";
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(stack.count(), steps + 1);
}

TEST_F(TabFixture, PanelControlsCallTheModel)
{
    load(LabelPdfs::Case::letterTopHalf);
    ASSERT_TRUE(checksDone());
    EXPECT_EQ(panel().found()->text(), QStringLiteral("1 label on 1 page"));
    EXPECT_FALSE(panel().startOver()->isEnabled());
    EXPECT_EQ(panel().checkLine()->symbol(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_FALSE(panel().rememberedNote()->isVisibleTo(&view));

    // Turning: an undo step, a remembered crop, a new check and picture.
    const QuarterTurn turn = shipping.items()[0].turn;
    panel().leftButton()->click();
    EXPECT_EQ(stack.undoText(), QStringLiteral("Turn Left"));
    EXPECT_EQ(shipping.items()[0].turn, QuarterTurns::adding(turn, -1));
    EXPECT_TRUE(panel().startOver()->isEnabled());
    EXPECT_TRUE(panel().rememberedNote()->isVisibleTo(&view));
    EXPECT_EQ(panel().checkLine()->text(), QStringLiteral("Checking the barcode…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().preview()->renderedKey() &&
                                              panel().preview()->renderedKey()->item == shipping.items()[0]; }, 10000));
    EXPECT_TRUE(panel().preview()->rendered());
    panel().startOver()->click();
    EXPECT_EQ(stack.undoText(), QStringLiteral("Reset Crop"));
    EXPECT_FALSE(panel().startOver()->isEnabled());

    // The same layout again: nothing; another one: a step and a scan.
    const int steps = stack.count();
    panel().layoutPicker()->activated(panel().layoutPicker()->currentIndex());
    EXPECT_EQ(stack.count(), steps);
    panel().layoutPicker()->activated(5);
    EXPECT_EQ(shipping.options().preset, ShippingPreset::wholePage);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Choose Layout"));
    EXPECT_EQ(panel().found()->text(), QStringLiteral("Looking…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shipping.scanning(); }, 20000));

    // Packing slips with none found say so.
    panel().packingSlip()->click();
    EXPECT_TRUE(shipping.options().packingSlips);
    EXPECT_EQ(panel().noSlipNote()->isVisibleTo(&view),
              std::ranges::none_of(shipping.items(), [](const ShippingItem& i) { return i.slip.has_value(); }));
    panel().packingSlip()->click();
    EXPECT_FALSE(panel().noSlipNote()->isVisibleTo(&view));

    // Stickers: None, then the sticker templates only.
    QComboBox* stickers = panel().stickerPicker();
    EXPECT_EQ(stickers->itemText(0), QStringLiteral("None"));
    const auto templates = shipping.stickerTemplates();
    ASSERT_EQ(stickers->count(), templates.size() + 1);
    stickers->activated(1);
    EXPECT_EQ(shipping.options().sticker, templates[0].id);

    // A new size or sharpness rechecks; the preview follows the size.
    ASSERT_TRUE(checksDone());
    panel().sizePicker()->activated(2); // 4 × 4 in
    EXPECT_EQ(shipping.options().size, LabelSize::inches(4, 4));
    EXPECT_EQ(panel().checkLine()->text(), QStringLiteral("Checking the barcode…"));
    EXPECT_EQ(panel().preview()->accessibleName(), QStringLiteral("Converted label, 4 × 4 in"));
    EXPECT_EQ(panel().preview()->height() - panel().preview()->width(),
              panel().preview()->sizeHint().height() - panel().preview()->sizeHint().width());
    EXPECT_EQ(panel().saveButton()->toolTip(), QStringLiteral("Save the 4 × 4 in labels as a PDF, to print later"));
    ASSERT_TRUE(checksDone());
    panel().sharpnessPicker()->activated(1);
    EXPECT_EQ(shipping.options().print.dpi, 300);
    EXPECT_TRUE(shipping.checks().isEmpty());
    ASSERT_TRUE(checksDone());
    panel().sideways()->click();
    EXPECT_TRUE(shipping.options().print.rotate);
    EXPECT_EQ(shipping.checks().size(), 1) << "sideways only stores";
    EXPECT_TRUE(folder.settings->value(ShippingModel::optionsKey).toByteArray().contains("\"rotate\":true"));
}

// The side panel shows every text whole at any window width: the check
// line of a lost barcode, the note on a remembered crop, the packing slip
// note and the printer status, with the scroll bar showing. The first time
// the scroll bar shows, the check line's second line used to stay hidden
// (about one run in ten on a busy machine).
// A note that sends the user to another layout names the picker as the side
// panel titles it, whichever way the scan came up short.
TEST_F(TabFixture, NotesNameTheLayoutPickerAsThePanelTitlesIt)
{
    QString title;
    for (QFormLayout* form : panel().findChildren<QFormLayout*>())
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(panel().layoutPicker())))
            title = label->text();
    ASSERT_FALSE(title.isEmpty()) << "the layout picker has no title in the panel";

    using Scan = ShippingDetector::ShippingScan;
    struct Case {
        const char* why;
        std::function<QString(Scan&)> note;
    };
    const Case cases[] = {
        {"blank pages", [](Scan& scan) { return ShippingJob::noLabelNote(scan); }},
        {"an area where no barcode reads",
         [](Scan& scan) {
             scan.unreadAreas << ShippingDetector::PageArea{1, QRectF(0, 0, 300, 400)};
             return ShippingJob::missedNote(scan).value_or(QString());
         }},
        {"a barcode outside every label",
         [](Scan& scan) {
             scan.items << ShippingItem{};
             scan.strayBarcodePages << 1;
             return ShippingJob::missedNote(scan).value_or(QString());
         }},
    };
    for (const Case& c : cases) {
        Scan scan;
        scan.pageCount = 1;
        const QString note = c.note(scan);
        EXPECT_TRUE(note.contains(QStringLiteral("Try another layout under “") + title + QStringLiteral("”")))
            << c.why << ": " << note.toStdString();
    }
}

TEST_F(TabFixture, ThePanelShowsEveryTextWholeAtEveryWidth)
{
    load(LabelPdfs::Case::thinModules);
    ASSERT_TRUE(checksDone());
    panel().leftButton()->click();
    ASSERT_TRUE(checksDone());
    ASSERT_FALSE(shipping.checks().value(shipping.items()[0].id).isOK()) << "the fixture loses its barcode";
    panel().packingSlip()->click();
    ASSERT_TRUE(panel().rememberedNote()->isVisibleTo(&view));
    ASSERT_TRUE(panel().noSlipNote()->isVisibleTo(&view));
    for (int width : {1024, 1366, 1600}) {
        SCOPED_TRACE(width);
        view.resize(width, 700);
        QTest::qWait(100); // wrapped texts settle their heights over a few layout passes
        (void)QTest::qWaitFor([&] { return columnWrapsSettled(panel()); }, 3000);
        ASSERT_TRUE(panel().verticalScrollBar()->isVisible());
        expectColumnShowsEveryText(panel());
    }
}

namespace {

// A box's border (2 pt, inside its frame) halfway down its left edge.
QColor borderOf(const QImage& picture, const QRectF& frame)
{
    return picture.pixelColor(QPoint(int(frame.left()) + 1, int(frame.center().y())));
}

void expectOrange(const QColor& color)
{
    EXPECT_NEAR(color.red(), CropBox::orange.red(), 30) << color.name().toStdString();
    EXPECT_NEAR(color.green(), CropBox::orange.green(), 30) << color.name().toStdString();
    EXPECT_NEAR(color.blue(), CropBox::orange.blue(), 30) << color.name().toStdString();
}

} // namespace

// A box the user drags short of the label's last lines keeps every barcode
// readable, and the label's line still says it may print cut, in orange, as
// does its box; the label whole again is green.
TEST_F(TabFixture, ABoxThatCutsTheLabelIsSaidSoBesideItsBarcode)
{
    load(LabelPdfs::Case::letterTopHalf);
    ASSERT_TRUE(checksDone());
    const QRectF found = shipping.items()[0].crop;
    ASSERT_EQ(panel().checkLine()->color(), QColor(0x2E, 0x8B, 0x3A)) << panel().checkLine()->text().toStdString();
    // The bottom quarter left out, the barcode kept.
    shipping.adjustCrop(0, found.adjusted(0, found.height() / 4, 0, 0));
    ASSERT_TRUE(checksDone());
    ASSERT_TRUE(shipping.checks().value(shipping.items()[0].id).isOK()) << "the barcode stays in the box";
    EXPECT_EQ(panel().checkLine()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(panel().checkLine()->color(), CropBox::orange);
    EXPECT_TRUE(panel().checkLine()->text().contains(QStringLiteral("may cut the label short")))
        << panel().checkLine()->text().toStdString();
    // The longer line wraps and shows whole.
    (void)QTest::qWaitFor([&] { return columnWrapsSettled(panel()); }, 3000);
    expectColumnShowsEveryText(panel());
    expectOrange(borderOf(canvas().grab().toImage(), canvas().boxes()[0].frame));

    shipping.adjustCrop(0, found);
    ASSERT_TRUE(checksDone());
    EXPECT_EQ(panel().checkLine()->symbol(), QStringLiteral("checkmark.circle.fill"));
}

TEST_F(TabFixture, ALostBarcodeTurnsTheBoxOrange)
{
    load(LabelPdfs::Case::thinModules);
    ASSERT_TRUE(checksDone());
    ASSERT_FALSE(shipping.checks().value(shipping.items()[0].id).isOK()) << "the fixture loses its barcode at 203 dpi";
    EXPECT_EQ(panel().checkLine()->symbol(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(panel().checkLine()->color(), CropBox::orange);

    // The longer line wraps and shows whole.
    (void)QTest::qWaitFor([&] { return columnWrapsSettled(panel()); }, 3000);
    expectColumnShowsEveryText(panel());
    const QImage picture = canvas().grab().toImage();
    const QRectF frame = canvas().boxes()[0].frame;
    // The border is orange; the handles keep the accent.
    expectOrange(borderOf(picture, frame));
    const QColor accent = canvas().palette().color(QPalette::Highlight);
    ASSERT_GT(accent.blue(), accent.red() + 60) << "the test expects a blue accent";
    const QColor ring = picture.pixelColor(QPoint(int(std::round(frame.right() + 5.75)), int(std::round(frame.top()))));
    EXPECT_GT(ring.blue(), ring.red() + 40) << ring.name().toStdString();
}

// Inside every crop box the page shows through whole: the number tag sits
// outside, where it covers none of the label's words.
TEST_F(TabFixture, NumberTagsLeaveTheLabelsReadable)
{
    const auto rendered = [&] { return canvas().renderedKey() == canvas().renderKey(); };
    for (const auto which : {LabelPdfs::Case::letterTopHalf, LabelPdfs::Case::sideBySide}) {
        SCOPED_TRACE(int(which));
        load(which);
        // At zoom 1 on a 1× screen the page is copied pixel for pixel.
        view.resize(340 + 1 + 676, 856 + view.footer()->height() + 1);
        ASSERT_TRUE(QTest::qWaitFor(rendered, 10000));
        ASSERT_EQ(canvas().rendered()->width(), 612);
        const QImage shown = canvas().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage page = canvas().rendered()->convertToFormat(QImage::Format_RGB32);
        const QPoint origin = canvas().pageArea().topLeft().toPoint();
        const QList<ShippingCanvas::Box> boxes = canvas().boxes();
        ASSERT_FALSE(boxes.isEmpty());
        for (const auto& box : boxes) {
            // Within the border, away from the corner handles: only the
            // box's faint fill lies over the page.
            const QRect inside = box.frame.toAlignedRect().adjusted(3, 3, -3, -3);
            int covered = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const bool nearCorner = (x - inside.left() < 8 || inside.right() - x < 8) &&
                                            (y - inside.top() < 8 || inside.bottom() - y < 8);
                    const QPoint at(x, y);
                    if (nearCorner || !page.rect().contains(at - origin))
                        continue;
                    const QColor a = shown.pixelColor(at);
                    const QColor b = page.pixelColor(at - origin);
                    const int difference = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                                     std::abs(a.blue() - b.blue())});
                    covered += difference > 40 ? 1 : 0;
                }
            EXPECT_EQ(covered, 0) << "label " << box.index + 1;
            // The tag is there, outside the box, in the box's colour.
            const QRectF tag = canvas().tagRect(boxes, box);
            EXPECT_FALSE(tag.intersects(box.frame)) << "label " << box.index + 1;
            const QColor fill = shown.pixelColor(QPoint(int(tag.left()) + 3, int(tag.center().y())));
            const QColor accent = Tagsmith::Kit::accent(&canvas());
            EXPECT_NEAR(fill.blue(), accent.blue(), 30) << fill.name().toStdString();
            EXPECT_NEAR(fill.red(), accent.red(), 30) << fill.name().toStdString();
        }
    }
}

TEST_F(TabFixture, APreviewThatCannotRenderStaysWhite)
{
    load(LabelPdfs::Case::letterTopHalf);
    ConvertedPreview& preview = *panel().preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.rendered().has_value(); }, 10000));
    ShippingItem missing = shipping.items()[0];
    missing.page = 7;
    QSignalSpy finished(&preview, &ConvertedPreview::renderFinished);
    preview.setItem(missing);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(preview.rendered());
    EXPECT_FALSE(model->message()) << "nothing is reported";
}

TEST(ShippingViewWords, LostBarcodeQuestion)
{
    EXPECT_EQ(VodudAde::ShippingJob::lostTitle(1), QStringLiteral("A barcode may not scan"));
    EXPECT_EQ(VodudAde::ShippingJob::lostTitle(3), QStringLiteral("Barcodes on 3 labels may not scan"));
    EXPECT_TRUE(VodudAde::ShippingJob::lostText(203).contains(QStringLiteral("at your printer’s sharpness (203 dpi). Check the box")));
}

TEST_F(TabFixture, ALostBarcodeIsAskedAboutBeforeOutput)
{
    load(LabelPdfs::Case::thinModules);
    ASSERT_TRUE(checksDone());
    const auto alert = [&] {
        (void)QTest::qWaitFor([&] { return view.lostAlert() && view.lostAlert()->isVisible(); }, 2000);
        return view.lostAlert();
    };
    const auto buttons = [](QMessageBox* box) {
        QStringList titles;
        for (QAbstractButton* button : box->buttons())
            titles << button->text();
        titles.sort(); // the platform orders them; both must be there
        return titles;
    };

    // Cancel: nothing is output, and the next request is asked afresh.
    panel().printButton()->click();
    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("A barcode may not scan"));
    EXPECT_EQ(box->informativeText(), VodudAde::ShippingJob::lostText(203));
    EXPECT_EQ(buttons(box), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Print Anyway")}));
    box->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_FALSE(shipping.pendingLost());
    QTest::qWait(400);
    EXPECT_EQ(savePanels, 0);

    // Save Anyway: the question goes at once, the output 0.3 s later with
    // the labels that were asked about.
    panel().saveButton()->click();
    box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(buttons(box), (QStringList{QStringLiteral("Cancel"), QStringLiteral("Save Anyway")}));
    box->findChild<QPushButton*>(QStringLiteral("anyway"))->click();
    EXPECT_FALSE(shipping.pendingLost());
    EXPECT_EQ(savePanels, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return savePanels == 1; }, 2000));
    EXPECT_FALSE(view.lostAlert());
}

TEST_F(TabFixture, WatchControlsFollowTheWatchedFolder)
{
    WatchControls& controls = *panel().watchControls();
    EXPECT_TRUE(controls.chooseButton()->isVisibleTo(&view) || !view.workingView()->isVisible());
    QTemporaryDir base;
    const QString downloads = QDir(base.path()).filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    shipping.watchFolder(downloads);
    folder.settings->setValue(QLatin1String(FolderWatch::settingsKey), downloads);
    for (WatchControls* each : {&controls, view.emptyView()->watchControls()}) {
        EXPECT_EQ(each->watching()->text(), QStringLiteral("Watching “Downloads” for new shipping labels."));
        EXPECT_FALSE(each->explanation()->isVisibleTo(each));
        EXPECT_TRUE(each->stopButton()->isVisibleTo(each));
    }
    controls.chooseAnotherButton()->click();
    EXPECT_EQ(chooserCalls, 1);

    view.emptyView()->watchControls()->stopButton()->click();
    EXPECT_FALSE(shipping.watchedFolder());
    EXPECT_FALSE(shipping.watch().folder());
    EXPECT_FALSE(folder.settings->contains(QLatin1String(FolderWatch::settingsKey)));
    EXPECT_TRUE(controls.explanation()->isVisibleTo(&controls));
    // Nothing is resumed at the next start.
    shipping.setWatching(true);
    EXPECT_FALSE(shipping.watchedFolder());
}

// MARK: - Speed

TEST_F(TabFixture, PicturesRenderQuickly)
{
    load(LabelPdfs::Case::letterTopHalf);
    // A Letter page at display scale 2 in a 676 × 856 canvas is 1224 pixels
    // wide; the preview is 340 pixels wide at that scale.
    // Both come from the document's PDF worker, as the canvas and the
    // preview get them; once the label's check, which the worker serves
    // first, is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shipping.checks().size() == shipping.items().size(); }, 60000));
    const auto document = shipping.document();
    ASSERT_TRUE(document);
    const ShippingItem item = shipping.items()[0];
    QElapsedTimer timer;
    timer.start();
    const auto picture =
        document->picture({PdfProtocol::Picture::Kind::page, 0, {}, {}, {}, 144, true}).value_or(std::nullopt);
    const qint64 pageMs = timer.restart();
    const auto label = document
                           ->picture({PdfProtocol::Picture::Kind::label, item.page, item.crop, item.turn,
                                      QSizeF(288, 432), ConvertedPreview::dpi(shipping.options().size, 2), true})
                           .value_or(std::nullopt);
    const qint64 previewMs = timer.elapsed();
    ASSERT_TRUE(picture && label);
    EXPECT_EQ(picture->width(), 1224);
    EXPECT_EQ(label->width(), 340);
    RecordProperty("pageMs", int(pageMs));
    RecordProperty("previewMs", int(previewMs));
    std::printf("page picture %lld ms, preview %lld ms\n", pageMs, previewMs);
    // Generous against slow, shared machines; the figures are reported.
    EXPECT_LT(pageMs, 1000);
    EXPECT_LT(previewMs, 1000);
}

// By hand (--gtest_also_run_disabled_tests): how long the window goes
// without answering while a 200-page PDF is opened, scanned and its labels
// checked, stepping to the next label five times a second. Kept out of the
// suite: it takes 15–40 s, and on a machine busy with other work the wait
// grows with the load (the window's own time stays small; print it).
TEST_F(TabFixture, DISABLED_TheWindowAnswersThroughALongScan)
{
    folder.write(QStringLiteral("many.pdf"), LabelPdfs::manyPages(200));
    const auto threadTime = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
    };
    const qint64 cpuBefore = threadTime();
    QElapsedTimer clock, scan;
    clock.start();
    scan.start();
    shipping.open(folder.path(QStringLiteral("many.pdf")));
    qint64 last = 0, worst = 0, scanMs = -1;
    // A plain event loop: QTest::qWaitFor sleeps 10 ms between its rounds,
    // which would count as waits of the window.
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
        if (scanMs < 0 && !shipping.opening() && !shipping.scanning() && !shipping.items().isEmpty())
            scanMs = scan.elapsed();
        // Input as the user gives it: step to the next label.
        if (!shipping.items().isEmpty() && now % 200 < 5)
            view.footer()->nextButton()->click();
        if ((scanMs >= 0 && shipping.checks().size() == 200) || now > 180000)
            loop.quit();
    });
    tick.start();
    loop.exec();
    ASSERT_EQ(shipping.checks().size(), 200);
    std::printf("scan %lld ms, scan and checks %lld ms, longest wait for the GUI thread %lld ms, its time %lld ms\n",
                scanMs, scan.elapsed(), worst, threadTime() - cpuBefore);
    EXPECT_LT(worst, 50);
}

TEST_F(TabFixture, TheCanvasRepaintsWhatChangedUnderTheBoxes)
{
    // The page, its shadow and the colour around it are composed once and
    // copied on every paint; each thing they show must still show its
    // newest state.
    const auto rendered = [&] { return canvas().renderedKey() == canvas().renderKey(); };
    // At zoom 1 on a 1× screen the picture is copied pixel for pixel; the
    // crop boxes of these labels lie in the page's top half.
    const auto below = [](QRect area) { return area.adjusted(0, area.height() * 3 / 5, 0, 0); };
    const auto pageShown = [&] {
        const QRect page = canvas().pageArea().toRect();
        return canvas().grab().toImage().copy(below(page)).convertToFormat(QImage::Format_RGB32);
    };
    const auto pagePicture = [&] {
        const QImage& picture = *canvas().rendered();
        return picture.copy(below(picture.rect())).convertToFormat(QImage::Format_RGB32);
    };
    load(LabelPdfs::Case::letterTopHalf);
    view.resize(340 + 1 + 676, 856 + view.footer()->height() + 1);
    ASSERT_TRUE(QTest::qWaitFor(rendered, 10000));
    ASSERT_EQ(canvas().devicePixelRatio(), 1);
    ASSERT_EQ(canvas().rendered()->width(), 612);
    EXPECT_EQ(pageShown(), pagePicture());

    // Another document of the same size: the same page area, a new picture.
    load(LabelPdfs::Case::sideways);
    ASSERT_TRUE(QTest::qWaitFor(rendered, 10000));
    EXPECT_EQ(pageShown(), pagePicture());

    const auto pixelAt = [&](QPoint at) { return canvas().grab().toImage().pixelColor(at); };
    const QPoint corner(3, 3);
    QPalette palette = canvas().palette();
    for (const QColor under : {QColor(200, 0, 0), QColor(0, 0, 200)}) {
        palette.setColor(QPalette::Dark, under);
        canvas().setPalette(palette);
        EXPECT_EQ(pixelAt(corner), under);
    }

    // A smaller canvas moves the page; where it was is under-page colour now.
    view.resize(view.width() - 300, view.height());
    ASSERT_TRUE(QTest::qWaitFor(rendered, 10000));
    const QImage smaller = canvas().grab().toImage();
    EXPECT_EQ(smaller.size(), canvas().size());
    EXPECT_EQ(smaller.pixelColor(QPoint(smaller.width() - 2, smaller.height() - 2)), QColor(0, 0, 200));
    EXPECT_EQ(pageShown(), pagePicture());
}
