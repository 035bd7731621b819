/*
 * Describes sheets of labels and spreads a batch over them. A product number is looked up in a
 * table built on first use, and the layout found there gives both the rectangle of each position
 * and the number of positions that the paging code fills. Positions count from 1, across each row
 * from the top left, in cell() as well as in pages(). Lengths in a finished layout are in points;
 * the A4 rows are converted from millimetres while the table is built.
 */
#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"

#include "Core/Text.h"
#include "Model/LabelTemplate.h"

#include <QHashFunctions>

namespace VodudAde {

QString rawValue(Paper paper)
{
    return paper == Paper::a4 ? QStringLiteral("a4") : QStringLiteral("letter");
}

namespace PaperInfo {

QString rawValue(Paper paper)
{
    // The qualifier is needed: an unqualified call would find both functions of this name and be
    // ambiguous.
    return VodudAde::rawValue(paper);
}

std::optional<Paper> fromRawValue(const QString& text)
{
    // Matches the stored form exactly, so "A4" or the title "US Letter" gives none.
    if (text == u"letter")
        return Paper::letter;
    if (text == u"a4")
        return Paper::a4;
    return std::nullopt;
}

QString title(Paper paper)
{
    return paper == Paper::a4 ? QStringLiteral("A4") : QStringLiteral("US Letter");
}

QSizeF size(Paper paper)
{
    return paper == Paper::a4 ? QSizeF(595.276, 841.89) : QSizeF(612, 792);
}

} // namespace PaperInfo

namespace {

// Letter rows: lengths in points; the odd ones written in inches (1.3333 in
// and so on) so they agree bit for bit with templates made the same way.
SheetLayout letter(const char* id, QStringList alsoFits, const char* title, double w, double h, int columns,
                   int rows, double top, double left, double pitchX, double pitchY, double radius)
{
    return SheetLayout{QString::fromLatin1(id), std::move(alsoFits), QString::fromUtf8(title), Paper::letter,
                       LabelSize{w, h, LengthUnit::inches}, columns, rows, top, left, pitchX, pitchY, radius};
}

// A4 rows: every length given in millimetres.
SheetLayout a4(const char* id, const char* fits, const char* title, double w, double h, int columns, int rows,
               double top, double left, double pitchX, double pitchY)
{
    // These sheets share a corner radius of 1.5 mm, and each has exactly one further product
    // number.
    return SheetLayout{QString::fromLatin1(id),
                       {QString::fromLatin1(fits)},
                       QString::fromUtf8(title),
                       Paper::a4,
                       LabelSize::millimeters(w, h),
                       columns,
                       rows,
                       millimetersToPoints(top),
                       millimetersToPoints(left),
                       millimetersToPoints(pitchX),
                       millimetersToPoints(pitchY),
                       millimetersToPoints(1.5)};
}

QList<SheetLayout> makeAll()
{
    const double in1_3333 = inchesToPoints(1.3333); // 95.9976
    const double in0_6667 = inchesToPoints(0.6667); // 48.0024
    const double in3_3333 = inchesToPoints(3.3333); // 239.9976
    const double in2_5833 = inchesToPoints(2.5833); // 185.9976
    const double in0_8333 = inchesToPoints(0.8333); // 59.9976
    // Top and left are the margins to the first label, and a pitch is the distance from one
    // label's edge to the same edge of the next. For 5160 the width adds up as 13.5 + 2 × 198 +
    // 189 = 598.5, which leaves 13.5 of 612 on the right, and the height as 36 + 10 × 72 = 756,
    // which leaves 36 of 792 below. The same sums check a new row.
    return {
        letter("5160", {"8160", "5260", "5960", "8460", "18160"}, "Address", 189, 72, 3, 10, 36, 13.5, 198, 72, 4.5),
        letter("5161", {"8161"}, "Address", 288, 72, 2, 10, 36, 11.25, 301.5, 72, 4.5),
        letter("5162", {"8162"}, "Address", 288, in1_3333, 2, 7, in0_8333, 11.25, 301.5, in1_3333, 4.5),
        letter("5163", {"8163", "15163", "18163"}, "Shipping", 288, 144, 2, 5, 36, 11.25, 301.5, 144, 4.5),
        letter("5164", {"8164"}, "Shipping", 288, in3_3333, 2, 3, 36, 11.25, 301.5, in3_3333, 4.5),
        letter("5167", {"8167", "15167", "18167"}, "Return address", 126, 36, 4, 20, 36, 20.25, 148.5, 36, 4.5),
        letter("5195", {"8195", "15695", "18195"}, "Return address", 126, in0_6667, 4, 15, 36, 20.25, 148.5, in0_6667,
               4.5),
        letter("5168", {"8168"}, "Shipping", 252, 360, 2, 2, 36, 36, 288, 360, 4.5),
        letter("5366", {"8366"}, "File folder", 247.5, in0_6667, 2, 15, 36, 38.25, 288, in0_6667, 4.5),
        letter("22806", {}, "Square", 144, 144, 3, 4, 45, 45, 189, in2_5833, 9),
        letter("5126", {"8126"}, "Half sheet", 612, 396, 1, 2, 0, 0, 612, 396, 0),
        letter("5165", {"8165"}, "Full sheet", 612, 792, 1, 1, 0, 0, 612, 792, 0),
        a4("L7160", "J8160", "Address", 63.5, 38.1, 3, 7, 15.15, 7.21, 66.04, 38.1),
        a4("L7159", "J8159", "Address", 63.5, 33.9, 3, 8, 12.9, 7.25, 66, 33.9),
        a4("L7161", "J8161", "Address", 63.5, 46.6, 3, 6, 8.7, 7.21, 66.04, 46.6),
        a4("L7162", "J8162", "Address", 99.1, 33.9, 2, 8, 12.9, 4.65, 101.6, 33.9),
        a4("L7163", "J8163", "Address", 99.1, 38.1, 2, 7, 15.15, 4.65, 101.6, 38.1),
        a4("L7165", "J8165", "Parcel", 99.1, 67.7, 2, 4, 13.1, 4.65, 101.6, 67.7),
        a4("L7166", "J8166", "Parcel", 99.1, 93.1, 2, 3, 8.85, 4.65, 101.6, 93.1),
        a4("L7173", "J8173", "Shipping", 99.1, 57, 2, 5, 6, 4.65, 101.6, 57),
        a4("L7651", "J8651", "Mini", 38.1, 21.2, 5, 13, 10.7, 4.75, 40.6, 21.2),
        a4("L7168", "J8168", "Half sheet", 199.6, 143.5, 1, 2, 5, 5.2, 199.6, 143.5),
        a4("L7167", "J8167", "Full sheet", 199.6, 289.1, 1, 1, 3.95, 5.2, 199.6, 289.1),
    };
}

} // namespace

const QList<SheetLayout>& SheetLayout::all()
{
    static const QList<SheetLayout> table = makeAll();
    return table;
}

std::optional<SheetLayout> SheetLayout::layout(const QString& text)
{
    QString key = text.toUpper();
    // Removing the brand leaves the blank after it, so trimming has to come afterwards: "avery
    // 8160" becomes " 8160", then "8160", and finds the 5160 sheet.
    key.remove(QStringLiteral("AVERY"));
    key = Text::trimSpacesTabs(key);
    for (const SheetLayout& sheet : all()) {
        // The key is upper case, so product numbers in the table must be too, as in "L7160". An
        // empty key matches no sheet.
        if (sheet.productNumbers().contains(key))
            return sheet;
    }
    return std::nullopt;
}

QStringList SheetLayout::productNumbers() const
{
    return QStringList{id} + alsoFits;
}

QString SheetLayout::name() const
{
    // The brand is joined to the first number only; a sheet without equivalents gives just "Avery
    // 22806".
    return (QStringList{QStringLiteral("Avery ") + id} + alsoFits).join(QStringLiteral(" / "));
}

QString SheetLayout::summary() const
{
    return label.name() + QStringLiteral(", ") + QString::number(perSheet()) + QStringLiteral(" per sheet");
}

std::optional<QRectF> SheetLayout::cell(int position) const
{
    if (columns <= 0)
        return std::nullopt;
    // Position 5 on the three-column 5160 gives i = 4, so row 1 and column 1, both counted from 0.
    // The position is not checked against the sheet; callers keep it within 1 … perSheet().
    const int i = position - 1;
    const int row = i / columns;
    const int column = i % columns;
    const double x = column * pitchX + left;
    // The table measures down from the top of the page while the result counts up from the bottom,
    // and the label's height is taken off to reach its lower edge. Position 5 of 5160 gives 792 −
    // (72 + 36) − 72 = 612, with x = 198 + 13.5 = 211.5.
    const double y = PaperInfo::size(paper).height() - (row * pitchY + top) - label.height;
    return QRectF(x, y, label.width, label.height);
}

std::optional<SheetLayout> sheetLayout(const LabelTemplate& labelTemplate)
{
    // A template without a sheet and one whose sheet is not in the table both give none.
    if (!labelTemplate.sheet)
        return std::nullopt;
    return SheetLayout::layout(*labelTemplate.sheet);
}

size_t qHash(const SheetLayout& layout, size_t seed)
{
    QtPrivate::QHashCombine hash;
    seed = hash(seed, layout.id);
    // The length goes in before the entries, so that the end of the list is part of the hash.
    seed = hash(seed, layout.alsoFits.size());
    for (const QString& text : layout.alsoFits)
        seed = hash(seed, text);
    seed = hash(seed, layout.title);
    seed = hash(seed, PaperInfo::rawValue(layout.paper));
    seed = hash(seed, qHash(layout.label));
    seed = hash(seed, layout.columns);
    seed = hash(seed, layout.rows);
    // Negative zero equals zero under ==, so both are hashed as 0.0.
    for (const double value : {layout.top, layout.left, layout.pitchX, layout.pitchY, layout.cornerRadius})
        seed = hash(seed, value == 0 ? 0.0 : value);
    return seed;
}

namespace SheetPages {

QList<QList<Slot>> pages(qint64 count, const SheetLayout& layout, int start)
{
    QList<QList<Slot>> result;
    const int per = layout.perSheet();
    // Columns and rows are checked one by one because two negative numbers have a positive
    // product. A positive per is also what std::clamp needs for its bounds to be in order.
    if (count <= 0 || per <= 0 || layout.columns <= 0 || layout.rows <= 0)
        return result;
    int position = std::clamp(start, 1, per);
    QList<Slot> page;
    for (qint64 j = 0; j < count; ++j) {
        page.append(Slot{int(j), position});
        // Five labels from position 29 of a 30-label sheet fill 29 and 30, then 1 to 3 on a second
        // page.
        if (++position > per) {
            result.append(std::move(page));
            // A moved-from list has no promised content, so it is reset before the next page is
            // filled.
            page = {};
            position = 1;
        }
    }
    // Only a partly filled page is left here, since full ones were added in the loop; a batch that
    // ends on the last position gets no empty page.
    if (!page.isEmpty())
        result.append(std::move(page));
    return result;
}

qint64 pageCount(qint64 count, const SheetLayout& layout, int start)
{
    const int per = layout.perSheet();
    if (count < 1 || per <= 0 || layout.columns <= 0 || layout.rows <= 0)
        return 0;
    const qint64 s = std::clamp(start, 1, per);
    // The skipped positions count as used, and adding per − 1 rounds the division up: five labels
    // from position 29 of 30 give (28 + 5 + 29) / 30 = 2. The guards and the clamp must stay the
    // same as in pages(), or the two disagree.
    return (s - 1 + count + per - 1) / per;
}

} // namespace SheetPages

} // namespace VodudAde
