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

// A fitted text as drawn: each line's glyphs and pen start, relative to the
// box's lower-left corner.
struct SetText {
    struct Line {
        Glyphs glyphs;
        QPointF offset;
    };
    QList<Line> lines;
};

SetText setText(const QString& text, const LabelField& field, QSizeF box)
{
    qint64 limit = field.maxLines;
    if (field.stacked)
        limit = std::max<qint64>(limit, Text::lines(text).size());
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
const SetText& cachedSetText(const QString& text, const LabelField& field, QSizeF box)
{
    struct Key {
        QString text;
        FontWeight weight;
        TextAlignment alignment;
        qint64 maxLines;
        double maxSize;
        bool stacked;
        double width, height;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return qHashMulti(0, k.text, int(k.weight), int(k.alignment), k.maxLines, k.maxSize, k.stacked, k.width,
                              k.height);
        }
    };
    static thread_local std::unordered_map<Key, SetText, KeyHash> cache;
    Key key{text, field.weight, field.alignment, field.maxLines, field.maxSize, field.stacked, box.width(), box.height()};
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    if (cache.size() > 4096)
        cache.clear();
    return cache.emplace(std::move(key), setText(text, field, box)).first->second;
}

} // namespace

void drawText(const QString& text, const LabelField& field, Canvas& canvas, const QRectF& rect)
{
    const SetText& set = cachedSetText(text, field, rect.size());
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
