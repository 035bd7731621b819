// Own-drawn annotation appearances: the geometry, its PDF operators and its
// painting agree.
#include "Pdf/OwnAppearance.h"
#include "PdfBuilder.h"

#include <QImage>
#include <QTemporaryDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

// Parses a free-standing dictionary. No QPDF document is behind it, so the annotations here hold
// direct values and no references.
QPDFObjectHandle dict(const char* text)
{
    return QPDFObjectHandle::parse(text);
}

TEST(OwnAppearance, Geometry)
{
    struct Case {
        const char* annotation;
        QByteArray operators; // empty: nothing drawn
        const char* why;
    } cases[] = {
        {"<</Subtype/Square/Rect[0 0 10 20]/C[1 0 0]>>",
         "1 0 0 RG\n1 w\n0 J\n0.5 0.5 m\n9.5 0.5 l\n9.5 19.5 l\n0.5 19.5 l\n0.5 0.5 l\nh\nS\n",
         "red outline inset by half a point"},
        {"<</Subtype/Square/Rect[0 0 10 20]/IC[1 1 1]>>",
         "1 1 1 rg\n0.5 0.5 m\n9.5 0.5 l\n9.5 19.5 l\n0.5 19.5 l\n0.5 0.5 l\nh\nf\n", "white fill, no outline"},
        {"<</Subtype/Square/Rect[0 0 10 20]/IC[0]/C[0]/BS<</W 0>>>>",
         "0 0 0 rg\n0 0 m\n10 0 l\n10 20 l\n0 20 l\n0 0 l\nh\nf\n", "zero border: fill only"},
        {"<</Subtype/Square/Rect[0 0 10 20]/RD[2 2 2 2]/C[0]/BS<</W 2>>>>",
         "0 0 0 RG\n2 w\n0 J\n3 3 m\n7 3 l\n7 17 l\n3 17 l\n3 3 l\nh\nS\n", "/RD then the border"},
        {"<</Subtype/Square/Rect[0 0 10 20]/C[0]/BS<</S/D>>>>",
         "0 0 0 RG\n1 w\n0 J\n[3] 0 d\n0.5 0.5 m\n9.5 0.5 l\n9.5 19.5 l\n0.5 19.5 l\n0.5 0.5 l\nh\nS\n", "dashes of 3"},
        {"<</Subtype/Square/Rect[0 0 10 20]/C[0]/BS<</S/D/D[0]>>>>",
         "0 0 0 RG\n1 w\n0 J\n0.5 0.5 m\n9.5 0.5 l\n9.5 19.5 l\n0.5 19.5 l\n0.5 0.5 l\nh\nS\n", "all zero: solid"},
        {"<</Subtype/Square/Rect[0 0 10 20]/C[0]/BS<</S/D/D[3 -1]>>>>",
         "0 0 0 RG\n1 w\n0 J\n0.5 0.5 m\n9.5 0.5 l\n9.5 19.5 l\n0.5 19.5 l\n0.5 0.5 l\nh\nS\n", "a negative: solid"},
        {"<</Subtype/Polygon/Rect[0 0 10 20]/C[0]/Vertices[1 2 3 4 5]>>", "0 0 0 RG\n1 w\n0 J\n1 2 m\n3 4 l\nh\nS\n",
         "odd vertex count, closed, not inset"},
        {"<</Subtype/PolyLine/Rect[0 0 10 20]/C[0]/IC[1]/Vertices[1 2 3 4]>>", "0 0 0 RG\n1 w\n0 J\n1 2 m\n3 4 l\nS\n",
         "a polyline is never filled nor closed"},
        {"<</Subtype/Polygon/Rect[0 0 10 20]/C[0]/Vertices[1 2 3]>>", "", "too few vertices"},
        {"<</Subtype/Square/Rect[0 0 10 20]/C[1 0]>>", "", "two colour numbers: no colour"},
        {"<</Subtype/Square/C[0]>>", "", "no rectangle"},
        {"<</Subtype/Caret/Rect[0 0 6 3]>>",
         "0 0 0 rg\n0 0 m\n2 0 3 1 3 3 c\n3 1 4 0 6 0 c\nf\n", "black caret, quadratics as cubics two thirds along"},
        {"<</Subtype/Squiggly/Rect[0 0 6 3]/QuadPoints[0 100 10 100 0 110 10 110]>>",
         "0 0 0 RG\n1 w\n0 J\n0 101 m\n2 103 l\n4 101 l\n6 103 l\n8 101 l\n10 103 l\nS\n", "one quadrilateral"},
        {"<</Subtype/Squiggly/Rect[0 0 6 3]/QuadPoints[0 100 10 100 0 110 10]>>", "0 0 0 RG\n1 w\n0 J\nS\n",
         "seven numbers: nothing visible"},
        {"<</Subtype/Square/Rect[0 0 10 20]/C[0]/CA 3>>",
         "/TsAlpha gs\n0 0 0 RG\n1 w\n0 J\n0.5 0.5 m\n9.5 0.5 l\n9.5 19.5 l\n0.5 19.5 l\n0.5 0.5 l\nh\nS\n", "alpha"},
    };
    for (const Case& c : cases) {
        const auto look = OwnAppearance::make(dict(c.annotation));
        // An annotation with no look compares as empty text. That differs from the squiggly line
        // with seven numbers, which does get a look: its operators set colour and width, then
        // stroke an empty path.
        EXPECT_EQ(look ? look->operators() : QByteArray(), c.operators) << c.why;
    }
    // Opacity is clamped to the range 0 to 1: 3 becomes 1 and -1 becomes 0.
    EXPECT_EQ(OwnAppearance::make(dict("<</Subtype/Circle/Rect[0 0 8 8]/IC[0]/CA 3>>"))->alpha, 1.0);
    EXPECT_EQ(OwnAppearance::make(dict("<</Subtype/Circle/Rect[0 0 8 8]/IC[0]/CA -1>>"))->alpha, 0.0);
}

// Both writers draw the same thing: poppler renders the operators, Qt the
// painting, and the dark pixels agree.
TEST(OwnAppearance, OperatorsAndPaintingAgree)
{
    // One shape with curves, a fill, a wide outline and a dash pattern, so each of these must come
    // out alike in both writers. It has no /CA: the operators would then name /TsAlpha, which the
    // page's empty resources don't define.
    const char* annotation = "<</Subtype/Circle/Rect[10 10 90 50]/IC[0 0 1]/C[1 0 0]/BS<</W 4/S/D/D[6 2]>>>>";
    const auto look = OwnAppearance::make(dict(annotation));
    ASSERT_TRUE(look);
    PdfBuilder b;
    b.addPage("q\n" + look->operators() + "Q\n", {}, {}, "[0 0 100 60]");
    const QByteArray pdf = b.build();
    ASSERT_TRUE(qpdfChecks(pdf));
    // pdftoppm renders the operators; compare with Qt's painting.
    QTemporaryDir dir;
    int code = -1;
    // At 72 dpi one point is one pixel, so the 100 by 60 page gives an image of the same size as
    // the painted one. With -singlefile the output is named out.png without a page number. The
    // directory belongs to this test because runTool() deletes its own on return.
    runTool("pdftoppm", {"-r", "72", "-png", "-singlefile", "%1", dir.filePath("out")}, pdf, &code);
    ASSERT_EQ(code, 0);
    QImage rendered(dir.filePath("out.png"));
    ASSERT_EQ(rendered.size(), QSize(100, 60));
    QImage painted(100, 60, QImage::Format_ARGB32);
    painted.fill(Qt::white);
    QPainter painter(&painted);
    painter.setRenderHint(QPainter::Antialiasing);
    // PDF counts y upwards and QImage downwards. Moving by 60 and then flipping puts y = 0 at the
    // bottom edge and y = 50 at row 10, as in the rendered page.
    painter.translate(0, 60);
    painter.scale(1, -1);
    look->paint(painter);
    painter.end();
    int differing = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor a = rendered.pixelColor(x, y);
            const QColor p = painted.pixelColor(x, y);
            // The three channel differences can add up to 765. A limit of 200 lets through the
            // edge pixels that the two renderers smooth differently, and up to 59 pixels, just
            // under one percent, may go past it.
            if (std::abs(a.red() - p.red()) + std::abs(a.green() - p.green()) + std::abs(a.blue() - p.blue()) > 200)
                ++differing;
        }
    EXPECT_LT(differing, 60) << "of 6000 pixels";
    EXPECT_LT(qBlue(painted.pixel(50, 30)) - qRed(painted.pixel(50, 30)), 256);
    // The middle of the ellipse is far from the outline, so smoothing can't touch it and the fill
    // must be exactly blue.
    EXPECT_EQ(painted.pixelColor(50, 30), QColor(0, 0, 255));
}

} // namespace
