// Drawing pages as they print: raster sizes and tiles, marks over the
// content, output PDFs checked by qpdf and poppler's tools, and barcodes
// read back from the rasters.
#include "Barcode/Barcode.h"
#include "Pdf/FaithfulPDF.h"
#include "PdfBuilder.h"
#include "Pdf/OwnAppearance.h"
#include "Pdf/PageRender.h"
#include "TestSupport/BarcodeDecode.h"
#include "TestSupport/WorkClock.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <poppler-qt6.h>

#include <future>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

TEST(PageDrawing, RasterSizes)
{
    struct Case {
        double width, height, scale;
        bool low;
        QSize size;
        int tiles;
        const char* why;
    } cases[] = {
        {612, 792, 1, true, {1275, 1650}, 1, "Letter at 150 dpi"},
        {612, 792, 0.5, true, {637, 825}, 1, "75 dpi"},
        {612, 792, 3, true, {1275, 1650}, 1, "never above 150 dpi"},
        {14400, 14400, 1, true, {10000, 10000}, 9, "capped at 10^8 pixels: 50 dpi"},
        {612, 792, 1, false, {612, 792}, 1, "72 dpi at scale 1"},
        {612, 792, 300.0 / 72, false, {2550, 3300}, 1, "300 dpi"},
        {612, 791.99999999999989, 300.0 / 72, false, {2550, 3300}, 1, "a height as the painter's inverse gives it"},
        {612, 792, 20, false, {5100, 6600}, 4, "at most 600 dpi"},
        {1e9, 1e-9, 1, false, {100000000, 1}, 24415, "absurd boxes stay bounded"},
        {std::nan(""), 10, 1, false, {1, 1}, 1, "not finite"},
    };
    for (const Case& c : cases) {
        const QSize size = FaithfulPDF::rasterScale(c.width, c.height, c.scale, c.low);
        EXPECT_EQ(size, c.size) << c.why;
        const QList<QRect> tiles = FaithfulPDF::rasterTiles(size);
        EXPECT_EQ(tiles.size(), c.tiles) << c.why;
    }
    const QList<QRect> tiles = FaithfulPDF::rasterTiles({10000, 10000});
    EXPECT_EQ(tiles.first(), QRect(0, 0, 4096, 4096)) << "bottom row first";
    EXPECT_EQ(tiles[1], QRect(4096, 0, 4096, 4096));
    EXPECT_EQ(tiles.last(), QRect(8192, 8192, 1808, 1808));
}

// A page with Helvetica text, a filled Square without appearance, a
// highlight without appearance and a filled text field with its own.
QByteArray markedPage(const QByteArray& pageExtra = {}, const QByteArray& mediaBox = "[0 0 300 200]")
{
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");          // 3
    b.add("<</Type/Annot/Subtype/Square/F 4/Rect[200 120 260 170]/IC[0 0 1]/C[1 0 0]/BS<</W 4>>>>"); // 4
    b.add("<</Type/Annot/Subtype/Highlight/F 4/Rect[18 140 120 165]/QuadPoints[18 165 120 165 18 140 120 140]"
          "/C[1 1 0]>>");                                                                                 // 5
    b.add("<</Type/Annot/Subtype/Widget/FT/Tx/F 4/T(name)/V(Field text)/Rect[20 40 180 70]/AP<</N 7 0 R>>>>"); // 6
    b.addStream("/Tx BMC q BT /F1 14 Tf 4 8 Td (Field text) Tj ET Q EMC",
                "/Type/XObject/Subtype/Form/BBox[0 0 160 30]/Resources<</Font<</F1 3 0 R>>>>"); // 7
    b.catalogExtra = "/AcroForm<</Fields[6 0 R]>>";
    b.addPage("BT /F1 20 Tf 20 145 Td (Hello labels) Tj ET\n0 0 1 rg 200 20 40 40 re f\n", "/Font<</F1 3 0 R>>",
              "/Annots[4 0 R 5 0 R 6 0 R]" + pageExtra, mediaBox);
    return b.build();
}

QImage rasterOf(FaithfulPDF& pdf, int index, double dpi, QRectF box, bool antialiasing = true)
{
    const double scale = dpi / 72;
    QImage image(int(box.width() * scale), int(box.height() * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, -scale);
    painter.translate(-box.left(), -box.bottom());
    FaithfulPDF::DrawOptions options;
    options.antialiasing = antialiasing;
    EXPECT_TRUE(pdf.draw(index, painter, options));
    return image;
}

QImage pngOf(const QByteArray& pdf, int dpi)
{
    QTemporaryDir dir;
    int code = -1;
    runTool("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", "%1", dir.filePath("page")}, pdf, &code);
    return QImage(dir.filePath("page.png"));
}

double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64)
                ++differing;
    return double(differing) / (double(a.width()) * a.height());
}

TEST(PageDrawing, RasterShowsContentAndMarks)
{
    auto opened = FaithfulPDF::open(markedPage());
    ASSERT_TRUE(opened);
    FaithfulPDF& pdf = **opened;
    const QImage image = rasterOf(pdf, 0, 72, QRectF(0, 0, 300, 200));
    auto at = [&](double x, double y) { return image.pixelColor(int(x), int(200 - y)); };
    EXPECT_EQ(at(220, 40), QColor(0, 0, 255)) << "page content";
    EXPECT_EQ(at(230, 145), QColor(0, 0, 255)) << "the square's fill";
    EXPECT_EQ(at(202, 145).red(), 255) << "its red border";
    EXPECT_EQ(at(100, 160), QColor(255, 255, 0)) << "the highlight over white";
    int dark = 0;
    for (int x = 24; x < 100; ++x)
        for (int y = 46; y < 60; ++y)
            dark += qGray(at(x, y).rgb()) < 128 ? 1 : 0;
    EXPECT_GT(dark, 40) << "field text";
}

// Draws a page through the vector path onto a new page of the given size
// and writes the output; empty when the draw failed.
QByteArray drawnIntoNewPdf(FaithfulPDF& pdf, int index, QSizeF pageSize)
{
    QPDF out;
    out.emptyPDF();
    QPDFObjectHandle page = QPDFObjectHandle::parse("<</Type/Page/Resources<<>>>>");
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, pageSize.width(), pageSize.height()}));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, std::string()));
    QPDFPageDocumentHelper(out).addPage(QPDFPageObjectHelper(out.makeIndirectObject(page)), false);
    PdfPageTarget target{&out, out.getAllPages().front(), QTransform(), {}};
    if (!pdf.draw(index, target))
        return {};
    QPDFWriter writer(out);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

TEST(PageDrawing, VectorOutputKeepsFontsAndText)
{
    const QByteArray source = markedPage();
    auto opened = FaithfulPDF::open(source);
    ASSERT_TRUE(opened);
    const QByteArray written = drawnIntoNewPdf(**opened, 0, QSizeF(300, 200));
    ASSERT_FALSE(written.isEmpty());
    QByteArray check;
    EXPECT_TRUE(qpdfChecks(written, &check)) << check.toStdString();
    EXPECT_TRUE(runTool("pdffonts", {"%1"}, written).contains("Helvetica"));
    const QByteArray text = runTool("pdftotext", {"%1", "-"}, written);
    EXPECT_TRUE(text.contains("Hello labels")) << text.toStdString();
    EXPECT_TRUE(text.contains("Field text")) << text.toStdString();
    const QImage theirs = pngOf(written, 72);
    const QImage ours = rasterOf(**opened, 0, 72, QRectF(0, 0, 300, 200));
    EXPECT_LT(differingShare(theirs, ours), 0.03);
}

// A form that asks viewers to make its fields' looks: a text field whose
// stored look shows its value, one without any look, and one whose stored
// look shows another text than its value.
QByteArray formPage()
{
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 3
    b.add("<</Type/Annot/Subtype/Widget/FT/Tx/F 4/T(first)/V(Ada Lovelace)/DA(/Helv 14 Tf 0 g)"
          "/Rect[20 150 220 180]/AP<</N 5 0 R>>>>");                                   // 4
    b.addStream("/Tx BMC BT /Helv 14 Tf 2 8 Td (Ada Lovelace) Tj ET EMC",
                "/Type/XObject/Subtype/Form/BBox[0 0 200 30]/Resources<</Font<</Helv 3 0 R>>>>"); // 5
    b.add("<</Type/Annot/Subtype/Widget/FT/Tx/F 4/T(second)/V(Order 1234)/Rect[20 90 220 120]>>"); // 6
    b.add("<</Type/Annot/Subtype/Widget/FT/Tx/F 4/T(third)/V(New value)/Rect[20 20 220 50]/AP<</N 8 0 R>>>>"); // 7
    b.addStream("/Tx BMC BT /Helv 14 Tf 2 8 Td (Old value) Tj ET EMC",
                "/Type/XObject/Subtype/Form/BBox[0 0 200 30]/Resources<</Font<</Helv 3 0 R>>>>"); // 8
    b.catalogExtra = "/AcroForm<</Fields[4 0 R 6 0 R 7 0 R]/NeedAppearances true/DA(/Helv 14 Tf 0 g)"
                     "/DR<</Font<</Helv 3 0 R>>>>>>";
    b.addPage("", {}, "/Annots[4 0 R 6 0 R 7 0 R]", "[0 0 300 200]");
    return b.build();
}

TEST(PageDrawing, FieldsAreDrawnFromTheirValues)
{
    auto opened = FaithfulPDF::open(formPage());
    ASSERT_TRUE(opened);
    FaithfulPDF& pdf = **opened;
    const QImage image = rasterOf(pdf, 0, 72, QRectF(0, 0, 300, 200));
    auto darkIn = [&](QRectF r) {
        int dark = 0;
        for (int x = int(r.left()); x < int(r.right()); ++x)
            for (int y = int(r.top()); y < int(r.bottom()); ++y)
                dark += qGray(image.pixel(x, 200 - 1 - y)) < 128 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkIn(QRectF(20, 150, 200, 30)), 40) << "a look made anew from the value";
    EXPECT_GT(darkIn(QRectF(20, 90, 200, 30)), 40) << "a field without a look shows its value";
    EXPECT_EQ(darkIn(QRectF(20, 20, 200, 30)), 0) << "a look that may not be what prints is left out";
    const PageFindings found = pdf.findings(0);
    EXPECT_EQ(found.leftOut, 1);

    const QByteArray written = drawnIntoNewPdf(pdf, 0, QSizeF(300, 200));
    ASSERT_FALSE(written.isEmpty());
    QByteArray check;
    EXPECT_TRUE(qpdfChecks(written, &check)) << check.toStdString();
    const QByteArray text = runTool("pdftotext", {"%1", "-"}, written);
    EXPECT_TRUE(text.contains("Ada Lovelace")) << text.toStdString();
    EXPECT_TRUE(text.contains("Order 1234")) << text.toStdString();
    EXPECT_FALSE(text.contains("value")) << text.toStdString();

    // The source keeps its own objects: no look was added to it.
    std::lock_guard lock(pdf.lock());
    QPDFObjectHandle first = pdf.document().getAllPages().front();
    QPDFObjectHandle second = first.getKey("/Annots").getArrayItem(1);
    EXPECT_FALSE(second.hasKey("/AP"));
}

// A value not in printable ASCII can't be set into a made look; a stored
// look that shows it prints instead of nothing.
TEST(PageDrawing, AStoredLookShowsAValueThatCantBeSet)
{
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 3
    b.add("<</Type/Annot/Subtype/Widget/FT/Tx/F 4/T(name)/V(Jos\351 N\372\361ez)/DA(/Helv 14 Tf 0 g)"
          "/Rect[20 150 220 180]/AP<</N 5 0 R>>>>"); // 4
    b.addStream("/Tx BMC BT /Helv 14 Tf 2 8 Td (Jos\351 N\372\361ez) Tj ET EMC",
                "/Type/XObject/Subtype/Form/BBox[0 0 200 30]/Resources<</Font<</Helv 3 0 R>>>>"); // 5
    b.catalogExtra = "/AcroForm<</Fields[4 0 R]/NeedAppearances true/DA(/Helv 14 Tf 0 g)"
                     "/DR<</Font<</Helv 3 0 R>>>>>>";
    b.addPage("", {}, "/Annots[4 0 R]", "[0 0 300 200]");
    auto opened = FaithfulPDF::open(b.build());
    ASSERT_TRUE(opened);
    FaithfulPDF& pdf = **opened;
    const QImage image = rasterOf(pdf, 0, 72, QRectF(0, 0, 300, 200));
    int dark = 0;
    for (int x = 20; x < 220; ++x)
        for (int y = 150; y < 180; ++y)
            dark += qGray(image.pixel(x, 200 - 1 - y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 40);
    EXPECT_EQ(pdf.findings(0).leftOut, 0);
    const QByteArray written = drawnIntoNewPdf(pdf, 0, QSizeF(300, 200));
    ASSERT_FALSE(written.isEmpty());
    const QByteArray text = runTool("pdftotext", {"%1", "-"}, written);
    EXPECT_TRUE(text.contains(QStringLiteral("José Núñez").toUtf8())) << text.toStdString();
}

TEST(PageDrawing, RotatedAndOffsetPagesDrawInPageSpace)
{
    // The crop box sits off the origin; /Rotate is the caller's business.
    auto opened = FaithfulPDF::open(markedPage("/Rotate 90/CropBox[10 10 290 190]", "[0 0 300 200]"));
    ASSERT_TRUE(opened);
    const QImage image = rasterOf(**opened, 0, 72, QRectF(0, 0, 300, 200));
    auto at = [&](double x, double y) { return image.pixelColor(int(x), int(200 - y)); };
    EXPECT_EQ(at(220, 40), QColor(0, 0, 255));
    EXPECT_EQ(at(5, 5), QColor(Qt::white)) << "outside the crop box";
    EXPECT_EQ(at(230, 145), QColor(0, 0, 255));
}

// A transform that keeps the page's y up (a mirror of the usual one) gets
// the page mirrored, not the usual picture.
TEST(PageDrawing, MirroredTransformsDrawMirrored)
{
    auto opened = FaithfulPDF::open(markedPage());
    ASSERT_TRUE(opened);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE((*opened)->draw(0, painter));
    painter.end();
    // The blue box at (200…240, 20…60) in page space; nothing at y = 175.
    EXPECT_EQ(image.pixelColor(220, 25), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(220, 175), QColor(Qt::white));
}

TEST(PageDrawing, RedactionsAndMissingPagesDrawNothing)
{
    PdfBuilder b;
    b.add("<</Type/Annot/Subtype/Redact/Rect[0 0 10 10]>>");
    b.addPage("0 0 50 50 re f", {}, "/Annots[3 0 R]");
    auto opened = FaithfulPDF::open(b.build());
    ASSERT_TRUE(opened);
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    EXPECT_FALSE((*opened)->draw(0, painter));
    EXPECT_FALSE((*opened)->draw(1, painter));
    QPDF out;
    out.emptyPDF();
    PdfPageTarget target{&out, QPDFObjectHandle::newDictionary(), QTransform(), {}};
    EXPECT_FALSE((*opened)->draw(0, target));
    EXPECT_EQ((*opened)->redactionPages(), QList<int>{1});
}

// Pages over 4096 pixels are drawn as tiles; the seams must not show.
TEST(PageDrawing, TilesJoinLikeOneRender)
{
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 3
    b.addPage("4 w 400 0 m 500 100 l S 0 0 1 rg 470 30 40 40 re f\n"
              "BT /F1 30 Tf 430 75 Td (Seam) Tj ET\n",
              "/Font<</F1 3 0 R>>", {}, "[0 0 500 100]");
    const QByteArray source = b.build();
    auto opened = FaithfulPDF::open(source);
    ASSERT_TRUE(opened);
    const QSize size = FaithfulPDF::rasterScale(500, 100, 600.0 / 72, false);
    ASSERT_GT(FaithfulPDF::rasterTiles(size).size(), 1) << "the case must cross a tile seam";

    const QImage ours = rasterOf(**opened, 0, 600, QRectF(0, 0, 500, 100));
    const QImage whole = pngOf(source, 600);
    ASSERT_FALSE(whole.isNull());
    const QRect common = QRect(QPoint(), ours.size()).intersected(QRect(QPoint(), whole.size()));
    qint64 differing = 0, seam = 0, dark = 0;
    for (int y = 0; y < common.height(); ++y)
        for (int x = 0; x < common.width(); ++x) {
            const int a = qGray(ours.pixel(x, y)), b = qGray(whole.pixel(x, y));
            dark += a < 128 ? 1 : 0;
            if (std::abs(a - b) > 64) {
                ++differing;
                if (std::abs(x - 4096) < 4)
                    ++seam;
            }
        }
    EXPECT_GT(dark, 10000) << "the drawing shows";
    EXPECT_LT(double(differing) / (double(common.width()) * common.height()), 0.002);
    EXPECT_LT(seam, 20) << "the columns either side of the seam";
}

// A Letter page at 300 dpi is rendered in bands that are copied onto the
// device: lines, text, a curve and a shading across the band edges come out
// as one render of the whole page has them.
TEST(PageDrawing, BandsJoinLikeOneRender)
{
    PdfBuilder b;
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"); // 3
    b.addPage("q 301 151 250 500 re W n /Sh1 sh Q\n"
              "3 w 20 20 m 590 770 l S 0 0 1 RG 100 528 m 200 700 300 300 400 528 c S\n"
              "BT /F1 40 Tf 60 518 Td (Band edge) Tj 0 -264 Td (and the next) Tj ET\n",
              "/Font<</F1 3 0 R>>/Shading<</Sh1<</ShadingType 2/ColorSpace/DeviceRGB/Coords[300 150 550 650]"
              "/Function<</FunctionType 2/Domain[0 1]/C0[1 0 0]/C1[0 0 1]/N 1>>/Extend[true true]>>>>",
              {}, "[0 0 612 792]");
    const QByteArray source = b.build();
    auto opened = FaithfulPDF::open(source);
    ASSERT_TRUE(opened);
    const QSize size = FaithfulPDF::rasterScale(612, 792, 300.0 / 72, false);
    ASSERT_GT(qint64(size.width()) * size.height(), PageRender::bandPixels) << "the case must cross a band edge";
    for (const bool antialiasing : {true, false}) {
        const QImage ours = rasterOf(**opened, 0, 300, QRectF(0, 0, 612, 792), antialiasing);
        auto document = PageRender::open(source);
        ASSERT_TRUE(document);
        std::unique_ptr<Poppler::Page> page(document->page(0));
        PageRender::Options options;
        options.antialiasing = antialiasing;
        const QImage whole = PageRender::region(*document, *page, 300, QRect(QPoint(), size), options);
        ASSERT_EQ(whole.size(), ours.size());
        // Poppler's own rounding of the shading differs by a level or two
        // with the region rendered, and at its clipped edges by more; the
        // rest, lines and text across the band edges, is the same.
        const QRect shaded = QRectF(301 * 300.0 / 72, (792 - 651) * 300.0 / 72, 250 * 300.0 / 72, 500 * 300.0 / 72)
                                 .toAlignedRect()
                                 .adjusted(-2, -2, 2, 2);
        const QImage theirs = whole.convertToFormat(QImage::Format_RGB32);
        int outside = 0, inside = 0;
        for (int y = 0; y < theirs.height(); ++y)
            for (int x = 0; x < theirs.width(); ++x) {
                const QRgb u = ours.pixel(x, y), t = theirs.pixel(x, y);
                if (u == t)
                    continue;
                if (!shaded.contains(x, y))
                    ++outside;
                else if (std::max({std::abs(qRed(u) - qRed(t)), std::abs(qGreen(u) - qGreen(t)),
                                   std::abs(qBlue(u) - qBlue(t))}) > 2)
                    ++inside;
            }
        EXPECT_EQ(outside, 0) << "antialiasing " << antialiasing;
        EXPECT_LT(inside, 64) << "antialiasing " << antialiasing;
    }
    // Onto a device that gets the page mirrored, the bands are gathered
    // into one picture first: the same pixels, mirrored.
    const QImage upright = rasterOf(**opened, 0, 300, QRectF(0, 0, 612, 792), false);
    QImage mirrored(upright.size(), QImage::Format_RGB32);
    mirrored.fill(Qt::white);
    QPainter painter(&mirrored);
    painter.scale(300.0 / 72, 300.0 / 72);
    FaithfulPDF::DrawOptions options;
    options.antialiasing = false;
    EXPECT_TRUE((*opened)->draw(0, painter, options));
    painter.end();
    EXPECT_TRUE(mirrored == upright.mirrored(false, true));
}

TEST(PageDrawing, OnlyWhatLandsOnTheDeviceIsDrawn)
{
    // A page of 14400 pt a side, drawn at 72 dpi into a 100-pixel picture
    // of its corner: the rest of the page costs nothing.
    PdfBuilder b;
    b.addPage("0 0 1 rg 20 20 40 40 re f 0 g 10000 10000 100 100 re f", {}, {}, "[0 0 14400 14400]");
    auto opened = FaithfulPDF::open(b.build());
    ASSERT_TRUE(opened);
    auto corner = [&](bool clipped) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(1, -1);
        painter.translate(0, -100);
        if (clipped)
            painter.setClipRect(QRectF(0, 0, 100, 100));
        EXPECT_TRUE((*opened)->draw(0, painter));
        return image;
    };
    const TestSupport::WorkClock timer;
    const QImage unclipped = corner(false);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(unclipped.pixelColor(40, 60), QColor(0, 0, 255));
    EXPECT_EQ(unclipped.pixelColor(80, 10), QColor(Qt::white));
    EXPECT_EQ(unclipped, corner(true)) << "the same pixels as with a clip to the picture";
}

TEST(PageDrawing, LowPrintingTilesCoverOnlyTheTargetPage)
{
    // A low-printing page of 14400 pt a side goes into a 4 × 6 in page as
    // tiles of just the part that shows there.
    PdfBuilder b;
    b.addPage("0 0 1 rg 20 20 40 40 re f 0 g 10000 10000 100 100 re f", {}, {}, "[0 0 14400 14400]");
    Encryption low;
    low.printHigh = false;
    auto opened = FaithfulPDF::open(b.written(low));
    ASSERT_TRUE(opened);
    ASSERT_EQ((*opened)->printing(), FaithfulPDF::Printing::low);
    const TestSupport::WorkClock timer;
    const QByteArray written = drawnIntoNewPdf(**opened, 0, QSizeF(288, 432));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_LT(timer.elapsed(), 2000);
    QByteArray check;
    EXPECT_TRUE(qpdfChecks(written, &check)) << check.toStdString();
    EXPECT_LT(written.size(), 4 << 20) << "tiles of the 4 × 6 in page at 150 dpi, not of the whole page";
    const QImage theirs = pngOf(written, 72);
    ASSERT_FALSE(theirs.isNull());
    EXPECT_GT(qBlue(theirs.pixel(40, 432 - 40)), 200) << "the blue box shows";
    EXPECT_LT(qRed(theirs.pixel(40, 432 - 40)), 60);
}

TEST(PageDrawing, DeadlineGivesUp)
{
    auto opened = FaithfulPDF::open(markedPage());
    ASSERT_TRUE(opened);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(1, -1);
    painter.translate(0, -200);
    int asked = 0;
    FaithfulPDF::DrawOptions options;
    options.shouldAbort = [&asked] { return ++asked > 0; };
    EXPECT_FALSE((*opened)->draw(0, painter, options));
    painter.end();
    EXPECT_GT(asked, 0);
    QImage white(300, 200, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(image, white) << "nothing of a given-up page is drawn";
    // The same page draws in full when time allows.
    EXPECT_FALSE(rasterOf(**opened, 0, 72, QRectF(0, 0, 300, 200)) == white);
}

TEST(PageDrawing, ThreadsGetEqualImages)
{
    auto opened = FaithfulPDF::open(markedPage());
    ASSERT_TRUE(opened);
    std::shared_ptr<FaithfulPDF> pdf = *opened;
    std::vector<std::future<QImage>> runs;
    for (int i = 0; i < 6; ++i)
        runs.push_back(std::async(std::launch::async, [pdf] { return rasterOf(*pdf, 0, 100, QRectF(0, 0, 300, 200)); }));
    const QImage first = runs.front().get();
    for (std::size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].get(), first);
}

// A Code 128 page from the project's encoder reads back from our rasters,
// also from a low-printing copy's tiles.
TEST(PageDrawing, BarcodesReadBack)
{
    const auto symbol = Barcode::make(Symbology::code128, QStringLiteral("TS1234567890"), false, false, false);
    ASSERT_TRUE(symbol && symbol->linear());
    // Modules of three 203-dpi printer dots, as label printers' own PDFs
    // have them: poppler without antialiasing widens fills to whole pixels,
    // which bars that fall between dots do not survive.
    const double module = 3 * 72.0 / 203;
    QByteArray bars;
    const QList<bool>& modules = symbol->linear()->modules;
    for (qsizetype i = 0; i < modules.size();) {
        qsizetype end = i;
        while (end < modules.size() && modules[end] == modules[i])
            ++end;
        if (modules[i])
            bars += pdfNumberText(20 + i * module) + " 20 " + pdfNumberText((end - i) * module) + " 60 re\n";
        i = end;
    }
    PdfBuilder b;
    b.addPage(bars + "f\n", {}, {}, "[0 0 200 100]");
    const QByteArray plain = b.written();
    Encryption low;
    low.printHigh = false;
    const QByteArray lowPrint = b.written(low);
    for (const auto& [bytes, dpi, antialiasing, why] :
         {std::tuple{plain, 203, false, "203 dpi"}, std::tuple{plain, 300, false, "300 dpi"},
          std::tuple{lowPrint, 150, true, "low printing tiles"}, std::tuple{lowPrint, 300, true, "low printing, upscaled"}}) {
        auto opened = FaithfulPDF::open(bytes);
        ASSERT_TRUE(opened) << why;
        const QImage image = rasterOf(**opened, 0, dpi, QRectF(0, 0, 200, 100), antialiasing);
        const auto decoded = TestSupport::decodeAll(image);
        EXPECT_EQ(decoded.size(), 1) << why;
        if (!decoded.isEmpty()) {
            EXPECT_EQ(decoded.first().text, "TS1234567890") << why;
        }
    }
}

} // namespace

// A page whose drawing runs out of memory fails as a drawing, and says why;
// the painter it was given is left as it was, so its owner ends it quietly
// (ended with states still saved, it would say so, and saying so once
// memory has run out throws from its destructor, which ends the program).
TEST(PageDrawing, RunningOutOfMemoryFailsTheDrawingAndLeavesThePainterAsGiven)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers need address space a cap would take away";
#endif
    // Deep content: graphics states saved millions of times over.
    QByteArray content;
    for (int i = 0; i < 4'000'000; ++i)
        content += "q ";
    content += "0 0 10 10 re f";
    PdfBuilder builder;
    builder.addPage(content, {}, {}, "[0 0 288 432]");
    const auto pdf = FaithfulPDF::open(builder.build());
    ASSERT_TRUE(pdf.has_value());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QImage image(288, 432, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Room for what is here now and a little more, not for the page.
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 mapped = 0;
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    mapped = line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
        }
        const rlimit cap{rlim_t(mapped + (qint64(256) << 20)), RLIM_INFINITY};
        if (mapped == 0 || ::setrlimit(RLIMIT_AS, &cap) != 0)
            ::_exit(2);
        bool drawn = true;
        {
            QPainter painter(&image);
            painter.translate(0, 432);
            painter.scale(1, -1);
            drawn = (*pdf)->draw(0, painter);
        }
        ::_exit(!drawn && (*pdf)->ranOutOfMemory() ? 0 : 1);
    }
    int how = 0;
    ASSERT_EQ(::waitpid(child, &how, 0), child);
    ASSERT_TRUE(WIFEXITED(how)) << "ended by signal " << (WIFSIGNALED(how) ? WTERMSIG(how) : 0);
    EXPECT_EQ(WEXITSTATUS(how), 0);
}
