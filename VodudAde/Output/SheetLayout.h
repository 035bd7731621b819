#pragma once
// Label sheets: the built-in table of sheets, lookup by product number and
// the rectangle of each label position on the page.
#include "Model/Enumeration.h"
#include "Model/LabelSize.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace VodudAde {

struct LabelTemplate;

enum class Paper { letter, a4 };

template <>
struct EnumCases<Paper> {
    static constexpr std::array cases{Paper::letter, Paper::a4};
};

// "letter", "a4" (also the stored JSON values); fromRawValue<Paper> reads them.
QString rawValue(Paper paper);

namespace PaperInfo {
QString rawValue(Paper paper);
std::optional<Paper> fromRawValue(const QString& text);
// "US Letter", "A4".
QString title(Paper paper);
// 612 × 792 or 595.276 × 841.89 points.
QSizeF size(Paper paper);
inline constexpr Paper allCases[] = {Paper::letter, Paper::a4};
} // namespace PaperInfo

struct SheetLayout {
    QString id;
    QStringList alsoFits;
    QString title;
    Paper paper = Paper::letter;
    LabelSize label;
    int columns = 0;
    int rows = 0;
    double top = 0;
    double left = 0;
    double pitchX = 0;
    double pitchY = 0;
    double cornerRadius = 0;

    // The 23 built-in sheets, made once.
    static const QList<SheetLayout>& all();
    // The sheet named by a typed or stored product number: upper-cased,
    // "AVERY" removed, spaces and tabs trimmed, then matched exactly against
    // each sheet's product numbers in table order.
    static std::optional<SheetLayout> layout(const QString& text);

    int perSheet() const { return columns * rows; }
    QStringList productNumbers() const;
    // "Avery 5160 / 8160 / …".
    QString name() const;
    // "2.625 × 1 in, 30 per sheet".
    QString summary() const;
    // The rectangle of a 1-based position in page points, origin at the
    // bottom-left of the page and y up (QRectF's y is the bottom edge).
    // None for a layout without columns.
    std::optional<QRectF> cell(int position) const;

    bool operator==(const SheetLayout&) const = default;
};

size_t qHash(const SheetLayout& layout, size_t seed = 0);

// The template's sheet, when its `sheet` names one of the table.
std::optional<SheetLayout> sheetLayout(const LabelTemplate& labelTemplate);

} // namespace VodudAde
