// Where a line's value comes from and the template's serial numbering, as
// the line editor and the column mapping panel show them, on a real model.
#include "Tagsmith/Parts/SourcePicker.h"
#include "LineFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

// Checks the list of choices as plain titles first, then two pickers bound to one line, so that a
// choice made in one must reach the other through the model.
TEST_F(LineFixture, SourceChoicesFollowKindAndTable)
{
    // A leading dash stands for the divider flag, which the title itself lacks.
    auto titles = [](const LabelField& field, const QStringList& headers) {
        QStringList out;
        for (const auto& c : SourcePicker::choices(field, headers))
            out << (c.divider ? "—" : "") + c.title;
        return out;
    };
    LabelField text = LabelField::create(FieldKind::text);
    EXPECT_EQ(titles(text, {}), QStringList({"What you type", "Serial number"}));
    LabelField barcode = LabelField::create(FieldKind::barcode);
    // With no headers at all, the line's own column is the first one and takes the divider.
    barcode.source = FieldSource::column("SKU");
    EXPECT_EQ(titles(barcode, {}), QStringList({"What you type", "Serial number", "—Column “SKU”"}));
    text.source = FieldSource::column("Gone");
    EXPECT_EQ(titles(text, {"A", "B"}),
              QStringList({"What you type", "Serial number", "—Column “A”", "Column “B”", "Column “Gone”"}));
    EXPECT_EQ(titles(LabelField::create(FieldKind::date), {"A"}), QStringList({"The day you print", "—Column “A”"}));
    EXPECT_EQ(titles(LabelField::create(FieldKind::price), {"A"}), QStringList({"What you type", "—Column “A”"}));

    // The picker writes through the binding it is given, and names itself.
    LabelField title = line(FieldKind::text, "Title");
    design({title});
    model->setTable(SpreadsheetTable({"Name", "Price"}, {{"Mug", "3"}}));
    SourcePicker editorPicker(*model, binding(title.id), false);
    EXPECT_EQ(editorPicker.title()->text(), "Value");
    SourcePicker panelPicker(*model, binding(title.id), true);
    EXPECT_EQ(panelPicker.title()->text(), "Title");
    QComboBox* menu = editorPicker.menu();
    const int column = menu->findText("Column “Name”");
    ASSERT_GE(column, 0);
    // Emitted by hand as a user's choice would be; setCurrentIndex alone would not reach the
    // picker's handler.
    emit menu->activated(column);
    EXPECT_EQ(stored(title.id).source, FieldSource::column("Name"));
    // The other picker was not touched: it follows the model's changed signal.
    EXPECT_EQ(panelPicker.menu()->currentText(), "Column “Name”");
    EXPECT_EQ(stack.count(), 0);
}

// The 26-digit cases overflow 64 bits, so they pass through the saturating branch first;
// 10000000000000 fits and is only clamped.
TEST(SerialStart, ReadsWholeNumbersSaturatingAndClamped)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> start;
    } cases[] = {
        {"42", 42},
        {" 7 ", 7},
        {"-5", 0},
        {"10000000000000", SerialSettings::maxStart},
        {"10000000000000000000000000", SerialSettings::maxStart},
        {"-10000000000000000000000000", 0},
        {"1.5", std::nullopt},
        {"1,000", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    // The locale is fixed because the accepted sign characters depend on it.
    for (const Case& c : cases)
        EXPECT_EQ(SerialControls::parseStart(c.text, QLocale(QLocale::English, QLocale::UnitedStates)), c.start) << c.text;
    SerialSettings negative;
    negative.start = -7;
    negative.digits = 3;
    EXPECT_EQ(SerialControls::digitsTitle(negative), "3 digits (-007)");
    EXPECT_EQ(SerialControls::stepTitle(5), "Count by 5");
}

TEST_F(LineFixture, SerialControlsWriteTheTemplateWithoutUndo)
{
    design({line(FieldKind::serial, "No")});
    SerialControls serial(*model);
    serial.start()->setText("10000000000000");
    // QLineEdit::setText clears the modified flag, and commitStart returns at once without it, so
    // the test sets it as typing would.
    serial.start()->setModified(true);
    emit serial.start()->editingFinished();
    EXPECT_EQ(model->template_().serial.start, SerialSettings::maxStart);
    EXPECT_EQ(serial.start()->text(), "999999999999");
    // Text that cannot be read leaves the stored start as the previous step set it.
    serial.start()->setText("nope");
    serial.start()->setModified(true);
    emit serial.start()->editingFinished();
    EXPECT_EQ(model->template_().serial.start, SerialSettings::maxStart);

    // The spin box cuts 2000 to its maximum of 1000 before it signals, so the template receives
    // 1000; in the same way 0 digits becomes 1.
    serial.step()->setValue(2000);
    EXPECT_EQ(model->template_().serial.step, 1000);
    EXPECT_EQ(serial.stepLabel()->text(), "Count by 1000");
    serial.digits()->setValue(0);
    EXPECT_EQ(model->template_().serial.digits, 1);
    serial.perCopy()->click();
    EXPECT_FALSE(model->template_().serial.perCopy);
    EXPECT_EQ(stack.count(), 0);
}
