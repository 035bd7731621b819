/*
 * Runs Xml::scan on three kinds of input: well-formed documents, whose events must equal those of
 * QXmlStreamReader; malformed ones, each tied to its exact message; and a very deep one.
 * Testing::qtEvents and Testing::scannerEvents turn both readers' callbacks into the same text
 * lines, so a plain list comparison covers names, attribute order, decoded values and text.
 */
#include "Import/XmlScanner.h"

#include "QtPrinters.h"
#include "XmlOracle.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(XmlScanner, SameEventsAsQtForWellFormedParts)
{
    // The last document is UTF-16: a two-byte mark and eight characters of two bytes make 18. The
    // length must be given, since a QByteArray built from the bare literal would end at the first
    // zero byte.
    const QList<QByteArray> documents = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        "\n<x:sst xmlns:x=\"urn:x\" count=\"2\"><x:si><x:t xml:space=\"preserve\">  a &amp; b &lt;&gt; &quot;&apos; </x:t></x:si>"
        "<!-- comment --><?pi data?><x:si><x:r><x:t>r1</x:t></x:r><x:r><x:t>r2</x:t></x:r></x:si></x:sst>\n",
        "\xEF\xBB\xBF<a b='1' c=\"&#65;&#x42;&#x1F600;\">line1\r\nline2\rline3&#13;&#10;<![CDATA[<raw> & \r\n]]></a>",
        "<a v=\"tab\there\nnew&#9;kept&#10;\"/>",
        "<a><!--><b/><!-->x<?pi?>y</a>", // a comment runs to the first "-->" after its start
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c/><c   r = \"B1\" ><v>1.5</v>\n</c>\n</row>",
        R"(<a>Größe “quoted” é €</a>)",
        "<a b=\"\xEF\xBB\xBFx\"><r>\xEF\xBB\xBF</r></a>", // U+FEFF inside is content
        R"(<?xml version="1.0" encoding="ISO-8859-1"?><a>)" "caf\xe9</a>",
        QByteArray("\xFF\xFE<\0a\0>\0x\0<\0/\0a\0>\0", 18),
    };
    for (const QByteArray& document : documents) {
        // Passing false keeps the Latin-1 and UTF-16 documents in play; the UTF-8 round trip in
        // qtEvents would turn them into nullopt and fail the assertion below.
        const auto qt = Testing::qtEvents(document, false);
        ASSERT_TRUE(qt) << "document " << documents.indexOf(document);
        QString error;
        const auto ours = Testing::scannerEvents(document, &error);
        ASSERT_TRUE(ours) << document.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(*ours, *qt) << document.toStdString();
    }
}

TEST(XmlScanner, RefusesMalformedParts)
{
    const QList<std::pair<QByteArray, QString>> cases = {
        {"", "no root element on line 1"},
        {"  <!-- only a comment -->", "no root element on line 1"},
        {"<a>", "the part ends before its elements are closed on line 1"},
        {"<a></b>", "an end tag that doesn’t match its start tag on line 1"},
        {"<a>\n</a></a>", "an end tag that doesn’t match its start tag on line 2"},
        {"<a/><b/>", "a second root element on line 1"},
        {"<a/>text", "text outside the root element on line 1"},
        {"text<a/>", "text outside the root element on line 1"},
        {"<a>&foo;</a>", "a malformed reference on line 1"},
        {"<a>&#0;</a>", "a malformed reference on line 1"},
        {"<a>&#xD800;</a>", "a malformed reference on line 1"},
        {"<a>&#x110000;</a>", "a malformed reference on line 1"},
        {"<a>& b</a>", "a malformed reference on line 1"},
        {"<a b=\"1\" b=\"2\"/>", "a repeated attribute on line 1"},
        {"<a b=1/>", "an attribute value without quotes on line 1"},
        {"<a b/>", "an attribute without a value on line 1"},
        {"<a b=\"<\"/>", "a “<” in an attribute value on line 1"},
        {"<a b=\"1\"c=\"2\"/>", "attributes not separated by white space on line 1"},
        {"<a b=\"1", "an attribute value cut short on line 1"},
        {"<a", "a start tag cut short on line 1"},
        {"<>", "a malformed start tag on line 1"},
        {"<a></a", "a malformed end tag on line 1"},
        {"<a><!-- x</a>", "an unterminated comment on line 1"},
        {"<a><![CDATA[x</a>", "an unterminated CDATA section on line 1"},
        {"<a><?pi</a>", "an unterminated processing instruction on line 1"},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "document type declarations aren’t allowed on line 1"},
        {"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", "document type declarations aren’t allowed on line 1"},
        {"<a><!ELEMENT a ANY></a>", "a malformed declaration on line 1"},
        {R"(<?xml version="1.0" encoding="x-unknown"?><a/>)", "the encoding x-unknown isn’t supported"},
    };
    for (const auto& [document, message] : cases) {
        QString error;
        // The message is written only on failure, so a document accepted by mistake also fails the
        // comparison with an empty string.
        EXPECT_FALSE(Testing::scannerEvents(document, &error)) << document.toStdString();
        EXPECT_EQ(error, message) << document.toStdString();
    }
}

TEST(XmlScanner, DeepNestingNeedsNoRecursion)
{
    // All 200,000 elements are open at once in 1.4 million bytes of input. A reader that used a
    // call frame per level would risk running out of stack here.
    const int depth = 200000;
    const QByteArray document = QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
    int ends = 0;
    const auto result = Xml::scan(document, [](QByteArrayView, const Xml::Attributes&) {},
                                  [&](QByteArrayView, QByteArrayView) { ++ends; });
    EXPECT_TRUE(result);
    // Counting the end tags also catches a scan that reports success before reaching the end.
    EXPECT_EQ(ends, depth);
}
