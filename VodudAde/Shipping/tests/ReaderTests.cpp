// The barcode reader on drawn symbols, and the conversion check's wording.
#include "Barcode/Barcode.h"
#include "Shipping/BarcodeReader.h"
#include "Shipping/ConversionCheck.h"

#include <QFont>
#include <QPainter>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Draws a Code 128 symbol at `module` pixels a module, bars `height` high,
// its left end at `at`, turned `degrees` counter-clockwise (y up).
void drawCode128(QImage& image, const QString& value, QPointF at, int module, int height, double degrees)
{
    const auto barcode = Barcode::make(Symbology::code128, value, false, false, false);
    // A failed ASSERT returns from this helper only, not from the test that called it. The image
    // then stays without a symbol and the caller's own checks go on to fail.
    ASSERT_TRUE(barcode && barcode->linear());
    QPainter painter(&image);
    // The move must come before the turn, so that the symbol turns about `at` and not about the
    // picture's corner.
    painter.translate(at);
    painter.rotate(-degrees); // the picture's y runs down
    // Without a pen each rectangle covers just its own modules. An outline would widen the bars
    // and narrow the gaps between them, and a reader measures both.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QList<bool>& modules = barcode->linear()->modules;
    for (int i = 0; i < modules.size(); ++i) {
        // Bars reach from -height up to 0, so `at` is the foot of the first bar. Dark modules next
        // to each other touch and form one wider bar.
        if (modules[i])
            painter.drawRect(QRectF(i * module, -height, module, height));
    }
}

// Unlike drawCode128, `at` is the top left corner here and the symbol grows down and to the right.
// With `at` (100, 100) and 4 pixels a module, column 2 of row 0 starts at (108, 100). No quiet
// zone is drawn, so the caller must leave white around it.
void drawQR(QImage& image, const QString& value, QPointF at, int module)
{
    const auto barcode = Barcode::make(Symbology::qr, value, false, false, false);
    ASSERT_TRUE(barcode && barcode->matrix());
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const MatrixBarcode& m = *barcode->matrix();
    for (int r = 0; r < m.size; ++r) {
        for (int c = 0; c < m.size; ++c) {
            // The matrix is asked for column first, then row.
            if (m(c, r))
                painter.drawRect(QRectF(at.x() + c * module, at.y() + r * module, module, module));
        }
    }
}

// White paper in 8-bit grey, where 255 is white and black ink is 0.
QImage page(int w = 900, int h = 900)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    return image;
}

} // namespace

// Reads the same symbol at four quarter turns and checks that the angle reported,
// counter-clockwise, is the one it was drawn at.
TEST(BarcodeReader, AnglesFollowTheBarcodesTurn)
{
    struct Case {
        double degrees;
        double expected;
    };
    for (const Case& c : {Case{0, 0}, Case{90, 90}, Case{180, 180}, Case{270, -90}}) {
        QImage image = page();
        // Centre the symbol whatever its turn.
        const QPointF centre(450, 450);
        // This is half the symbol's length in pixels: about 187 modules at 2 pixels each make 374,
        // and half of that is 187 again. An estimate will do, as the page leaves plenty of white
        // around the symbol.
        const double length = 11 * 14 + 13 + 20; // roughly, at 2 px a module below
        QTransform t;
        t.rotate(-c.degrees);
        // (length, -60) is the symbol's middle before the turn, 60 being half the bar height.
        // Turning it as the painter will and taking it from the centre gives the starting point:
        // (263, 510) at 0 degrees, (510, 637) at 90.
        const QPointF start = centre - t.map(QPointF(length, -60));
        drawCode128(image, QStringLiteral("TEST0000000001"), start, 2, 120, c.degrees);
        const QList<FoundBarcode> found = BarcodeReader::read(image);
        // This has to be an ASSERT, since the lines below index found[0].
        ASSERT_EQ(found.size(), 1) << c.degrees;
        EXPECT_EQ(found[0].payload, QStringLiteral("TEST0000000001"));
        EXPECT_TRUE(found[0].isLinear);
        // Angles a full turn apart are equal. A reading of 270 against the expected -90 differs by
        // 360, which the remainder brings to 0; likewise -180 against 180.
        const double diff = std::remainder(found[0].degrees - c.expected, 360.0);
        EXPECT_NEAR(diff, 0, 2) << c.degrees << " read as " << found[0].degrees;
        // The box covers the bars' whole height, not just the scan line.
        const QRectF box = found[0].box;
        // The box is in fractions of the picture, hence the 900. Bars stand upright at 0 and 180
        // degrees, so their length is the box's height; at 90 and 270 it is the width. They are
        // drawn 120 pixels long, so a box over 100 has most of their length.
        const double along = c.degrees == 0 || c.degrees == 180 ? box.height() * 900 : box.width() * 900;
        EXPECT_GT(along, 100) << c.degrees;
    }
}

TEST(BarcodeReader, RepeatedPayloadsInTwoPlacesCountTwiceAndMatrixCodesAreNotLinear)
{
    // Two equal tracking barcodes (the packing slip repeats the label's).
    QImage image = page(900, 1200);
    // The bars take up rows 130 to 250 and 580 to 700, so the equal payloads lie well apart and
    // must not be merged into one find.
    drawCode128(image, QStringLiteral("9400111899223344556677"), QPointF(100, 250), 2, 120, 0);
    drawCode128(image, QStringLiteral("9400111899223344556677"), QPointF(100, 700), 2, 120, 0);
    drawQR(image, QStringLiteral("https://example.com/track"), QPointF(600, 900), 6);
    const QList<FoundBarcode> found = BarcodeReader::read(image);
    int linear = 0, matrix = 0;
    for (const FoundBarcode& b : found) {
        (b.isLinear ? linear : matrix) += 1;
        if (!b.isLinear) {
            EXPECT_EQ(b.payload, QStringLiteral("https://example.com/track"));
        }
    }
    EXPECT_EQ(linear, 2);
    EXPECT_EQ(matrix, 1);
    // read() lists symbols by place and gives three here, while payloads() gives a set, in which
    // the two equal tracking numbers become one.
    EXPECT_EQ(BarcodeReader::payloads(image).size(), 2);
    EXPECT_TRUE(BarcodeReader::payloads(std::nullopt).isEmpty());
    EXPECT_TRUE(BarcodeReader::read(page()).isEmpty());
}

TEST(BarcodeReader, QuickSearchesFallBackToTheThoroughOne)
{
    // The quick search looks at rows around the middle only: a symbol near the
    // top edge is left to the thorough search.
    struct Case {
        const char* why;
        std::function<void(QImage&)> draw;
        QSet<QString> wanted;
        // Empty (nullopt) means the quick search can't vouch for the wanted payloads, and the
        // caller has to search thoroughly. It is not the same as an empty set.
        std::optional<QSet<QString>> quick;
    };
    const QString middle = QStringLiteral("TEST0000000001"), top = QStringLiteral("EDGE42");
    // The bars cover rows 540 to 660 and so cross the middle row, 600, of the 1200-row page. Those
    // of nearTop cover rows 20 to 110, far from it.
    auto inMiddle = [&](QImage& image) { drawCode128(image, middle, QPointF(100, 660), 2, 120, 0); };
    auto nearTop = [&](QImage& image) { drawCode128(image, top, QPointF(100, 110), 2, 90, 0); };
    auto both = [&](QImage& image) {
        inMiddle(image);
        nearTop(image);
    };
    // A quick answer is expected only when something is wanted and all of it was seen. One payload
    // missing out of two gives nullopt, not the half that was found, and so does an empty wanted
    // set even with a readable symbol in the middle.
    const Case cases[] = {
        {"a clear symbol in the middle", inMiddle, {middle}, QSet<QString>{middle}},
        {"a symbol only the thorough search finds", nearTop, {top}, std::nullopt},
        {"the middle one found quickly, the other not", both, {middle, top}, std::nullopt},
        {"a wanted payload that isn't there", inMiddle, {middle, QStringLiteral("GONE")}, std::nullopt},
        {"nothing wanted", inMiddle, {}, std::nullopt},
        {"a blank picture", [](QImage&) {}, {middle}, std::nullopt},
    };
    for (const Case& c : cases) {
        QImage image = page(900, 1200);
        c.draw(image);
        EXPECT_EQ(BarcodeReader::quickPayloads(image, c.wanted), c.quick) << c.why;
        // Both ways of reading find the same payloads.
        EXPECT_EQ(BarcodeReader::payloads(image, BarcodeReader::Search::quickStart), BarcodeReader::payloads(image))
            << c.why;
    }
    // The loop compares the two searches only with each other, so it would pass if both missed a
    // symbol. Here the result is held against the payloads drawn.
    QImage image = page(900, 1200);
    both(image);
    EXPECT_EQ(BarcodeReader::payloads(image, BarcodeReader::Search::quickStart), (QSet<QString>{middle, top}));
}

TEST(BarcodeReader, OnlyInkABarcodeCouldBeIsSearched)
{
    // Pictures at 150 dpi: 1 pt is 150/72 pixels.
    constexpr double dpi = 150, pt = dpi / 72;
    const QString tracking = QStringLiteral("9400111899223344556677");
    auto text = [&](QImage& image, double size, double leading, const QString& line) {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        // Fonts take whole pixels: 10 pt is 20.8 pixels and becomes 21, 12 pt becomes 25.
        font.setPixelSize(int(std::lround(size * pt)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        for (double y = 40; y < image.height() - 40; y += leading * pt)
            painter.drawText(QPointF(30, y), line);
    };
    // The line is rich in thin upright strokes (l, i, 1, |), the shapes in text that come closest
    // to bars.
    const QString words = QStringLiteral("Illinois bill of lading, quantity 1,111 held at the depot (filed) | Hull");
    struct Case {
        const char* why;
        std::function<void(QImage&)> draw;
        bool mayHold;
    };
    const Case cases[] = {
        {"blank paper", [](QImage&) {}, false},
        {"10 pt text", [&](QImage& image) { text(image, 10, 12, words); }, false},
        {"12 pt capitals", [&](QImage& image) { text(image, 12, 14.4, words.toUpper()); }, false},
        {"a frame with ruled rows",
         [&](QImage& image) {
             QPainter painter(&image);
             painter.setPen(QPen(Qt::black, 1 * pt));
             painter.drawRect(QRectF(40, 40, 600, 500));
             for (double y = 40 + 14 * pt; y < 540; y += 14 * pt)
                 painter.drawLine(QPointF(40, y), QPointF(640, y));
         },
         false},
        {"a barcode", [&](QImage& image) { drawCode128(image, tracking, QPointF(60, 300), 3, 120, 0); }, true},
        {"a barcode on its side", [&](QImage& image) { drawCode128(image, tracking, QPointF(300, 700), 3, 120, 90); },
         true},
        {"a barcode of modules thinner than a pixel",
         [&](QImage& image) {
             // Drawn at 2 pixels a module, then shrunk from 1800 to 600 pixels across: a module
             // ends up two thirds of a pixel wide and the bars 100 pixels tall.
             QImage fine(page(1800, 600));
             drawCode128(fine, tracking, QPointF(60, 400), 2, 300, 0);
             QPainter(&image).drawImage(QRectF(60, 200, 600, 200), fine);
         },
         true},
        {"a scratched barcode, bars short and broken",
         [&](QImage& image) {
             drawCode128(image, tracking, QPointF(60, 300), 3, 40, 0);
             QPainter painter(&image);
             // The bars cover rows 260 to 300. This strip cuts them into pieces of 15 and 21
             // pixels, and the block after it wipes out 20 whole modules.
             painter.fillRect(QRectF(60, 275, 700, 4), Qt::white);
             painter.fillRect(QRectF(300, 250, 60, 60), Qt::white);
         },
         true},
        {"a QR code", [&](QImage& image) { drawQR(image, QStringLiteral("https://example.com/track"), {100, 100}, 4); },
         true},
    };
    for (const Case& c : cases) {
        QImage image = page(900, 1000);
        c.draw(image);
        EXPECT_EQ(BarcodeReader::mayHoldSymbols(image, dpi), c.mayHold) << c.why;
        // Whatever the reader finds lies where a barcode could be.
        if (!c.mayHold) {
            // Only a "no" is checked against the reader: a picture turned down here must be one in
            // which the full search finds nothing either. A "yes" promises no readable symbol.
            EXPECT_TRUE(BarcodeReader::read(image).isEmpty()) << c.why;
        }
    }
}

TEST(BarcodeReader, BarsOfEveryGreyDarkerThanTheReadersOwnMayHoldSymbols)
{
    // Six bars 30 pixels (14 pt at 150 dpi) tall, at every grey, starting at
    // every column of eight and ending at every distance from the right
    // edge; the reader's binarizer takes grey below 232 as ink.
    constexpr double dpi = 150;
    for (int grey = 0; grey < 256; ++grey) {
        // Sixteen starts go twice through the eight column offsets, so bars that straddle two
        // groups of eight are covered too.
        for (int start = 0; start < 16; ++start) {
            for (const bool sideways : {false, true}) {
                // The last bar ends at start + 22, which leaves 18 white columns plus grey % 11,
                // so 18 to 28 before the edge.
                const int width = 40 + start + grey % 11;
                QImage image(sideways ? 50 : width, sideways ? width : 50, QImage::Format_Grayscale8);
                image.fill(255);
                for (int bar = 0; bar < 6; ++bar) {
                    for (int along = 0; along < 2; ++along) {
                        for (int across = 10; across < 40; ++across) {
                            // Bars are 2 pixels wide with 2 white between them. Sideways, the same
                            // position is used as a row instead of a column.
                            const int x = start + 4 * bar + along;
                            if (sideways)
                                image.scanLine(x)[across] = uchar(grey);
                            else
                                image.scanLine(across)[x] = uchar(grey);
                        }
                    }
                }
                // The limit is sharp: grey 231 must still count as ink and 232 must not, wherever
                // the bars start and whichever way they lie.
                EXPECT_EQ(BarcodeReader::mayHoldSymbols(image, dpi), grey < 232)
                    << "grey " << grey << " from column " << start << (sideways ? " on its side" : "");
            }
        }
    }
}

TEST(BarcodeReader, OnlyBarsAsABarcodePrintsThemLookLikeOne)
{
    // Pictures at 150 dpi. Bold type and shaded lines may hold a symbol for
    // the glance that decides what is searched, but don't look like a
    // barcode that doesn't read; a barcode does, blurred or short.
    constexpr double dpi = 150, pt = dpi / 72;
    const auto heading = [&](QImage& image, double size) {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(std::lround(size * pt)));
        // The heaviest weight gives letters thick upright strokes, which is what could pass for
        // bars.
        font.setWeight(QFont::Black);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(30, 200), QStringLiteral("PACKING SLIP"));
        painter.drawText(QPointF(30, 400), QStringLiteral("THANK YOU FOR YOUR ORDER!"));
        painter.drawText(QPointF(30, 600), QStringLiteral("MINIMUM HUNDRED ITEMS"));
    };
    // Shrinking to a sixth and enlarging again smears the ink. At 3 pixels a module, one pixel of
    // the small picture averages two modules, so thin bars and gaps run into grey.
    const auto blurred = [](const QImage& image) {
        return image.scaled(image.width() / 6, image.height() / 6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    struct Case {
        const char* why;
        std::function<void(QImage&)> draw;
        bool bars;
    };
    const Case cases[] = {
        {"a heavy 18 pt heading", [&](QImage& image) { heading(image, 18); }, false},
        {"a heavy 24 pt heading", [&](QImage& image) { heading(image, 24); }, false},
        {"shaded lines of text",
         [&](QImage& image) {
             QPainter painter(&image);
             QFont font(QStringLiteral("DejaVu Sans"));
             font.setPixelSize(int(std::lround(10 * pt)));
             painter.setFont(font);
             for (int row = 0; row < 12; ++row) {
                 const double y = 60 + row * 20 * pt;
                 // Every other line gets a grey band 20 pt high, as high as the line spacing, so
                 // bands and white gaps alternate evenly down the page.
                 if (row % 2 == 0)
                     painter.fillRect(QRectF(30, y - 14 * pt, 800, 20 * pt), QColor(210, 210, 210));
                 painter.drawText(QPointF(40, y), QStringLiteral("3 × Linen Tea Towel, Sage   $16.00"));
             }
         },
         false},
        {"a barcode", [&](QImage& image) { drawCode128(image, QStringLiteral("9400111899223344556677"), {60, 300}, 3, 120, 0); },
         true},
        {"a short barcode on its side",
         [&](QImage& image) { drawCode128(image, QStringLiteral("000000000010"), {300, 700}, 2, 60, 90); }, true},
        {"a blurred barcode",
         [&](QImage& image) {
             drawCode128(image, QStringLiteral("9400111899223344556677"), {60, 300}, 3, 120, 0);
             // The picture can be replaced here because drawCode128's painter ended when it
             // returned; a painter must not be active on an image that is assigned to.
             image = blurred(image);
         },
         true},
    };
    for (const Case& c : cases) {
        QImage image = page(900, 1000);
        c.draw(image);
        EXPECT_EQ(BarcodeReader::showsBarcodeBars(image, dpi), c.bars) << c.why;
        // What looks like a barcode is always searched.
        if (c.bars) {
            // showsBarcodeBars is the stricter of the two tests, so its "yes" has to imply the
            // other's. Otherwise a picture could be said to show a barcode that was never searched
            // for.
            EXPECT_TRUE(BarcodeReader::mayHoldSymbols(image, dpi)) << c.why;
        }
    }
}

TEST(ConversionCheck, SummaryWording)
{
    // The items are read as UTF-8, as the expected summaries are, which contain a curly apostrophe
    // and an ellipsis.
    auto set = [](std::initializer_list<const char*> items) {
        QSet<QString> s;
        for (const char* item : items)
            s.insert(QString::fromUtf8(item));
        return s;
    };
    struct Case {
        QSet<QString> before, after;
        const char* summary;
        bool ok;
    };
    const QString long24 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX");
    // Only payloads in `before` but not in `after` count as lost; extra ones in `after` do no
    // harm, and an empty `before` is always OK. Lost payloads are listed in sorted order. One of
    // 24 characters is shown whole, while one of 25 is cut to its first 22 and an ellipsis.
    const Case cases[] = {
        {set({"A"}), set({"A"}), "The barcode reads.", true},
        {set({"A", "B", "C"}), set({"A", "B", "C", "D"}), "All 3 barcodes read.", true},
        {{}, {}, "No barcode could be read on the PDF to check.", true},
        {{}, set({"X", "Y"}), "Barcodes read: 2.", true},
        {set({"B", "A"}), {}, "2 barcodes that read on the PDF don’t read after converting: A, B", false},
        {set({"TEST0000000001"}), {}, "1 barcode that reads on the PDF doesn’t read after converting: TEST0000000001",
         false},
        {set({"ABCDEFGHIJKLMNOPQRSTUVWX"}), {},
         "1 barcode that reads on the PDF doesn’t read after converting: ABCDEFGHIJKLMNOPQRSTUVWX", false},
        {set({"ABCDEFGHIJKLMNOPQRSTUVWXY"}), {},
         "1 barcode that reads on the PDF doesn’t read after converting: ABCDEFGHIJKLMNOPQRSTUV…", false},
    };
    for (const Case& c : cases) {
        const ConversionCheck check{c.before, c.after};
        EXPECT_EQ(check.summary(), QString::fromUtf8(c.summary));
        EXPECT_EQ(check.isOK(), c.ok) << c.summary;
    }
}
