// Page findings and the annotation survey behind them.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/Marks.h"
#include "PdfBuilder.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

// One page with Helvetica text "Old address here" at (20, 100) and the
// given annotations (objects from 4 on), listed in /Annots.
std::shared_ptr<FaithfulPDF> pageWith(const QList<QByteArray>& annotations, const QByteArray& catalogExtra = {})
{
    // The calls below fix the object numbers: the font comes first and gets number 3, the
    // annotations follow from 4 in list order, and the page comes last. Fixtures write references
    // such as 5 0 R by hand, so an object added earlier would shift them onto the wrong targets.
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 3
    QByteArrayList refs;
    // add() returns the new object's number and ref() turns it into a reference. Whatever the
    // caller passes lands in /Annots, even an object that merely supports an annotation, such as a
    // layer or an appearance stream.
    for (const QByteArray& a : annotations)
        refs.append(PdfBuilder::ref(b.add(a)));
    b.catalogExtra = catalogExtra;
    // The words sit on baseline 100 in 18 point type and start at x 20. A box [18 95 200 125]
    // therefore lies over them, while a box whose top is at y 40 lies wholly below.
    b.addPage("BT /F1 18 Tf 20 100 Td (Old address here with letters enough to count) Tj ET", "/Font<</F1 3 0 R>>",
              "/Annots[" + refs.join(' ') + "]", "[0 0 500 200]");
    auto opened = FaithfulPDF::open(b.build());
    EXPECT_TRUE(opened);
    // A document that does not open gives a null pointer after the failed expectation, and the
    // table tests check for that before they use it.
    return opened ? *opened : nullptr;
}

TEST(Findings, AnnotationSurvey)
{
    // Each row gets a page of its own, so its counts come from its annotations alone. In /F, 4 is
    // Print, 2 is Hidden and 32 is NoView: 6 is a hidden annotation despite its Print bit, and 36
    // is one that prints but stays off the screen. The last three rows have no Print bit, and
    // there a filled box over the words still makes a mark, while a box elsewhere or a bare
    // outline makes none.
    struct Case {
        QList<QByteArray> annotations;
        qsizetype marks;
        // Counts content that should print but can't be drawn. An annotation with nothing to show,
        // such as an empty text field or an outline of width 0, counts neither here nor as a mark.
        int leftOut;
        // Counted apart from the marks: the printed bordered link is one mark and one link, the
        // borderless one is a link alone.
        int links;
        // Set by the password field, which adds neither a mark nor to leftOut, so this flag is the
        // sole trace of it in the survey.
        bool secret;
        const char* why;
    } cases[] = {
        {{"<</Subtype/Square/F 6/Rect[0 0 10 10]/IC[0]>>"}, 0, 0, 0, false, "hidden"},
        {{"<</Subtype/Link/Rect[0 0 10 10]/Dest[0 /Fit]>>"}, 0, 0, 1, false, "a link without border"},
        {{"<</Subtype/Link/F 4/Rect[0 0 10 10]/Border[0 0 1]/A<</S/GoTo/D[0 /Fit]>>>>"}, 1, 0, 1, false,
         "a printed bordered link"},
        {{"<</Subtype/Stamp/F 36/Rect[0 0 10 10]>>"}, 0, 1, 0, false, "NoView and Print"},
        {{"<</Subtype/Text/F 36/Rect[0 0 10 10]>>"}, 0, 0, 0, false, "a note with the same bits"},
        {{"<</Subtype/Square/F 4/Rect[0 0 10 10]/IC[1 0 0]>>"}, 1, 0, 0, false, "filled square"},
        {{"<</Subtype/Square/F 4/Rect[0 0 10 10]/C[1 0 0]/BS<</W 0>>>>"}, 0, 0, 0, false, "outline of width 0"},
        {{"<</Subtype/Stamp/F 4/Rect[0 0 10 10]>>"}, 0, 1, 0, false, "a stamp without appearance"},
        {{"<</Subtype/FreeText/F 4/Rect[0 0 10 10]/DA(/Helv 12 Tf)>>"}, 0, 1, 0, false, "free text we cannot draw"},
        {{"<</Subtype/Widget/FT/Tx/Ff 8192/F 4/T(pw)/V(secret)/Rect[0 0 10 10]>>"}, 0, 0, 0, true, "password"},
        {{"<</Subtype/Widget/FT/Tx/F 4/T(t)/V(Filled in)/Rect[0 0 80 20]>>"}, 1, 0, 0, false,
         "a text field whose look a viewer makes from its value"},
        {{"<</Subtype/Widget/FT/Ch/Ff 131072/F 4/T(c)/V(Large)/Opt[(Small)(Large)]/Rect[0 0 80 20]>>"}, 1, 0, 0, false,
         "a combo box the same way"},
        {{"<</Subtype/Widget/FT/Tx/F 4/T(t)/V(Caf\351)/Rect[0 0 80 20]>>"}, 0, 1, 0, false,
         "a value we can't set is left out"},
        {{"<</Subtype/Widget/FT/Tx/F 4/T(t)/Rect[0 0 80 20]>>"}, 0, 0, 0, false, "an empty text field"},
        {{"<</Subtype/Widget/FT/Btn/F 4/Rect[0 0 10 10]/AS/Off>>"}, 0, 0, 0, false, "an unchecked box"},
        {{"<</Subtype/Widget/FT/Btn/F 4/Rect[0 0 10 10]/V/Yes>>"}, 1, 0, 0, false, "a checked box"},
        {{"<</Subtype/Highlight/F 4/Rect[0 0 10 10]/QuadPoints[0 10 10 10 0 0 10 0]>>",
          "<</Subtype/Highlight/F 4/Rect[0 0 10 10]/QuadPoints[0 10 10 10 0 0 10 0]>>"},
         2, 0, 0, false, "two highlights at one place"},
        {{"<</Subtype/Square/F 0/Rect[18 95 200 125]/IC[1 1 1]>>"}, 1, 0, 0, false, "an unprinted box over words"},
        {{"<</Subtype/Square/F 0/Rect[300 10 400 40]/IC[1 1 1]>>"}, 0, 0, 0, false, "one over no words"},
        {{"<</Subtype/Square/F 0/Rect[18 95 200 125]/C[0]>>"}, 0, 0, 0, false, "an outline only"},
    };
    for (const Case& c : cases) {
        auto pdf = pageWith(c.annotations);
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_TRUE(pdf) << c.why;
        const PageFindings found = pdf->findings(0);
        // The findings are taken before the lock, and the survey is read while it is held. The
        // guard is declared after pdf, so it is released before the pointer lets go of the
        // document that supplies the mutex.
        std::lock_guard lock(pdf->lock());
        const Collected& survey = pdf->collected(0);
        EXPECT_EQ(survey.list.size(), c.marks) << c.why;
        EXPECT_EQ(survey.leftOut, c.leftOut) << c.why;
        EXPECT_EQ(survey.links, c.links) << c.why;
        EXPECT_EQ(survey.secret, c.secret) << c.why;
        // The page report must carry the same count as the survey it rests on.
        EXPECT_EQ(found.leftOut, c.leftOut) << c.why;
    }
}

TEST(Findings, PageReports)
{
    // A printed white square, filled by /IC, from x 18 to 200 and y 95 to 125, so it lies over the
    // start of the text.
    auto covering = pageWith({"<</Subtype/Square/F 4/Rect[18 95 200 125]/IC[1 1 1]>>"});
    EXPECT_TRUE(covering->findings(0).coveredWords);
    // Asking twice must give equal reports, so a first call may not change what a second one
    // finds.
    EXPECT_EQ(covering->findings(0), covering->findings(0));
    // Pages count from 0 and this document has one, so index 5 gives an empty report instead of an
    // error.
    EXPECT_TRUE(covering->findings(5).isEmpty()) << "past the end";

    auto links = pageWith({"<</Subtype/Link/Rect[0 0 10 10]/Dest[0 /Fit]>>", "<</Subtype/Link/Rect[0 0 10 10]/Dest[0 /Fit]>>"});
    const PageFindings linkFindings = links->findings(0);
    EXPECT_EQ(linkFindings.links, 2);
    // Links make the report non-empty without making it a refusal: they are worth telling, but the
    // page is still accepted.
    EXPECT_FALSE(linkFindings.isEmpty());
    EXPECT_FALSE(linkFindings.refused());

    auto redacted = pageWith({"<</Subtype/Redact/Rect[0 0 10 10]>>", "<</Subtype/Stamp/F 4/Rect[0 0 10 10]>>"});
    const PageFindings redaction = redacted->findings(0);
    EXPECT_TRUE(redaction.pendingRedaction);
    // In AnnotationSurvey the same stamp without an appearance counts as 1 left out. Beside a
    // pending redaction the count stays 0, so the redaction is what gets reported.
    EXPECT_EQ(redaction.leftOut, 0);

    // The two documents differ in /Fields alone. With an empty list the form exists just as XFA
    // and is reported; with one field listed it is not.
    auto xfa = pageWith({}, "/AcroForm<</XFA 5 0 R/Fields[]>>");
    EXPECT_TRUE(xfa->findings(0).xfaForm);
    auto xfaFields = pageWith({}, "/AcroForm<</XFA 5 0 R/Fields[4 0 R]>>");
    EXPECT_FALSE(xfaFields->findings(0).xfaForm);

    // A printed stamp on a layer /OCProperties does not list.
    auto layered = pageWith({"<</Subtype/Stamp/F 4/Rect[0 0 10 10]/OC 5 0 R/AP<</N 6 0 R>>>>",
                             "<</Type/OCG/Name(Unlisted)>>",
                             "<</Type/XObject/Subtype/Form/BBox[0 0 10 10]/Length 0>>stream\n\nendstream"},
                            "/OCProperties<</OCGs[]/D<<>>>>");
    // The three objects get numbers 4, 5 and 6, which is what /OC 5 0 R and /N 6 0 R in the stamp
    // rely on. The layer exists as an object, but the empty /OCGs list does not name it.
    EXPECT_TRUE(layered->findings(0).showsHidden);
}

// The page of pageWith and one annotation (object 5) at `rect` whose normal
// appearance (object 4, 150 × 30) is `look`.
std::shared_ptr<FaithfulPDF> pageWithLook(const QByteArray& annotation, const QByteArray& look,
                                          const QByteArray& rect, const QByteArray& catalogExtra = {})
{
    PdfBuilder b;
    // Object 3 serves twice: as /Helv in the appearance and as /F1 in the page's own text. It has
    // to be added first for both references to hold.
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 3
    // Both graphics states are there for whichever look selects them with gs: one multiplies with
    // what lies beneath, the other fills at half opacity.
    b.addStream(look, "/Type/XObject/Subtype/Form/BBox[0 0 150 30]/Resources<</Font<</Helv 3 0 R>>"
                      "/ExtGState<</Multiply<</BM/Multiply>>/Half<</ca 0.5>>>>>>"); // 4
    // The caller passes bare dictionary entries. The brackets, /Rect and /AP are added here, so
    // the annotation must not bring its own.
    b.add("<<" + annotation + "/Rect" + rect + "/AP<</N 4 0 R>>>>"); // 5
    b.catalogExtra = catalogExtra;
    b.addPage("BT /F1 18 Tf 20 100 Td (Old address here with letters enough to count) Tj ET", "/Font<</F1 3 0 R>>",
              "/Annots[5 0 R]", "[0 0 500 200]");
    const QByteArray bytes = b.build();
    // A malformed fixture shows up here, apart from a failure of open() itself.
    EXPECT_TRUE(qpdfChecks(bytes));
    auto opened = FaithfulPDF::open(bytes);
    EXPECT_TRUE(opened);
    return opened ? *opened : nullptr;
}

TEST(Findings, WhatCoversWords)
{
    // White with words of its own, a multiplied yellow highlight, white at
    // half opacity.
    const QByteArray whiteWithText = "1 g 0 0 150 30 re f 0 g BT /Helv 12 Tf 4 10 Td (12.5 RECEIVED) Tj ET";
    // Multiplying yellow with dark text leaves the text dark, so the words stay readable although
    // the fill spans the whole box.
    const QByteArray highlight = "/Multiply gs 1 1 0 rg 0 0 150 30 re f";
    const QByteArray halfWhite = "/Half gs 1 g 0 0 150 30 re f";
    // The doubled backslashes put \( and \) into the file, which a PDF reader turns back into
    // plain parentheses within the string.
    const QByteArray format = "/AA<</F<</S/JavaScript/JS(AFNumber_Format\\(2, 0, 0, 0, '$', true\\))>>>>";
    // This box and the next are 150 by 30, the same as the appearance's /BBox, so the look is
    // placed at its own size without scaling.
    const QByteArray foot = "[300 10 450 40]"; // below the page's words
    const QByteArray words = "[18 95 168 125]"; // over them
    struct Case {
        QByteArray annotation;
        QByteArray look;
        QByteArray rect;
        QByteArray catalogExtra;
        // Concerns the words of the page, not those in the look. The look whiteWithText paints
        // white and then its own text, and that must not count as covering.
        bool covered;
        qsizetype marks;
        // In the first row the script asks for two decimals and a dollar sign, so 12.5 should read
        // $12.50, but the look says 12.5 RECEIVED. The field counts as unsure and gets no mark.
        int unsureFields;
        const char* why;
    } cases[] = {
        {"/Type/Annot/Subtype/Widget/FT/Tx/F 4/T(amount)/V(12.5)" + format, whiteWithText, foot,
         "/AcroForm<</Fields[5 0 R]/NeedAppearances true/DA(/Helv 12 Tf 0 g)/DR<</Font<</Helv 3 0 R>>>>>>", false,
         0, 1,
         "an unsure formatted field does not uncover its own text"},
        {"/Type/Annot/Subtype/Stamp/F 4", whiteWithText, foot, {}, false, 1, 0,
         "an opaque stamp over no words of the page"},
        {"/Type/Annot/Subtype/Widget/FT/Tx/F 4/T(t)/V(12.5 RECEIVED)", whiteWithText, foot,
         "/AcroForm<</Fields[5 0 R]>>", false, 1, 0, "a filled field over no words of the page"},
        {"/Type/Annot/Subtype/Stamp/F 4", whiteWithText, words, {}, true, 1, 0, "the stamp over the page's words"},
        {"/Type/Annot/Subtype/Highlight/F 4", highlight, words, {}, false, 1, 0, "a printed highlight"},
        {"/Type/Annot/Subtype/Highlight", highlight, words, {}, false, 0, 0, "an unprinted highlight stays off paper"},
        {"/Type/Annot/Subtype/Stamp", whiteWithText, words, {}, true, 1, 0,
         "an unprinted opaque stamp over words is drawn"},
        {"/Type/Annot/Subtype/Stamp/F 4", halfWhite, words, {}, false, 1, 0, "half opacity lets the words through"},
    };
    for (const Case& c : cases) {
        auto pdf = pageWithLook(c.annotation, c.look, c.rect, c.catalogExtra);
        ASSERT_TRUE(pdf) << c.why;
        const PageFindings found = pdf->findings(0);
        EXPECT_EQ(found.coveredWords, c.covered) << c.why;
        EXPECT_EQ(found.unsureFields, c.unsureFields) << c.why;
        // No row here loses words of the page, not even the one whose field is unsure.
        EXPECT_FALSE(found.losesContent) << c.why;
        std::lock_guard lock(pdf->lock());
        EXPECT_EQ(pdf->collected(0).list.size(), c.marks) << c.why;
    }
}

// A filled field whose value can't be set here (not printable ASCII), in a
// form that asks viewers to make its look: its stored look prints when it
// shows the value; otherwise the field is left out, and when that look hides
// words of the page, leaving it out loses them.
TEST(Findings, AValueWeCantSetPrintsThroughAStoredLookThatShowsIt)
{
    // Every row uses this form: NeedAppearances asks viewers to build the looks anew, and /DA with
    // /DR gives them the font, object 3, to do it with.
    const QByteArray needs =
        "/AcroForm<</Fields[5 0 R]/NeedAppearances true/DA(/Helv 12 Tf 0 g)/DR<</Font<</Helv 3 0 R>>>>>>";
    // Octal escapes end after three digits, so the e after \361 stays a letter; a hex escape would
    // swallow it. The bytes mean the same letters in the font's WinAnsiEncoding and in the field
    // value.
    const QByteArray name = "(Jos\351 N\372\361ez)"; // José Núñez
    // The look is built from the same bytes as /V, so the two are sure to agree.
    const QByteArray showsName = "1 g 0 0 150 30 re f 0 g BT /Helv 12 Tf 4 10 Td " + name + " Tj ET";
    const QByteArray white = "1 g 0 0 150 30 re f";
    const QByteArray showsOther = "1 g 0 0 150 30 re f 0 g BT /Helv 12 Tf 4 10 Td (Old name) Tj ET";
    const QByteArray field = "/Type/Annot/Subtype/Widget/FT/Tx/F 4/T(name)/V" + name;
    const QByteArray choice = "/Type/Annot/Subtype/Widget/FT/Ch/Ff 131072/F 4/T(city)/V(M\374nchen)";
    const QByteArray foot = "[300 10 450 40]";
    const QByteArray words = "[18 95 168 125]";
    struct Case {
        QByteArray annotation;
        QByteArray look;
        QByteArray rect;
        qsizetype marks;
        // In each row marks and leftOut add up to 1: the field either prints or is counted as left
        // out, not both and not neither.
        int leftOut;
        // True where a field is left out and its look lay over the page's words. The second row
        // lies over them too but prints, so nothing is lost.
        bool losesContent;
        const char* why;
    } cases[] = {
        {field, showsName, foot, 1, 0, false, "its stored look shows the value"},
        {field, showsName, words, 1, 0, false, "the same over the page's words"},
        {field, white, foot, 0, 1, false, "a look without the value, over no words"},
        {field, white, words, 0, 1, true, "a look without the value hides words"},
        {field, showsOther, words, 0, 1, true, "a look of another text hides words"},
        {choice, white, words, 0, 1, true, "a choice field's look hides words"},
        {choice, white, foot, 0, 1, false, "a choice field's look over no words"},
    };
    for (const Case& c : cases) {
        auto pdf = pageWithLook(c.annotation, c.look, c.rect, needs);
        ASSERT_TRUE(pdf) << c.why;
        const PageFindings found = pdf->findings(0);
        EXPECT_EQ(found.leftOut, c.leftOut) << c.why;
        EXPECT_EQ(found.losesContent, c.losesContent) << c.why;
        std::lock_guard lock(pdf->lock());
        const Collected& survey = pdf->collected(0);
        // Must stop the test on a mismatch, since list[0] is read below.
        ASSERT_EQ(survey.list.size(), c.marks) << c.why;
        if (c.marks > 0) {
            EXPECT_EQ(survey.list[0].kind, Mark::Kind::stream) << c.why << ": the stored look, not one made anew";
        }
    }
}

TEST(Findings, ManyAnnotationsStayBounded)
{
    QList<QByteArray> many;
    // One such box over the words makes a mark even without the Print bit, as AnnotationSurvey
    // shows, so all of these would count if there were no limit.
    for (int i = 0; i < 1200; ++i)
        many.append("<</Subtype/Square/F 0/Rect[18 95 200 125]/IC[1 1 1]>>");
    auto pdf = pageWith(many);
    const PageFindings found = pdf->findings(0);
    // 1200 annotations less the 1000 examined leaves 200, which are counted as left out rather
    // than dropped silently.
    EXPECT_EQ(found.leftOut, 200) << "past the first 1,000";
    // Reaching the limit must not discard what the examined boxes already showed.
    EXPECT_TRUE(found.coveredWords);
}

} // namespace
