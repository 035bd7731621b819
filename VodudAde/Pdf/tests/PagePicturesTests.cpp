// Which pages are nothing but pictures, and how fine: the resolution a
// drawing of the page never needs to pass.
#include "Pdf/FaithfulPDF.h"
#include "PdfBuilder.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using VodudAde::Testing::PdfBuilder;

// The resolution is samples * 72 / points along a side, taken where it is finest. The coarse
// picture's 100 samples over 200 points give 36, and the fine one's 600 over 100 points give 432.
// Squeezed to 100 by 100 points, the coarse one has 72 across and 36 down, so 72 counts. The
// form's matrix halves the size and thus doubles 36 to 72.
TEST(PagePictures, AnyPageThatDrawsMoreThanPicturesHasNoResolution)
{
    // Pictures of 100 × 50 and 600 × 300 samples; a 200 × 100 pt page.
    const QByteArray grey = "/Type/XObject/Subtype/Image/BitsPerComponent 8/ColorSpace/DeviceGray";
    // No value in dpi means the page must have no resolution, either because it draws something
    // besides pictures or because no picture is drawn.
    const struct {
        const char* why;
        QByteArray content;
        QByteArray extra;
        std::optional<double> dpi;
    } cases[] = {
        {"one picture over the page", "q 200 0 0 100 0 0 cm /Coarse Do Q", {}, 36},
        {"the finer of two pictures", "q 200 0 0 100 0 0 cm /Coarse Do Q q 100 0 0 50 0 0 cm /Fine Do Q", {}, 432},
        {"squeezed one way: the finer way", "q 100 0 0 100 0 0 cm /Coarse Do Q", {}, 72},
        {"turned a quarter", "q 0 200 -100 0 100 0 cm /Coarse Do Q", {}, 36},
        {"inside a form that halves it", "/Half Do", {}, 72},
        {"clipped first", "q 10 10 100 50 re W n 200 0 0 100 0 0 cm /Coarse Do Q", {}, 36},
        {"under a link", "q 200 0 0 100 0 0 cm /Coarse Do Q", "/Annots[<</Subtype/Link/Rect[0 0 10 10]>>]", 36},
        {"with words", "q 200 0 0 100 0 0 cm /Coarse Do Q BT /F1 9 Tf (TEST) Tj ET", {}, std::nullopt},
        {"after a text object with no words", "BT /F1 12 Tf 14.4 TL ET q 200 0 0 100 0 0 cm /Coarse Do Q", {}, 36},
        {"with a filled box", "q 200 0 0 100 0 0 cm /Coarse Do Q 0 0 10 10 re f", {}, std::nullopt},
        {"under a note", "q 200 0 0 100 0 0 cm /Coarse Do Q", "/Annots[<</Subtype/Square/Rect[0 0 10 10]>>]",
         std::nullopt},
        {"no picture at all", "q Q", {}, std::nullopt},
        {"a picture that isn't there", "/Missing Do", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PdfBuilder b;
        // One byte a sample: 100 * 50 is 5000 and 600 * 300 is 180000, so the data fits the sizes
        // given.
        const int coarseImage = b.addStream(QByteArray(5000, '\x80'), grey + "/Width 100/Height 50");
        const int fineImage = b.addStream(QByteArray(180000, '\x80'), grey + "/Width 600/Height 300");
        const int half = b.addStream("q 200 0 0 100 0 0 cm /Coarse Do Q",
                                     "/Type/XObject/Subtype/Form/BBox[0 0 200 100]/Matrix[0.5 0 0 0.5 0 0]"
                                     "/Resources<</XObject<</Coarse " +
                                         PdfBuilder::ref(coarseImage) + ">>>>");
        // Each page names all three objects, used or not, so the result depends on what the
        // content draws and not on what the resources list.
        b.addPage(c.content,
                  "/XObject<</Coarse " + PdfBuilder::ref(coarseImage) + "/Fine " + PdfBuilder::ref(fineImage) +
                      "/Half " + PdfBuilder::ref(half) + ">>/Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>>>",
                  c.extra);
        const auto pdf = FaithfulPDF::open(b.build());
        ASSERT_TRUE(pdf.has_value());
        const std::optional<double> dpi = (*pdf)->pictureResolution(0);
        // Must stop the case on a mismatch, because the comparison below reads the expected value
        // and would have none to read.
        ASSERT_EQ(dpi.has_value(), c.dpi.has_value());
        if (dpi) {
            EXPECT_NEAR(*dpi, *c.dpi, 1e-6);
        }
    }
}
