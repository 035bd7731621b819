// The side panel and its parts: the output buttons, the preview, the
// design form, the address editor and the printer form.
#include "EnvelopeViewTestSupport.h"
#include "TestSupportWidgets/KeyboardChanges.h"

#include "Tagsmith/Envelopes/AddressEditor.h"
#include "Tagsmith/Envelopes/AddressFields.h"
#include "Tagsmith/Envelopes/EnvelopeDesignForm.h"
#include "Tagsmith/Envelopes/EnvelopePreview.h"
#include "Tagsmith/Envelopes/EnvelopePrinterForm.h"
#include "Tagsmith/Envelopes/EnvelopeSidePanel.h"
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/KeyboardFocus.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"

#include "Addresses/AddressTidy.h"
#include "Envelopes/EnvelopeRenderer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace Tagsmith;
using namespace TagsmithTest;
using namespace VodudAde;

namespace {

// Builds the whole side panel on the model and envelopes of the base fixture, without showing it.
// Being a member of the derived struct, the panel is destroyed before the objects it refers to.
// Tests that need real keyboard focus show it themselves.
struct PanelFixture : EnvelopeViewFixture {
    std::unique_ptr<EnvelopeSidePanel> panel = std::make_unique<EnvelopeSidePanel>(*model, *envelopes);
    EnvelopePreview& preview() const { return *panel->preview(); }
    EnvelopeDesignForm& form() const { return *panel->designForm(); }
    EnvelopePrinterForm& printer() const { return *panel->printerForm(); }
    // Edits a copy of the design and hands it back through setDesign, the way a change from
    // elsewhere would arrive, so the tests also cover the panel following the model.
    void design(const std::function<void(EnvelopeDesign&)>& change)
    {
        EnvelopeDesign d = envelopes->design();
        change(d);
        envelopes->setDesign(d);
    }
    // Only the name and the street vary. City, state and ZIP are fixed, and the preview test
    // counts on them for its last line, Salem, OR 97301.
    void setReturn(const QString& name, const QString& street)
    {
        PostalAddress from = envelopes->book().returnAddress;
        from.name = name;
        from.street = street;
        from.city = "Salem";
        from.state = "OR";
        from.zip = "97301";
        envelopes->setReturnAddress(from);
    }
};

} // namespace

// MARK: - Output buttons

TEST(SidePanelTexts, PrintTitlesAndHelp)
{
    EXPECT_EQ(EnvelopeSidePanel::printTitle(0), "Print 0 Envelopes…");
    EXPECT_EQ(EnvelopeSidePanel::printTitle(1), "Print 1 Envelope…");
    // The count has no thousands separator.
    EXPECT_EQ(EnvelopeSidePanel::printTitle(1200), "Print 1200 Envelopes…");
    // Unlike the envelopes, back flaps stay plural for a count of one.
    EXPECT_EQ(EnvelopeSidePanel::backFlapsTitle(1), "Print 1 Back Flaps…");
    EXPECT_EQ(EnvelopeSidePanel::backFlapsTitle(3), "Print 3 Back Flaps…");
    EXPECT_EQ(EnvelopeSidePanel::printHelp(true), "Print the selected envelopes (Ctrl+P)");
    EXPECT_EQ(EnvelopeSidePanel::printHelp(false), "Print every envelope shown in the list (Ctrl+P)");
}

// The count follows one rule: the selected envelopes that are visible or, if there are none, all
// visible ones. The tooltip looks only at whether something is selected, so the two can differ.
TEST_F(PanelFixture, PrintButtonCountsTheTargets)
{
    const auto listed = names({"Ann", "Bea", "Cy"});
    EXPECT_EQ(panel->printButton()->text(), "Print 3 Envelopes…");
    EXPECT_EQ(panel->printButton()->toolTip(), EnvelopeSidePanel::printHelp(false));
    envelopes->setSelection({listed[1].id});
    EXPECT_EQ(panel->printButton()->text(), "Print 1 Envelope…");
    EXPECT_EQ(panel->printButton()->toolTip(), EnvelopeSidePanel::printHelp(true));
    // A selection the search hides counts as none, while the help already speaks of it.
    envelopes->setSearch("cy");
    // Bea is selected but hidden, so the count falls back to the visible list, which is Cy alone.
    EXPECT_EQ(panel->printButton()->text(), "Print 1 Envelope…");
    envelopes->setSearch("ann");
    EXPECT_EQ(panel->printButton()->text(), "Print 1 Envelope…");
    envelopes->setSearch("nobody");
    EXPECT_EQ(panel->printButton()->text(), "Print 0 Envelopes…");
    // The button stays enabled at zero, because a print request without targets answers with a
    // message that tells the user why.
    EXPECT_TRUE(panel->printButton()->isEnabled());
    EXPECT_EQ(panel->printButton()->toolTip(), EnvelopeSidePanel::printHelp(true));
}

TEST_F(PanelFixture, BackFlapItemsAndTheAddressBoxComeAndGo)
{
    names({"Ann", "Bea"});
    // The panel is never shown here, so isVisible() would be false for its widgets whatever their
    // state. isHidden() tells whether a widget itself was hidden. The action is no widget, so
    // isVisible() works for it.
    EXPECT_TRUE(panel->backFlapsButton()->isHidden());
    EXPECT_FALSE(panel->saveBackFlapsAction()->isVisible());
    design([](EnvelopeDesign& d) { d.returnPlacement = ReturnPlacement::backFlap; });
    EXPECT_FALSE(panel->backFlapsButton()->isHidden());
    EXPECT_TRUE(panel->saveBackFlapsAction()->isVisible());
    EXPECT_EQ(panel->backFlapsButton()->text(), "Print 2 Back Flaps…");
    // Back flaps are offered only for the back-flap placement, so having no return address printed
    // hides the button again.
    design([](EnvelopeDesign& d) { d.returnPlacement = ReturnPlacement::none; });
    EXPECT_TRUE(panel->backFlapsButton()->isHidden());

    EXPECT_FALSE(panel->addressBox()->isHidden());
    envelopes->setSearch("nobody");
    // The address box needs a visible address to edit, while the design and printer settings apply
    // without one and stay.
    EXPECT_TRUE(panel->addressBox()->isHidden());
    EXPECT_FALSE(panel->envelopeBox()->isHidden());
    EXPECT_FALSE(panel->printerBox()->isHidden());
}

// Labels use the same targets as printing: here the one selected address becomes a one-row table
// and the preview tab opens.
TEST_F(PanelFixture, MakeAddressLabelsTakesTheTargets)
{
    const auto listed = names({"Ann Lee", "Bea Ray"});
    envelopes->setSearch("nobody");
    panel->makeAddressLabels("Address Label");
    EXPECT_EQ(model->tab(), BenchModel::Tab::design) << "no targets: nothing happens";
    envelopes->setSearch("");
    envelopes->setSelection({listed[1].id});
    panel->makeAddressLabels("Mailing Labels (30 per sheet)");
    EXPECT_EQ(model->tab(), BenchModel::Tab::preview);
    ASSERT_TRUE(model->table());
    EXPECT_EQ(model->table()->headers, (QStringList{"Name", "Street", "City"}));
    ASSERT_EQ(model->table()->rows.size(), 1);
    EXPECT_EQ(model->table()->rows[0][0], "Bea Ray");
    EXPECT_EQ(model->table()->sourceName, "Envelope List");
    // The table is a copy for the labels, so the envelope list keeps both addresses.
    EXPECT_EQ(envelopes->book().addresses.size(), 2);
}

// MARK: - Preview

TEST(EnvelopePreviewTexts, ScaleCaptionAndAccessibleText)
{
    for (const EnvelopeSize& size : EnvelopeSize::all()) {
        // The scale makes the picture 362 points wide whatever the envelope, so at a pixel ratio
        // of 2 it comes to 724 pixels. For the A7 width of 522 that is 724 / 522, about 1.387.
        const double scale = EnvelopePreview::pictureScale(2, size.width());
        EXPECT_NEAR(scale * size.width(), 724, 1e-9) << size.id.toStdString();
        EnvelopeDesign design;
        design.sizeID = size.id;
        const auto image = EnvelopeRenderer::image({"Ann"}, {}, design, false, scale);
        ASSERT_TRUE(image);
        // The renderer must land on exactly 724 as well: a scale a hair too small or too large
        // could round to a picture one pixel off.
        EXPECT_EQ(image->width(), 724) << size.id.toStdString();
    }
    const EnvelopeSize a7 = EnvelopeSize::named("A7", {});
    // The index counts from 0 and the caption from 1, so index 1 of 3 reads 2 of 3. With no
    // envelopes the position is left out.
    EXPECT_EQ(EnvelopePreview::caption(a7, 1, 3), a7.title() + QString::fromUtf8(" · 2 of 3"));
    EXPECT_EQ(EnvelopePreview::caption(a7, 0, 1200), a7.title() + QString::fromUtf8(" · 1 of 1200"));
    EXPECT_EQ(EnvelopePreview::caption(a7, 0, 0), a7.title());
    // The front is described by the addressee's lines and the flap by the return lines. Each
    // ignores the other list, so Mia isn't mentioned here.
    EXPECT_EQ(EnvelopePreview::accessibleText(false, {"Ann Lee", "12 Main St"}, {"Mia"}),
              "Envelope preview: Ann Lee, 12 Main St");
    EXPECT_EQ(EnvelopePreview::accessibleText(true, {"Ann Lee"}, {}), "Back flap preview: ");
}

// The preview keeps no position of its own: it shows what the selection points to, and a step
// replaces the selection.
TEST_F(PanelFixture, PreviewStepsAndItsArrows)
{
    const auto listed = names({"Ann", "Bea", "Cy"});
    envelopes->setSelection({listed[1].id});
    EXPECT_TRUE(preview().captionLabel()->text().endsWith(QString::fromUtf8(" · 2 of 3")));
    EXPECT_TRUE(preview().previousButton()->isEnabled());
    EXPECT_TRUE(preview().nextButton()->isEnabled());
    EXPECT_EQ(preview().previousButton()->accessibleName(), "Previous envelope");
    preview().nextButton()->click();
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{listed[2].id});
    EXPECT_FALSE(preview().nextButton()->isEnabled());
    // A disabled button swallows clicks, so step is called directly to prove that it stops at the
    // last envelope by itself.
    preview().step(+1);
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{listed[2].id}) << "stepping stops at the end";

    // Several selected: the first in list order is shown; a step leaves one.
    envelopes->setSelection({listed[2].id, listed[0].id});
    EXPECT_TRUE(preview().captionLabel()->text().endsWith(QString::fromUtf8(" · 1 of 3")));
    EXPECT_FALSE(preview().previousButton()->isEnabled());
    preview().step(+1);
    // Stepping starts from the shown envelope, Ann, and so reaches Bea. Cy is dropped from the
    // selection.
    EXPECT_EQ(envelopes->selection(), QSet<QUuid>{listed[1].id});

    // A selection hidden by the search: the first visible envelope.
    envelopes->setSearch("cy");
    EXPECT_TRUE(preview().captionLabel()->text().endsWith(QString::fromUtf8(" · 1 of 1")));
    EXPECT_FALSE(preview().previousButton()->isEnabled());
    EXPECT_FALSE(preview().nextButton()->isEnabled());
    EXPECT_TRUE(preview().picture()->accessibleName().startsWith("Envelope preview: Cy"));
}

TEST_F(PanelFixture, PreviewShowsTheFlapOnlyForTheBackFlapPlacement)
{
    names({"Ann Lee"});
    setReturn("Mia Park", "4 Oak Rd");
    // The wish to see the flap is stored even while the placement has no flap to show. It takes
    // effect further down, as soon as the placement changes, without being set again.
    envelopes->setPreviewFlap(true);
    EXPECT_EQ(preview().titleLabel()->text(), "Front") << "the front while the return address is on the front";
    EXPECT_TRUE(preview().sideControl()->isHidden());
    EXPECT_TRUE(preview().picture()->accessibleName().startsWith("Envelope preview: Ann Lee"));

    design([](EnvelopeDesign& d) { d.returnPlacement = ReturnPlacement::backFlap; });
    EXPECT_FALSE(preview().sideControl()->isHidden());
    EXPECT_EQ(preview().titleLabel()->text(), "Back flap");
    EXPECT_TRUE(preview().backButton()->isChecked());
    EXPECT_EQ(preview().picture()->accessibleName(), "Back flap preview: Mia Park, 4 Oak Rd, Salem, OR 97301");
    // The two side buttons write the choice back to the model, and the title follows from there.
    preview().frontButton()->click();
    EXPECT_FALSE(envelopes->previewFlap());
    EXPECT_EQ(preview().titleLabel()->text(), "Front");
    preview().backButton()->click();
    EXPECT_TRUE(envelopes->previewFlap());

    // A flap without a return address is blank and says so.
    setReturn("", "");
    EXPECT_EQ(preview().picture()->accessibleName(), "Back flap preview: ");
    const QImage& flap = preview().picture()->image();
    ASSERT_FALSE(flap.isNull());
    // The picture is converted to a format without transparency, so the comparison with white
    // depends on the colour alone.
    EXPECT_EQ(flap.convertToFormat(QImage::Format_RGB32).pixelColor(flap.width() / 2, flap.height() / 4), Qt::white);
}

// Renders the same envelope directly and compares pixel by pixel, so the preview can't drift from
// what the renderer draws.
TEST_F(PanelFixture, PreviewPictureIsTheEnginesPicture)
{
    const auto listed = names({"Ann Lee"});
    design([](EnvelopeDesign& d) {
        d.motif = EnvelopeMotif::holly;
        d.capitals = true;
    });
    const QImage& shown = preview().picture()->image();
    // 522 is the A7 width in points. The pixel ratio has to come from the preview widget itself,
    // or the two pictures would differ in size on a high-density screen.
    const double scale = EnvelopePreview::pictureScale(preview().devicePixelRatioF(), 522);
    // The capitals flag has to match the design set above, because the address lines are put in
    // capitals before they reach the renderer.
    const auto expected = EnvelopeRenderer::image(AddressTidy::lines(listed[0], true), envelopes->book().returnLines(),
                                                  envelopes->design(), false, scale);
    ASSERT_TRUE(expected);
    EXPECT_EQ(shown, *expected);
}

// MARK: - Design form

TEST(DesignFormTexts, FamilyLists)
{
    // The input is deliberately out of order and holds two spellings of Georgia. Only the exact
    // one is suggested, and the other stays among the remaining fonts.
    const auto [suggested, others] = EnvelopeDesignForm::familyLists(
        {"DejaVu Sans", ".Hidden UI", "Georgia", "georgia", "Futura", "Palatino Linotype", "Baskerville"});
    EXPECT_EQ(suggested, (QStringList{"Baskerville", "Georgia", "Futura"})) << "the fixed order, letter for letter";
    // The family starting with a dot appears in neither list.
    EXPECT_EQ(others, (QStringList{"DejaVu Sans", "georgia", "Palatino Linotype"}));
}

// Points become inches by dividing by 72, so 522 gives 7.25. Further digits are cut to three, as
// in 7.123, trailing zeros go, and 1000 has no thousands separator. Only the decimal sign follows
// the locale.
TEST(DesignFormTexts, InchesShowUpToThreeFractionDigits)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        double points;
        QLocale locale;
        QString text;
    };
    const Case cases[] = {
        {522, english, "7.25"}, {504, english, "7"},     {7.1234 * 72, english, "7.123"},
        {522, german, "7,25"},  {1440, english, "20"},   {72000, english, "1000"},
        {0.05 * 72, english, "0.05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnvelopeDesignForm::inchesText(c.points, c.locale), c.text) << c.points;
    // The way back multiplies by 72: 5 gives 360, and 7,5 read as German gives 540. Text that is
    // no number yields no value, which lets the form restore the old one.
    EXPECT_EQ(EnvelopeDesignForm::typedPoints("5", english), 360);
    EXPECT_EQ(EnvelopeDesignForm::typedPoints("7,5", german), 540);
    EXPECT_FALSE(EnvelopeDesignForm::typedPoints("five", english));
    EXPECT_FALSE(EnvelopeDesignForm::typedPoints("", english));
}

TEST_F(PanelFixture, CustomSizeRowAndTypedInches)
{
    EXPECT_TRUE(form().customRow()->isHidden());
    const int custom = form().sizeMenu()->findData(EnvelopeSize::customID);
    // The custom entry has to be the last one in the menu.
    ASSERT_EQ(custom, form().sizeMenu()->count() - 1);
    EXPECT_EQ(form().sizeMenu()->itemText(custom), "Custom size");
    form().sizeMenu()->setCurrentIndex(custom);
    // Setting the index from code doesn't emit activated, which Qt keeps for choices made by the
    // user, so the test sends it itself.
    emit form().sizeMenu()->activated(custom);
    EXPECT_EQ(envelopes->design().sizeID, "custom");
    EXPECT_FALSE(form().customRow()->isHidden());
    EXPECT_EQ(form().sizeMenu()->toolTip(), "Your own size");

    // The number is written in the current locale, as a user would type it, so the test doesn't
    // depend on the machine's language.
    form().widthField()->setText(QLocale().toString(5));
    // setText doesn't end an edit, so the signal that makes the form store the value is sent by
    // hand.
    emit form().widthField()->editingFinished();
    form().heightField()->setText(QLocale().toString(7));
    emit form().heightField()->editingFinished();
    EXPECT_EQ(envelopes->design().customSize.width, 360);
    EXPECT_EQ(envelopes->design().customSize.height, 504);
    // The design keeps 360 × 504 as typed, while the envelope takes the longer side as its width.
    // The fields below go on showing 5 and 7.
    EXPECT_EQ(envelopes->envelopeSize().width(), 504) << "laid wide";
    EXPECT_EQ(form().widthField()->text(), "5");
    EXPECT_EQ(form().heightField()->text(), "7");

    // Text that is no number puts the stored value back.
    form().widthField()->setText("wide");
    emit form().widthField()->editingFinished();
    EXPECT_EQ(form().widthField()->text(), "5");
    EXPECT_EQ(envelopes->design().customSize.width, 360);

    // A built-in size hides the row and keeps the custom values.
    form().sizeMenu()->setCurrentIndex(0);
    emit form().sizeMenu()->activated(0);
    EXPECT_EQ(envelopes->design().sizeID, "10");
    EXPECT_TRUE(form().customRow()->isHidden());
    // The custom height of 7 in survives, so a return to the custom size finds it again.
    EXPECT_EQ(envelopes->design().customSize.height, 504);
    EXPECT_EQ(form().widthField()->accessibleName(), "Custom width in inches");
}

// A side typed outside what an envelope can be shows, once the field is
// left, the side the envelope is made with, and the design keeps that size:
// a later edit starts from what the fields show. A size typed tall stays
// tall in the fields.
TEST_F(PanelFixture, ATypedSideShowsTheSideUsedOnceLeft)
{
    design([](EnvelopeDesign& d) {
        d.sizeID = EnvelopeSize::customID;
        d.customSize = LabelSize::inches(7, 5);
    });
    panel->resize(360, 900);
    panel->show();
    panel->activateWindow();
    // Focus moves only in an active window, and the fields store their text on losing focus, so
    // going on without one would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    struct Case {
        const char* what;
        bool intoWidth; // else into the height
        QString typed;
        QString width, height; // shown once left
    };
    // The rows build on each other, starting from 7 × 5. The longer side may be 3 to 15 in and the
    // shorter 3 to 12. So 100 gives 15 × 5, and 13 as height then gives 15 × 12. Later 20 as
    // height turns 3 × 3 into 3 × 15, and 14 as width is cut to 12, being the shorter side. Moving
    // or removing a row changes what the next ones must expect.
    const QList<Case> cases{
        {"a long side past 15 in", true, "100", "15", "5"},
        {"a short side past 12 in", false, "13", "15", "12"},
        {"within the limits", true, "9", "9", "12"},
        {"a side under 3 in", false, "1", "9", "3"},
        {"below none", true, "-4", "3", "3"},
        {"typed tall", false, "20", "3", "15"},
        {"a short side past 12 in, tall", true, "14", "12", "15"},
        {"no number", true, "wide", "12", "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLineEdit* field = c.intoWidth ? form().widthField() : form().heightField();
        field->setFocus(Qt::TabFocusReason);
        // Selecting the old text makes the typed keys replace it instead of adding to it.
        field->selectAll();
        QTest::keyClicks(field, c.typed);
        // Tab leaves the field the way a user does, which ends the edit without a signal sent by
        // hand.
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
        ASSERT_FALSE(field->hasFocus());
        EXPECT_EQ(form().widthField()->text().toStdString(), c.width.toStdString());
        EXPECT_EQ(form().heightField()->text().toStdString(), c.height.toStdString());
        const LabelSize kept = envelopes->design().customSize;
        EXPECT_EQ(EnvelopeDesignForm::inchesText(kept.width).toStdString(), c.width.toStdString());
        EXPECT_EQ(EnvelopeDesignForm::inchesText(kept.height).toStdString(), c.height.toStdString());
        // The envelope is always laid wide, so a stored 3 × 15 is made as 15 × 3 while the fields
        // keep it tall.
        const QSizeF made = envelopes->envelopeSize().qSize();
        EXPECT_EQ(made, QSizeF(std::max(kept.width, kept.height), std::min(kept.width, kept.height)));
    }
}

// Every drop-down and toggle of the side panel changed from the keyboard
// keeps the focus, whatever rows it shows or hides.
TEST_F(PanelFixture, AChoiceMadeByKeyboardKeepsTheFocus)
{
    names({"Ann Lee", "Bo Diaz"});
    // An address is selected so that the address editor has something to show and its controls
    // take part.
    envelopes->setSelection({envelopes->book().addresses.first().id});
    panel->resize(360, 900);
    panel->show();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    // Each drop-down twice: forward, then again from where it came to.
    EXPECT_GE(expectChoicesKeepTheFocus(panel.get(), 2).size(), 5);
}

// The menu is one flat list: System first, then families under headers that can be seen but not
// chosen. Which families exist depends on the machine, so the test names none.
TEST_F(PanelFixture, FontMenuHasSystemAndUnselectableHeaders)
{
    QComboBox* fonts = form().fontMenu();
    EXPECT_EQ(fonts->itemText(0), "System");
    EXPECT_EQ(fonts->itemData(0).toString(), "");
    EXPECT_EQ(fonts->currentIndex(), 0);
    // This local name hides the fixture's model for the rest of the test.
    auto* model = qobject_cast<QStandardItemModel*>(fonts->model());
    int allFonts = -1;
    for (int i = 0; i < fonts->count(); ++i) {
        const QString text = fonts->itemText(i);
        EXPECT_FALSE(text.startsWith(u'.')) << text.toStdString();
        // Only the All Fonts header is required further down. The Suggested header is checked
        // where it occurs.
        if (text == "All Fonts" || text == "Suggested") {
            EXPECT_FALSE(model->item(i)->isSelectable()) << text.toStdString();
        }
        if (text == "All Fonts")
            allFonts = i;
    }
    ASSERT_GT(allFonts, 0);
    ASSERT_GT(fonts->count(), allFonts + 1);
    // Takes whichever family follows the header, since the installed fonts differ between
    // machines.
    const QString family = fonts->itemText(allFonts + 1);
    emit fonts->activated(allFonts + 1);
    EXPECT_EQ(envelopes->design().fontFamily, family);
    // The test only sent the signal and never moved the menu, so the index shows that the form
    // followed the design.
    EXPECT_EQ(fonts->currentIndex(), allFonts + 1);
}

TEST_F(PanelFixture, DesignTogglesMotifColourAndReturnSummary)
{
    // The colour menu belongs to the motif and stays hidden until one is chosen.
    EXPECT_TRUE(form().colorMenu()->isHidden());
    EXPECT_EQ(form().returnSummary()->text(), "No return address yet");
    form().boldBox()->click();
    form().capitalsBox()->click();
    EXPECT_TRUE(envelopes->design().boldName);
    EXPECT_TRUE(envelopes->design().capitals);
    const int holly = form().motifMenu()->findText("Holly");
    emit form().motifMenu()->activated(holly);
    EXPECT_EQ(envelopes->design().motif, EnvelopeMotif::holly);
    EXPECT_FALSE(form().colorMenu()->isHidden());
    EXPECT_EQ(form().colorMenu()->currentText(), "Berry red");
    EXPECT_EQ(form().colorMenu()->accessibleName(), "Picture colour");
    emit form().colorMenu()->activated(3);
    EXPECT_EQ(envelopes->design().motifColor, EnvelopeDesign::frost);

    setReturn("Mia Park", "4 Oak Rd");
    // The capitals box was ticked above, so the summary shows the name as it would be printed, not
    // as it was entered.
    EXPECT_EQ(form().returnSummary()->text(), "From: MIA PARK") << "capitals as the return lines";
    emit form().placementMenu()->activated(2);
    EXPECT_EQ(envelopes->design().returnPlacement, ReturnPlacement::none);
    // Placing the return address nowhere doesn't delete it, so the summary still names the sender.
    EXPECT_EQ(form().returnSummary()->text(), "From: MIA PARK");
    form().editReturnButton()->click();
    EXPECT_TRUE(envelopes->showReturnEditor());
    EXPECT_EQ(stack.count(), 0) << "design changes are no undo steps";
}

// MARK: - Address editor

TEST_F(PanelFixture, AddressEditorWritesEveryKeystrokeWithoutUndo)
{
    const auto listed = names({"Ann Lee"});
    AddressEditor* editor = panel->addressEditor();
    EXPECT_EQ(editor->addressID(), listed[0].id);
    QLineEdit* street = editor->fields()->field("Street");
    ASSERT_TRUE(street);
    street->clear();
    QTest::keyClicks(street, "9 Pine Rd");
    // Typing reaches the book directly, with no need to leave the field first, and adds nothing to
    // the undo stack.
    EXPECT_EQ(envelopes->book().addresses[0].street, "9 Pine Rd");
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(editor->fields()->field("Country")->placeholderText(), "United States");
    EXPECT_EQ(editor->fields()->field("State")->width(), 70);
}

TEST_F(PanelFixture, AddressEditorProblemsSourceAndTidy)
{
    // Street, city and ZIP are missing and ZZ is no state, so four different problems are expected
    // at once.
    PostalAddress a = address("Ann Lee", "", "", "ZZ", "");
    a.source = "guests.csv";
    const auto listed = list({a});
    AddressEditor* editor = panel->addressEditor();
    QStringList titles;
    QList<bool> orange;
    for (Kit::SymbolText* line : editor->problemLines()) {
        titles << line->text();
        orange << (line->color() == Kit::orange());
    }
    EXPECT_EQ(titles, (QStringList{"No street address", "No city", "No ZIP code", "Not a US state code"}));
    // The missing parts are shown in orange. The doubtful state code gets another colour.
    EXPECT_EQ(orange, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(editor->sourceLabel()->text(), "From guests.csv");
    EXPECT_FALSE(editor->sourceLabel()->isHidden());

    // Tidy is on exactly when tidying changes something.
    PostalAddress tidy = AddressTidy::tidy(address("Bea Ray"));
    // The list is replaced while the test goes on using the same editor pointer, so the panel has
    // to point its editor at the new address instead of building another one.
    list({tidy});
    EXPECT_FALSE(editor->tidyButton()->isEnabled());
    EXPECT_TRUE(editor->sourceLabel()->isHidden());
    editor->fields()->field("Name")->clear();
    QTest::keyClicks(editor->fields()->field("Name"), "bea ray");
    EXPECT_TRUE(editor->tidyButton()->isEnabled());
    editor->tidyButton()->click();
    EXPECT_EQ(envelopes->book().addresses[0].name, "Bea Ray");
    EXPECT_FALSE(editor->tidyButton()->isEnabled());
    // Only tidying made an undo step. Undoing it therefore returns to the typed bea ray, not to
    // the name from before the typing.
    EXPECT_EQ(stack.count(), 1);
    stack.undo();
    EXPECT_EQ(envelopes->book().addresses[0].name, "bea ray");
}

TEST_F(PanelFixture, AddressEditorOfARemovedAddressChangesNothing)
{
    const auto listed = names({"Ann"});
    // Builds an editor of its own for this id, so the test doesn't depend on what the panel does
    // with its editor once the address is gone.
    AddressEditor editor(*envelopes, listed[0].id);
    envelopes->remove({listed[0].id});
    EXPECT_EQ(editor.fields()->field("Name")->text(), "");
    // The keystrokes have no address to go to and must not bring the removed one back.
    QTest::keyClicks(editor.fields()->field("Name"), "Zed");
    EXPECT_TRUE(envelopes->book().addresses.isEmpty());
    // The name still counts as missing although Zed was typed, because the problems are worked out
    // from the stored address and not from the text in the field.
    EXPECT_EQ(editor.problemLines().size(), 4) << "an empty US address: name, street, city, ZIP";
}

// MARK: - Printer form

TEST(PrinterFormTexts, StepsAndClamping)
{
    // Steps are in points: 1/32 inch is 72 / 32 = 2.25, and half a millimetre is about 1.417.
    EXPECT_EQ(EnvelopePrinterForm::step(LengthUnit::inches), 2.25);
    EXPECT_EQ(EnvelopePrinterForm::step(LengthUnit::millimeters), 72 / 25.4 / 2);
    EXPECT_EQ(EnvelopePrinterForm::stepText(LengthUnit::inches), "1/32 inch");
    EXPECT_EQ(EnvelopePrinterForm::stepText(LengthUnit::millimeters), "half a millimeter");
    EnvelopePrinterSetup setup;
    // 32 steps of 2.25 reach exactly 72. The 33rd would make 74.25, so it shows that the offset
    // stops at one inch in either direction.
    for (int i = 0; i < 33; ++i)
        std::tie(setup.offsetX, setup.offsetY) = EnvelopePrinterForm::nudged(setup, 2.25, -2.25);
    EXPECT_EQ(setup.offsetX, 72);
    EXPECT_EQ(setup.offsetY, -72);
}

TEST_F(PanelFixture, NudgesAreStoredAtOnceAndSummarised)
{
    EXPECT_EQ(printer().printerLabel()->text(), "No printer: add one in the system’s printer settings.");
    EXPECT_FALSE(printer().resetButton()->isEnabled());
    EXPECT_EQ(printer().rightButton()->accessibleName(), "Move the printing right by 1/32 inch");
    printer().rightButton()->click();
    EXPECT_EQ(envelopes->printers().setup("").offsetX, 2.25);
    // 2.25 points are 0.03125 in, shown with three digits as 0.031.
    EXPECT_EQ(printer().summaryLabel()->text(), "Moves the printing 0.031 in right.");
    EXPECT_TRUE(printer().resetButton()->isEnabled());
    EXPECT_TRUE(QFile::exists(envelopes->printersPath())) << "written at once";
    printer().leftButton()->click();
    // 2.25 has an exact binary form, so a step right and a step left cancel to exactly 0. That
    // matters because the reset button is enabled by any offset other than none.
    EXPECT_EQ(envelopes->printers().setup("").offsetX, 0);
    EXPECT_FALSE(printer().resetButton()->isEnabled());

    // A millimetre size: half a millimetre up, in millimetres.
    design([](EnvelopeDesign& d) { d.sizeID = "DL"; });
    EXPECT_EQ(printer().upButton()->toolTip(), "Move the printing up by half a millimeter");
    printer().upButton()->click();
    // Up is negative. The step is no exact binary fraction, hence the comparison with a small
    // tolerance.
    EXPECT_DOUBLE_EQ(envelopes->printers().setup("").offsetY, -72 / 25.4 / 2);
    EXPECT_EQ(printer().summaryLabel()->text(), "Moves the printing 0.5 mm up.");

    // The feed keeps the offsets; its explanation follows.
    const int left = printer().feedMenu()->findData(int(EnvelopeFeed::turnedLeft));
    emit printer().feedMenu()->activated(left);
    EXPECT_EQ(envelopes->printers().setup("").feed, EnvelopeFeed::turnedLeft);
    // Changing the feed must write the whole setup back with the nudge still in it, or choosing a
    // feed would undo the alignment.
    EXPECT_DOUBLE_EQ(envelopes->printers().setup("").offsetY, -72 / 25.4 / 2);
    EXPECT_EQ(printer().feedDetail()->text(), detail(EnvelopeFeed::turnedLeft));
    printer().resetButton()->click();
    EXPECT_EQ(envelopes->printers().setup("").offsetY, 0);
    // Reset clears the offsets only. The feed describes how the envelopes go into the printer and
    // stays as chosen.
    EXPECT_EQ(envelopes->printers().setup("").feed, EnvelopeFeed::turnedLeft);
}
