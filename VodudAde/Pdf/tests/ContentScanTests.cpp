// The content scan in its three modes, with renderers described by hand, and
// its text checked against pdftotext.
#include "Pdf/ContentScan.h"
#include "PdfBuilder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

using Reading = LayerStates::Reading;

// A renderer that reads every reference one way.
LayerDrawing renderer(Reading reading, bool firstEndStops = false, bool stopsAtBlockEnd = true,
                      bool skipsBlocks = true)
{
    // With one reading in all places of the table, a case's outcome can't depend on which entry
    // the scan looks up; the three block flags are what is left to vary.
    LayerDrawing drawing;
    for (auto& base : drawing.fits)
        for (auto& place : base)
            place.fill(LayerDrawing::bit(reading));
    // Both entries get the same value, so a case needn't care which of them the scan consults.
    drawing.firstEndStops = {firstEndStops, firstEndStops};
    drawing.stopsAtBlockEnd = stopsAtBlockEnd;
    drawing.skipsBlocks = skipsBlocks;
    drawing.isMeasured = true;
    return drawing;
}

// Groups: 3 on, 4 off. Forms given as (name, stream text) become objects
// from 5 on, in order; the page's resources name /On, /Off and the forms.
struct ScanDoc {
    // Declared before the layers so that it is destroyed after them: they are made from this
    // document.
    Parsed parsed;
    std::unique_ptr<LayerStates> layers;
    int page = 0;
};

// The two groups are added first because the catalog and the page's /Properties name them by the
// fixed numbers 3 and 4. The forms get no /Resources of their own, so a name used inside one isn't
// defined by the form itself; the case with /Missing inside a form relies on that.
ScanDoc scanDoc(const QByteArray& content, const QList<std::pair<QByteArray, QByteArray>>& forms = {},
                const QByteArray& extraResources = {})
{
    PdfBuilder b;
    b.add("<</Type/OCG/Name(On)>>");
    b.add("<</Type/OCG/Name(Off)>>");
    QByteArray xobjects;
    for (const auto& [name, data] : forms) {
        const int number = b.addStream(data, "/Type/XObject/Subtype/Form/BBox[0 0 10 10]");
        xobjects += "/" + name + " " + PdfBuilder::ref(number);
    }
    // Group 4 is off because /OFF lists it; group 3 is listed nowhere else and so keeps the
    // default state, on.
    b.catalogExtra = "/OCProperties<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>";
    const int page =
        b.addPage(content, "/Properties<</On 3 0 R/Off 4 0 R>>/XObject<<" + xobjects + ">>" + extraResources);
    ScanDoc doc{parse(b.build()), nullptr, page};
    doc.layers = LayerStates::make(*doc.parsed.pdf);
    return doc;
}

// Comparable as a pair, so one EXPECT_EQ also catches a flag raised that should have stayed down.
// The first is set when the renderer would paint what the layers hide, or when that can't be
// settled; the second when it would skip what they show.
struct Flags {
    bool showsHidden;
    bool losesShown;
    bool operator==(const Flags&) const = default;
};

// A fresh scan for each call, so flags raised by one case can't carry into the next. It holds
// pointers to the layers and the drawing, and both outlive it here.
Flags layerScan(ScanDoc& doc, const LayerDrawing& drawing)
{
    ContentScan scan(doc.layers.get(), &drawing);
    scan.scan(doc.parsed.object(doc.page));
    return {scan.showsHidden, scan.losesShown};
}

// Checks the scan's comparison of two views of the same content: what the document's layer states
// show and what the described renderer paints. A flag needs a painted mark where the two differ,
// so an empty block followed by a rectangle raises none.
TEST(ContentScan, LayerMode)
{
    // The rectangle sits after the inner EMC but before the outer one. A renderer that stops
    // skipping at the first EMC therefore paints it although its layer is off, while one that
    // waits for the matching EMC still leaves it out.
    const QByteArray nested = "/OC /Off BDC\n/Span BMC\nEMC\n0 0 1 1 re f\nEMC\n";
    const QByteArray nestedShown = "/OC /On BDC\n/Span BMC\nEMC\n0 0 1 1 re f\nEMC\n";
    struct Case {
        QByteArray content;
        QList<std::pair<QByteArray, QByteArray>> forms;
        // The arguments after the reading are firstEndStops, stopsAtBlockEnd and skipsBlocks. With
        // never, false, false, a block left open in a form keeps the renderer skipping after the
        // form ends, so the page's own rectangle is lost; with never, false, true the skipping
        // ends with the form and nothing is lost.
        LayerDrawing drawing;
        Flags flags;
        const char* why;
    } cases[] = {
        {"/OC /Off BDC\n0 0 1 1 re f\nEMC\n", {}, renderer(Reading::always), {true, false},
         "hidden layer, renderer draws it"},
        {"/OC /Off BDC\nEMC\n0 0 1 1 re f\n", {}, renderer(Reading::always), {false, false}, "nothing painted inside"},
        {"/OC /Off BDC\n0 0 1 1 re f\nEMC\n", {}, renderer(Reading::meant), {false, false}, "both hide it"},
        {"/OC /On BDC\n0 0 1 1 re f\nEMC\n", {}, renderer(Reading::never), {false, true}, "shown, renderer skips"},
        {"/OC /On BDC\nEMC\n0 0 1 1 re f\n", {}, renderer(Reading::never), {false, false}, "after the EMC"},
        {nested, {}, renderer(Reading::meant, true), {true, false}, "the inner EMC ends the skipping"},
        {nested, {}, renderer(Reading::meant, false), {false, false}, "skipping goes on to the outer EMC"},
        {nestedShown, {}, renderer(Reading::never, false), {false, true}, "shown outer group stays skipped"},
        {nestedShown, {}, renderer(Reading::never, true), {false, false}, "skipping ended early"},
        {"/OC /Missing BDC\n0 0 1 1 re f\nEMC\n", {}, renderer(Reading::meant), {false, false},
         "unresolved on the page: visible"},
        {"/X Do\n", {{"X", "/OC /Missing BDC\n0 0 1 1 re f\nEMC\n"}}, renderer(Reading::meant), {true, false},
         "unresolved inside a form: unsure"},
        {"/X Do\n0 0 1 1 re f\n", {{"X", "/OC /On BDC\n"}}, renderer(Reading::never, false, false), {false, true},
         "left open in a form, carried on after it"},
        {"/X Do\n0 0 1 1 re f\n", {{"X", "/OC /On BDC\n"}}, renderer(Reading::never, false, true), {false, false},
         "left open in a form, ended with it"},
        {"/OC /On BDC\n/X Do\nEMC\n", {{"X", "0 0 1 1 re f\n"}}, renderer(Reading::never, false, true, true),
         {false, true}, "a skipped block counts as drawn once"},
    };
    for (Case& c : cases) {
        ScanDoc doc = scanDoc(c.content, c.forms);
        // The scan gets the bare pointer, so a document without layer states has to end the test
        // here.
        ASSERT_TRUE(doc.layers);
        EXPECT_EQ(layerScan(doc, c.drawing), c.flags) << c.why;
    }
}

TEST(ContentScan, FormsWithLayers)
{
    // A form carrying /OC of the hidden group, drawn by a renderer that
    // draws everything: viewers hide it.
    PdfBuilder b;
    b.add("<</Type/OCG/Name(On)>>");
    b.add("<</Type/OCG/Name(Off)>>");
    // This form becomes object 5 and the next one object 6, after the two groups; the pages below
    // name them by those numbers, so the order of the calls matters.
    b.addStream("0 0 1 1 re f\n", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/OC 4 0 R");
    b.addStream("0 0 1 1 re f\n", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/OC 3 0 R");
    b.catalogExtra = "/OCProperties<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>";
    // The page content has no marked block at all: the layer comes from the /OC entry in the
    // form's dictionary.
    const int hidden = b.addPage("/X Do\n", "/XObject<</X 5 0 R>>");
    const int shown = b.addPage("/X Do\n", "/XObject<</X 6 0 R>>");
    Parsed parsed = parse(b.build());
    auto layers = LayerStates::make(*parsed.pdf);
    struct Case {
        int page;
        LayerDrawing drawing;
        Flags flags;
    } cases[] = {
        {hidden, renderer(Reading::always), {true, false}},
        {hidden, renderer(Reading::meant), {false, false}},
        {shown, renderer(Reading::never), {false, true}},
        {shown, renderer(Reading::meant), {false, false}},
    };
    for (Case& c : cases) {
        ContentScan scan(layers.get(), &c.drawing);
        scan.scan(parsed.object(c.page));
        EXPECT_EQ((Flags{scan.showsHidden, scan.losesShown}), c.flags) << c.page;
    }
}

// Counts what the page's own content shows as text, with one simple and one composite font, and
// with a form whose text must stay out of the count.
TEST(ContentScan, LettersStayOnThePage)
{
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>");
    b.add("<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/Identity-H>>");
    b.addStream("BT /F1 1 Tf (Never) Tj ET", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]");
    const int page = b.addPage("BT /F1 12 Tf (Hello) Tj /F2 12 Tf <00480069> Tj ET\n/X Do\n",
                               "/Font<</F1 3 0 R/F2 4 0 R>>/XObject<</X 5 0 R>>");
    Parsed parsed = parse(b.build());
    ContentScan scan;
    scan.scan(parsed.object(page));
    // The count goes by bytes of the shown strings: 5 for Hello plus 4 for the two 2-byte codes.
    // The form's 5 would make it 14.
    EXPECT_EQ(scan.letters, 9);
    // A plain scan counts letters but collects no text; that takes scanText.
    EXPECT_FALSE(scan.text);
}

// Text mode: an appearance stream (object 3) drawn with resources holding
// a Helvetica /F1, a UCS-2 composite font /F2 without a map, and forms.
struct TextCase {
    QByteArray stream;
    QList<QByteArray> forms; // objects from 6 on, each a form named /X6, /X7…
    // Strict makes the text unreadable where lenient passes over something: a missing font, a
    // shading, an inline image, or a UCS-2 font without a map.
    bool strict;
    // An empty string is a result of its own: a lenient scan that meets nothing but an inline
    // image reads no letters and is still readable.
    std::optional<QString> text; // none: unreadable
    const char* why;
};

// Builds a document around the stream and scans the stream directly, by its object number. The
// order of the add calls fixes the numbers that the resources and the cases' /X names rely on.
std::optional<QString> textOf(const TextCase& c)
{
    PdfBuilder b;
    b.addStream(c.stream, "/Type/XObject/Subtype/Form/BBox[0 0 10 10]");                 // 3
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 4
    b.add("<</Type/Font/Subtype/Type0/BaseFont/X/Encoding/UniKS-UCS2-H>>");            // 5
    QByteArray xobjects;
    for (qsizetype i = 0; i < c.forms.size(); ++i) {
        const int number = b.addStream(c.forms[i], "/Type/XObject/Subtype/Form/BBox[0 0 10 10]");
        xobjects += "/X" + QByteArray::number(number) + " " + PdfBuilder::ref(number);
    }
    // Added after the forms because it needs their numbers. The forms have no /Resources, so the
    // fonts and forms they name are the ones listed here. /Shading is empty, so /Sh in the shading
    // cases names nothing, and the lenient scan still reads the text.
    const int resources = b.add("<</Font<</F1 4 0 R/F2 5 0 R>>/XObject<<" + xobjects + ">>/Shading<<>>>>");
    // The page just completes the document; the scan doesn't go through it.
    b.addPage("");
    Parsed parsed = parse(b.build());
    ContentScan scan;
    scan.scanText(parsed.object(3), parsed.object(resources), QPDFObjectHandle::newNull(), c.strict);
    // Unreadable is mapped to no value, so it can't be mistaken for an empty text.
    if (scan.unreadable)
        return std::nullopt;
    return scan.text;
}

// Several streams appear twice, lenient and strict, so the pair shows what the flag alone changes.
// In the UCS-2 cases 0048 and 0069 read as H and i, while D800 DC00 is one character written as
// two surrogates, which UCS-2 doesn't have, so even the lenient scan gives up.
TEST(ContentScan, TextMode)
{
    const TextCase cases[] = {
        {"BT /F1 10 Tf (Hello) Tj ET", {}, true, "Hello", "plain"},
        {"BT /F1 10 Tf [(He) -20 (llo)] TJ ET", {}, true, "Hello", "TJ strings, numbers ignored"},
        {"BT (Hi) Tj ET", {}, false, "Hi", "no font, lenient: Latin 1"},
        {"BT (Hi) Tj ET", {}, true, std::nullopt, "no font, strict"},
        {"BT /F1 10 Tf (Hi) Tj ET /Sh sh", {}, false, "Hi", "shading, lenient"},
        {"BT /F1 10 Tf (Hi) Tj ET /Sh sh", {}, true, std::nullopt, "shading, strict"},
        {"BT /F1 10 Tf (Hi) Tj ET /Pattern cs /P1 scn", {}, true, std::nullopt, "pattern colour, strict"},
        {"BT /F2 10 Tf <00480069> Tj ET", {}, false, "Hi", "UCS-2 without a map, lenient"},
        {"BT /F2 10 Tf <D800DC00> Tj ET", {}, false, std::nullopt, "a surrogate pair is not read"},
        {"BT /F2 10 Tf <00480069> Tj ET", {}, true, std::nullopt, "UCS-2 without a map, strict"},
        {"BT /F1 10 Tf (\x81) Tj ET", {}, true, std::nullopt, "undefined byte"},
        {"/X6 Do\nBT /F1 1 Tf (b) Tj ET", {"BT /F1 1 Tf (a) Tj ET"}, true, "ab", "a followed form"},
        {"/X6 Do\n", {"/X6 Do\n"}, false, std::nullopt, "a form that draws itself"},
        {"/X6 Do\n", {"BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI"}, true, std::nullopt, "inline image, strict"},
        {"/X6 Do\n", {"BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI"}, false, "", "inline image, lenient"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(textOf(c), c.text) << c.why;

    TextCase deep{"/X6 Do\n", {}, false, std::nullopt, "17 nested forms"};
    deep.forms = {"/X7 Do\n"};
    // Objects 6 to 22 form a chain of 17 forms: form 6 draws /X7, form 7 draws /X8, and so on.
    for (int i = 0; i < 16; ++i)
        deep.forms.append("/X" + QByteArray::number(8 + i) + " Do\n");
    // The last form must end the chain with readable text instead of naming a form that doesn't
    // exist, so that depth is the one thing that can make the result unreadable.
    deep.forms.last() = "BT /F1 1 Tf (deep) Tj ET";
    EXPECT_EQ(textOf(deep), std::nullopt) << deep.why;
    TextCase fifteen{"/X6 Do\n", {}, false, "deep", "16 nested forms"};
    // The same chain with 15 forms, objects 6 to 20; its text is reached and read.
    for (int i = 0; i < 15; ++i)
        fifteen.forms.append("/X" + QByteArray::number(7 + i) + " Do\n");
    fifteen.forms.last() = "BT /F1 1 Tf (deep) Tj ET";
    EXPECT_EQ(textOf(fifteen), fifteen.text) << fifteen.why;
}

// Our lenient text of a page equals what pdftotext reads from it.
TEST(ContentScan, TextAgreesWithPdftotext)
{
    const QByteArray descriptor = "<</Type/FontDescriptor/FontName/Foo/Flags 4/FontBBox[0 0 1000 1000]/ItalicAngle 0"
                                  "/Ascent 800/Descent -200/CapHeight 700/StemV 80>>";
    struct Case {
        // In the second case /Differences counts up from code 65, so ABCD reads as é, £, • and ☺,
        // while x, y, z and the byte 80 (€) keep their WinAnsi meaning.
        QByteArray font;
        // In the third case codes 1 and 2 map to H and é, and the range 10 to 12 (hex) to a, b and
        // c, so the shown string reads HéabcHé.
        QByteArray toUnicode;
        QByteArray shown;
        const char* why;
    } cases[] = {
        {"<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/MacRomanEncoding>>", {},
         "(Caf\x8e \xa5 \xd2q\xd3) Tj", "Mac Roman"},
        {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/WinAnsiEncoding"
         "/Differences[65/eacute/sterling/bullet/uni263A]>>>>",
         {}, "(ABCDxyz \x80) Tj", "differences"},
        {"<</Type/Font/Subtype/Type0/BaseFont/Foo/Encoding/Identity-H/ToUnicode 4 0 R/DescendantFonts[<</Type/Font"
         "/Subtype/CIDFontType2/BaseFont/Foo/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
         "/FontDescriptor " + descriptor + ">>]>>",
         "2 beginbfchar\n<0001> <0048>\n<0002> <00E9>\nendbfchar\n1 beginbfrange\n<0010> <0012> <0061>\nendbfrange\n",
         "<0001000200100011001200010002> Tj", "a ToUnicode map"},
    };
    for (const Case& c : cases) {
        PdfBuilder b;
        b.add(c.font); // 3
        // Always added, so that it is object 4, which the composite font names as its /ToUnicode;
        // the other two fonts don't refer to it.
        b.addStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + c.toUnicode +
                    "endcmap CMapName currentdict /CMap defineresource pop end end"); // 4
        const int page = b.addPage("BT /F1 12 Tf 10 50 Td " + c.shown + " ET", "/Font<</F1 3 0 R>>");
        const QByteArray pdf = b.build();
        // A malformed file could make the two readers differ for reasons that have nothing to do
        // with text decoding.
        ASSERT_TRUE(qpdfChecks(pdf)) << c.why;
        Parsed parsed = parse(pdf);
        QPDFObjectHandle pageObject = parsed.object(page);
        ContentScan scan;
        scan.scanText(pageObject.getKey("/Contents"), inheritedResources(pageObject), QPDFObjectHandle::newNull(),
                      false);
        // Has to come before the text is dereferenced below.
        ASSERT_FALSE(scan.unreadable) << c.why;
        QString theirs = QString::fromUtf8(runTool("pdftotext", {"-enc", "UTF-8", "%1", "-"}, pdf));
        // pdftotext sets spaces, line ends and page breaks by its own layout, so whitespace is
        // removed from both sides before they are compared.
        theirs.remove(QRegularExpression("\\s"));
        QString ours = *scan.text;
        ours.remove(QRegularExpression("\\s"));
        // Two empty texts would agree as well, and prove nothing.
        EXPECT_FALSE(ours.isEmpty()) << c.why;
        EXPECT_EQ(ours, theirs) << c.why;
    }
}

TEST(ContentScan, ResourceRisk)
{
    PdfBuilder b;
    b.add("<</Type/OCG/Name(On)>>");  // 3
    b.add("<</Type/OCG/Name(Off)>>"); // 4
    b.add("<</Type/Font/Subtype/Type3/Resources<</Properties<</P 4 0 R>>>>>>"); // 5: draws the hidden layer
    b.add("<</Font<</T 5 0 R>>>>");                                              // 6
    // Names object 8 before it is added, which works because numbers follow the order of the
    // calls. Form 8 has 7 as its /Resources, so a walk that didn't notice the loop would go round
    // it.
    b.add("<</XObject<</X 8 0 R>>>>");                                           // 7: lists itself through 8
    b.addStream("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 7 0 R"); // 8
    b.add("<</Properties<</P 4 0 R>>>>");                                        // 9
    b.add("<</Properties<</P 3 0 R>>>>");                                        // 10
    // Starts from the harmless object 10 and wraps it 40 times, in a form and then in a dictionary
    // listing that form. The last value is the outermost dictionary, so any risk reported for it
    // comes from the depth and not from a layer.
    int inner = 10;
    for (int i = 0; i < 40; ++i) {
        const int form =
            b.addStream("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources " + PdfBuilder::ref(inner));
        inner = b.add("<</XObject<</X " + PdfBuilder::ref(form) + ">>>>");
    }
    b.catalogExtra = "/OCProperties<</OCGs[3 0 R 4 0 R]/D<</OFF[4 0 R]>>>>";
    b.addPage("");
    Parsed parsed = parse(b.build());
    auto layers = LayerStates::make(*parsed.pdf);
    // The renderer reads layers as meant, yet a hidden layer among the resources still counts as a
    // risk below.
    const LayerDrawing meant = renderer(Reading::meant);
    using Risk = LayerStates::Risk;
    EXPECT_EQ(layers->resourceRisk(parsed.object(6), meant), (Risk{false, true})) << "Type 3 glyphs: elsewhere only";
    EXPECT_EQ(layers->resourceRisk(parsed.object(7), meant), (Risk{false, false})) << "lists itself";
    EXPECT_EQ(layers->resourceRisk(parsed.object(9), meant), (Risk{true, false})) << "a hidden layer";
    EXPECT_EQ(layers->resourceRisk(parsed.object(10), meant), (Risk{false, false})) << "a shown, drawn layer";
    // Past the depth limit nothing is known about what lies deeper, so both flags are raised,
    // although the bottom is the same object 10 that raises none by itself.
    EXPECT_EQ(layers->resourceRisk(parsed.object(inner), meant), (Risk{true, true})) << "past 32 levels";
}

} // namespace
