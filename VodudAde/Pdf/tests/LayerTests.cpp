// Optional-content state and the readers shared by the PDF area.
#include "Pdf/LayerDrawing.h"
#include "Pdf/LayerStates.h"
#include "PdfBuilder.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

// Groups 3 (On) and 4 (Off) as objects 3 and 4, more objects after them.
struct LayerDoc {
    // Must stay ahead of states: members are destroyed in reverse order, so the states made from
    // this document go before the document does.
    Parsed parsed;
    std::unique_ptr<LayerStates> states;
    QPDFObjectHandle object(int n) { return parsed.object(n); }
};

// Builds a document whose object numbers the tests can write into their texts. The two groups are
// 3 and 4, the texts in more follow from 5 in their order, and the page's stream and dictionary
// come last so that they never shift those numbers. Adding anything earlier would break the
// references in the callers' strings.
LayerDoc layerDoc(const QByteArray& properties, const QList<QByteArray>& more = {})
{
    PdfBuilder b;
    b.add("<</Type/OCG/Name(On)>>");
    b.add("<</Type/OCG/Name(Off)>>");
    for (const QByteArray& text : more)
        b.add(text);
    b.addPage("0 0 8 8 re f\n");
    b.catalogExtra = "/OCProperties" + properties;
    LayerDoc doc{parse(b.build()), nullptr};
    doc.states = LayerStates::make(*doc.parsed.pdf);
    return doc;
}

TEST(LayerStates, DefaultConfiguration)
{
    // The two group flags tell whether off holds the group once the base state and the arrays are
    // combined. With base OFF and 3 in /ON, off holds 4 but not 3. In the last case base OFF puts
    // 3 in off, yet 4 stays out because /OCGs doesn't list it.
    struct Case {
        QByteArray properties;
        bool allOffExcept;
        bool offThree;
        bool offFour;
        const char* why;
    } cases[] = {
        {"<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>", false, false, true, "an /OFF array alone"},
        {"<</OCGs[3 0 R 4 0 R]/D<</BaseState/OFF/ON[3 0 R]>>>>", true, false, true, "base OFF, 4 not in /ON"},
        {"<</OCGs[3 0 R 4 0 R]/D<</BaseState/ON/ON[4 0 R]/OFF[4 0 R]>>>>", false, false, true, "in /ON and /OFF"},
        {"<</OCGs[3 0 R 4 0 R]/D<</BaseState/Unchanged/ON[3 0 R]>>>>", false, false, false, "/ON ignored"},
        {"<</OCGs[3 0 R 4 0 R]/D 5>>", false, false, false, "/D not a dictionary"},
        {"<</OCGs 3 0 R/D<</BaseState/OFF>>>>", true, true, false, "one group, not an array"},
    };
    for (const Case& c : cases) {
        LayerDoc doc = layerDoc(c.properties);
        ASSERT_TRUE(doc.states) << c.why;
        EXPECT_EQ(doc.states->allOffExcept, c.allOffExcept) << c.why;
        EXPECT_EQ(doc.states->off.contains(doc.object(3)), c.offThree) << c.why;
        EXPECT_EQ(doc.states->off.contains(doc.object(4)), c.offFour) << c.why;
    }
    // A document without /OCProperties has no layer state at all: make() returns null, not an
    // empty state, so callers must test the pointer before using it.
    PdfBuilder plain;
    plain.addPage("");
    EXPECT_FALSE(LayerStates::make(*parse(plain.build()).pdf));
}

TEST(LayerStates, UsageRulesMakeGroupsUnsure)
{
    // A group becomes unsure when a usage rule for the view event disagrees with its configured
    // state. In the fourth case both groups have a /View without a ViewState, which counts as on:
    // that agrees with group 3, which is on, and contradicts group 4, which is off. The last case
    // has the same usage for group 4 but no event, so the rule is not applied.
    struct Case {
        QByteArray as;
        QByteArray usage3;
        QByteArray usage4;
        bool unsureThree;
        bool unsureFour;
        const char* why;
    } cases[] = {
        {"<</Event/Print/Category[/Print]/OCGs[3 0 R]>>", "<</Print<</PrintState/OFF>>>>", "", false, false,
         "print events are not read"},
        {"<</Event/View/Category[/Print]/OCGs[3 0 R]>>", "<</Print<</PrintState/OFF>>>>", "", true, false,
         "view event, print usage says off for an on group"},
        {"<</Event/View/Category/Zoom/OCGs[3 0 R]>>", "<</Zoom<</min 0>>>>", "", true, false, "zoom always unsure"},
        {"<</Event/View/Category[/View]/OCGs[3 0 R 4 0 R]>>", "<</View<<>>>>", "<</View<<>>>>", false, true,
         "no ViewState counts as on"},
        {"<</Category[/View]/OCGs[4 0 R]>>", "", "<</View<<>>>>", false, false, "no event"},
    };
    for (const Case& c : cases) {
        PdfBuilder b;
        // An empty usage leaves the /Usage key out altogether, so those cases test a group with no
        // usage dictionary and not one with an empty dictionary.
        b.add("<</Type/OCG/Name(On)" + (c.usage3.isEmpty() ? QByteArray() : "/Usage" + c.usage3) + ">>");
        b.add("<</Type/OCG/Name(Off)" + (c.usage4.isEmpty() ? QByteArray() : "/Usage" + c.usage4) + ">>");
        b.addPage("");
        b.catalogExtra = "/OCProperties<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]/AS[" + c.as + "]>>>>";
        Parsed parsed = parse(b.build());
        auto states = LayerStates::make(*parsed.pdf);
        ASSERT_TRUE(states);
        EXPECT_EQ(states->unsure.contains(parsed.object(3)), c.unsureThree) << c.why;
        EXPECT_EQ(states->unsure.contains(parsed.object(4)), c.unsureFour) << c.why;
        EXPECT_TRUE(states->off.contains(parsed.object(4))) << "usage never changes off: " << c.why;
    }
}

TEST(LayerStates, EvaluateMembershipRules)
{
    // A decided /VE wins over /OCGs and /P. [/And] alone shows although the listed group 4 is off,
    // and [/Or] alone hides although group 3 is on. An unknown operator or a [/Not] without an
    // operand decides nothing; the groups are then asked, and if there are none the content is
    // shown.
    struct Case {
        QByteArray ocmd;
        bool shown;
        bool uncertain;
        const char* why;
    } cases[] = {
        {"<</Type/OCMD/OCGs[3 0 R 4 0 R]/P/AllOn>>", false, false, "AllOn with one off"},
        {"<</Type/OCMD/OCGs[3 0 R 4 0 R]/P/AnyOff>>", true, false, "AnyOff"},
        {"<</Type/OCMD/OCGs[3 0 R 4 0 R]/P/AllOff>>", false, false, "AllOff"},
        {"<</Type/OCMD/OCGs[4 0 R]/P/anyon>>", false, false, "wrong case reads as AnyOn"},
        {"<</Type/OCMD/OCGs 4 0 R>>", false, false, "single dictionary as a list"},
        {"<</Type/OCMD/OCGs[3 0 R]/VE[/Not 3 0 R]>>", false, false, "/VE decides"},
        {"<</Type/OCMD/OCGs[3 0 R]/VE[/Xor 4 0 R]>>", true, false, "unknown operator falls through"},
        {"<</Type/OCMD/VE[/Not]>>", true, false, "undecided, no groups: shown"},
        {"<</Type/OCMD/OCGs[4 0 R]/VE[/And]>>", true, false, "And alone is shown"},
        {"<</Type/OCMD/OCGs[3 0 R]/VE[/Or]>>", false, false, "Or alone is hidden"},
        {"<</Type/OCMD>>", true, false, "no groups, no /VE"},
        {"<</Type/OCG/Name(Unlisted)>>", true, true, "an unlisted group is shown but uncertain"},
        {"<</Type/OCMD/OCGs[3 0 R]/VE[/And 5 0 R]>>", true, true, "an unlisted group in /VE"},
    };
    for (const Case& c : cases) {
        // Object 5 is a group that /OCGs leaves out, which the last case needs, so the text under
        // test becomes object 6.
        LayerDoc doc = layerDoc("<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>", {"<</Type/OCG/Name(Five)>>", c.ocmd});
        ASSERT_TRUE(doc.states);
        QPDFObjectHandle reference = doc.object(6);
        EXPECT_EQ(doc.states->evaluate(reference), c.shown) << c.why;
        EXPECT_EQ(doc.states->isUncertain(reference), c.uncertain) << c.why;
    }
}

TEST(LayerStates, NestedExpressionsStopAtSixteenLevels)
{
    // [/And [/And ... [/Not 4 0 R] ...]]: 17 levels drop the innermost.
    auto nested = [](int levels) {
        QByteArray ve = "[/Not 4 0 R]";
        for (int i = 1; i < levels; ++i)
            ve = "[/And " + ve + "]";
        return ve;
    };
    // Both depths show, for different reasons. At 16 the innermost /Not sees group 4 off and gives
    // true; at 17 it is dropped and the /And left without operands shows by itself. This pair
    // therefore can't prove where the limit lies, which is left to the hiding pair below.
    for (const auto& [levels, shown] : {std::pair{16, true}, std::pair{17, true}}) {
        LayerDoc doc = layerDoc("<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>", {"<</Type/OCMD/VE" + nested(levels) + ">>"});
        EXPECT_EQ(doc.states->evaluate(doc.object(5)), shown) << levels;
        // Asks for the expression's own result, starting at depth 0. evaluate() would also show
        // content whose /VE is undecided, since there are no groups here, so this check alone
        // tells a decided "shown" from an undecided one.
        const auto result = doc.states->evaluateExpression(doc.object(5).getKey("/VE"), 0);
        EXPECT_EQ(result, LayerStates::Expression::shown) << levels;
    }
    // Decisive at 16 levels: [/Not 3 0 R] innermost hides; at 17 it is dropped.
    auto hiding = [](int levels) {
        QByteArray ve = "[/Not 3 0 R]";
        for (int i = 1; i < levels; ++i)
            ve = "[/And " + ve + "]";
        return ve;
    };
    LayerDoc sixteen = layerDoc("<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>", {"<</Type/OCMD/VE" + hiding(16) + ">>"});
    EXPECT_FALSE(sixteen.states->evaluate(sixteen.object(5)));
    LayerDoc seventeen = layerDoc("<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>", {"<</Type/OCMD/VE" + hiding(17) + ">>"});
    EXPECT_TRUE(seventeen.states->evaluate(seventeen.object(5)));
}

TEST(LayerStates, UncertainOrder)
{
    // Group 3 unsure through a zoom usage.
    const QByteArray properties = "<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]/AS[<</Event/View/Category[/Zoom]/OCGs[3 0 R]>>]>>>>";
    // The objects get the numbers 3 to 7 in the order they are added, and both the properties
    // above and the checks below rely on that.
    PdfBuilder b;
    b.add("<</Type/OCG/Name(On)/Usage<</Zoom<</min 1>>>>>>");
    b.add("<</Type/OCG/Name(Off)>>");
    // Its expression and its list name group 4 alone, which is not unsure. It is still uncertain,
    // because one unsure group in the document is enough to doubt a /VE.
    b.add("<</Type/OCMD/OCGs[4 0 R]/VE[/Not 4 0 R]>>");
    b.add("<</Type/OCMD/OCGs[4 0 R 3 0 R]>>");
    b.add("<</Type/OCMD/OCGs[4 0 R]>>");
    b.addPage("");
    b.catalogExtra = "/OCProperties" + properties;
    Parsed parsed = parse(b.build());
    auto states = LayerStates::make(*parsed.pdf);
    ASSERT_TRUE(states);
    EXPECT_TRUE(states->isUncertain(parsed.object(3)));
    EXPECT_FALSE(states->isUncertain(parsed.object(4)));
    EXPECT_TRUE(states->isUncertain(parsed.object(5))) << "any /VE once some group is unsure";
    // Without a /VE the listed groups decide: object 6 names the unsure group 3, while object 7
    // names just group 4 and stays certain.
    EXPECT_TRUE(states->isUncertain(parsed.object(6)));
    EXPECT_FALSE(states->isUncertain(parsed.object(7)));
    EXPECT_FALSE(states->isUncertain(QPDFObjectHandle::newNull()));
}

TEST(PdfObjects, Readers)
{
    PdfBuilder b;
    const int pageWithout = b.addPage("", "", "/Rotate 0");
    // Text set for object 2 replaces the page tree root that build() would otherwise fill in, so
    // /Kids and /Count must be written by hand.
    b.set(2, "<</Type/Pages/Kids[" + PdfBuilder::ref(pageWithout) + "]/Count 1/Resources<</Font<<>>>>>>");
    Parsed parsed = parse(b.build());
    QPDFObjectHandle page = parsed.object(pageWithout);
    // addPage() writes a /Resources entry even when it is given none, and that would hide the
    // parent's. It has to go before inheritance can be seen.
    page.removeKey("/Resources");
    EXPECT_TRUE(inheritedResources(page).isDictionary()) << "from the parent";

    auto dict = [](const char* text) { return QPDFObjectHandle::parse(text); };
    // Corners may come in either order: x runs from 0 to 10 and y from 5 to 20, which gives a
    // rectangle at (0, 5) of 10 by 15. Strings are skipped before the four numbers are counted,
    // and fewer than four give no rectangle.
    EXPECT_EQ(annotationRect(dict("<</Rect[10 20 0 5]>>")), QRectF(0, 5, 10, 15));
    EXPECT_EQ(annotationRect(dict("<</Rect[10 20 (x) 0 5]>>")), QRectF(0, 5, 10, 15)) << "non-numbers move up";
    EXPECT_FALSE(annotationRect(dict("<</Rect[10 20 0]>>")));
    // /BS is asked before /Border, so 3 wins over 5. A missing or unreadable width becomes 1, the
    // default, while a negative one is raised to 0.
    struct Width {
        const char* text;
        double width;
    } widths[] = {
        {"<<>>", 1}, {"<</BS<<>>>>", 1}, {"<</BS<</W 3>>/Border[0 0 5]>>", 3}, {"<</Border[0 0 5]>>", 5},
        {"<</Border[0 0 /x]>>", 1}, {"<</Border[0 0]>>", 1}, {"<</BS<</W -2>>>>", 0},
    };
    for (const Width& w : widths)
        EXPECT_EQ(borderWidth(dict(w.text)), w.width) << w.text;
    // The number of components picks the colour space: three for RGB, four for CMYK. None or two
    // give no colour, and isFilledShape() below likewise takes one number as a fill but not two.
    EXPECT_FALSE(annotationColor(dict("<</C[1 0]>>"), "C"));
    EXPECT_FALSE(annotationColor(dict("<</C[]>>"), "C"));
    EXPECT_EQ(annotationColor(dict("<</C[1 0 0]>>"), "C"), QColor::fromRgbF(1, 0, 0));
    EXPECT_EQ(annotationColor(dict("<</C[0 0 0 1]>>"), "C")->spec(), QColor::Cmyk);
    EXPECT_TRUE(isFilledShape(dict("<</Subtype/Circle/IC[1]>>")));
    EXPECT_FALSE(isFilledShape(dict("<</Subtype/PolyLine/IC[1]>>")));
    EXPECT_FALSE(isFilledShape(dict("<</Subtype/Square/IC[1 1]>>")));
}

} // namespace
