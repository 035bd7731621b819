// Page boxes as viewers take them, whatever the page says.
#include "Pdf/PageBoxes.h"
#include "PdfBuilder.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;
using PageBoxes::Box;

TEST(PageBoxes, FallBackAsViewersDo)
{
    // The answer whenever no usable media box is found, on the page or above it.
    const QRectF letter(0, 0, 612, 792);
    // The entries hold two corners, as PDF does, while the expected rectangles hold a corner and a
    // size: /CropBox[10 20 310 420] is expected as {10, 20, 300, 400}. Boxes are cut to the media
    // box, so a crop box from (500, 700) to (900, 900) keeps 612 - 500 = 112 by 792 - 700 = 92. A
    // bleed box may reach beyond the crop box, as the 200 by 200 one does, because the media box
    // is its limit.
    struct Case {
        QByteArray entries; // of the page, beside /Type and /Parent
        QByteArray parent;  // entries of the page tree's root
        QRectF media, crop, bleed, trim, art;
        const char* why;
    } cases[] = {
        {"/MediaBox[0 0 288 432]", {}, {0, 0, 288, 432}, {0, 0, 288, 432}, {0, 0, 288, 432}, {0, 0, 288, 432},
         {0, 0, 288, 432}, "a media box alone"},
        {{}, {}, letter, letter, letter, letter, letter, "no media box"},
        {"/MediaBox[0 0 0 0]", {}, letter, letter, letter, letter, letter, "a zero media box"},
        {"/MediaBox[0 0 612 0]", {}, letter, letter, letter, letter, letter, "a flat media box"},
        {"/MediaBox[0 0 (1e9) 792]", {}, letter, letter, letter, letter, letter, "a string in the media box"},
        {"/MediaBox[0 0 612]", {}, letter, letter, letter, letter, letter, "three numbers"},
        {"/MediaBox[0 0 1e9 1e9]", {}, letter, letter, letter, letter, letter, "not a number at all"},
        {"/MediaBox[0 0 2000000 2000000]", {}, letter, letter, letter, letter, letter, "absurdly large"},
        {"/MediaBox[612 792 0 0]", {}, letter, letter, letter, letter, letter, "corners the other way round"},
        {{}, "/MediaBox[0 0 300 400]", {0, 0, 300, 400}, {0, 0, 300, 400}, {0, 0, 300, 400}, {0, 0, 300, 400},
         {0, 0, 300, 400}, "inherited"},
        {"/MediaBox[0 0 612 792]/CropBox[10 20 310 420]", {}, letter, {10, 20, 300, 400}, {10, 20, 300, 400},
         {10, 20, 300, 400}, {10, 20, 300, 400}, "a crop box, and the others fall back to it"},
        {"/MediaBox[0 0 612 792]/CropBox[500 700 900 900]", {}, letter, {500, 700, 112, 92}, {500, 700, 112, 92},
         {500, 700, 112, 92}, {500, 700, 112, 92}, "a crop box cut to the media box"},
        {"/MediaBox[0 0 612 792]/CropBox[700 800 900 900]", {}, letter, letter, letter, letter, letter,
         "a crop box outside the media box"},
        {"/MediaBox[0 0 612 792]/CropBox[0 0 0 0]", {}, letter, letter, letter, letter, letter, "a zero crop box"},
        {"/MediaBox[0 0 612 792]/CropBox[0 0 100 100]/BleedBox[0 0 200 200]/TrimBox[5 5 50 50]/ArtBox[-10 -10 20 20]",
         {}, letter, {0, 0, 100, 100}, {0, 0, 200, 200}, {5, 5, 45, 45}, {0, 0, 20, 20},
         "bleed, trim and art boxes of their own, cut to the media box"},
        {"/MediaBox[0 0 612 792]/CropBox[0 0 100 100]/TrimBox[700 800 900 900]/ArtBox(x)", {}, letter,
         {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}, "damaged ones fall back to the crop box"},
    };
    for (const Case& c : cases) {
        PdfBuilder b;
        // The root is written out so that a case can put entries into it for the page to inherit.
        // The page is the first object added and becomes number 3, which /Kids relies on.
        b.set(2, "<</Type/Pages/Kids[3 0 R]/Count 1" + c.parent + ">>");
        // addPage() would write a media box of its own, and the cases without one could not be
        // tested.
        b.addPageObject("<</Type/Page/Parent 2 0 R" + c.entries + ">>");
        Parsed parsed = parse(b.build());
        ASSERT_TRUE(parsed.pdf) << c.why;
        QPDFObjectHandle page = parsed.object(3);
        // All five boxes are asked from the same page, since a missing or damaged crop box also
        // changes what the bleed, trim and art boxes fall back to.
        EXPECT_EQ(PageBoxes::rect(page, Box::media), c.media) << c.why;
        EXPECT_EQ(PageBoxes::rect(page, Box::crop), c.crop) << c.why;
        EXPECT_EQ(PageBoxes::rect(page, Box::bleed), c.bleed) << c.why;
        EXPECT_EQ(PageBoxes::rect(page, Box::trim), c.trim) << c.why;
        EXPECT_EQ(PageBoxes::rect(page, Box::art), c.art) << c.why;
    }

    // Parents that lead round in a circle hold no box.
    PdfBuilder loop;
    loop.add("<</Type/Pages/Parent 5 0 R/Kids[4 0 R]/Count 1>>"); // 3
    loop.addPageObject("<</Type/Page/Parent 3 0 R>>");            // 4
    loop.add("<</Type/Pages/Parent 3 0 R/Kids[3 0 R]/Count 1>>"); // 5
    Parsed parsed = parse(loop.build());
    ASSERT_TRUE(parsed.pdf);
    EXPECT_EQ(PageBoxes::rect(parsed.object(4), Box::media), letter);
    EXPECT_EQ(PageBoxes::rect(parsed.object(4), Box::crop), letter);
    EXPECT_EQ(PageBoxes::rect(QPDFObjectHandle::newNull(), Box::crop), letter) << "no page";
}
