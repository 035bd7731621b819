// The inspector's printer section on a real model: the resolution titles,
// the print settings it writes and when it offers to print sideways.
#include "Tagsmith/Printing/PrinterSection.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Model/BuiltIns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

TEST(PrinterSection, EditsThePrintSettings)
{
    ModelFolder folder;
    auto model = folder.make();
    QUndoStack stack;
    model->setUndoStack(&stack);
    // Acts like typing and leaving the field: setText() clears the modified flag and doesn't emit
    // editingFinished(), so both are done by hand.
    const auto commit = [](Kit::LengthField* field, const QString& text) {
        field->edit()->setText(text);
        field->edit()->setModified(true);
        emit field->edit()->editingFinished();
    };

    EXPECT_EQ(dpiPresetTitle(203), "203 – Rollo, Zebra");
    EXPECT_EQ(dpiPresetTitle(300), "300 – DYMO, Brother");
    EXPECT_EQ(dpiPresetTitle(600), "600 – inkjet, laser");
    EXPECT_EQ(dpiPresetTitle(150), "150 dpi");

    LabelTemplate tmpl = *BuiltIns::named("Price Tag");
    tmpl.size.unit = LengthUnit::millimeters;
    tmpl.print.dpi = 150;
    model->setTemplate(tmpl);
    PrinterSection section(*model);
    EXPECT_EQ(section.sharpness()->currentIndex(), -1) << "an unknown resolution selects nothing";
    // Qt emits activated() for a user's pick, not for a change made in code, so the test sends it.
    // Index 2 is 600 dpi.
    emit section.sharpness()->activated(2);
    EXPECT_EQ(model->template_().print.dpi, 600);

    commit(section.moveRight(), "1.5");
    // Offsets are kept in points whatever the design's unit: 1.5 mm is 1.5 × 72 / 25.4 ≈ 4.252.
    EXPECT_NEAR(model->template_().print.offsetX, 1.5 * 72 / 25.4, 1e-9);
    model->editTemplate([](LabelTemplate& t) { t.size.unit = LengthUnit::inches; });
    // The same offset read in inches: 4.252 / 72 ≈ 0.059, shown with two decimals.
    EXPECT_EQ(section.moveRight()->edit()->text(), "0.06");
    commit(section.moveDown(), "-3");
    EXPECT_DOUBLE_EQ(model->template_().print.offsetY, -216);

    EXPECT_TRUE(section.form()->isRowVisible(section.sideways()));
    section.sideways()->click();
    EXPECT_TRUE(model->template_().print.rotate);
    // Choosing a sheet hides the sideways row and also undoes the turn set above, so no hidden
    // setting stays on.
    model->chooseSheet(QString("5160"));
    EXPECT_FALSE(section.form()->isRowVisible(section.sideways()));
    EXPECT_FALSE(model->template_().print.rotate);
    EXPECT_EQ(stack.count(), 1) << "only the sheet choice is an undo step";
    // Lets pending writes end before the model and its folder are destroyed.
    model->waitForWrites();
}
