// Font text decoding and pages whose text cannot be searched.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/FontText.h"
#include "PdfBuilder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

// Wraps mapping sections in the frame of a CMap program. Line breaks in the body are kept, and
// they matter, because some LosesText rows depend on which tokens share a line.
QByteArray cmap(const QByteArray& body)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n" + body + "\nendcmap\nend\nend\n";
}

// A font dictionary (object 3) with a ToUnicode stream (object 4).
struct FontDoc {
    // Owns the parsed document. Handles from font() depend on it, so a FontDoc has to outlive
    // them; the tests keep it in a named variable for that reason.
    Parsed parsed;
    QPDFObjectHandle font() { return parsed.object(3); }
};

// The font comes in without its closing brackets, so that /ToUnicode can still be appended to the
// dictionary.
FontDoc fontDoc(const QByteArray& font, const QByteArray& toUnicode = {})
{
    PdfBuilder b;
    b.add(font + (toUnicode.isEmpty() ? QByteArray() : QByteArray("/ToUnicode 4 0 R")) + ">>");
    // The stream is added even when there is no map. It is then unreferenced, and the numbering is
    // the same either way.
    b.addStream(cmap(toUnicode));
    b.addPage("");
    return FontDoc{parse(b.build())};
}

TEST(FontText, LosesText)
{
    // Worked rows: <1E001> has five digits, 5 mod 4 is 1, so the leading 1 goes and E001 is
    // private use. <00410000> is judged by its first four digits, 0041, which is A. F900 lies just
    // past the private use range that ends at F8FF. Code 0000 mapped to 0000 is forgiven as
    // .notdef, but a range 0000 to 0001 also reaches code 1 and is not.
    struct Case {
        QByteArray font;
        QByteArray toUnicode;
        // True when the font shows something that can't be read back as text. A simple font
        // without a map passes, a composite one without a map does not.
        bool loses;
        const char* why;
    } cases[] = {
        {"<</Type/Font/Subtype/Type0", {}, true, "composite without a map"},
        {"<</Type/Font/Subtype/TrueType", {}, false, "simple without a map"},
        {"<</Type/Font", {}, false, "no subtype"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <0000>\nendbfchar", true, "maps to NUL"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <0009>\n<02> <000A>\n<03> <000D>\nendbfchar", false,
         "tab and line breaks"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <E000>\nendbfchar", true, "private use"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <FFFD>\nendbfchar", true, "replacement"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <F900>\nendbfchar", false, "past private use"},
        {"<</Type/Font/Subtype/Type0", "2 beginbfchar\n<01> <0041> <02> <E001>\nendbfchar", true,
         "only the last token of a line"},
        {"<</Type/Font/Subtype/Type0", "2 beginbfchar\n<02> <E001> <01> <0041>\nendbfchar", false,
         "swapped: the last is fine"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <00410000>\nendbfchar", false, "first four digits"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<01> <1E001>\nendbfchar", true,
         "length mod 4 dropped first"},
        {"<</Type/Font/Subtype/Type0", "<01> <0000>\n", false, "outside any section"},
        {"<</Type/Font/Subtype/Type0", "2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0002> [<0048> <0069>]\nendbfrange",
         false, ".notdef given no text, as QPdfWriter writes it"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<0000> <0000>\nendbfchar", false, ".notdef alone"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfrange\n<0000> <0001> <0000>\nendbfrange", true,
         "a range past .notdef maps a real code to NUL"},
        {"<</Type/Font/Subtype/Type0", "1 beginbfchar\n<0000> <0000> <0001> <0000>\nendbfchar", true,
         "a second pair on the line maps to NUL"},
    };
    for (const Case& c : cases) {
        FontDoc doc = fontDoc(c.font, c.toUnicode);
        // The result is for the font as a whole: one bad entry that the check sees is enough,
        // whatever the other codes map to.
        EXPECT_EQ(FontText::fontLosesText(doc.font()), c.loses) << c.why;
    }
}

TEST(FontText, ToUnicodeMaps)
{
    // Worked rows: a range from 0000 to 00FF starting at 0020 gives code FF the character 20 + FF
    // = 11F. A range to 1000 holds 4097 codes and is skipped whole, not cut short. For <0041FFFF>
    // the second code adds 1 to the last unit, which wraps to 0000 without carrying into the 0041
    // before it.
    struct Case {
        QByteArray cmap;
        QList<std::pair<int, QString>> expected; // code, text; empty text: absent
        // The total catches entries the expected list does not name, such as the two surplus
        // elements of the overlong array.
        qsizetype size;
        const char* why;
    } cases[] = {
        {"1 beginbfrange\n<0000> <00FF> <0020>\nendbfrange",
         {{0, " "}, {0xFF, QString(QChar(0x11F))}},
         256,
         "a range counts up"},
        {"1 beginbfrange\n<0000> <1000> <0020>\nendbfrange", {}, 0, "4097 codes: skipped"},
        {"1 beginbfrange\n<0001> <0003> [<0041> <0042> <0043> <0044> <0045>]\nendbfrange",
         {{1, "A"}, {3, "C"}},
         3,
         "an array longer than its range"},
        {"1 beginbfrange\n<0001> <0002> <0041FFFF>\nendbfrange",
         {{1, QString::fromUtf16(u"A\uFFFF")}, {2, QString::fromUtf16(u"A\u0000", 2)}},
         2,
         "the last unit wraps"},
        {"1 beginbfchar\n<01> <D83DDE00>\nendbfchar", {{1, QString::fromUtf16(u"\U0001F600")}}, 1, "a surrogate pair"},
        {"1 beginbfchar\n<01> <41>\nendbfchar", {{1, ""}}, 1, "short destination: empty text"},
        {"2 beginbfchar\n<01> <0041>\n<01> <0042>\nendbfchar\n1 beginbfrange\n<01> <01> <0043>\nendbfrange",
         {{1, "C"}},
         1,
         "ranges replace single codes"},
        {"1 beginbfchar\n<> <0041>\n<10000> <0042>\nendbfchar", {}, 0, "bad sources"},
    };
    for (const Case& c : cases) {
        FontDoc doc = fontDoc("<</Type/Font/Subtype/Type0", c.cmap);
        const auto map = FontText::toUnicodeMap(doc.font());
        // A missing map counts as size 0, so rows that expect nothing accept no map as well as an
        // empty one.
        EXPECT_EQ(map ? map->size() : 0, c.size) << c.why;
        for (const auto& [code, text] : c.expected) {
            ASSERT_TRUE(map) << c.why;
            // value() gives an empty string for a code that is absent, so this comparison can't
            // tell absent from mapped to nothing. The size does: the short destination row expects
            // one entry with empty text.
            EXPECT_EQ(map->value(quint16(code)), text) << c.why << " code " << code;
        }
    }
}

TEST(FontText, GlyphNames)
{
    // Worked rows: the part from the first dot on is dropped, so B.alt gives B, while .notdef and
    // ... have nothing left before it. uniD800 is half a surrogate pair and u110000 lies above the
    // last code point, so neither gives text. Some names yield plainer text than their glyph:
    // minus a hyphen, nbspace an ordinary space.
    struct Case {
        const char* name;
        std::optional<QString> text;
    } cases[] = {
        {"a", "a"}, {"B.alt", "B"}, {".notdef", std::nullopt}, {"seven", "7"}, {"uni263A", QString(QChar(0x263A))},
        {"uniD800", std::nullopt}, {"u1F600", QString::fromUtf16(u"\U0001F600")}, {"u110000", std::nullopt},
        {"eacute", QString(QChar(0xE9))}, {"Aring", QString(QChar(0xC5))}, {"fi", "fi"}, {"minus", "-"},
        {"nbspace", " "}, {"foo", std::nullopt}, {"...", std::nullopt}, {"quoteright", QString(QChar(0x2019))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontText::glyphNameText(c.name), c.text) << c.name;
}

TEST(FontText, SimpleFonts)
{
    struct Case {
        // Left open at the end like the other fonts here, as fontDoc adds the last brackets. The
        // >> in some rows closes the nested /Encoding.
        QByteArray font;
        // Strict leaves a code without text where its meaning isn't certain, lenient falls back to
        // a likely character. Byte 0x81 has no meaning in WinAnsi: strict gives nothing, lenient
        // gives U+0081.
        bool strict;
        // No value means the code has no text. In the first row the differences start at 65: 66
        // becomes B, 67 gets the unknown name foo and so nothing, not the C of the base encoding,
        // and 68 is back at the base with D.
        QList<std::pair<int, std::optional<QString>>> expected;
        const char* why;
    } cases[] = {
        {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding<</BaseEncoding/WinAnsiEncoding"
         "/Differences[65/uni263A/B.alt/foo]>>",
         false,
         {{65, QString(QChar(0x263A))}, {66, "B"}, {67, std::nullopt}, {68, "D"}},
         "differences"},
        {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica",
         false,
         {{0x27, QString(QChar(0x2019))}, {0x60, QString(QChar(0x2018))}, {0x80, QString(QChar(0x20AC))}},
         "standard encoding, lenient"},
        {"<</Type/Font/Subtype/Type1/BaseFont/Helvetica", true, {{0x80, std::nullopt}, {0x41, "A"}},
         "standard encoding, strict"},
        {"<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats", true, {{0x41, QString(QChar(0x2022))}},
         "non-embedded dingbats"},
        {"<</Type/Font/Subtype/Type1/BaseFont/Symbol", true, {{0x41, std::nullopt}}, "symbolic, strict"},
        {"<</Type/Font/Subtype/Type1/BaseFont/Symbol", false, {{0x41, "A"}}, "symbolic, lenient"},
        {"<</Type/Font/Subtype/Type3", true, {{0x41, std::nullopt}}, "Type 3, strict"},
        {"<</Type/Font/Subtype/Type1/Encoding/MacRomanEncoding", false, {{0x8E, QString(QChar(0xE9))}}, "Mac Roman"},
        {"<</Type/Font/Subtype/Type1/Encoding/WinAnsiEncoding", true, {{0x81, std::nullopt}}, "undefined byte"},
        {"<</Type/Font/Subtype/Type1/Encoding/WinAnsiEncoding", false, {{0x81, QString(QChar(0x81))}},
         "undefined byte, lenient"},
        {"<</Type/Font/Subtype/Type1/Encoding/PDFDocEncoding", true, {{0x41, std::nullopt}}, "unknown base, strict"},
        {"<</Type/Font/Subtype/TrueType/FontDescriptor<</Flags 4>>/Encoding<</Differences[65/B]>>", true,
         {{65, std::nullopt}}, "symbolic TrueType, strict: no differences"},
    };
    for (const Case& c : cases) {
        FontDoc doc = fontDoc(c.font);
        const FontText::SimpleTable table = FontText::simpleFontDecoding(doc.font(), c.strict);
        for (const auto& [code, text] : c.expected)
            EXPECT_EQ(table[code], text) << c.why << " code " << code;
    }
}

TEST(FontText, TextLostPages)
{
    PdfBuilder doc;
    // A composite font without a map, the kind LosesText shows to lose its text. Pages below are
    // reported if they can reach it.
    doc.add("<</Type/Font/Subtype/Type0/BaseFont/X>>");                          // 3
    doc.add("<</Type/Font/Subtype/TrueType/BaseFont/Y>>");                       // 4
    doc.add("<</Font<</F 3 0 R>>>>");                                            // 5
    // Objects 6 and 7 name each other as resources and form, so the search has to remember where
    // it has been or it would never end.
    doc.add("<</Font<</F 4 0 R>>/XObject<</X 7 0 R>>>>");                        // 6: lists itself
    doc.addStream("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 6 0 R"); // 7
    // Here the losing font is reachable just by way of the form, not from the page's own /Font.
    doc.addStream("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources 5 0 R"); // 8
    doc.addPage("", "/Font<</F 3 0 R>>");
    doc.addPage("", "/Font<</F 4 0 R>>");
    doc.addPage("", "/XObject<</X 7 0 R>>");
    doc.addPage("", "/XObject<</X 8 0 R>>");
    // Two pages sharing one resource dictionary: judged once, both reported.
    for (int i = 0; i < 2; ++i)
        doc.addPageObject("<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources 5 0 R>>");
    const QByteArray pages = doc.build();
    // Pages count from 1. Page 1 has the font itself, page 4 gets it through form 8, and 5 and 6
    // through the shared dictionary. Page 2 has a simple font, and page 3 walks the loop and finds
    // nothing bad.
    EXPECT_EQ(FaithfulPDF::textLost(pages), (QList<int>{1, 4, 5, 6}));
    EXPECT_TRUE(qpdfChecks(pages));
    // Bytes that are no PDF and a document without pages both give an empty list rather than an
    // error.
    EXPECT_TRUE(FaithfulPDF::textLost("not a pdf").isEmpty());
    EXPECT_TRUE(FaithfulPDF::textLost(PdfBuilder().build()).isEmpty());
}

// What QPdfWriter writes keeps its text; a copy whose map gives a shown
// glyph NUL loses it.
TEST(FontText, QtWrittenTextKeepsItsText)
{
    QByteArray written;
    {
        // The block ends the painter, then the writer, then the buffer, in reverse order of
        // declaration. The file is complete in written after that, not before.
        QBuffer buffer(&written);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
        painter.drawText(200, 500, QStringLiteral("Ship to Jonah Okafor"));
    }
    // Without a map in the file the rest would prove nothing, so the test stops here.
    ASSERT_TRUE(written.contains("/ToUnicode"));
    EXPECT_TRUE(FaithfulPDF::textLost(written).isEmpty());

    Parsed parsed = parse(written);
    bool broken = false;
    for (QPDFObjectHandle object : parsed.pdf->getAllObjects()) {
        // Objects that are no dictionary get an empty handle, which isStream() answers with false,
        // so they are skipped like fonts without a map.
        QPDFObjectHandle map = object.isDictionary() ? object.getKey("/ToUnicode") : QPDFObjectHandle();
        if (!map.isStream())
            continue;
        // Decoded through its filters, as the search below needs the plain CMap text.
        const auto data = map.getStreamData(qpdf_dl_generalized);
        std::string text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        // The last shown glyph's entry, the range's last element, now NUL.
        const auto close = text.find(']');
        ASSERT_NE(close, std::string::npos);
        // Looks back from the first closing bracket to the nearest < and overwrites the four
        // digits after it: [<0048> <0069>] becomes [<0048> <0000>]. The length stays the same.
        text.replace(text.rfind('<', close) + 1, 4, "0000");
        // The new data is unfiltered, so filter and parameters are set to null. Under the old
        // filter a reader would try to decompress plain text.
        map.replaceStreamData(text, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        broken = true;
    }
    // Makes sure at least one map was really changed before the result is judged.
    ASSERT_TRUE(broken);
    QPDFWriter out(*parsed.pdf);
    // Memory output has to be chosen before write(), and the buffer fetched after it.
    out.setOutputMemory();
    out.write();
    const auto buffer = out.getBufferSharedPointer();
    // This constructor copies the bytes, so lost does not depend on the writer's buffer.
    const QByteArray lost(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    EXPECT_EQ(FaithfulPDF::textLost(lost), QList<int>{1});
}

// Resources nested far deeper than any real file: judged without
// overflowing the stack, keeping their text past 32 levels.
TEST(FontText, DeepResourcesKeepTheirText)
{
    PdfBuilder doc;
    const int levels = 5000;
    doc.add("<</Type/Font/Subtype/Type0/BaseFont/X>>"); // 3
    int inner = doc.add("<</Font<</F 3 0 R>>>>");
    for (int i = 0; i < levels; ++i) {
        // Each round wraps the previous resources in a form and that form in new resources, so the
        // nesting grows from the inside out and inner ends up as the outermost dictionary.
        const int form = doc.addStream("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources " + PdfBuilder::ref(inner));
        inner = doc.add("<</XObject<</X " + PdfBuilder::ref(form) + ">>>>");
    }
    const int content = doc.addStream("");
    // The page is written by hand because its /Resources is a reference to a dictionary that
    // already exists.
    const int page = doc.add("<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources " + PdfBuilder::ref(inner) +
                             "/Contents " + PdfBuilder::ref(content) + ">>");
    // Object 2 is the root of the page tree, the parent named in the page above. It is set here
    // with this one page as its child.
    doc.set(2, "<</Type/Pages/Kids[" + PdfBuilder::ref(page) + "]/Count 1>>");
    // The innermost font would lose its text if it were reached, as page 4 of TextLostPages shows
    // for a single level.
    EXPECT_TRUE(FaithfulPDF::textLost(doc.build()).isEmpty());
}

} // namespace
