// The line list, colour controls, line editor, barcode check, size limit and
// picture controls on a real model.
#include "Tagsmith/Design/ColorControls.h"
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/FieldListSection.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Kit/KeyboardFocus.h"
#include "Tagsmith/Parts/tests/LineFixture.h"

#include "TestSupportWidgets/BenchModelTestSupport.h"
#include "TestSupportWidgets/KeyboardChanges.h"

#include "Model/BuiltIns.h"
#include "Format/DayColors.h"
#include "Model/ColorTheme.h"
#include "TestSupportWidgets/ThreadClock.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace Tagsmith;
using namespace Tagsmith::Design;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// Checks the controls that edit one line of a label: the line list, colours, line editor, barcode
// check, size limit and picture controls. Most tests make fields with line(), load them with
// design(), drive a control and read the saved field with stored(). A control built on its own is
// brought up to date with refresh(), while InspectorView follows the model itself and may replace
// its FieldEditor, so tests ask for fieldEditor() again after such a change. The undo stack
// separates plain edits from undo steps. The last tests follow the keyboard focus and need an
// active window.
LabelColor hex(const char* text)
{
    return *LabelColor::fromHex(QString::fromLatin1(text));
}

using EditorFixture = LineFixture;

} // namespace

// MARK: - Line list

TEST(FieldSummaryText, SaysWhatTheLinePrints)
{
    // Starts from the defaults of the kind and changes just the parts a row is about.
    auto with = [](FieldKind kind, auto edit) {
        LabelField f = LabelField::create(kind);
        edit(f);
        return f;
    };
    // The source is looked at before the kind: a date fed by the serial number reads "Serial
    // number", while a line of the serial kind reads "Counts up". Each line break, "\r\n"
    // included, becomes one space. The space typed before 0123 is kept, which gives two after the
    // colon. A day offset of 0 adds nothing, and other offsets carry their sign.
    struct Case {
        LabelField field;
        const char* summary;
    } cases[] = {
        {with(FieldKind::barcode, [](LabelField& f) { f.source = FieldSource::column("SKU"); }), "Column “SKU”"},
        {with(FieldKind::date, [](LabelField& f) { f.source = FieldSource::serial(); }), "Serial number"},
        {with(FieldKind::text, [](LabelField& f) { f.text = "Two\nlines\r\nhere"; }), "Two lines here"},
        {with(FieldKind::price, [](LabelField& f) { f.text = "12.50"; }), "12.50"},
        {with(FieldKind::barcode, [](LabelField& f) { f.symbology = Symbology::upcA; f.text = " 0123"; }), "UPC-A:  0123"},
        {with(FieldKind::date, [](LabelField& f) { f.dayOffset = 0; }), "Print date"},
        {with(FieldKind::date, [](LabelField& f) { f.dayOffset = 1; }), "Print date +1 days"},
        {with(FieldKind::date, [](LabelField& f) { f.dayOffset = -1; }), "Print date -1 days"},
        {with(FieldKind::serial, [](LabelField&) {}), "Counts up"},
        {with(FieldKind::image, [](LabelField& f) { f.imageFile.clear(); }), "No picture chosen"},
        {with(FieldKind::image, [](LabelField& f) { f.imageFile = "A.png"; f.imageStyle = ImageStyle::dots; }),
         "Picture, dots (for photos)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fieldSummary(c.field), c.summary);
}

TEST_F(EditorFixture, ListRowsAndButtonsFollowTheSelection)
{
    const LabelField a = line(FieldKind::text, "Title"), b = line(FieldKind::price), c = line(FieldKind::image);
    design({a, b, c});
    FieldListSection list(*model);
    ASSERT_EQ(list.rows().size(), 3);
    // This line has no name. Its row shows the kind in place of one, while the accessible name
    // still begins with the empty name and its comma.
    EXPECT_EQ(list.rows()[1]->shownName(), "Price");
    EXPECT_TRUE(list.rows()[1]->accessibleName().startsWith(", Price, "));
    // Nothing was selected by hand: after design() the first line is the current one.
    EXPECT_TRUE(list.rows()[0]->isCurrent());

    struct Case {
        std::optional<QUuid> selected;
        bool up, down, remove;
        const char* why;
    } cases[] = {
        {std::nullopt, false, false, false, "nothing selected"},
        {a.id, false, true, true, "first"},
        {b.id, true, true, true, "middle"},
        {c.id, true, false, true, "last"},
        {QUuid::createUuid(), false, false, false, "a stale id"},
    };
    for (const Case& k : cases) {
        model->setSelectedField(k.selected);
        EXPECT_EQ(list.upButton()->isEnabled(), k.up) << k.why;
        EXPECT_EQ(list.downButton()->isEnabled(), k.down) << k.why;
        EXPECT_EQ(list.removeButton()->isEnabled(), k.remove) << k.why;
        for (FieldRow* row : list.rows())
            EXPECT_EQ(row->isCurrent(), k.selected == row->field().id) << k.why;
    }
    // A lone line is first and last at once, so both move buttons are off, yet it can still be
    // removed.
    design({a});
    EXPECT_FALSE(list.upButton()->isEnabled());
    EXPECT_FALSE(list.downButton()->isEnabled());
    EXPECT_TRUE(list.removeButton()->isEnabled()) << "a single line";

    QTest::mouseClick(list.rows()[0], Qt::LeftButton);
    EXPECT_EQ(model->selectedField(), a.id);
    // Selecting a line is not an undo step, however often it happened above.
    EXPECT_EQ(stack.count(), 0);
}

TEST_F(EditorFixture, AddMoveAndRemoveAreUndoSteps)
{
    design({line(FieldKind::text, "A"), line(FieldKind::text, "B")});
    FieldListSection list(*model);
    const QList<QAction*> items = list.addButton()->menu()->actions();
    QStringList titles;
    for (QAction* action : items)
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"Text", "Price", "Barcode", "Date", "Serial Number", "Logo or Picture…"}));
    // Entry 2 is Barcode in the list checked just above.
    items[2]->trigger();
    ASSERT_EQ(model->template_().fields.size(), 3);
    EXPECT_EQ(stack.undoText(), "Add Field");
    EXPECT_EQ(list.rows().size(), 3);
    // The new line goes to the end and becomes the selected one, which is why the buttons below
    // act on it.
    EXPECT_EQ(model->selectedField(), model->template_().fields.last().id);
    list.upButton()->click();
    EXPECT_EQ(stack.undoText(), "Move Field");
    // The barcode went from index 2 to 1 and stays selected, so the Remove click takes away this
    // line and not the one it passed.
    EXPECT_EQ(model->template_().fields[1].kind, FieldKind::barcode);
    list.removeButton()->click();
    EXPECT_EQ(stack.undoText(), "Remove Field");
    EXPECT_EQ(list.rows().size(), 2);
    // Takes back just the removal, so the list rises to three rows and not to the two it began
    // with.
    stack.undo();
    EXPECT_EQ(list.rows().size(), 3);
}

// MARK: - Colours

TEST(ColorNames, NameSwatchesAndFallBackToHex)
{
    EXPECT_EQ(labelColorName(LabelColor::white), "White");
    EXPECT_EQ(labelColorName(hex("#0D2F5E")), "Navy");
    // This is one of the paper swatches, but it has no name, so its hex code is used.
    EXPECT_EQ(labelColorName(hex("#FFFBE6")), "#FFFBE6");
    EXPECT_EQ(paperSwatches().size(), 6);

    // An invalid colour, as from a cancelled dialog, counts as black. HSV and CMYK picks are
    // turned into red, green and blue.
    struct Pick {
        QColor in;
        LabelColor out;
    } picks[] = {
        {QColor(), LabelColor::black},
        {QColor::fromRgbF(0.2f, 0.4f, 0.6f), LabelColor(0.2f, 0.4f, 0.6f)},
        {QColor::fromHsvF(0, 1, 1), LabelColor(1, 0, 0)},
        {QColor::fromCmykF(0, 0, 0, 1), LabelColor::black},
        {QColor::fromRgbF(1.5f, -0.2f, 0.5f, 0.5f), LabelColor(1, 0, 0.5f)}, // extended range clamped, alpha dropped
    };
    for (const Pick& p : picks) {
        const LabelColor got = pickedLabelColor(p.in);
        // QColor keeps its channels as 16-bit integers, so 0.2 does not come back exactly; hence
        // the tolerance.
        EXPECT_NEAR(got.red, p.out.red, 1e-3);
        EXPECT_NEAR(got.green, p.out.green, 1e-3);
        EXPECT_NEAR(got.blue, p.out.blue, 1e-3);
    }
}

TEST(BandToggle, PicksAColourAndTurnsBlackWordsWhite)
{
    LabelField field = LabelField::create(FieldKind::text);
    field.color = LabelColor::black;
    LabelField on = FieldColorControls::withBand(field, true);
    EXPECT_EQ(on.fill, hex("#C62828"));
    EXPECT_EQ(on.color, LabelColor::white);
    // Switching off drops the fill but does not turn the words black again, so off does not fully
    // reverse on.
    LabelField off = FieldColorControls::withBand(on, false);
    EXPECT_FALSE(off.fill);
    EXPECT_EQ(off.color, LabelColor::white) << "off keeps the colours";

    // The words now have the colour a new band would take first. The band moves on to the next
    // choice, #E65100, so the words do not vanish in it; and since they are not black they keep
    // their own colour.
    field.color = hex("#C62828");
    on = FieldColorControls::withBand(field, true);
    EXPECT_EQ(on.fill, hex("#E65100"));
    EXPECT_EQ(on.color, hex("#C62828"));
}

TEST_F(EditorFixture, SwatchRingsNeedExactEqualityAndTheWellIsReplaceable)
{
    design({line(FieldKind::text, "A")});
    LabelColorsSection section(*model);
    // The first swatch is white and a new design's background is white too, so its ring shows from
    // the start.
    Swatch* white = section.paper()->swatches().first();
    EXPECT_TRUE(white->ringed());
    EXPECT_TRUE(white->isChecked());
    EXPECT_EQ(white->accessibleName(), "White");
    EXPECT_EQ(section.paper()->swatches()[1]->toolTip(), "#FFFBE6");

    section.paper()->swatches()[1]->click();
    EXPECT_EQ(model->template_().background, hex("#FFFBE6"));
    EXPECT_FALSE(white->ringed());

    // A colour that looks like a swatch but is not one exactly rings none.
    const ColorPick saved = colorPick();
    // Almost #FFFBE6, but not exactly: its green is 251 / 255 = 0.98431 and its blue 230 / 255 =
    // 0.90196, against 0.9843 and 0.902 here. Comparing rounded bytes would ring the swatch.
    colorPick() = [](const QColor&, QWidget*) { return std::optional(QColor::fromRgbF(1, 0.9843f, 0.902f)); };
    section.paper()->well()->click();
    colorPick() = saved;
    for (Swatch* swatch : section.paper()->swatches())
        EXPECT_FALSE(swatch->ringed());

    // A border colour means nothing without a border, so the row waits until there is one.
    EXPECT_FALSE(section.form()->isRowVisible(section.border()));
    model->editTemplate([](LabelTemplate& t) { t.border = LabelBorder::thin; });
    EXPECT_TRUE(section.form()->isRowVisible(section.border()));
    // Neither the swatch, the colour well nor the border edit made an undo step. The theme below
    // does, as it changes several colours in one go.
    EXPECT_EQ(stack.count(), 0);

    QList<QAction*> themes = section.themeMenu()->menu()->actions();
    ASSERT_EQ(themes.size(), ColorTheme::all().size());
    themes[1]->trigger();
    EXPECT_EQ(stack.undoText(), "Colour Theme");
}

TEST_F(EditorFixture, ScanWarningJudgesBarsAgainstTheBandOrThePaper)
{
    LabelField bars = line(FieldKind::barcode, "Code");
    bars.text = "ABC";
    design({bars});
    // Stands alone, without an inspector around it, so each case calls refresh() after changing
    // the model.
    FieldColorControls controls(*model, binding(bars.id));
    // What counts is the colour directly behind the bars. A dark band on white paper warns, while
    // a white band on dark paper does not, so the paper matters only when there is no band.
    struct Case {
        LabelColor bars, paper;
        std::optional<LabelColor> band;
        const char* text;
    } cases[] = {
        {LabelColor::black, LabelColor::white, std::nullopt, nullptr},
        {hex("#C62828"), LabelColor::white, std::nullopt, "Scanners can’t see red, orange or yellow bars."},
        {LabelColor::black, hex("#0D2F5E"), std::nullopt, "The background behind this barcode is too dark to scan."},
        {LabelColor::black, LabelColor::white, hex("#0D2F5E"), "The background behind this barcode is too dark to scan."},
        {LabelColor::black, hex("#0D2F5E"), LabelColor::white, nullptr},
    };
    for (const Case& c : cases) {
        model->editTemplate([&](LabelTemplate& t) {
            t.background = c.paper;
            t.fields[0].color = c.bars;
            t.fields[0].fill = c.band;
        });
        controls.refresh();
        // The controls are never shown on screen, where isVisible() would be false for each case;
        // isHidden() reports just what the control itself decided.
        EXPECT_EQ(!controls.scanWarning()->isHidden(), c.text != nullptr);
        if (c.text) {
            EXPECT_TRUE(controls.scanWarning()->text().startsWith(c.text)) << controls.scanWarning()->text().toStdString();
        }
    }
    // A picture has neither words nor bars to colour, so neither control is made.
    LabelField picture = line(FieldKind::image);
    design({picture});
    FieldColorControls none(*model, binding(picture.id));
    EXPECT_FALSE(none.textColor());
    EXPECT_FALSE(none.barColor());
}

// MARK: - Line editor

TEST_F(EditorFixture, ControlsFollowKindAndSource)
{
    LabelField text = line(FieldKind::text, "T");
    LabelField price = line(FieldKind::price, "P");
    LabelField serial = line(FieldKind::serial, "S");
    LabelField date = line(FieldKind::date, "D");
    LabelField picture = line(FieldKind::image);
    design({text, price, serial, date, picture});
    // Controls that do not apply are not built at all, so the checks look for null pointers and
    // not for hidden rows. A serial line has no source to choose because its value is the counter,
    // and a price has no prefix.
    struct Case {
        QUuid id;
        const char* value; // the value field's title, or "" for none
        bool source, prefix, weight;
    } cases[] = {
        {text.id, "Text", true, true, true},
        {price.id, "Price", true, false, true},
        {serial.id, "", false, true, true},
        {date.id, "", true, true, true},
        {picture.id, "", false, false, false},
    };
    for (const Case& c : cases) {
        // The editor gets its line by id, so the line need not be the selected one.
        FieldEditor editor(*model, c.id);
        EXPECT_EQ(editor.valueTitle(), c.value);
        EXPECT_EQ(editor.sourcePicker() != nullptr, c.source);
        EXPECT_EQ(editor.prefixField() != nullptr, c.prefix);
        EXPECT_EQ(editor.weight() != nullptr, c.weight);
    }
    // A line without a name takes the title of its kind.
    FieldEditor unnamed(*model, picture.id);
    EXPECT_EQ(unnamed.title(), "Logo or Picture");

    // A date from a column shows "Sample" until a table with rows is loaded.
    model->editTemplate([&](LabelTemplate& t) { t.field(date.id)->source = FieldSource::column("When"); });
    EXPECT_EQ(FieldEditor(*model, date.id).valueTitle(), "Sample");
    model->setTable(SpreadsheetTable({"When"}, {{"2026-01-01"}}));
    EXPECT_EQ(FieldEditor(*model, date.id).valueTitle(), "");
}

TEST_F(EditorFixture, BarcodeOptionsShowByTypeAndSourceAndKeepHiddenValues)
{
    LabelField code = line(FieldKind::barcode, "Code");
    code.symbology = Symbology::code39;
    // Both options are switched on although Code 39 shows just the first. The second is there to
    // prove, after two changes of type, that an option out of sight keeps its value.
    code.code39Check = true;
    code.addsCheckDigit = true;
    design({code});
    InspectorView inspector(*model);
    ASSERT_TRUE(inspector.fieldEditor());
    EXPECT_TRUE(inspector.fieldEditor()->code39Check());
    EXPECT_EQ(inspector.fieldEditor()->showsText()->text(), "Show the digits under it");
    EXPECT_EQ(inspector.fieldEditor()->valueField()->placeholderText(), "A–Z, 0–9, space and - . $ / + %");

    emit inspector.fieldEditor()->symbology()->activated(0); // Code 128
    // The editor may be built again for the new type, so events are processed before it is asked
    // for. A pointer kept from before could be stale.
    QCoreApplication::processEvents();
    EXPECT_FALSE(inspector.fieldEditor()->code39Check());
    EXPECT_TRUE(stored(code.id).code39Check) << "a hidden control keeps its value";

    emit inspector.fieldEditor()->symbology()->activated(3); // UPC-A, typed
    QCoreApplication::processEvents();
    // A typed UPC-A has no tick box for check digits. It appears once the value comes from a
    // column.
    EXPECT_FALSE(inspector.fieldEditor()->checkDigits());
    model->editTemplate([&](LabelTemplate& t) { t.field(code.id)->source = FieldSource::column("UPC"); });
    QCoreApplication::processEvents();
    ASSERT_TRUE(inspector.fieldEditor()->checkDigits());
    // The box is ticked because of the value set at the start, which went through Code 128
    // untouched.
    EXPECT_TRUE(inspector.fieldEditor()->checkDigits()->isChecked());

    emit inspector.fieldEditor()->symbology()->activated(6); // QR
    QCoreApplication::processEvents();
    EXPECT_EQ(inspector.fieldEditor()->showsText()->text(), "Show the text under it");
    EXPECT_EQ(stack.count(), 0);
}

TEST_F(EditorFixture, TextControlsTitlesAndStoredValuesOutOfRange)
{
    LabelField text = line(FieldKind::text, "T");
    // These stored values do not fit what the controls offer. Building the editor must show them
    // without writing them back, or just opening a line would change the design.
    text.maxCharacters = 5;
    text.maxSize = 10.5;
    text.share = 5;
    design({text, line(FieldKind::text, "U")});
    FieldEditor editor(*model, text.id);
    EXPECT_TRUE(editor.shorten()->isChecked());
    EXPECT_TRUE(editor.rowShown(editor.characters()->parentWidget()));
    // The label shows the stored 5, while the size of 10.5 pt loses its fraction in the title but
    // not in the field.
    EXPECT_EQ(editor.charactersLabel()->text(), "To 5 characters");
    EXPECT_EQ(editor.sizeLimit()->label()->text(), "Largest size: 10 pt");
    EXPECT_EQ(stored(text.id).maxCharacters, 5) << "shown as stored, not written";
    EXPECT_EQ(stored(text.id).maxSize, 10.5);
    EXPECT_EQ(stored(text.id).share, 5);

    // Off is stored as 0, which means no limit. Switching on again gives 60 and not the former 5,
    // because the old number is gone once 0 is written.
    editor.shorten()->click();
    // The editor stands alone here, so it has to be refreshed by hand before its rows and titles
    // follow the model.
    editor.refresh();
    EXPECT_EQ(stored(text.id).maxCharacters, 0);
    EXPECT_FALSE(editor.rowShown(editor.characters()->parentWidget()));
    editor.shorten()->click();
    editor.refresh();
    EXPECT_EQ(stored(text.id).maxCharacters, 60);
    EXPECT_EQ(editor.charactersLabel()->text(), "To 60 characters");

    struct Lines {
        int n;
        const char* title;
    } lines[] = {{1, "Up to 1 line"}, {2, "Up to 2 lines"}, {4, "Up to 4 lines"}};
    for (const Lines& l : lines)
        EXPECT_EQ(FieldEditor::linesTitle(l.n), l.title);
    // setValue() clamps to the control's range, so 9 is stored as the most it offers, 4.
    editor.lines()->setValue(9);
    EXPECT_EQ(stored(text.id).maxLines, 4);
    // 0 is no size but the word for no limit; other values are points, and 200 is cut to 96.
    editor.sizeLimit()->stepper()->setValue(0);
    EXPECT_EQ(editor.sizeLimit()->label()->text(), "Largest size: as big as fits");
    editor.sizeLimit()->stepper()->setValue(200);
    EXPECT_EQ(stored(text.id).maxSize, 96);
    // The slider counts tenths because QSlider holds integers: 12 is stored as a share of 1.2.
    editor.share()->setValue(12);
    EXPECT_DOUBLE_EQ(stored(text.id).share, 1.2);
    // Assistive technology reads the value in parts, not in the slider's tenths.
    QAccessibleInterface* share = QAccessible::queryAccessibleInterface(editor.share());
    ASSERT_TRUE(share && share->valueInterface());
    EXPECT_EQ(share->text(QAccessible::Value), "1.2 parts");
    EXPECT_DOUBLE_EQ(share->valueInterface()->currentValue().toDouble(), 1.2);
    // The way back has to convert as well: 2.5 parts must land on the slider as 25, not as 2 or 3.
    share->valueInterface()->setCurrentValue(2.5);
    EXPECT_DOUBLE_EQ(stored(text.id).share, 2.5);

    // There is no line before the first one to share a row with.
    EXPECT_FALSE(editor.sameRow()->isEnabled()) << "the first line";
    // Selects the second line and moves it up, which makes the edited line the second one. The
    // editor follows its line by id, so the same object now allows the tick box.
    model->setSelectedField(model->template_().fields[1].id);
    model->moveField(-1);
    editor.refresh();
    EXPECT_TRUE(editor.sameRow()->isEnabled());
    // The clicks, sliders and steppers above changed the design without filling the undo stack.
    EXPECT_EQ(stack.count(), 1) << "only the move";
}

TEST_F(EditorFixture, DateAndPriceTitles)
{
    // One day takes the singular in both directions, and 0 has words of its own.
    struct Offset {
        int d;
        const char* title;
    } offsets[] = {{0, "On the date"}, {1, "1 day later"}, {-1, "1 day earlier"}, {3, "3 days later"},
                   {-2, "2 days earlier"}};
    for (const Offset& o : offsets)
        EXPECT_EQ(FieldEditor::dayOffsetTitle(o.d), o.title);

    LabelField date = line(FieldKind::date, "D");
    design({date});
    FieldEditor editor(*model, date.id);
    // A date can move a year at most either way here, so -1000 ends at -365.
    editor.dayOffset()->setValue(-1000);
    EXPECT_EQ(stored(date.id).dayOffset, -365);
    editor.dayColors()->click();
    EXPECT_TRUE(stored(date.id).dayColors);
    // Ticking the box fills in a band right away when the line has none, so day colours show
    // without a second step.
    EXPECT_EQ(stored(date.id).fill, DayColors::paint(2).fill) << "Monday's colour";
    // Starts over with a band colour the user chose. Ticking the box again must leave that one
    // alone.
    model->editTemplate([&](LabelTemplate& t) {
        t.field(date.id)->dayColors = false;
        t.field(date.id)->fill = hex("#2E7D32");
    });
    editor.refresh();
    editor.dayColors()->click();
    EXPECT_EQ(stored(date.id).fill, hex("#2E7D32")) << "a band colour is kept";

    LabelField price = line(FieldKind::price, "P");
    design({price});
    FieldEditor prices(*model, price.id);
    const QString dollars = prices.priceStyle()->itemText(0);
    prices.currency()->setText("€");
    // setText() does not emit textEdited, so the signal a keystroke would send is given by hand.
    emit prices.currency()->textEdited("€");
    prices.refresh();
    // The menu's entries are sample prices, so a new currency has to write them again and not just
    // change the stored field.
    EXPECT_NE(prices.priceStyle()->itemText(0), dollars);
    EXPECT_TRUE(prices.priceStyle()->itemText(0).contains("€"));
    for (int i = 0; i < prices.notation()->count(); ++i)
        EXPECT_EQ(prices.notation()->itemText(i),
                  FieldEditor::sampleAmount("1299", "€", allCases<PriceNotation>()[size_t(i)]));
}

TEST_F(EditorFixture, ValueKeystrokesReachTheLineWithoutUndoAndKeepFocus)
{
    LabelField text = line(FieldKind::text, "T");
    design({text});
    InspectorView inspector(*model);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    FieldEditor* editor = inspector.fieldEditor();
    ASSERT_TRUE(editor);
    editor->valueField()->setFocus();
    // The old value is selected first, so the two typed letters replace it.
    editor->valueField()->selectAll();
    QTest::keyClicks(editor->valueField(), "Hi");
    EXPECT_EQ(stored(text.id).text, "Hi");
    // Compares pointers: if a keystroke built a new editor, the field being typed in would be
    // destroyed, and the focus and cursor with it.
    EXPECT_EQ(inspector.fieldEditor(), editor) << "refreshed in place";
    EXPECT_TRUE(editor->valueField()->hasFocus());
    // Each letter reaches the model at once, but a word must not leave a trail of undo steps.
    EXPECT_EQ(stack.count(), 0);
    EXPECT_TRUE(waitForLabels(*model));
}

TEST_F(EditorFixture, AValueNoLabelCanShowIsKeptWholeAndOnlyItsStartIsLaidOut)
{
    // A design whose line holds a million characters with no space opened
    // in minutes: its text was laid out whole in the value field.
    LabelField huge = line(FieldKind::text, "Long");
    huge.text = QString(1'000'000, u'W');
    LabelField plain = line(FieldKind::text, "Short");
    plain.text = QStringLiteral("Keep");
    // The long line comes first, so it is the selected one and the inspector opens on it.
    design({huge, plain});
    QElapsedTimer clock;
    // Started before the inspector is built, so the time covers filling the field, laying it out
    // and showing it.
    clock.start();
    InspectorView inspector(*model);
    FieldEditor* editor = inspector.fieldEditor();
    ASSERT_TRUE(editor && editor->valueField());
    EXPECT_LE(editor->valueField()->toPlainText().size(), FieldEditor::longestValue());
    inspector.resize(320, 900);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    QApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 10000);
    // The field holds just the start of the text. If it could be edited, the first key would write
    // the short version over the whole one.
    EXPECT_TRUE(editor->valueField()->isReadOnly());
    EXPECT_TRUE(editor->rowShown(editor->valueNote()));
    EXPECT_EQ(editor->valueNote()->text(), FieldEditor::tooLongText());
    EXPECT_EQ(stored(huge.id).text.size(), 1'000'000) << "the design keeps its text";

    // Another line's value is whole and can be changed again.
    model->setSelectedField(plain.id);
    // The other line has its own editor, so the field and the note are fetched from there.
    editor = inspector.fieldEditor();
    ASSERT_TRUE(editor && editor->valueField());
    EXPECT_EQ(editor->valueField()->toPlainText(), "Keep");
    EXPECT_FALSE(editor->valueField()->isReadOnly());
    EXPECT_FALSE(editor->rowShown(editor->valueNote()));
}

TEST_F(EditorFixture, APasteNoLabelCanShowIsRefusedAndTheValueStays)
{
    LabelField text = line(FieldKind::text, "T");
    text.text = QStringLiteral("Keep");
    design({text});
    InspectorView inspector(*model);
    inspector.resize(320, 900);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    FieldEditor* editor = inspector.fieldEditor();
    ASSERT_TRUE(editor && editor->valueField());
    const qsizetype longest = FieldEditor::longestValue();
    struct Case {
        QString pasted;
        std::optional<qsizetype> refusedLine; // none with `refused` false: pasted
        bool refused;
        const char* why;
    };
    // Each line is 101 characters with its break, far below the limit for one line. Repeated
    // longest / 101 + 1 times the text just passes the limit as a whole, so the refusal can name
    // no line.
    const QString shortLine = QStringLiteral("word ").repeated(20) + u'\n';
    const QList<Case> cases{
        {QString(2 * 1024 * 1024, u'w'), 1, true, "two megabytes, no space"},
        {QStringLiteral("one\r\ntwo\n") + QString(longest + 1, u'w'), 3, true, "the third line is too long"},
        {shortLine.repeated(longest / shortLine.size() + 1), std::nullopt, true, "short lines, too many of them"},
        {QStringLiteral(" and more"), std::nullopt, false, "an ordinary paste"},
    };
#if defined(__SANITIZE_ADDRESS__)
    // Code built with the address sanitizer runs several times slower, so it gets more time.
    constexpr qint64 limit = 10000;
#else
    constexpr qint64 limit = 1500;
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        editor->valueField()->setFocus();
        // The cursor goes to the end so that the accepted paste follows "Keep" and does not land
        // in front of it.
        editor->valueField()->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(c.pasted);
        // Started after the clipboard is filled, so making the long text does not count, just the
        // paste and the events it causes.
        ThreadClock clock;
        editor->valueField()->paste();
        QApplication::processEvents();
        EXPECT_LT(clock.elapsed(), limit);
        if (c.refused) {
            // Nothing is cut to fit: a paste goes in whole or not at all, both in the field and in
            // the model.
            EXPECT_EQ(editor->valueField()->toPlainText(), "Keep") << "the value stays as it was";
            EXPECT_EQ(stored(text.id).text, "Keep");
            EXPECT_TRUE(editor->rowShown(editor->valueNote()));
            EXPECT_EQ(editor->valueNote()->text(), FieldEditor::pasteRefusal(c.refusedLine));
        } else {
            EXPECT_EQ(stored(text.id).text, "Keep and more");
            EXPECT_FALSE(editor->rowShown(editor->valueNote())) << "the next change clears the refusal";
        }
    }
    // The limit is written with the locale's digit grouping, so the expected text is built the
    // same way and not typed out.
    EXPECT_EQ(FieldEditor::pasteRefusal(3),
              QStringLiteral("Nothing was pasted: line 3 of the copied text is longer than %1 characters, more than a "
                             "label can show.")
                  .arg(QLocale().toString(longest)));
}

// The value box shows whole lines, as many as its text wraps into at the
// box's own width (up to its most), and never a part of the next one.
TEST_F(EditorFixture, TheValueBoxShowsWholeLines)
{
    LabelField title = line(FieldKind::text, "Title");
    title.text = "Organic jasmine green tea, loose leaf, 250 g";
    design({title});
    InspectorView inspector(*model);
    inspector.resize(340, 900);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    GrowingTextEdit* box = inspector.fieldEditor()->valueField();
    ASSERT_TRUE(box);
    // Counts lines as drawn, not as typed: a paragraph is one block, but its layout has one line
    // for each wrap. "Tea" gives 1, and the six short words give 6 from six blocks.
    const auto laidOutLines = [box] {
        int lines = 0;
        for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
            lines += block.layout()->lineCount();
        return lines;
    };
    // The number is added to the window's width of 340. The same title is measured at 340 and at
    // 200, where it needs more lines, so a height worked out once and kept would fail.
    const struct { const char* text; int width; } cases[] = {
        {"Organic jasmine green tea, loose leaf, 250 g", 0},
        {"Organic jasmine green tea, loose leaf, 250 g", -140},
        {"Tea", 0},
        {"One\ntwo\nthree\nfour\nfive\nsix", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width));
        inspector.resize(340 + c.width, 900);
        box->setPlainText(QString::fromUtf8(c.text));
        // Gives the box time to wrap the text at the new width and then to take its new height, as
        // one follows from the other.
        QTest::qWait(50);
        QApplication::processEvents();
        const int lines = laidOutLines();
        // The box is one line high when empty and stops growing at four: six lines still show
        // four, and the rest is reached by scrolling.
        const int shown = std::clamp(lines, 1, 4);
        EXPECT_EQ(box->shownLines(), shown);
        // Whole lines, and the pixel below them that the editor needs to
        // count the last one as shown.
        EXPECT_EQ(box->viewport()->height(), shown * box->lineHeight() + 1);
        // A scroll range with four lines or fewer would mean that part of a line is cut off.
        EXPECT_EQ(box->verticalScrollBar()->maximum() > 0, lines > 4);
        // Scrolled to the end, the last line shows whole.
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
        QApplication::processEvents();
        // A separate cursor finds the last line without moving the box's own, which could scroll
        // the view and spoil the measurement.
        QTextCursor end(box->document());
        end.movePosition(QTextCursor::End);
        const QRect last = box->cursorRect(end);
        // Checks both edges of the last line, so it is cut neither at the bottom nor at the top.
        EXPECT_LE(last.bottom(), box->viewport()->height());
        EXPECT_GE(last.top(), 0);
    }
}

// MARK: - Barcode check

TEST_F(EditorFixture, BarcodeCheckVerdicts)
{
    using Tone = BarcodeCheck::Tone;
    // Makes the barcode the only line of the design and returns the rows of its check. The field
    // is handed over together with the model, because the model supplies the row's data for a
    // value from a column.
    auto check = [&](Symbology symbology, const QString& text, FieldSource source = FieldSource::typed(),
                     bool addsCheckDigit = false) {
        LabelField code = line(FieldKind::barcode, "Code");
        code.symbology = symbology;
        code.text = text;
        code.source = source;
        code.addsCheckDigit = addsCheckDigit;
        design({code});
        return BarcodeCheck::rows(*model, code);
    };
    using Rows = QList<BarcodeCheck::Row>;
    // An empty value is a warning and not a refusal: it is reported as missing data, not as a
    // wrong code.
    EXPECT_EQ(check(Symbology::code128, ""), Rows({{"exclamationmark.triangle", "No value in this row.", Tone::warning}}));
    // Check digit of 03600029145: the digits in odd places add up to 14, times 3 is 42, plus 16
    // for the others makes 58. The next ten is 2 away, so a last digit of 3 is wrong.
    const Rows wrong = check(Symbology::upcA, "036000291453");
    ASSERT_EQ(wrong.size(), 1);
    EXPECT_EQ(wrong[0].tone, Tone::refusal);
    EXPECT_EQ(wrong[0].text, "The last digit is the check digit; it should be 2.");
    EXPECT_EQ(check(Symbology::ean13, "4006381333931"),
              Rows({{"checkmark.circle", "Prints as 4 006381 333931", Tone::info}}));
    EXPECT_EQ(check(Symbology::upcA, "036000291452"),
              Rows({{"checkmark.circle", "Prints as 0 36000 29145 2", Tone::info}}));
    // A row that repeats the value tells nobody anything, so the list is empty. The grouped digits
    // above do differ from what was typed.
    EXPECT_TRUE(check(Symbology::code128, "ABC-123").isEmpty()) << "the caption equals the value";
    EXPECT_TRUE(check(Symbology::qr, "https://example.com").isEmpty());
    // Typed: one digit short gets its check digit; from a column the line decides.
    EXPECT_EQ(check(Symbology::upcA, "03600029145").size(), 1);
    EXPECT_EQ(check(Symbology::upcA, "03600029145")[0].tone, Tone::info);
    // With no table loaded, the expected text of the second column case shows the digits of the
    // line's own text being used. With the option on, 2 is added as for a typed value.
    model->setTable(std::nullopt);
    const Rows column = check(Symbology::upcA, "03600029145", FieldSource::column("UPC"), false);
    ASSERT_FALSE(column.isEmpty());
    const Rows columnWithDigit = check(Symbology::upcA, "03600029145", FieldSource::column("UPC"), true);
    ASSERT_FALSE(columnWithDigit.isEmpty());
    EXPECT_EQ(columnWithDigit[0].text, "Prints as 0 36000 29145 2");
    // The check never uses the line's own Code 39 check character.
    LabelField c39 = line(FieldKind::barcode, "C");
    c39.symbology = Symbology::code39;
    c39.code39Check = true;
    c39.text = "ABC";
    // If the added check character were part of the check, the caption would differ from ABC and a
    // row would appear.
    design({c39});
    EXPECT_TRUE(BarcodeCheck::rows(*model, c39).isEmpty());
}

TEST_F(EditorFixture, BarcodeCheckShowsTheBatchNote)
{
    LabelField code = line(FieldKind::barcode, "UPC");
    code.symbology = Symbology::upcA;
    code.source = FieldSource::column("UPC");
    design({code});
    // Eleven digits whose check digit proves a dropped leading zero.
    model->setTable(SpreadsheetTable({"UPC"}, {{"36000291452"}}));
    const auto rows = BarcodeCheck::rows(*model, code);
    ASSERT_FALSE(rows.isEmpty());
    // The note about the table comes after the verdict on the value itself, hence last().
    EXPECT_EQ(rows.last().symbol, "info.circle");
}

// MARK: - Pictures

TEST_F(EditorFixture, PictureControlsFollowThePicture)
{
    LabelField picture = line(FieldKind::image, "Logo");
    design({picture});
    PictureControls controls(*model, binding(picture.id));
    EXPECT_FALSE(controls.showsPicture());
    EXPECT_EQ(controls.chooseButton()->text(), "Choose Picture…");
    EXPECT_EQ(controls.hint()->text(), "PNG, JPEG, TIFF or PDF");
    // The order matters because the choice below goes by index: entry 2 is "Shades of gray".
    QStringList styles;
    for (int i = 0; i < controls.printAs()->count(); ++i)
        styles << controls.printAs()->itemText(i);
    EXPECT_EQ(styles, QStringList({"Black and white", "Dots (for photos)", "Shades of gray", "Full colour"}));
    emit controls.printAs()->activated(2);
    EXPECT_EQ(stored(picture.id).imageStyle, ImageStyle::gray);

    // A real picture is written to the folder, as usePicture() takes a path and has to read the
    // file.
    QImage red(20, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = folder.path("red.png");
    ASSERT_TRUE(red.save(path));
    model->usePicture(picture.id, path);
    EXPECT_EQ(stack.undoText(), "Choose Picture");
    controls.refresh();
    EXPECT_TRUE(controls.showsPicture());
    EXPECT_EQ(controls.chooseButton()->text(), "Change Picture…");
    EXPECT_EQ(controls.hint()->text(), "A copy is kept with the app.");

    stack.undo();
    // The controls stand alone, so neither the picture nor its removal by Undo shows before
    // refresh().
    controls.refresh();
    EXPECT_FALSE(controls.showsPicture());

    // A name the store cannot find keeps the name and shows the placeholder.
    model->editTemplate([&](LabelTemplate& t) { t.field(picture.id)->imageFile = "MISSING.png"; });
    controls.refresh();
    EXPECT_FALSE(controls.showsPicture());
    // The preview and the button go by different things: the preview needs a picture that can be
    // loaded, the button just a file name in the line.
    EXPECT_EQ(controls.chooseButton()->text(), "Change Picture…");

    // An unreadable file keeps the old picture and tells why.
    const QString broken = folder.path("broken.png");
    // The ending says PNG but the content is plain text, so the failure comes from reading it and
    // not from its name.
    folder.write("broken.png", "not a picture");
    model->usePicture(picture.id, broken);
    // The failed choice must not clear the line first: the old name is still there, even though it
    // points to nothing.
    EXPECT_EQ(stored(picture.id).imageFile, "MISSING.png");
    ASSERT_TRUE(model->message());
    EXPECT_EQ(model->message()->title, "That picture couldn’t be used");
}

TEST(SizeLimitTitle, DropsTheFraction)
{
    EXPECT_EQ(SizeLimit::title(0), "Largest size: as big as fits");
    EXPECT_EQ(SizeLimit::title(12), "Largest size: 12 pt");
    // The fraction is cut off, not rounded up: 10.5 would otherwise read 11, more than the limit
    // that is stored.
    EXPECT_EQ(SizeLimit::title(10.5), "Largest size: 10 pt");
}

TEST_F(EditorFixture, InspectorShowsTheEditorOnlyForALine)
{
    LabelField a = line(FieldKind::text, "A");
    design({a});
    InspectorView inspector(*model);
    EXPECT_TRUE(inspector.fieldEditor());
    // An id can outlive its line, for instance after a removal. The editor must then be gone and
    // not show the line it had before.
    model->setSelectedField(QUuid::createUuid());
    EXPECT_FALSE(inspector.fieldEditor()) << "an id no line has";
    model->setSelectedField(std::nullopt);
    EXPECT_FALSE(inspector.fieldEditor());
}

// Every drop-down and toggle of the inspector changed from the keyboard
// keeps the focus, also those that build the line's editor again (the kind
// of value, the barcode's type, the band, the day's colour): the next key
// works the same control, not the printer section under the editor.
TEST_F(EditorFixture, AChoiceMadeByKeyboardKeepsTheFocus)
{
    LabelField code39 = line(FieldKind::barcode, "Code");
    code39.symbology = Symbology::code39;
    LabelField upc = line(FieldKind::barcode, "UPC");
    upc.symbology = Symbology::upcA;
    // With the value from a column, the editor also shows the tick box for check digits, which a
    // typed UPC-A does not have.
    upc.source = FieldSource::column("SKU");
    LabelField banded = line(FieldKind::text, "Banded");
    // A line with a band has the band's colour controls as well, which a plain text line would
    // leave out.
    banded = FieldColorControls::withBand(banded, true);
    const QList<LabelField> lines{line(FieldKind::text, "Title"), line(FieldKind::price, "Price"), code39, upc,
                                  line(FieldKind::date, "Made"), line(FieldKind::serial, "No"),
                                  line(FieldKind::image), banded};
    for (const LabelField& shown : lines) {
        SCOPED_TRACE(title(shown.kind).toStdString() + " " + shown.name.toStdString());
        // Loads the line under test first, so it is the selected one, and a second line so that it
        // is not alone in the list.
        design({shown, line(FieldKind::text, "Other")});
        InspectorView inspector(*model);
        inspector.resize(360, 900);
        inspector.show();
        inspector.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
        // A chosen swatch or segment chosen again changes nothing; a
        // drop-down or a tick box always does.
        const QStringList names = expectChoicesKeepTheFocus(&inspector, 1, [&](QWidget* control) {
            const bool changes = qobject_cast<QComboBox*>(control) || qobject_cast<QCheckBox*>(control);
            const std::string name = shownName(control).toStdString();
            const auto before = model->snapshot();
            changeByKeyboard(control);
            // Reads as: if the control must change something, the model may not look the same as
            // before. Without this a key press that did nothing would pass as keeping the focus.
            EXPECT_TRUE(!changes || !(model->snapshot() == before)) << name << " changed nothing";
        });
        // A lower bound, so the test fails if the helper finds hardly any controls and so checks
        // next to nothing.
        EXPECT_GE(names.size(), 8);
    }
}

// The line's editor built for another line (the next one, the neighbour of
// one removed, one brought back by Undo) gives the focus to its control in
// the same place; with no line left the focus goes to the list of lines.
TEST_F(EditorFixture, TheFocusStaysInTheEditorOfTheNextLine)
{
    const LabelField a = line(FieldKind::text, "A");
    const LabelField b = line(FieldKind::barcode, "B");
    const LabelField c = line(FieldKind::price, "C");
    design({a, b, c});
    InspectorView inspector(*model);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    // Looks the control up in the current editor at each call. The same function therefore gives
    // the old control before a step and its counterpart in the new editor after it.
    const auto name = [&]() -> QWidget* { return inspector.fieldEditor()->nameField(); };
    const auto source = [&]() -> QWidget* { return inspector.fieldEditor()->sourcePicker()->menu(); };
    struct Step {
        const char* what;
        std::function<QWidget*()> focused; // the control focused before
        std::function<void()> act;
        // The id of the line whose editor must be there after the step; a null id stands for no
        // editor at all.
        QUuid editing;
        std::function<QWidget*()> expected;
    };
    // Each step starts where the last one ended: A is selected, then B, then A again. Removing A
    // moves on to B, and Undo brings A back and selects it.
    const QList<Step> steps{
        {"next line", name, [&] { model->selectAdjacentField(1); }, b.id, name},
        {"previous line", source, [&] { model->selectAdjacentField(-1); }, a.id, source},
        {"line removed", source, [&] { model->removeField(); }, b.id, source},
        {"removal undone", name, [&] { stack.undo(); }, a.id, name},
        {"last line removed", source,
         [&] {
             // Starts from C so that the removals run into the end of the list. The focus is set
             // again because selecting C swapped the editor, and three removals then leave no
             // line.
             model->setSelectedField(c.id);
             source()->setFocus();
             model->removeField();
             model->removeField();
             model->removeField();
         },
         {}, [&] { return Kit::readingOrder(inspector.fieldList()).value(0); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.focused()->setFocus();
        // A control's focus may sit in a part inside it, so the owner is compared and not the
        // focused widget itself.
        ASSERT_EQ(Kit::focusOwner(QApplication::focusWidget()), step.focused());
        step.act();
        QApplication::processEvents();
        // Makes sure the right editor is there first, so a wrong focus below cannot be mistaken
        // for a wrong line.
        ASSERT_EQ(inspector.fieldEditor() ? inspector.fieldEditor()->builtShape().id : QUuid(), step.editing);
        QWidget* owner = Kit::focusOwner(QApplication::focusWidget());
        EXPECT_EQ(owner, step.expected()) << (owner ? shownName(owner).toStdString() : "nothing");
    }
}

// The kind of value chosen from the open list (Alt+Down, an arrow, Return)
// leaves the focus on the menu as well.
TEST_F(EditorFixture, AKindOfValueChosenFromTheOpenListKeepsTheFocus)
{
    const LabelField title = line(FieldKind::text, "Title");
    design({title});
    InspectorView inspector(*model);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    // Down goes from the typed text to the entry after it, the serial number; Up comes back from
    // there. The second choice thus starts in the editor the first one left behind.
    const std::pair<Qt::Key, FieldSource::Case> choices[] = {{Qt::Key_Down, FieldSource::Case::serial},
                                                             {Qt::Key_Up, FieldSource::Case::typed}};
    for (const auto& [key, source] : choices) {
        // A choice can rebuild the editor and delete this menu. QPointer then turns null, which
        // the wait below takes as closed.
        QPointer<QComboBox> menu = inspector.fieldEditor()->sourcePicker()->menu();
        menu->setFocus(Qt::TabFocusReason);
        QTest::keyClick(menu, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->view()->isVisible(); }, 2000));
        // While the list is open it takes the keys itself, so they go to the view and not to the
        // menu.
        QTest::keyClick(menu->view(), key);
        QTest::keyClick(menu->view(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu || !menu->view()->isVisible(); }, 2000));
        // The test platform makes the open list a window of its own, which
        // takes the activation with it; a desktop gives it back at once.
        inspector.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
        QApplication::processEvents();
        EXPECT_EQ(stored(title.id).source.which(), source);
        // The menu is asked for again: the focus has to be on the one in the editor now shown,
        // even if that is a new object.
        EXPECT_EQ(Kit::focusOwner(QApplication::focusWidget()), inspector.fieldEditor()->sourcePicker()->menu());
    }
}

// A removed line takes the list's last row with it; when that row has the
// focus, the row before it takes it, and the Add button after the last.
TEST_F(EditorFixture, TheLineListKeepsTheFocusWhenItsLastRowGoes)
{
    design({line(FieldKind::text, "A"), line(FieldKind::text, "B"), line(FieldKind::text, "C")});
    InspectorView inspector(*model);
    inspector.show();
    inspector.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&inspector));
    FieldListSection* list = inspector.fieldList();
    // Counts the rows that must be left after each removal: 2, 1 and then 0, where the focus has
    // no row to go to.
    for (qsizetype left = 2; left >= 0; --left) {
        SCOPED_TRACE(left);
        // The focus is put on the last row while the first line is removed, so the row that goes
        // is not the row of the removed line.
        list->rows().last()->setFocus(Qt::TabFocusReason);
        model->removeField(); // the first line, selected
        QApplication::processEvents();
        ASSERT_EQ(list->rows().size(), left);
        // The cast gives both branches one pointer type, since a row and a button have no
        // conversion to each other.
        QWidget* expected = left > 0 ? static_cast<QWidget*>(list->rows().last()) : list->addButton();
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
}
