#include "Core/Text.h"
#include "Render/LabelRenderer.h"
#include "Render/TextFit.h"

#include <unordered_map>

namespace VodudAde::LabelRenderer {

double flush(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::leading: return 0;
    case TextAlignment::center: return 0.5;
    case TextAlignment::trailing: return 1;
    }
    return 0.5;
}

namespace {

// The field's line limit for `text`: a stacked field shows every line.
qint64 lineLimit(const QString& text, const LabelField& field)
{
    return field.stacked ? std::max<qint64>(field.maxLines, Text::lineCount(text)) : field.maxLines;
}

// A fitted text as drawn: each line's glyphs and pen start, relative to the
// box's lower-left corner.
struct SetText {
    struct Line {
        Glyphs glyphs;
        QPointF offset;
    };
    QList<Line> lines;
};

SetText setText(const QString& text, const LabelField& field, qint64 limit, QSizeF box)
{
    const double largest = field.maxSize > 0 ? field.maxSize : 400;
    const double size = TextFit::size(text, box, field.weight, limit, largest);
    const TextFont font = TextFit::font(size, field.weight);
    QList<TextLine> lines = TextFit::lines(text, font, box.width());
    const qsizetype shown = std::min<qsizetype>(lines.size(), std::max<qint64>(limit, 1));
    lines = lines.first(shown);

    const double ascent = font.ascent();
    const double height = ascent + font.descent();
    double baseline = box.height() / 2 + double(lines.size()) * height / 2 - ascent;
    const double factor = flush(field.alignment);
    SetText set;
    for (const TextLine& line : lines) {
        set.lines.append({Glyphs::of(line), QPointF(line.penOffset(factor, box.width()), baseline)});
        baseline -= height;
    }
    return set;
}

// Labels of a batch repeat their texts (a condition, a shop name, a fixed
// line): each is fitted and set once per thread and box.
const SetText& cachedSetText(const QString& text, const LabelField& field, qint64 limit, QSizeF box)
{
    struct Key {
        QString text;
        FontWeight weight;
        TextAlignment alignment;
        qint64 limit;
        double maxSize;
        double width, height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return qHashMulti(0, k.text, int(k.weight), int(k.alignment), k.limit, k.maxSize, k.width, k.height);
        }
    };
    static thread_local std::unordered_map<Key, SetText, KeyHash> cache;
    Key key{text, field.weight, field.alignment, limit, field.maxSize, box.width(), box.height()};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() > 4096)
        cache.clear();
    return cache.emplace(std::move(key), setText(text, field, limit, box)).first->second;
}

} // namespace

void drawText(const QString& text, const LabelField& field, Canvas& canvas, const QRectF& rect)
{
    // Only what can show is fitted and set: a long cell costs no more than
    // the box can hold at the smallest size.
    const qint64 limit = lineLimit(text, field);
    const SetText& set = cachedSetText(TextFit::shownPart(text, rect.width(), limit), field, limit, rect.size());
    for (const SetText::Line& line : set.lines)
        canvas.drawGlyphs(line.glyphs, QPointF(minX(rect) + line.offset.x(), minY(rect) + line.offset.y()));
}

TextLine makeLine(const QString& text, const TextFont& font)
{
    return Fonts::line(text, font);
}

void drawRefusal(const QString& message, Canvas& canvas, const QRectF& rect)
{
    canvas.save();
    canvas.setLineWidth(0.75);
    canvas.setDash(0, {2, 2});
    canvas.strokeRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    canvas.restore();

    LabelField box;
    box.alignment = TextAlignment::center;
    box.weight = FontWeight::regular;
    box.maxLines = 3;
    box.maxSize = 0;
    drawText(message, box, canvas, rect.adjusted(3, 2, -3, -2));
}

} // namespace VodudAde::LabelRenderer
