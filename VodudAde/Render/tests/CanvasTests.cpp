// The drawing layer: y-up points on every device, upright text and pictures,
// device-independent text measurement, dashes in points.
#include "Render/Canvas.h"
#include "TestSupport/UncoveredScripts.h"

#include <QBuffer>
#include <QFile>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPageSize>
#include <QPrinter>
#include <QRawFont>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <thread>

using namespace VodudAde;

namespace {

// Converts a page in points, 72 to the inch, to pixels and rounds up so that a part pixel at the
// edge is kept: 620 points at 203 dpi are 1748.06 pixels, so 1749. The image also carries its
// resolution, since the tests hand Canvas only a painter and the page size in points.
QImage blankImage(QSizeF points, qreal dpi)
{
    QImage image(qCeil(points.width() * dpi / 72), qCeil(points.height() * dpi / 72), QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

// Ink bounds of dark pixels, in image pixels.
QRect inkBounds(const QImage& image)
{
    // The bounds start inside out, so the first dark pixel sets all four of them; x1 still at -1
    // after the scan means there was no ink.
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                x0 = std::min(x0, x); x1 = std::max(x1, x);
                y0 = std::min(y0, y); y1 = std::max(y1, y);
            }
    // Both corners are inclusive, so right() and bottom() name the last dark pixel, and callers
    // add 1 to get the edge of the ink. An image without ink gives a null rectangle.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// The size is fractional and the text has characters outside ASCII, so a device that rounded sizes
// or advances to its own pixels would drift measurably over the length of the line.
const QString sample = QStringLiteral("Sphinx of black quartz, judge my vow 0123456789 — Œuvre");
constexpr qreal sampleSize = 13.7;
const QSizeF samplePage(620, 40);

// Puts the sample's baseline 10 points from the left and 15 from the bottom, whatever device the
// painter is on, so that only the device differs between the outputs compared.
void drawSample(QPainter& painter, QSizeF page)
{
    Canvas canvas(painter, page);
    canvas.drawLine(Fonts::line(sample, TextFont(QString(), sampleSize)), QPointF(10, 15));
}

} // namespace

TEST(Canvas, PointsAreYUpOnEveryScale)
{
    for (qreal dpi : {72.0, 203.0, 300.0}) {
        QImage image = blankImage(QSizeF(100, 100), dpi);
        {
            // The inner scope ends the canvas and then the painter before the image is read.
            QPainter painter(&image);
            Canvas canvas(painter, QSizeF(100, 100));
            canvas.fillRect(QRectF(10, 20, 30, 40)); // x 10…40, y 20…60 from the bottom
        }
        // At 203 dpi k is 2.819, so the rectangle should span columns 28.2 to 112.8 and rows 112.8
        // to 225.5. Those edges fall between pixels, hence the tolerance of one pixel.
        const QRect ink = inkBounds(image);
        const qreal k = dpi / 72;
        EXPECT_NEAR(ink.left(), 10 * k, 1) << dpi;
        EXPECT_NEAR(ink.right() + 1, 40 * k, 1) << dpi;
        EXPECT_NEAR(ink.top(), (100 - 60) * k, 1) << dpi;
        EXPECT_NEAR(ink.bottom() + 1, (100 - 20) * k, 1) << dpi;
    }
}

TEST(Canvas, TextAndPicturesStayUpright)
{
    // At 144 dpi a point is exactly two pixels, which is the factor 2 in the checks below.
    QImage image = blankImage(QSizeF(100, 100), 144);
    QImage picture(1, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0)); // top row red
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    TextFont font(QString(), 40);
    {
        QPainter painter(&image);
        Canvas canvas(painter, QSizeF(100, 100));
        // With smoothing, enlarging two pixels to 20 points would blend red into blue, and the
        // exact colour checks would fail.
        canvas.setSmoothImages(false);
        canvas.drawImage(picture, QRectF(60, 60, 20, 20)); // y 60…80
        canvas.drawLine(Fonts::line(QStringLiteral("T"), font), QPointF(10, 20));
    }
    // Picture: red on top (smaller image row).
    EXPECT_EQ(image.pixel(70 * 2, (100 - 78) * 2), qRgb(255, 0, 0));
    // The picture covers rows 40 to 80 and changes colour at row 60. The samples at y 78 and y 62
    // are rows 44 and 76, two points inside either end.
    EXPECT_EQ(image.pixel(70 * 2, (100 - 62) * 2), qRgb(0, 0, 255));
    // "T": ink stands on the baseline and reaches up to the cap height; its
    // bar (the widest row) is at the top.
    QImage textOnly = image.copy(0, 0, 100, 200);
    // The crop keeps the left 50 points; the picture starts at 60, so only the letter is measured.
    const QRect ink = inkBounds(textOnly);
    EXPECT_NEAR(ink.bottom() + 1, (100 - 20) * 2, 1.5);
    EXPECT_NEAR(ink.top(), (100 - 20 - font.capHeight()) * 2, 1.5);
    auto rowInk = [&](int y) { int n = 0; for (int x = 0; x < 100; ++x) n += qGray(textOnly.pixel(x, y)) < 128; return n; };
    // Compares the bar with the stem, two pixels in from each end to stay off the soft edges. A
    // letter drawn upside down would have the wide row at the bottom and fail.
    EXPECT_GT(rowInk(ink.top() + 2), 3 * rowInk(ink.bottom() - 2));
}

TEST(Canvas, FontMetricsScaleLinearlyWithFractionalSizes)
{
    const TextFont ten(QString(), 10);
    EXPECT_EQ(ten.family(), QStringLiteral("DejaVu Sans"));
    // Sizes that are not whole numbers show up a font that rounds to whole pixel sizes: at 5.3
    // each measure must be 0.53 times the one at 10, not 0.5.
    for (qreal size : {3.0, 5.3, 10.7, 37.25}) {
        const TextFont font = ten.withSize(size);
        const qreal k = size / 10;
        EXPECT_NEAR(font.width(sample), ten.width(sample) * k, 1e-6 * size) << size;
        EXPECT_NEAR(font.ascent(), ten.ascent() * k, 1e-9) << size;
        EXPECT_NEAR(font.descent(), ten.descent() * k, 1e-9) << size;
        EXPECT_NEAR(font.capHeight(), ten.capHeight() * k, 1e-9) << size;
    }
    // DejaVu Sans: cap height 0.729 em, ascent 0.928 em, descent 0.236 em.
    EXPECT_NEAR(ten.capHeight(), 7.29, 0.02);
    EXPECT_NEAR(ten.ascent(), 9.28, 0.02);
    EXPECT_NEAR(ten.descent(), 2.36, 0.02);
    EXPECT_GT(TextFont(QString(), 10, QFont::Bold).width(sample), ten.width(sample));
}

// Design names map to an installed family: its like where that is
// installed, else the family of its kind every machine here has.
TEST(Canvas, FontNamesMapToInstalledFamilies)
{
    EXPECT_EQ(Fonts::family(QString()), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Fonts::family(QStringLiteral("DejaVu Serif")), QStringLiteral("DejaVu Serif"));
    const struct { const char* name; const char* like; const char* always; } cases[] = {
        {"Helvetica", "Liberation Sans", "DejaVu Sans"},
        {"Arial", "Liberation Sans", "DejaVu Sans"},
        {"Times", "Liberation Serif", "DejaVu Serif"},
        {"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
    };
    for (const auto& c : cases) {
        const QString like = QString::fromUtf8(c.like);
        // The expected family is worked out on the machine that runs the test, so the same table
        // holds with and without the Liberation fonts.
        const QString expected = Fonts::isInstalled(like) ? like : QString::fromUtf8(c.always);
        EXPECT_EQ(Fonts::family(QString::fromUtf8(c.name)), expected) << c.name;
        // The comparison above does not show that the fallback family is itself installed; this
        // does.
        EXPECT_TRUE(Fonts::isInstalled(Fonts::family(QString::fromUtf8(c.name)))) << c.name;
        EXPECT_EQ(TextFont(QString::fromUtf8(c.name), 10).family(), expected) << c.name;
    }
}

TEST(Canvas, TextDrawsTheSameWidthOnImagesPdfAndPrinterPages)
{
    // The reference is the advance measured in layout, before any device is involved. Each output
    // then adds its ink width, converted back to points, to the list: two images, the PDF and the
    // printer page, in that order.
    const qreal expected = Fonts::line(sample, TextFont(QString(), sampleSize)).width();
    QList<qreal> widths;
    for (qreal dpi : {203.0, 300.0}) {
        QImage image = blankImage(samplePage, dpi);
        {
            QPainter painter(&image);
            drawSample(painter, samplePage);
        }
        widths.append(inkBounds(image).width() * 72 / dpi);
    }
    QByteArray pdf;
    {
        // Leaving the scope destroys the painter first, then the writer, then the buffer. Ending
        // the painter finishes the document, so the bytes are complete only after this block.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(samplePage, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(1200);
        QPainter painter(&writer);
        drawSample(painter, samplePage);
    }
    // A printer page at 600 dpi, printed to a PDF file.
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        printer.setResolution(600);
        // Puts the origin at the corner of the paper instead of the corner of the printable area.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(samplePage, QPageSize::Point));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&printer);
        drawSample(painter, samplePage);
    }
    QFile printedFile(printed);
    ASSERT_TRUE(printedFile.open(QIODevice::ReadOnly));
    for (const QByteArray& bytes : {pdf, printedFile.readAll()}) {
        auto document = Poppler::Document::loadFromData(bytes);
        ASSERT_TRUE(document);
        document->setRenderHint(Poppler::Document::Antialiasing, true);
        document->setRenderHint(Poppler::Document::TextAntialiasing, true);
        // Both PDFs are turned back into pixels at 600 dpi, whatever resolution they were written
        // at, so their ink is divided by 600 and not by the writer's resolution.
        const QImage rendered = document->page(0)->renderToImage(600, 600);
        widths.append(inkBounds(rendered).width() * 72 / 600.0);
    }

    // Ink is a little narrower than the advance (side bearings), the same everywhere.
    EXPECT_NEAR(widths[0], expected, expected * 0.02);
    // Ink is counted in whole pixels, and one pixel at 203 dpi is 0.35 points, so the outputs can
    // agree only to within a small tolerance, here a thousandth of the width.
    for (qreal w : widths)
        EXPECT_NEAR(w, widths[0], widths[0] * 0.001) << widths[0] << " " << w;
}

TEST(Canvas, LinesBreakAtWordsAndTrailingSpaceHangs)
{
    const TextFont font(QString(), 10);
    const qreal word = font.width(QStringLiteral("alpha"));
    const qreal width = font.width(QStringLiteral("gamma")) + 1; // no two words fit
    ASSERT_LT(width, font.width(QStringLiteral("alpha beta")));
    const auto lines = Fonts::breakParagraph(QStringLiteral("alpha beta gamma"), font, width);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text(), QStringLiteral("alpha "));
    // The natural width leaves out the space at the end of the line, while width() counts it.
    // Alignment uses the natural width, so the space does not push right-aligned or centred text
    // to the left.
    EXPECT_NEAR(lines[0].naturalWidth(), word, 1e-6);
    EXPECT_GT(lines[0].width(), lines[0].naturalWidth());
    EXPECT_NEAR(lines[0].penOffset(1, 100), 100 - word, 1e-6);
    EXPECT_NEAR(lines[0].penOffset(0.5, 100), (100 - word) / 2, 1e-6);
    // A word wider than the width breaks inside, at least one character a line.
    const auto narrow = Fonts::breakParagraph(QStringLiteral("WWW"), font, 1);
    ASSERT_EQ(narrow.size(), 3);
    EXPECT_EQ(narrow[0].text(), QStringLiteral("W"));
    // Breaking measures the same at every size.
    const auto big = Fonts::breakParagraph(QStringLiteral("alpha beta gamma"), font.withSize(31.3), width * 3.13);
    EXPECT_EQ(big.size(), 3);
}

TEST(Canvas, DashesAreInPointsWithFlatCaps)
{
    // At 72 dpi a point is one pixel, so the columns tested below are x positions in points.
    QImage image = blankImage(QSizeF(100, 20), 72);
    {
        QPainter painter(&image);
        Canvas canvas(painter, QSizeF(100, 20));
        // Two points of width centred on y = 10 cover y 9 to 11, which are rows 9 and 10 of the
        // 20, so the row sampled below is fully inked.
        canvas.setLineWidth(2);
        // QPen counts dashes in pen widths. Passed on as they are, 4 and 3 would become 8 and 6
        // points at this width, and column 14 would be dark.
        canvas.setDash(0, {4, 3});
        // The 28 points hold four periods of 7. The last dash runs from 31 to 35 and the last gap
        // from 35 to 38, so column 34 is dark and 36 is not.
        canvas.strokeLine(QPointF(10, 10), QPointF(38, 10));
        canvas.setDash(0, {});
        canvas.strokeLine(QPointF(50, 10), QPointF(60, 10));
    }
    // Row at y = 10 from the bottom: on 10…14, off 14…17, on 17…21, …; nothing before 10.
    const int row = 10;
    auto dark = [&](int x) { return qGray(image.pixel(x, row)) < 128; };
    EXPECT_FALSE(dark(9));
    EXPECT_TRUE(dark(10));
    EXPECT_TRUE(dark(13));
    EXPECT_FALSE(dark(14));
    EXPECT_FALSE(dark(16));
    EXPECT_TRUE(dark(17));
    EXPECT_TRUE(dark(34));
    EXPECT_FALSE(dark(36));
    // Flat caps: a solid line from 50 to 60 covers exactly those points.
    EXPECT_FALSE(dark(49));
    EXPECT_TRUE(dark(50));
    EXPECT_TRUE(dark(59));
    EXPECT_FALSE(dark(60));
}

TEST(Canvas, StateSavesAndRestoresColoursAndTransform)
{
    QImage image = blankImage(QSizeF(10, 10), 72);
    QPainter painter(&image);
    Canvas canvas(painter, QSizeF(10, 10));
    // A new canvas already has a transform that turns y upwards, so the restored one is compared
    // with this and not with the identity.
    const QTransform before = canvas.transform();
    canvas.save();
    canvas.setFill(Qt::red);
    canvas.setLineWidth(3);
    canvas.translate(2, 3);
    canvas.restore();
    EXPECT_EQ(canvas.fill(), QColor(Qt::black));
    EXPECT_EQ(canvas.lineWidth(), 1);
    EXPECT_EQ(canvas.transform(), before);
}

TEST(Canvas, AbuttingRectanglesFillWithoutSeams)
{
    QImage image = blankImage(QSizeF(30, 10), 72);
    {
        QPainter painter(&image);
        Canvas canvas(painter, QSizeF(30, 10));
        // Edges between pixels, as when symbols snapped for 203 dpi land on a 72-dpi picture.
        canvas.fillRects({QRectF(2, 2.5, 10.3, 3.3), QRectF(12.3, 2.5, 10.4, 3.3), QRectF(2, 5.8, 20.7, 2.2)});
    }
    EXPECT_EQ(qGray(image.pixel(12, 10 - 4)), 0);  // across the vertical edge at 12.3
    EXPECT_EQ(qGray(image.pixel(10, 10 - 6)), 0);  // across the horizontal edge at 5.8
}

// Scripts no font covers: Qt sets them in a font that is no font. They draw
// as missing-glyph boxes where the layout put them, on a picture, on a PDF
// page and from a list recorded on another thread, and the text around
// them as usual.
TEST(Canvas, ScriptsWithoutAFontDrawAsBoxes)
{
    const QSizeF page(400, 40);
    const TextFont font(QString(), 20);
    const QPointF origin(10, 15);
    const qreal dpi = 144;
    for (const TestSupport::UncoveredScript& c : TestSupport::uncoveredScripts()) {
        // The test means something only while no installed font has the script, so a machine with
        // such a font fails here with the script's name.
        ASSERT_FALSE(TestSupport::hasFontFor(c)) << "a font covers " << c.script;
        const QString text = QStringLiteral("Asha ") + c.name + QStringLiteral(" Rao");
        const TextLine line = Fonts::line(text, font);
        const qreal before = font.width(QStringLiteral("Asha "));
        const qreal after = font.width(QStringLiteral(" Rao"));
        // Makes sure the name takes up more than 20 points, one em at this size, so that the
        // region searched for boxes below is not empty.
        ASSERT_GT(line.width(), before + after + 20) << c.script;
        const auto draw = [&](Canvas& canvas) { canvas.drawLine(line, origin); };

        QImage onPicture = blankImage(page, dpi);
        {
            QPainter painter(&onPicture);
            Canvas canvas(painter, page);
            draw(canvas);
        }
        DisplayList list;
        // The line is laid out on this thread and recorded on the other. The join comes before the
        // replay, so the list is never used by two threads at once.
        std::thread([&] {
            Canvas recording(list, page);
            draw(recording);
        }).join();
        QImage replayed = blankImage(page, dpi);
        {
            QPainter painter(&replayed);
            Canvas canvas(painter, page);
            list.replay(canvas);
        }
        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setPageSize(QPageSize(page, QPageSize::Point));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            Canvas canvas(painter, page);
            draw(canvas);
        }
        auto document = Poppler::Document::loadFromData(pdf);
        ASSERT_TRUE(document) << c.script;
        const QImage fromPdf = document->page(0)->renderToImage(dpi, dpi);

        const qreal k = dpi / 72;
        // The span between the two words in pixels, drawn in by a point at each end so that ink
        // from the neighbouring letters is not taken for a box.
        const QRect boxes(qRound((origin.x() + before + 1) * k), 0,
                          qRound((line.width() - before - after - 2) * k), onPicture.height());
        for (const auto& [output, image] :
             {std::pair{"picture", onPicture}, std::pair{"replayed", replayed}, std::pair{"pdf", fromPdf}}) {
            const QRect ink = inkBounds(image);
            EXPECT_NEAR(ink.left() / k, origin.x(), 3) << c.script << " " << output;
            EXPECT_NEAR((ink.right() + 1) / k, origin.x() + line.width(), 3) << c.script << " " << output;
            // A script that was skipped instead of boxed would leave its gap blank, although both
            // ends of the line would still be in place.
            EXPECT_FALSE(inkBounds(image.copy(boxes)).isNull()) << c.script << " " << output;
        }
    }
}

// Punctuation, spaces and digits next to a script no font covers belong to
// the text around them: drawn from the line's font, not as boxes.
TEST(Canvas, PunctuationBesideScriptsWithoutAFontIsNoBox)
{
    const TextFont font(QString(), 20);
    QFont reference(font.family());
    reference.setPixelSize(100);
    const QRawFont face = QRawFont::fromFont(reference);
    // Glyph indexes do not depend on the size, so any size of the face will do. Index 0 is the
    // missing glyph, which is also the answer for an empty result.
    const auto glyphOf = [&](QChar c) { return face.glyphIndexesForString(QString(c)).value(0); };
    for (const TestSupport::UncoveredScript& c : TestSupport::uncoveredScripts()) {
        ASSERT_FALSE(TestSupport::hasFontFor(c)) << "a font covers " << c.script;
        const QString text = QStringLiteral("Asha ") + c.name + QStringLiteral(", 12 (") + c.name + QStringLiteral(")!");
        const auto glyphsOf = [&](const QString& t) {
            QList<quint32> drawn;
            for (const Glyphs::Run& run : Glyphs::of(Fonts::line(t, font)).runs)
                drawn += run.indexes;
            return drawn;
        };
        const QList<quint32> drawn = glyphsOf(text);
        for (const QChar mark : {u',', u'1', u'2', u'(', u')', u'!'}) {
            // If the font lacked the mark, its index would be 0, and the check below would be met
            // by any box.
            ASSERT_NE(glyphOf(mark), 0u);
            EXPECT_TRUE(drawn.contains(glyphOf(mark))) << c.script << " " << QString(mark).toStdString();
        }
        // The letters of the script are still boxes, as many as the name
        // alone has.
        EXPECT_GT(glyphsOf(c.name).count(0u), 0) << c.script;
        // The text holds the name twice. A space, digit or bracket that turned into a box would
        // push the count above double.
        EXPECT_EQ(drawn.count(0u), 2 * glyphsOf(c.name).count(0u)) << c.script;
    }
}

TEST(Canvas, LargeLettersCutIntoPiecesFillTheSamePixels)
{
    struct Case {
        const char* why;
        QString text;
        bool bold, italic;
        QTransform toDevice;
        bool cut; // whether the run comes in more than one piece
        bool backOverTheStart = false; // the last letter drawn over the first
        qreal spacing = 1;             // of each letter's advance
    };
    // Enlarges 8.33 times, so the 14-pixel letters come to about 117 device pixels; at 203 dpi
    // they are only about 39.
    const QTransform at600 = QTransform::fromScale(600 / 72.0, 600 / 72.0);
    // In the quarter turn, the shift of 700 brings the text back onto the image: the rotation
    // sends the baseline at y 20 to x -166.7, and the shift moves it to 533.3.
    const Case cases[] = {
        {"a line of large letters", QStringLiteral("Use by 14 Jun 2027"), true, false, at600, true},
        {"kerned and touching letters", QStringLiteral("AVAWAY TTT ffi WAV"), true, false, at600, true},
        {"italic letters leaning over the next", QStringLiteral("ffff Wyf jjj"), false, true, at600, true},
        {"turned a quarter", QStringLiteral("Made on 16 Dec"), false, false,
         QTransform().translate(700, 0).rotate(90).scale(600 / 72.0, 600 / 72.0), true},
        {"a letter back over the start", QStringLiteral("Brown Sugar"), true, false, at600, false, true},
        {"letters drawn over each other", QStringLiteral("ooo  ooo"), true, false, at600, true, false, 0.6},
        {"small enough for the glyph cache", QStringLiteral("Use by 14 Jun 2027"), true, false,
         QTransform::fromScale(203 / 72.0, 203 / 72.0), false},
    };
    for (const Case& c : cases) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(c.bold);
        font.setItalic(c.italic);
        font.setPixelSize(14);
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid()) << c.why;
        const QList<quint32> indexes = raw.glyphIndexesForString(c.text);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes, QRawFont::KernedAdvances);
        QList<QPointF> positions;
        QPointF pen(4, 20);
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            // In the case that goes back over the start, the last glyph lands at x 5, one unit
            // right of the first.
            positions.append(c.backOverTheStart && i + 1 == indexes.size() ? QPointF(5, 20) : pen);
            pen += advances[i] * c.spacing;
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);

        const QList<QGlyphRun> pieces = glyphPieces(run, c.toDevice);
        EXPECT_EQ(pieces.size() > 1, c.cut) << c.why << " " << pieces.size();
        QList<quint32> joined;
        for (const QGlyphRun& piece : pieces)
            joined += piece.glyphIndexes();
        // Joined in order, the pieces must give back the run's glyphs, with none lost, doubled or
        // moved.
        EXPECT_EQ(joined, indexes) << c.why;

        QImage whole(1400, 800, QImage::Format_RGB32);
        whole.fill(Qt::white);
        // Both images start from the same white pixels; the copy is shared until the first painter
        // writes to it.
        QImage cut = whole;
        for (QImage* image : {&whole, &cut}) {
            QPainter painter(image);
            painter.setTransform(c.toDevice);
            painter.setPen(QColor(46, 125, 50));
            if (image == &whole)
                painter.drawGlyphRun(QPointF(), run);
            else
                for (const QGlyphRun& piece : pieces)
                    painter.drawGlyphRun(QPointF(), piece);
        }
        // Two blank images would also be equal, so the whole run must have left ink for the
        // comparison to count.
        EXPECT_NE(inkBounds(whole), QRect()) << c.why;
        EXPECT_TRUE(cut == whole) << c.why;
    }
}
