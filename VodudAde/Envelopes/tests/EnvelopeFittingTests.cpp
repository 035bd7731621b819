// The boxes of an envelope and the fitting of text blocks into them. Most
// fitting cases use a measurer with a fixed width per character, so every
// branch is reached without depending on a font.
#include "Envelopes/EnvelopeLayout.h"
#include "Envelopes/EnvelopeRenderer.h"
#include "Envelopes/EnvelopeSize.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::EnvelopeRenderer;

namespace {

// The expected boxes are written with at most three decimals, so half a hundredth of a point is
// allowed.
void expectRect(const QRectF& got, const QRectF& expected, const char* why)
{
    EXPECT_NEAR(got.x(), expected.x(), 0.005) << why;
    EXPECT_NEAR(got.y(), expected.y(), 0.005) << why;
    EXPECT_NEAR(got.width(), expected.width(), 0.005) << why;
    EXPECT_NEAR(got.height(), expected.height(), 0.005) << why;
}

// Half a point a character at size 1 (0.6 bold); a line as high as its size.
Measure fixed(QList<double>* sizes = nullptr)
{
    // Eight characters at size 10 measure 40 points, or 48 in bold. When given, `sizes` notes the
    // size of each width measurement, which lets a test see the course of a search; the list must
    // outlive the returned measurer.
    return Measure{
        [sizes](const QString& text, double size, bool bold) {
            if (sizes)
                sizes->append(size);
            return double(text.size()) * size * (bold ? 0.6 : 0.5);
        },
        [](double size) { return size; },
    };
}

} // namespace

TEST(EnvelopeLayout, BoxesOfFourSizes)
{
    const EnvelopeLayout a7(QSizeF(522, 378));
    // The margin is 0.065 of the height: 0.065 × 378 = 24.57.
    EXPECT_NEAR(a7.margin, 24.57, 1e-9);
    expectRect(a7.returnBox, {24.57, 258.93, 219.24, 94.5}, "A7 return");
    // The stamp is at most 90 by 72 and otherwise 0.22 of the width by 0.24 of the height. On #10
    // the height limits it, 0.24 × 297 = 71.28; on the small square both do.
    expectRect(a7.stampBox, {407.43, 281.43, 90, 72}, "A7 stamp");
    // The address starts a quarter across and is 0.56 of the width. It runs from 45 up to 6 points
    // below the return box: 258.93 - 6 - 45 = 207.93.
    expectRect(a7.addressBox, {130.5, 45, 292.32, 207.93}, "A7 address");
    expectRect(a7.motifBox, {24.57, 24.57, 64, 64}, "A7 motif");
    expectRect(a7.flapBox, {104.4, 234.36, 313.2, 98.28}, "A7 flap");

    const EnvelopeLayout ten(QSizeF(684, 297));
    EXPECT_NEAR(ten.margin, 19.305, 1e-9);
    expectRect(ten.returnBox, {19.305, 203.445, 287.28, 74.25}, "#10 return");
    expectRect(ten.stampBox, {574.695, 206.415, 90, 71.28}, "#10 stamp");
    expectRect(ten.addressBox, {171, 45, 383.04, 152.445}, "#10 address");
    // A fifth of the height, 0.2 × 297 = 59.4. On A7 that would be 75.6, so the limit of 64
    // applies there.
    EXPECT_NEAR(ten.motifBox.width(), 59.4, 1e-9);

    const EnvelopeLayout small(QSizeF(216, 216));
    // 0.065 × 216 is 14.04, so the smallest margin, 18, takes over.
    EXPECT_EQ(small.margin, 18);
    expectRect(small.stampBox, {150.48, 146.16, 47.52, 51.84}, "216 stamp");
    expectRect(small.addressBox, {54, 45, 120.96, 93}, "216 address");

    const EnvelopeLayout large(QSizeF(1080, 864));
    EXPECT_NEAR(large.margin, 56.16, 1e-9);
    EXPECT_NEAR(large.addressBox.y(), 56.16, 1e-9) << "the margin, not the barcode clearance";

    // Start sizes shrink with the envelope but are capped at 17, 11 and 12. For a height of 297,
    // the address stays at 17 since 297 / 17 = 17.47, while the return address gets 297 / 30 =
    // 9.9.
    const struct {
        QSizeF size;
        double address, ret, flap;
    } starts[] = {
        {{522, 378}, 17, 11, 12},
        {{684, 297}, 17, 9.9, 297.0 / 26},
        {{216, 216}, 216.0 / 17, 216.0 / 30, 216.0 / 26},
    };
    for (const auto& s : starts) {
        EXPECT_DOUBLE_EQ(addressMaxSize(s.size), s.address);
        EXPECT_DOUBLE_EQ(returnMaxSize(s.size), s.ret);
        EXPECT_DOUBLE_EQ(flapMaxSize(s.size), s.flap);
    }
}

TEST(EnvelopeFitting, SizeSearchOnTheHalfPointGrid)
{
    QList<double> tried;
    const QStringList never{QString(1000, u'x')};
    EXPECT_EQ(fitSize(never, fixed(&tried), {10, 10}, 12, 12, 0), 12);
    EXPECT_TRUE(tried.isEmpty()) << "maxSize at the floor measures nothing";

    // The search steps down by half a point from the start size, not from whole numbers: 12.3,
    // 11.8 and so on to 5.3, fifteen sizes with one measurement each for the single line. The
    // floor is then returned unmeasured, so a result at the floor does not promise a fit.
    EXPECT_EQ(fitSize(never, fixed(&tried), {10, 10}, 12.3, 5, 0), 5);
    ASSERT_EQ(tried.size(), 15);
    EXPECT_DOUBLE_EQ(tried.first(), 12.3);
    EXPECT_DOUBLE_EQ(tried[1], 11.8);
    EXPECT_DOUBLE_EQ(tried.last(), 5.3) << "the floor is never tried";

    EXPECT_EQ(fitSize({}, fixed(), {10, 10}, 12, 5, 0), 12);
    // Eight characters fit 40 points at 10 (0.5 × 8 × 10), and two lines of 10 fit 20.
    EXPECT_EQ(fitSize({"abcdefgh", "abcdefgh"}, fixed(), {40, 20}, 17, 5, 0), 10);
    // In bold, 8.5 would need 8 × 0.6 × 8.5 = 40.8 points; 8 needs 38.4.
    EXPECT_EQ(fitSize({"abcdefgh", "abcdefgh"}, fixed(), {40, 20}, 17, 5, 1), 8) << "a bold line is wider";
}

TEST(EnvelopeFitting, BreakWidestLine)
{
    const Measure m = fixed();
    using Result = std::optional<std::pair<QStringList, int>>;
    // `bold` counts the bold lines at the start of the block, and breaking one of them raises the
    // count. A split costs the width of its wider part. With five words of four letters, splitting
    // after two or after three words both costs 14 characters, so the earlier split wins. In the
    // bold case "ab cd" measures 5 × 0.6 × 10 = 30, equal to the 30 of the regular "efg hi", and
    // the earlier line is taken.
    const struct {
        const char* why;
        QStringList lines;
        int bold;
        Result result;
    } cases[] = {
        {"one line", {"a b c"}, 0, std::nullopt},
        {"the last line is never a candidate", {"ab", "a b c d e f"}, 0, std::nullopt},
        {"no blank", {"abcdef", "x"}, 0, std::nullopt},
        {"only blanks", {"   ", "x"}, 0, std::nullopt},
        {"widest pair, smaller k on a tie", {"Aaaa Bbbb Cccc Dddd Eeee", "x"}, 0,
         std::pair<QStringList, int>{{"Aaaa Bbbb", "Cccc Dddd Eeee", "x"}, 0}},
        {"a broken bold line stays bold", {"Aaaa Bbbb Cccc Dddd Eeee", "x"}, 1,
         std::pair<QStringList, int>{{"Aaaa Bbbb", "Cccc Dddd Eeee", "x"}, 2}},
        {"the wider second line", {"Ann Lee", "1234 Long Boulevard", "x"}, 0,
         std::pair<QStringList, int>{{"Ann Lee", "1234 Long", "Boulevard", "x"}, 0}},
        {"equal widths keep the earlier line", {"ab cd", "ef gh", "x"}, 0,
         std::pair<QStringList, int>{{"ab", "cd", "ef gh", "x"}, 0}},
        {"bold makes the first the widest", {"ab cd", "efg hi", "x"}, 1,
         std::pair<QStringList, int>{{"ab", "cd", "efg hi", "x"}, 2}},
        {"runs of blanks separate like one", {"  a   bb  ", "x"}, 0,
         std::pair<QStringList, int>{{"a", "bb", "x"}, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(breakWidestLine(c.lines, m, c.bold, 10), c.result) << c.why;
}

// The split is found by bisection: the same split as trying every one (the
// smaller on equal costs) with the fonts' real widths, and a pasted street
// of thousands of words costs a few dozen measurements, not two per word.
TEST(EnvelopeFitting, BreakWidestLineMeasuresLittle)
{
    const Measure fonts = Measure::fonts("DejaVu Sans");
    int measured = 0;
    // Counts width measurements and passes them on to the real fonts. It refers to `measured` and
    // `fonts`, which must live as long as it does.
    const Measure counted{[&](const QString& text, double size, bool bold) {
                              ++measured;
                              return fonts.width(text, size, bold);
                          },
                          fonts.lineHeight};
    const QStringList words{"a", "Maple", "Rd", "Northwest", "W", "1234", "Apt", "ii", "Boulevard", "x", "Lee"};
    for (int seed = 0; seed < 300; ++seed) {
        QStringList line;
        // Lines of 2 to 10 words. The step through the eleven words is 3 to 7, never a multiple of
        // eleven, so no word repeats within a line, and the lines are the same on each run.
        for (int i = 0, n = 2 + seed % 9; i < n; ++i)
            line.append(words[(seed * 7 + i * (seed % 5 + 3)) % words.size()]);
        qsizetype best = 1;
        double bestCost = 0;
        // The plain search used for comparison tries each split in turn. The strict comparison
        // keeps the smaller k when costs are equal, the rule breakWidestLine must follow too.
        for (qsizetype k = 1; k < line.size(); ++k) {
            const double cost = std::max(fonts.width(line.mid(0, k).join(u' '), 10, false),
                                         fonts.width(line.mid(k).join(u' '), 10, false));
            if (k == 1 || cost < bestCost) {
                best = k;
                bestCost = cost;
            }
        }
        // The short "x" is there because the last line is never broken; without it the result
        // would be empty.
        const auto broken = breakWidestLine({line.join(u' '), "x"}, counted, 0, 10);
        ASSERT_TRUE(broken.has_value());
        EXPECT_EQ(broken->first, (QStringList{line.mid(0, best).join(u' '), line.mid(best).join(u' '), "x"}))
            << line.join(u' ').toStdString();
    }

    const QString street = QStringLiteral("Maple Rd ").repeated(3640).trimmed(); // 32,759 characters
    measured = 0;
    const auto broken = breakWidestLine({street, "Springfield"}, counted, 0, 8);
    ASSERT_TRUE(broken.has_value());
    // The street has 7,280 words. Halving that range takes about 13 steps, while measuring both
    // parts of each split would take over 14,000 measurements.
    EXPECT_LT(measured, 60);
    EXPECT_EQ(broken->first.size(), 3);
    // The two parts should be about equally wide, so the break falls within one repetition of
    // "Maple Rd ", nine characters, of the middle.
    EXPECT_NEAR(broken->first[0].size(), street.size() / 2, 9);
}

TEST(EnvelopeFitting, FittedLines)
{
    const Measure m = fixed();
    const QStringList fiveWords{"Aaaa Bbbb Cccc Dddd Eeee", "12 Main St", "Town, IL 62704"};
    // The readable size is 8 and the floor 5. Unbroken, the 24 characters of the first line would
    // need a size of 80 / 12 = 6.67 or less, so the line is broken. The wider part has 14
    // characters and fits at 80 / 7 = 11.43, on the grid 11. In bold it is 80 / 8.4 = 9.52, hence
    // 9.5. The single line of 29 characters cannot be broken and drops to 5.5.
    const struct {
        const char* why;
        QStringList lines;
        QSizeF box;
        double maxSize;
        bool boldFirst;
        Fitted fitted;
    } cases[] = {
        {"no lines", {}, {80, 100}, 17, true, {{}, 17, 0}},
        {"fits at the start size", {"Ann", "Town"}, {80, 100}, 17, true, {{"Ann", "Town"}, 17, 1}},
        {"shrinks to the readable size", {"abcdefghijklmnopqrst"}, {80, 100}, 17, false,
         {{"abcdefghijklmnopqrst"}, 8, 0}},
        {"the widest first line is broken", fiveWords, {80, 100}, 17, false,
         {{"Aaaa Bbbb", "Cccc Dddd Eeee", "12 Main St", "Town, IL 62704"}, 11, 0}},
        {"both parts of a bold name stay bold", fiveWords, {80, 100}, 17, true,
         {{"Aaaa Bbbb", "Cccc Dddd Eeee", "12 Main St", "Town, IL 62704"}, 9.5, 2}},
        {"one long line is never broken and shrinks below readable", {"aaaa bbbb cccc dddd eeee ffff"}, {80, 100},
         17, false, {{"aaaa bbbb cccc dddd eeee ffff"}, 5.5, 0}},
        {"nothing fits: the unbroken lines at the floor", {QString(100, u'x'), "y"}, {80, 100}, 17, false,
         {{QString(100, u'x'), "y"}, 5, 0}},
        {"start size below the floor", {QString(100, u'x'), "y"}, {80, 100}, 4, false,
         {{QString(100, u'x'), "y"}, 5, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedLines(c.lines, m, c.box, c.maxSize, c.boldFirst, 8, 5), c.fitted) << c.why;
}

// Breaking three times may still not reach the readable size; below it the
// broken block wins when it keeps the larger size, a tie keeps the unbroken.
TEST(EnvelopeFitting, LastResortComparesBrokenAndUnbroken)
{
    const Measure m = fixed();
    // Too tall for more lines: breaking only costs height.
    const QStringList tall{"aa bb cc dd", "x"};
    // Unbroken, the width allows 36 / 5.5 = 6.55, so 6.5. Broken into three lines, the height
    // allows just 14 / 3 = 4.67, which ends at the floor of 5, and the unbroken block wins.
    const Fitted keep = fittedLines(tall, m, {36, 14}, 17, false, 8, 5);
    EXPECT_EQ(keep.lines, tall);
    EXPECT_EQ(keep.size, 6.5);

    const QStringList wide{"aaaaaaaa bbbbbbbb cccccccc dddddddd eeeeeeee", "x"};
    // Unbroken, 44 characters would need 60 / 22 = 2.7 and end at the floor. The first break
    // leaves two and three words, the second splits the three into one and two, the third splits
    // the first pair. The widest line then has 17 characters and fits at 60 / 8.5 = 7.06, so 7:
    // still below readable, but better than 5.
    const Fitted broken = fittedLines(wide, m, {60, 60}, 17, false, 8, 5);
    EXPECT_EQ(broken.lines, (QStringList{"aaaaaaaa", "bbbbbbbb", "cccccccc", "dddddddd eeeeeeee", "x"}));
    EXPECT_EQ(broken.size, 7);
}

TEST(EnvelopeFonts, FamiliesAndBold)
{
    // An empty name stands for the system's family, which is also the fallback for names that do
    // not match.
    const TextFont system = font("", 12, false);
    EXPECT_EQ(font("No Such Family Anywhere", 12, false).family(), system.family());
    EXPECT_EQ(font("Helvetica", 12, false).family(), system.family()) << "no look-alike from the font table";
    EXPECT_EQ(font("dejavu serif", 12, false).family(), system.family()) << "a family's name matches exactly";
    EXPECT_EQ(font("DEJAVU SERIF", 12, true).family(), system.family()) << "a family's name matches exactly";
    EXPECT_EQ(font("DejaVu Serif", 12, false).family(), "DejaVu Serif");
    EXPECT_EQ(font("DejaVu Serif", 12, true).weight(), QFont::Bold);
    // Half-point sizes must survive, since the fitting returns them; rounding to whole points
    // would make a fitted block too wide.
    EXPECT_EQ(font("DejaVu Serif", 9.5, true).size(), 9.5);

    // Looks for an installed family without a bold face. Which one that is depends on the machine,
    // and the check is skipped where there is none.
    QString regularOnly;
    for (const QString& family : QFontDatabase::families()) {
        bool bold = false;
        for (const QString& style : QFontDatabase::styles(family))
            bold = bold || QFontDatabase::weight(family, style) >= QFont::Bold;
        if (!bold && !QFontDatabase::isPrivateFamily(family)) {
            regularOnly = family;
            break;
        }
    }
    if (regularOnly.isEmpty())
        GTEST_SKIP() << "every installed family has a bold face";
    // Asking such a family for bold gives its normal weight, so the text is measured and drawn in
    // a face that exists.
    EXPECT_EQ(font(regularOnly, 12, true).weight(), QFont::Normal) << regularOnly.toStdString();
}

TEST(EnvelopeFonts, DejaVuFitsAnA7Address)
{
    const EnvelopeLayout a7(QSizeF(522, 378));
    const QStringList lines{"Margaret Hamilton-Whitfield", "1234 Extremely Long Boulevard Name Northwest",
                            "Apt 1234", "Springfield, IL 62704-1234"};
    const Fitted fitted = fittedLines(lines, "DejaVu Sans", a7.addressBox.size(), 17, true, 8, 5);
    // The block fits at a readable size, so no line may be broken.
    EXPECT_EQ(fitted.lines, lines);
    EXPECT_LT(fitted.size, 17);
    EXPECT_GE(fitted.size, 8);
    const Measure m = Measure::fonts("DejaVu Sans");
    // The street is the line that limits the size. It is measured as regular, since bold applies
    // to the first line alone. Fitting at the found size but not half a point above it shows that
    // the search stopped at the largest size on its grid.
    EXPECT_LE(m.width(lines[1], fitted.size, false), a7.addressBox.width());
    EXPECT_GT(m.width(lines[1], fitted.size + 0.5, false), a7.addressBox.width());
    EXPECT_GT(m.width("a ", 10, false), m.width("a", 10, false)) << "trailing blanks count";
}
