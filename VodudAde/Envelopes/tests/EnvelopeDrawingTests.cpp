// What the envelope drawing puts where: motifs as recorded shapes, text
// blocks and pages read back from PDFs, the printer page's feed and nudge,
// the alignment sheet and the preview picture.
#include "EnvelopeTestSupport.h"
#include "Envelopes/EnvelopeExport.h"
#include "Envelopes/EnvelopeLayout.h"
#include "Envelopes/EnvelopeRenderer.h"
#include "Output/PdfPages.h"
#include "TestSupport/UncoveredScripts.h"

#include <QColorSpace>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace VodudAde;
using namespace VodudAde::EnvelopeTest;

namespace {

// The envelope in points, 72 to the inch: 7.25 by 5.25 inches. The motif square starts at the
// margin, 0.065 × 378 = 24.57, and its side is 64, so its centre lies at 24.57 + 32 = 56.57. The
// motif tests state their expected positions as fractions of that side, measured from this centre
// or from the square's corner.
const QSizeF a7(522, 378);
const QRectF a7Motif(24.57, 24.57, 64, 64);

// The tolerance applies to each coordinate by itself, not to the distance, so a failure names the
// axis that is off.
void expectPoint(QPointF got, QPointF expected, double tolerance, const char* why)
{
    EXPECT_NEAR(got.x(), expected.x(), tolerance) << why;
    EXPECT_NEAR(got.y(), expected.y(), tolerance) << why;
}

// Records the motif drawn into a7Motif and returns its shapes in drawing order. The tests pick
// shapes by index, so changing the order in which a motif draws its parts breaks them even when
// the picture looks the same.
QList<Shape> motif(EnvelopeMotif which, const LabelColor& color = EnvelopeDesign::berry)
{
    return record(a7, [&](Canvas& canvas) { EnvelopeRenderer::drawMotif(which, a7Motif, color, canvas); });
}

// Meant for filled shapes; strokes are compared by their pen colour instead.
QColor fillOf(const Shape& shape) { return shape.brush.color(); }

// Size and motif keep their defaults. The tests measure the result against the A7 layout, so the
// default size has to stay A7, and the preview test needs a default motif that leaves no ink.
// Naming the font keeps the measured words independent of the system's default family.
EnvelopeDesign designWith(ReturnPlacement placement, bool boldName = false)
{
    EnvelopeDesign design;
    design.fontFamily = "DejaVu Sans";
    design.returnPlacement = placement;
    design.boldName = boldName;
    return design;
}

// True when every word lies inside the box, within `slack` points.
bool inside(const QList<Word>& words, const QRectF& box, double slack)
{
    // The slack allows for word boxes that reach slightly past the box the text was fitted to. An
    // empty list counts as inside, so a count of the words has to go with this check for it to
    // prove anything.
    const QRectF grown = box.adjusted(-slack, -slack, slack, slack);
    for (const Word& word : words)
        if (!grown.contains(word.box))
            return false;
    return true;
}

// Matches whole words exactly, punctuation included: "Springfield," needs its comma. The result
// keeps the order of the page, not that of `texts`, and a word found twice is returned twice,
// which is why the tests compare counts.
QList<Word> wordsIn(const QList<Word>& words, const QStringList& texts)
{
    QList<Word> out;
    for (const Word& word : words)
        if (texts.contains(word.text))
            out.append(word);
    return out;
}

// The two blocks share no word, so a word read back from a page tells which block it came from.
// Keep it that way when changing the texts.
const QStringList addressLines{"Jane Doe", "12 Main St", "Springfield, IL 62704"};
const QStringList returnLines{"Sam Roe", "3 Oak Ave", "Shelbyville, MO 65401"};

} // namespace

TEST(EnvelopeMotifs, A7Geometry)
{
    EXPECT_TRUE(motif(EnvelopeMotif::none).isEmpty());

    const auto snowflake = motif(EnvelopeMotif::snowflake);
    ASSERT_EQ(snowflake.size(), 1);
    const Shape& flake = snowflake[0];
    EXPECT_TRUE(flake.isStroke());
    // The pen scales with the motif: 0.045 × 64 = 2.88.
    EXPECT_NEAR(flake.pen.widthF(), 2.88, 1e-9);
    EXPECT_EQ(flake.pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(flake.pen.joinStyle(), Qt::RoundJoin);
    // Each segment is a move followed by a line, so even elements are starts and odd ones are
    // ends. Elements 0 and 1 are the first spoke, which runs 0.46 × 64 = 29.44 from the centre
    // towards larger y, that is upwards.
    ASSERT_EQ(flake.path.elementCount(), 60) << "30 segments";
    expectPoint(flake.path.elementAt(0), {56.57, 56.57}, 1e-9, "snowflake centre");
    expectPoint(flake.path.elementAt(1), {56.57, 86.01}, 1e-9, "first spoke end");
    // Elements 2 and 3 form one of the longer branches, 0.18 × 64 = 11.52; elements 6 and 7 one of
    // the shorter, 0.12 × 64 = 7.68.
    const QPointF branchStart = flake.path.elementAt(2);
    EXPECT_NEAR(QLineF(branchStart, flake.path.elementAt(3)).length(), 11.52, 1e-9);
    EXPECT_NEAR(QLineF(flake.path.elementAt(6), flake.path.elementAt(7)).length(), 7.68, 1e-9);

    const auto star = motif(EnvelopeMotif::star);
    ASSERT_EQ(star.size(), 1);
    EXPECT_TRUE(star[0].isFill());
    // The tip is 0.48 × 64 = 30.72 above the centre. The next element is an inner corner, 0.2 × 64
    // = 12.8 from the centre.
    expectPoint(star[0].path.elementAt(0), {56.57, 87.29}, 1e-9, "star tip");
    EXPECT_NEAR(QLineF(QPointF(56.57, 56.57), star[0].path.elementAt(1)).length(), 12.8, 1e-9);
    EXPECT_EQ(star[0].path.fillRule(), Qt::WindingFill);

    const auto heart = motif(EnvelopeMotif::heart);
    ASSERT_EQ(heart.size(), 1);
    // The heart points down: its tip is 0.08 × 64 = 5.12 above the square's lower edge, on the
    // vertical centre line.
    expectPoint(heart[0].path.elementAt(0), {56.57, 29.69}, 1e-9, "heart tip");
    // controlPointRect() covers the Bézier control points, which may lie beyond the curve itself.
    // Clamping them to the square would change the heart's outline.
    EXPECT_GT(heart[0].path.controlPointRect().right(), maxX(a7Motif)) << "control points outside; nothing clipped";

    const auto tree = motif(EnvelopeMotif::tree);
    ASSERT_EQ(tree.size(), 1);
    // With y running up, QRectF's top() is the smallest y and so the lower edge of the tree, and
    // bottom() is its upper edge. The sides are inset by 0.025 × 64 = 1.6; the height runs from
    // 0.04 × 64 = 2.56 to 0.98 × 64 = 62.72.
    const QRectF treeBounds = tree[0].path.boundingRect();
    EXPECT_NEAR(treeBounds.left(), 24.57 + 1.6, 1e-9);
    EXPECT_NEAR(treeBounds.right(), 24.57 + 62.4, 1e-9);
    EXPECT_NEAR(treeBounds.top(), 24.57 + 2.56, 1e-9) << "the trunk's foot";
    EXPECT_NEAR(treeBounds.bottom(), 24.57 + 62.72, 1e-9) << "the top tier's tip";

    const auto ornament = motif(EnvelopeMotif::ornament, EnvelopeDesign::gold);
    ASSERT_EQ(ornament.size(), 3) << "ball and cap, hanger, band";
    // Ball and hanger take the motif's colour, while the band is white at 85 % opacity whatever
    // colour was asked for.
    EXPECT_EQ(fillOf(ornament[0]), EnvelopeDesign::gold.qColor());
    EXPECT_EQ(ornament[1].pen.color(), EnvelopeDesign::gold.qColor());
    EXPECT_EQ(ornament[2].pen.color(), QColor::fromRgbF(1, 1, 1, 0.85));
}

TEST(EnvelopeMotifs, HollyColours)
{
    const QColor pine = EnvelopeDesign::pine.qColor();
    const QColor berry = EnvelopeDesign::berry.qColor();
    // Berry is the one colour here whose leaves are drawn in another, pine, so that leaves and
    // berries stay apart. The other three cases keep their own colour for the leaves, including
    // the last, which is given by its components.
    const struct {
        LabelColor motif;
        QColor leaves;
    } cases[] = {{EnvelopeDesign::berry, pine}, {EnvelopeDesign::pine, pine}, {LabelColor::black, Qt::black},
                 {LabelColor(0.74, 0.13, 0.180001), LabelColor(0.74, 0.13, 0.180001).qColor()}};
    for (const auto& c : cases) {
        const auto shapes = motif(EnvelopeMotif::holly, c.motif);
        // The drawing order is leaf, its veins, leaf, its veins, berries. Index 2 is therefore the
        // second leaf and index 4 the berries, which stay berry red even when the motif is black.
        ASSERT_EQ(shapes.size(), 5) << "two leaves with their veins, the berries";
        EXPECT_EQ(fillOf(shapes[0]), c.leaves);
        EXPECT_EQ(fillOf(shapes[2]), c.leaves);
        EXPECT_EQ(shapes[1].pen.color(), QColor::fromRgbF(1, 1, 1, 0.7));
        EXPECT_EQ(fillOf(shapes[4]), berry);
    }
    // The right leaf is turned 30 degrees about (c.x + 0.22 s, c.y + 0.1 s).
    const auto shapes = motif(EnvelopeMotif::holly);
    // In numbers, the turning centre is (56.57 + 14.08, 56.57 + 6.4) = (70.65, 62.97).
    const QPointF centre(56.57 + 0.22 * 64, 56.57 + 0.1 * 64);
    // Before the turn the leaf starts 0.26 × 64 = 16.64 to the left of its centre. Turning by 30
    // degrees takes that to 14.41 left and 8.32 down, so the start lands at about (56.24, 54.65).
    const QPointF tip = shapes[2].path.elementAt(0);
    expectPoint(tip, centre + QPointF(-0.26 * 64 * std::cos(M_PI / 6), -0.26 * 64 * std::sin(M_PI / 6)), 1e-9,
                "right leaf start");
    // topLeft() holds the smallest x and y, which is the lower left corner here: (56.57 - 10.88,
    // 56.57 - 12.8) = (45.69, 43.77).
    const QRectF berries = shapes[4].path.boundingRect();
    expectPoint(berries.topLeft(), {56.57 - 0.17 * 64, 56.57 - 0.2 * 64}, 1e-9, "berries' lower left");
}

TEST(EnvelopePage, FeedAndNudge)
{
    // A 10 × 20 rectangle at the envelope's lower left corner, on the page.
    auto placed = [](const EnvelopePrinterSetup& setup) {
        // The recording canvas has the size of the paper for this feed, while drawPage gets the
        // envelope's own size and moves and turns the drawing onto that paper. An empty rectangle
        // comes back if nothing was drawn, which then fails the size comparison.
        const auto shapes = record(EnvelopeGeometry::paper(a7, setup.feed), [&](Canvas& canvas) {
            EnvelopeRenderer::drawPage(a7, setup, canvas, [](Canvas& c) { c.fillRect(QRectF(0, 0, 10, 20)); });
        });
        return shapes.isEmpty() ? QRectF() : shapes[0].path.boundingRect();
    };
    // A positive second nudge moves the drawing down, so 3 gives y = -3. Turned left, a point (x,
    // y) goes to (378 - y, x): the rectangle's 20 points of height become x from 358 to 378.
    // Turned right it goes to (y, 522 - x). The nudge counts along the envelope's own axes, before
    // the turn: with 2 and 3, turned left gives (378 - (y - 3), x + 2), hence a corner at (361,
    // 2).
    const struct {
        EnvelopePrinterSetup setup;
        QRectF rect;
    } cases[] = {
        {{EnvelopeFeed::wide, 0, 0}, {0, 0, 10, 20}},
        {{EnvelopeFeed::wide, 2, 3}, {2, -3, 10, 20}},
        {{EnvelopeFeed::turnedLeft, 0, 0}, {358, 0, 20, 10}},
        {{EnvelopeFeed::turnedRight, 0, 0}, {0, 512, 20, 10}},
        {{EnvelopeFeed::turnedLeft, 2, 3}, {361, 2, 20, 10}},
    };
    for (const auto& c : cases) {
        const QRectF got = placed(c.setup);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call.
        expectPoint(got.topLeft(), c.rect.topLeft(), 1e-9, rawValue(c.setup.feed).toUtf8().constData());
        expectPoint(QPointF(got.width(), got.height()), QPointF(c.rect.width(), c.rect.height()), 1e-9, "size");
    }
}

// Printer pages: the words of the address, mapped back from the page through
// the feed and the nudge, lie in the address box.
TEST(EnvelopePage, WordsThroughFeedAndNudge)
{
    const EnvelopeLayout layout(a7);
    const EnvelopeDesign design = designWith(ReturnPlacement::front);
    for (EnvelopeFeed feed : allCases<EnvelopeFeed>()) {
        // Two different amounts with opposite signs, so exchanged axes or a flipped sign do not
        // cancel out.
        const EnvelopePrinterSetup setup{feed, 5, -7};
        // The page is made in the paper's size for the feed; the nested callback draws the front
        // in plain envelope coordinates and knows nothing of the turn.
        const auto pdf = PdfPages::make(EnvelopeGeometry::paper(a7, feed), 1, [&](std::int64_t, Canvas& canvas) {
            EnvelopeRenderer::drawPage(a7, setup, canvas, [&](Canvas& c) {
                EnvelopeRenderer::drawFront(addressLines, returnLines, design, a7, c);
            });
        });
        ASSERT_TRUE(pdf.has_value());
        const PdfFacts facts = inspect(*pdf);
        EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
        ASSERT_EQ(facts.words.size(), 1);
        // Undoes feed and nudge with the same geometry the printer setup describes, so this test
        // shows that page and transform agree. The absolute positions are pinned by FeedAndNudge
        // above. Shifts and quarter turns keep a word's box upright, so mapRect() loses nothing.
        const QTransform back = EnvelopeGeometry::transform(a7, setup).inverted();
        QList<Word> mapped;
        for (const Word& word : facts.words[0])
            mapped.append({word.text, back.mapRect(word.box)});
        const QList<Word> address = wordsIn(mapped, {"Jane", "Doe", "Main", "Springfield,", "62704"});
        EXPECT_EQ(address.size(), 5) << rawValue(feed).toStdString();
        EXPECT_TRUE(inside(address, layout.addressBox, 1)) << rawValue(feed).toStdString();
        const QList<Word> sender = wordsIn(mapped, {"Sam", "Roe", "Oak", "Shelbyville,"});
        EXPECT_EQ(sender.size(), 4);
        EXPECT_TRUE(inside(sender, layout.returnBox, 1)) << rawValue(feed).toStdString();
    }
}

TEST(EnvelopeAlignmentSheet, MarksOfTwoSizes)
{
    // The dashed box lies 18 points inside each edge. Ticks stand 9 points apart with both ends
    // counted: 486 / 9 + 1 = 55 along the A7 width and 342 / 9 + 1 = 39 up its side. Those at
    // whole multiples of 72 are long: 486 holds 0 to 6 times 72, which makes 7, and 342 holds 0 to
    // 4, which makes 5.
    const struct {
        QSizeF size;
        QRectF dashed;
        int top, topLong, side, sideLong;
        double textSize;
    } cases[] = {
        {{522, 378}, {18, 18, 486, 342}, 55, 7, 39, 5, 8},
        {{684, 297}, {18, 18, 648, 261}, 73, 10, 30, 4, 7.425},
    };
    for (const auto& c : cases) {
        const auto shapes = record(c.size, [&](Canvas& canvas) {
            EnvelopeRenderer::drawAlignmentSheet(c.size, EnvelopePrinterSetup::standard, LengthUnit::inches, "Title",
                                                 canvas);
        });
        // The checks below read indexes 0 to 5, so fewer shapes must end the test here. The
        // sheet's text may add more.
        ASSERT_GE(shapes.size(), 6);
        // The dashed box: 4 on, 3 off at 0.75, in pen widths.
        EXPECT_EQ(shapes[0].path.boundingRect(), c.dashed);
        EXPECT_EQ(shapes[0].pen.widthF(), 0.75);
        EXPECT_EQ(shapes[0].pen.dashPattern(), (QList<qreal>{4 / 0.75, 3 / 0.75}));
        // The ticks, one path: count them by length and edge.
        const QPainterPath& ticks = shapes[1].path;
        EXPECT_EQ(shapes[1].pen.style(), Qt::SolidLine);
        int top = 0, topLong = 0, side = 0, sideLong = 0;
        // A tick is a move and a line, two elements, so the loop steps by two.
        for (int i = 0; i + 1 < ticks.elementCount(); i += 2) {
            const QLineF tick(ticks.elementAt(i), ticks.elementAt(i + 1));
            // A vertical tick belongs to a horizontal edge and is counted under `top`. The long
            // ones are told apart by their exact length of 8.
            const bool vertical = tick.dx() == 0;
            (vertical ? top : side) += 1;
            if (tick.length() == 8)
                (vertical ? topLong : sideLong) += 1;
        }
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(topLong, c.topLong);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(sideLong, c.sideLong);
        // The centre mark reaches 10 points each way from the middle; on A7 it fills (251, 179,
        // 20, 20).
        EXPECT_EQ(shapes[2].path.boundingRect(), QRectF(c.size.width() / 2 - 10, c.size.height() / 2 - 10, 20, 20));
        const EnvelopeLayout layout(c.size);
        // The sheet has to outline the very boxes the layout gives to the front; otherwise a sheet
        // that lines up would say nothing about where addresses print.
        EXPECT_EQ(shapes[3].path.boundingRect(), layout.returnBox);
        EXPECT_EQ(shapes[3].pen.color(), QColor::fromRgbF(0.45, 0.45, 0.45));
        EXPECT_EQ(shapes[4].path.boundingRect(), layout.stampBox);
        EXPECT_EQ(shapes[5].path.boundingRect(), layout.addressBox);
    }
}

TEST(EnvelopeAlignmentSheet, TextOnAPdfPage)
{
    const QString title = QString::fromUtf8("Alignment sheet: A7 (7.25 × 5.25 in)");
    const auto pdf = PdfPages::make(a7, 1, [&](std::int64_t, Canvas& canvas) {
        EnvelopeRenderer::drawAlignmentSheet(a7, EnvelopePrinterSetup::standard, LengthUnit::inches, title, canvas);
    });
    ASSERT_TRUE(pdf.has_value());
    const PdfFacts facts = inspect(*pdf);
    ASSERT_EQ(facts.words.size(), 1);
    QStringList text;
    for (const Word& word : facts.words[0]) {
        text.append(word.text);
        EXPECT_TRUE(QRectF(QPointF(), a7).contains(word.box)) << word.text.toStdString();
    }
    // The expected phrases span several words, so the words are joined with plain blanks in the
    // order they were read.
    const QString all = text.join(u' ');
    // Compatibility normalisation folds characters such as a no-break space into their plain form,
    // so the phrase can match text joined with plain blanks.
    for (const char* expected : {"Alignment sheet: A7", "should sit 1/4 in (6 mm) from every edge.", "No nudge.",
                                 "print this again.", "Return address", "Stamp", "Address"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected).normalized(QString::NormalizationForm_KC)))
            << expected << " in " << all.toStdString();
}

TEST(EnvelopeFront, BlocksLandInTheirBoxes)
{
    const EnvelopeLayout layout(a7);
    // The return block appears on the front when the placement says so and there are lines to
    // draw; either condition failing leaves it out without disturbing the address.
    const struct {
        ReturnPlacement placement;
        QStringList returns;
        bool returnOnFront;
    } cases[] = {
        {ReturnPlacement::front, returnLines, true},
        {ReturnPlacement::backFlap, returnLines, false},
        {ReturnPlacement::none, returnLines, false},
        {ReturnPlacement::front, {}, false},
    };
    for (const auto& c : cases) {
        const auto pdf = EnvelopeExport::pdf({addressLines}, c.returns, designWith(c.placement), false);
        ASSERT_TRUE(pdf.has_value());
        const PdfFacts facts = inspect(*pdf);
        ASSERT_EQ(facts.words.size(), 1);
        const QList<Word> address = wordsIn(facts.words[0], {"Jane", "Doe", "12", "Main", "St", "Springfield,", "IL",
                                                             "62704"});
        EXPECT_EQ(address.size(), 8);
        EXPECT_TRUE(inside(address, layout.addressBox, 1));
        const QList<Word> back = wordsIn(facts.words[0], {"Sam", "Roe", "Oak", "Shelbyville,"});
        EXPECT_EQ(back.size(), c.returnOnFront ? 4 : 0) << rawValue(c.placement).toStdString();
        EXPECT_TRUE(inside(back, layout.returnBox, 1));
        // The address block is centred vertically in its box.
        const double top = wordsIn(address, {"Jane"})[0].box.bottom();
        // As y runs up, bottom() of the first line's word is its upper edge and top() of the last
        // line's word its lower edge. Their middle should be that of the address box, about 45 +
        // 207.93 / 2 = 148.97. The tolerance leaves room for word boxes that do not match the line
        // heights exactly.
        const double bottom = wordsIn(address, {"62704"})[0].box.top();
        EXPECT_NEAR((top + bottom) / 2, midY(layout.addressBox), 2.5);
    }
}

TEST(EnvelopeFront, CenteredBlockSharesOneStart)
{
    const EnvelopeLayout layout(a7);
    const auto pdf = EnvelopeExport::pdf({addressLines}, {}, designWith(ReturnPlacement::front), false);
    ASSERT_TRUE(pdf.has_value());
    // value(0) gives an empty list when there is no page, which the count of starts then reports.
    const QList<Word> words = inspect(*pdf).words.value(0);
    const QList<Word> starts = wordsIn(words, {"Jane", "12", "Springfield,"});
    ASSERT_EQ(starts.size(), 3);
    EXPECT_NEAR(starts[0].box.left(), starts[1].box.left(), 1);
    EXPECT_NEAR(starts[0].box.left(), starts[2].box.left(), 1);
    // The city line is the widest of the three, so its extent is the block's width. The block is
    // centred as a whole and its lines start together: for a width of 200 the start would be
    // 276.66 - 100 = 176.66.
    const double widest = wordsIn(words, {"62704"})[0].box.right() - starts[2].box.left();
    EXPECT_NEAR(starts[0].box.left(), midX(layout.addressBox) - widest / 2, 1);
}

TEST(EnvelopeFlap, LinesCentredAtMostTheStartSize)
{
    const EnvelopeLayout layout(a7);
    // Two addresses ask for two flap pages, both with the same return lines. The last argument
    // chooses the flaps, and the return address is drawn there although the design places it on
    // the front.
    const auto pdf = EnvelopeExport::pdf({addressLines, addressLines}, returnLines, designWith(ReturnPlacement::front),
                                         true);
    ASSERT_TRUE(pdf.has_value());
    const PdfFacts facts = inspect(*pdf);
    ASSERT_EQ(facts.words.size(), 2);
    for (const QList<Word>& page : facts.words) {
        EXPECT_TRUE(wordsIn(page, {"Jane"}).isEmpty()) << "a back flap has no address";
        EXPECT_TRUE(inside(page, layout.flapBox, 1));
        // On the flap each line is centred by itself, unlike the address block with its common
        // start. First and last word give a line's extent, since wordsIn() keeps the order of the
        // page.
        for (const QStringList& line : {QStringList{"Sam", "Roe"}, QStringList{"3", "Oak", "Ave"},
                                        QStringList{"Shelbyville,", "MO", "65401"}}) {
            const QList<Word> words = wordsIn(page, line);
            ASSERT_EQ(words.size(), line.size());
            EXPECT_NEAR((words.first().box.left() + words.last().box.right()) / 2, midX(layout.flapBox), 1);
        }
    }
    EXPECT_EQ(facts.words[0].size(), facts.words[1].size());
}

TEST(EnvelopePreview, PixelSizesAndBackground)
{
    EnvelopeDesign design = designWith(ReturnPlacement::front);
    // Scale 2 means two pixels a point: 522 × 2 = 1044 by 378 × 2 = 756.
    const auto picture = EnvelopeRenderer::image(addressLines, returnLines, design, false, 2);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->size(), QSize(1044, 756));
    EXPECT_EQ(picture->format(), QImage::Format_RGB32);
    EXPECT_EQ(picture->colorSpace(), QColorSpace(QColorSpace::SRgb));
    const EnvelopeLayout layout(a7);
    int inked = 0;
    for (int y = 0; y < picture->height(); ++y) {
        for (int x = 0; x < picture->width(); ++x) {
            // Pixel rows run down from the top; the layout's y runs up.
            const QPointF point((x + 0.5) / 2, (picture->height() - y - 0.5) / 2);
            // Anything not pure white counts as ink, so faint smoothed edges of letters must lie
            // within the boxes too.
            if (picture->pixel(x, y) != qRgb(255, 255, 255)) {
                ++inked;
                EXPECT_TRUE(layout.addressBox.contains(point) || layout.returnBox.contains(point))
                    << x << "," << y;
            }
        }
    }
    // Without a minimum of ink, an entirely white picture would pass the loop above.
    EXPECT_GT(inked, 1000);

    // The height is a half as well, 283.5, and becomes 284; cutting off the fraction would lose a
    // row and a column.
    EXPECT_EQ(EnvelopeRenderer::image(addressLines, {}, design, false, 0.75)->size(), QSize(392, 284))
        << "391.5 rounds away from zero";
    // Unusable scales give no picture instead of an empty or distorted one. 1e9 would need 522
    // billion pixels across, far more than an int can hold.
    for (double scale : {0.0, -1.0, double(NAN), double(INFINITY), 1e9})
        EXPECT_FALSE(EnvelopeRenderer::image(addressLines, {}, design, false, scale).has_value()) << scale;

    const auto blank = EnvelopeRenderer::image(addressLines, {}, design, true, 1);
    ASSERT_TRUE(blank.has_value());
    bool white = true;
    for (int y = 0; y < blank->height() && white; ++y)
        for (int x = 0; x < blank->width() && white; ++x)
            white = blank->pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(white) << "a back flap without return lines is plain white";
}

TEST(EnvelopeExportPdf, PagesBoxesAndInfo)
{
    // An empty list of envelopes is an error, not a document without pages.
    EXPECT_FALSE(EnvelopeExport::pdf({}, returnLines, EnvelopeDesign(), false).has_value());

    // DL is a metric size, 220 by 110 mm, so its points are rounded to three places and the page
    // boxes are compared within 0.001.
    const struct {
        const char* sizeID;
        QSizeF page;
    } sizes[] = {{"A7", {522, 378}}, {"DL", {623.622, 311.811}}, {"10", {684, 297}}};
    for (const auto& s : sizes) {
        EnvelopeDesign design = designWith(ReturnPlacement::front);
        design.sizeID = s.sizeID;
        design.motif = EnvelopeMotif::holly;
        const QList<QStringList> envelopes{{"First Person", "1 A St", "Town"}, {"Second Person", "2 B St", "Town"},
                                           {"Third Person", "3 C St", "Town"}};
        const auto pdf = EnvelopeExport::pdf(envelopes, returnLines, design, false);
        // The message is evaluated when the assertion fails, so error() is not called on a
        // successful result.
        ASSERT_TRUE(pdf.has_value()) << pdf.error().toStdString();
        const PdfFacts facts = inspect(*pdf);
        EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
        EXPECT_EQ(facts.pages, 3);
        ASSERT_EQ(facts.mediaBoxes.size(), 3);
        for (const QRectF& box : facts.mediaBoxes) {
            EXPECT_EQ(box.topLeft(), QPointF(0, 0));
            EXPECT_NEAR(box.width(), s.page.width(), 0.001) << s.sizeID;
            EXPECT_NEAR(box.height(), s.page.height(), 0.001) << s.sizeID;
        }
        // The whole list of keys is compared, so any further entry in the document information,
        // such as a date, fails here.
        EXPECT_EQ(facts.infoKeys, QStringList{"/Creator"});
        EXPECT_EQ(facts.creator, "Tagsmith");
        ASSERT_EQ(facts.words.size(), 3);
        const char* order[] = {"First", "Second", "Third"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(wordsIn(facts.words[i], {order[i]}).size(), 1) << "pages in list order";
    }
}

// A name in a script no installed font has draws as missing-glyph boxes on
// the front and the back flap, with the Latin lines where they belong.
TEST(EnvelopeExportPdf, NamesInScriptsWithoutAFontDrawAsBoxes)
{
    const EnvelopeLayout layout(a7);
    for (const TestSupport::UncoveredScript& c : TestSupport::uncoveredScripts()) {
        // Checked first, because with a covering font the name would draw as ordinary letters and
        // the ink found below would prove nothing about the boxes.
        ASSERT_FALSE(TestSupport::hasFontFor(c)) << "a font covers " << c.script;
        const QStringList lines{c.name, "12 Main St", "Springfield, IL 62704"};
        for (const bool flaps : {false, true}) {
            // The same lines serve as address and as return address, so the name must be drawn on
            // whichever side is exported. With the return on the back flap, the front carries the
            // address alone.
            const auto pdf = EnvelopeExport::pdf({lines}, lines, designWith(ReturnPlacement::backFlap, true), flaps);
            ASSERT_TRUE(pdf.has_value()) << c.script;
            const PdfFacts facts = inspect(*pdf);
            EXPECT_TRUE(facts.checked) << facts.checkOutput.toStdString();
            ASSERT_EQ(facts.words.size(), 1);
            const QRectF box = flaps ? layout.flapBox : layout.addressBox;
            const QList<Word> street = wordsIn(facts.words[0], {"12", "Main", "St"});
            ASSERT_EQ(street.size(), 3) << c.script;
            EXPECT_TRUE(inside(street, box, 1)) << c.script;
            // The name's line, above the street, has ink.
            auto document = Poppler::Document::loadFromData(*pdf);
            ASSERT_TRUE(document);
            // At 72 dots an inch a pixel is a point, so layout coordinates need nothing but their
            // y turned over.
            const QImage page = document->page(0)->renderToImage(72, 72);
            const double streetTop = wordsIn(street, {"Main"})[0].box.bottom();
            // The strip from the top of the box down to just above the street. On the front it
            // starts at row 378 - 252.93, cut to 125. One row is taken off the height to keep the
            // street's own ink out.
            const QRect nameLine(int(minX(box)), int(a7.height() - maxY(box)), int(box.width()),
                                 int(maxY(box) - streetTop) - 1);
            bool ink = false;
            for (int y = nameLine.top(); y <= nameLine.bottom(); ++y)
                for (int x = nameLine.left(); x <= nameLine.right(); ++x)
                    ink = ink || qGray(page.pixel(x, y)) < 128;
            EXPECT_TRUE(ink) << c.script << (flaps ? " flap" : " front");
        }
    }
}
