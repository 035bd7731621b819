// Label geometry: content box, rows, frames, hit test, text fitting, bar
// fitting and roll-label page geometry. Rectangles and transforms, no pixels.
#include "Render/BarFit.h"
#include "Render/LabelLayout.h"
#include "Render/LabelRenderer.h"
#include "Render/PrintGeometry.h"
#include "Render/TextFit.h"

#include <gtest/gtest.h>
#include <limits>

using namespace VodudAde;

namespace {

LabelField line(FieldKind kind = FieldKind::text, double share = 1, bool sameRow = false,
                Symbology symbology = Symbology::code128)
{
    LabelField field;
    field.id = QUuid::createUuid();
    field.name = QStringLiteral("Line");
    field.kind = kind;
    field.share = share;
    field.sameRow = sameRow;
    field.symbology = symbology;
    return field;
}

LabelTemplate label(double width, double height, double margin, QList<LabelField> fields = {})
{
    LabelTemplate tmpl;
    tmpl.id = QUuid::createUuid();
    tmpl.name = QStringLiteral("Test");
    tmpl.size = LabelSize{width, height};
    tmpl.margin = margin;
    tmpl.fields = fields;
    return tmpl;
}

void expectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

} // namespace

TEST(LabelLayout, ContentBoxAndRowGap)
{
    struct Case { double w, h, margin; QRectF box; };
    const Case cases[] = {
        {100, 50, 5, QRectF(5, 5, 90, 40)},
        {100, 50, -3, QRectF(0, 0, 100, 50)},   // a negative margin counts as 0
        {72, 144, 40, QRectF(18, 18, 36, 108)}, // capped at a quarter of the shorter side
    };
    for (const Case& c : cases)
        expectRect(LabelLayout::content(label(c.w, c.h, c.margin)), c.box, "content");

    EXPECT_EQ(LabelLayout::rowGap(label(100, 90, 5, {line()})), 0);
    EXPECT_DOUBLE_EQ(LabelLayout::rowGap(label(100, 90, 5, {line(), line()})), 2);       // 2.5 % of 80
    EXPECT_DOUBLE_EQ(LabelLayout::rowGap(label(100, 30, 5, {line(), line()})), 1);       // at least 1
    EXPECT_DOUBLE_EQ(LabelLayout::rowGap(label(100, 90, 5, {line(), line(FieldKind::text, 1, true)})), 0);
}

TEST(LabelLayout, RowsGroupSameRowLines)
{
    const LabelField first = line(FieldKind::text, 1, true); // sameRow first still starts a row
    const auto grouped = LabelLayout::rows({first, line(FieldKind::text, 1, true), line(), line(FieldKind::price, 1, true)});
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(grouped[0].size(), 2);
    EXPECT_EQ(grouped[0][0].id, first.id);
    EXPECT_EQ(grouped[1].size(), 2);
    EXPECT_TRUE(LabelLayout::rows({}).isEmpty());
}

TEST(LabelLayout, FramesShareHeightByWeightTopDown)
{
    // 100 × 90, margin 5: content (5, 5, 90, 80); gap 2; available 78.
    LabelField a = line(FieldKind::text, 2), b = line(FieldKind::text, 0);
    const auto frames = LabelLayout::frames(label(100, 90, 5, {a, b}));
    const double aHeight = 2 * 78 / 2.1, bHeight = 0.1 * 78 / 2.1;
    expectRect(frames[a.id], QRectF(5, 85 - aHeight, 90, aHeight), "first row on top");
    expectRect(frames[b.id], QRectF(5, 85 - aHeight - 2 - bHeight, 90, bHeight), "second row");
    EXPECT_NEAR(minY(frames[b.id]), 5, 1e-9);

    // A single row takes the whole content height.
    LabelField only = line(FieldKind::text, 0.5);
    expectRect(LabelLayout::frames(label(100, 90, 5, {only}))[only.id], QRectF(5, 5, 90, 80), "single row");
    EXPECT_TRUE(LabelLayout::frames(label(100, 90, 5)).isEmpty());
}

TEST(LabelLayout, SquareCodesKeepASquareCell)
{
    // 300 × 60, margin 5: content (5, 5, 290, 50), one row 50 high; gap 3 % of 290 = 8.7.
    LabelField text = line(), qr = line(FieldKind::barcode, 1, true, Symbology::qr);
    auto frames = LabelLayout::frames(label(300, 60, 5, {text, qr}));
    const double usable = 290 - 8.7;
    expectRect(frames[text.id], QRectF(5, 5, usable - 50, 50), "text takes the rest");
    expectRect(frames[qr.id], QRectF(5 + usable - 50 + 8.7, 5, 50, 50), "qr is as wide as the row is high");

    // Two QR codes alone share the width equally, wider than high.
    LabelField q1 = line(FieldKind::barcode, 1, false, Symbology::qr), q2 = line(FieldKind::barcode, 1, true, Symbology::dataMatrix);
    frames = LabelLayout::frames(label(300, 60, 5, {q1, q2}));
    expectRect(frames[q1.id], QRectF(5, 5, usable / 2, 50), "equal share");
    expectRect(frames[q2.id], QRectF(5 + usable / 2 + 8.7, 5, usable / 2, 50), "equal share");

    // A lone QR code gets the whole width; a narrow row limits the square to the equal share.
    LabelField lone = line(FieldKind::barcode, 1, false, Symbology::qr);
    expectRect(LabelLayout::frames(label(300, 60, 5, {lone}))[lone.id], QRectF(5, 5, 290, 50), "lone");
    LabelField t2 = line(), narrowQr = line(FieldKind::barcode, 1, true, Symbology::qr);
    frames = LabelLayout::frames(label(60, 200, 5, {t2, narrowQr}));
    const double eq = (50 - 2) / 2.0;
    expectRect(frames[narrowQr.id], QRectF(5 + eq + 2, 5, eq, 190), "square capped by equal share");
}

TEST(LabelLayout, HitTestSearchesFromTheLastLine)
{
    LabelField top = line(), bottom = line();
    const LabelTemplate tmpl = label(100, 90, 5, {top, bottom});
    const auto frames = LabelLayout::frames(tmpl);
    EXPECT_EQ(LabelLayout::field(QPointF(50, 80), tmpl), top.id);
    EXPECT_EQ(LabelLayout::field(QPointF(50, 6), tmpl), bottom.id);
    EXPECT_EQ(LabelLayout::field(QPointF(1, 1), tmpl), std::nullopt); // in the margin
    EXPECT_EQ(LabelLayout::field(QPointF(5, minY(frames[top.id])), tmpl), top.id);   // lower-left included
    EXPECT_EQ(LabelLayout::field(QPointF(95, 50), tmpl), std::nullopt);             // right edge excluded
    EXPECT_EQ(LabelLayout::field(QPointF(50, 85), tmpl), std::nullopt);             // top edge excluded
    EXPECT_EQ(LabelLayout::field(QPointF(50, 50), label(100, 90, 5)), std::nullopt);
}

TEST(TextFit, SizesAndLimits)
{
    EXPECT_EQ(TextFit::size(QString(), QSizeF(100, 50), FontWeight::regular, 1, 400), TextFit::minimumSize);
    EXPECT_EQ(TextFit::size(QStringLiteral("Hi"), QSizeF(1, 50), FontWeight::regular, 1, 400), 3);
    EXPECT_EQ(TextFit::size(QStringLiteral("Hi"), QSizeF(50, 1), FontWeight::regular, 1, 400), 3);
    EXPECT_EQ(TextFit::size(QStringLiteral("Hi"), QSizeF(100, 50), FontWeight::regular, 1, 0), 3);
    EXPECT_EQ(TextFit::size(QStringLiteral("Supercalifragilistic"), QSizeF(4, 50), FontWeight::regular, 3, 400), 3);

    // Height-bound: a short word in a wide box takes the whole height.
    const double lh100 = TextFit::lineHeight(TextFit::font(100, FontWeight::regular));
    EXPECT_DOUBLE_EQ(TextFit::size(QStringLiteral("Hi"), QSizeF(500, 20), FontWeight::regular, 1, 400), 20 / (lh100 / 100));
    // maxSize caps it.
    EXPECT_DOUBLE_EQ(TextFit::size(QStringLiteral("Hi"), QSizeF(500, 20), FontWeight::regular, 1, 9.5), 9.5);

    // Width-bound: the found size fits and a size 1 % larger does not.
    const QString text = QStringLiteral("Organic Fuji Apples");
    const QSizeF box(80, 40);
    const double s = TextFit::size(text, box, FontWeight::bold, 1, 400);
    EXPECT_TRUE(TextFit::fits(text, s, FontWeight::bold, box, 1));
    EXPECT_FALSE(TextFit::fits(text, s * 1.01, FontWeight::bold, box, 1));
    EXPECT_GT(TextFit::size(text, box, FontWeight::bold, 2, 400), s); // two lines allow more
}

TEST(TextFit, FitRules)
{
    const QString two = QStringLiteral("alpha beta");
    const TextFont f = TextFit::font(10, FontWeight::regular);
    const double narrow = TextFit::widestWord(two, f) + 1; // one word a line
    // maxLines 0 is one line: two lines are refused at any size above 3.
    EXPECT_FALSE(TextFit::fits(two, 10, FontWeight::regular, QSizeF(narrow, 100), 0));
    EXPECT_TRUE(TextFit::fits(two, 10, FontWeight::regular, QSizeF(narrow, 100), 2));
    // A word wider than the box never fits.
    EXPECT_FALSE(TextFit::fits(QStringLiteral("alpha"), 10, FontWeight::regular, QSizeF(narrow / 2, 100), 5));
    // Blank lines take a line; "\r\n" is one break.
    EXPECT_EQ(TextFit::lines(QStringLiteral("a\r\n\nb"), f, 100).size(), 3);
    EXPECT_EQ(TextFit::lines(QStringLiteral("a\rb"), f, 100).size(), 2);
    // Only spaces and line breaks separate words.
    EXPECT_DOUBLE_EQ(TextFit::widestWord(QStringLiteral("ab\tcd ef"), f), f.width(QStringLiteral("ab\tcd")));
    EXPECT_EQ(TextFit::widestWord(QStringLiteral("  "), f), 0);
}

TEST(BarFit, ModulesSnapToWholeDots)
{
    EXPECT_NEAR(BarFit::moduleWidth(95, 100, 203), 2 * 72.0 / 203, 1e-12); // 2.97 dots → 2
    EXPECT_NEAR(BarFit::moduleWidth(95, 100, 203), 0.7094, 1e-4);
    EXPECT_DOUBLE_EQ(BarFit::moduleWidth(101, 100, 203), 2 * 72.0 / 203);
    EXPECT_DOUBLE_EQ(BarFit::moduleWidth(200, 100, 72), 0.5);                 // under a dot: exact
    EXPECT_DOUBLE_EQ(BarFit::moduleWidth(101, 100, 0), 100.0 / 101);          // no resolution
    EXPECT_EQ(BarFit::moduleWidth(0, 100, 203), 0);
    EXPECT_EQ(BarFit::moduleWidth(10, 0, 203), 0);

    EXPECT_TRUE(BarFit::isDense(200, 100, 72));
    EXPECT_FALSE(BarFit::isDense(100, 100, 72));
    EXPECT_FALSE(BarFit::isDense(200, 100, 0));
    EXPECT_FALSE(BarFit::isDense(0, 100, 72));

    EXPECT_NEAR(BarFit::snap(10.2, 300), 10.32, 1e-12); // 42.5 dots rounds up to 43
    EXPECT_NEAR(BarFit::snap(-10.2, 300), -10.32, 1e-12);
    EXPECT_EQ(BarFit::snap(10.2, 0), 10.2);
}

TEST(PrintGeometry, TurnsAndOffsetsTheLabel)
{
    const PrintGeometry plain(LabelSize{288, 432}, PrintSettings{.rotate = false, .offsetX = 3, .offsetY = 2});
    EXPECT_EQ(plain.paper, QSizeF(288, 432));
    EXPECT_EQ(plain.transform.map(QPointF(0, 0)), QPointF(3, -2)); // positive offsetY moves down

    const PrintGeometry turned(LabelSize{288, 432}, PrintSettings{.rotate = true, .offsetX = 3, .offsetY = 2});
    EXPECT_EQ(turned.paper, QSizeF(432, 288));
    EXPECT_EQ(turned.transform.map(QPointF(0, 0)), QPointF(435, -2));
    EXPECT_EQ(turned.transform.map(QPointF(0, 432)), QPointF(3, -2));
    const QPointF up = turned.transform.map(QPointF(0, 1)) - turned.transform.map(QPointF(0, 0));
    EXPECT_EQ(up, QPointF(-1, 0)); // the label's up points to the page's left
    EXPECT_EQ(turned.transform, QTransform(0, 1, -1, 0, 435, -2));

    // A calibration applies after the label's geometry.
    const QTransform calibration(1.01, 0, 0, 0.99, 2, 0.99);
    EXPECT_EQ(turned.onPage(calibration).map(QPointF(0, 0)), calibration.map(QPointF(435, -2)));
}

// Shares are relative, whatever their size: a share near the largest
// double takes the label's height instead of overflowing every row's.
TEST(LabelLayout, HugeSharesStayRelative)
{
    // 100 × 90, margin 5: content (5, 5, 90, 80); gap 2; available 78.
    struct Case {
        double first, second;
        double firstHeight; // the second row has the rest
        const char* why;
    };
    const Case cases[] = {
        {1e307, 1, 78, "one huge share"},
        {1e308, 1e308, 39, "two whose sum overflows"},
        {std::numeric_limits<double>::max(), 0.1, 78, "the largest double"},
        {2e300, 1e300, 52, "huge shares keep their ratio"},
    };
    for (const Case& c : cases) {
        LabelField a = line(FieldKind::text, c.first), b = line(FieldKind::text, c.second);
        const auto frames = LabelLayout::frames(label(100, 90, 5, {a, b}));
        EXPECT_NEAR(frames[a.id].height(), c.firstHeight, 1e-9) << c.why;
        EXPECT_NEAR(frames[b.id].height(), 78 - c.firstHeight, 1e-9) << c.why;
        EXPECT_NEAR(maxY(frames[a.id]), 85, 1e-9) << c.why;
        EXPECT_EQ(frames[a.id].width(), 90) << c.why;
    }
}

// A label none of whose lines with text has room to draw it is a problem,
// once per row; a label with one line that shows is not.
TEST(LabelRenderer, BlankLabelsAreProblems)
{
    const auto labelsOf = [](const LabelTemplate& tmpl, QList<QList<QString>> rows) {
        QList<ResolvedLabel> labels;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (int copy = 1; copy <= 2; ++copy) {
                ResolvedLabel label;
                label.index = int(labels.size());
                label.row = int(r);
                label.copy = copy;
                for (qsizetype i = 0; i < tmpl.fields.size(); ++i)
                    label.values.insert(tmpl.fields[i].id, rows[r].value(i));
                labels.append(label);
            }
        }
        return labels;
    };
    LabelField big = line(FieldKind::text, 1e307), small = line(FieldKind::text, 1);
    small.name = QStringLiteral("Small");
    const LabelTemplate shares = label(100, 90, 5, {big, small});
    const LabelTemplate tiny = label(1, 1, 0, {small});
    struct Case {
        LabelTemplate tmpl;
        QList<QList<QString>> rows;
        QList<int> blankLabels; // the first label of each blank row
        const char* why;
    };
    const QList<Case> cases = {
        {shares, {{"Big", "small"}}, {}, "the huge share's line shows"},
        {shares, {{"", "small"}, {"Big", ""}, {"", ""}}, {0}, "only the line without room has text"},
        {tiny, {{"text"}, {"more"}}, {0, 2}, "a label of a point"},
        {tiny, {{""}}, {}, "nothing to show"},
    };
    for (const Case& c : cases) {
        const auto problems = LabelRenderer::blankLabels(labelsOf(c.tmpl, c.rows), c.tmpl, 200);
        QList<int> found;
        for (const BatchIssue& p : problems) {
            EXPECT_EQ(p.kind, BatchIssue::Kind::problem) << c.why;
            EXPECT_EQ(p.field, QStringLiteral("Small")) << c.why;
            found.append(p.label);
        }
        EXPECT_EQ(found, c.blankLabels) << c.why;
    }
    EXPECT_EQ(LabelRenderer::blankLabels(labelsOf(tiny, {{"a"}, {"b"}, {"c"}}), tiny, 2).size(), 2);
    EXPECT_FALSE(LabelRenderer::hasRoom(QRectF(0, -std::numeric_limits<double>::infinity(), 90,
                                               std::numeric_limits<double>::infinity())));
}
