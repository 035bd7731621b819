#include "Core/Text.h"
#include "Render/LabelRenderer.h"
#include "Render/TextFit.h"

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

void drawText(const QString& text, const LabelField& field, Canvas& canvas, const QRectF& rect)
{
    qint64 limit = field.maxLines;
    if (field.stacked)
        limit = std::max<qint64>(limit, Text::lines(text).size());
    const double largest = field.maxSize > 0 ? field.maxSize : 400;
    const double size = TextFit::size(text, rect.size(), field.weight, limit, largest);
    const TextFont font = TextFit::font(size, field.weight);
    QList<TextLine> lines = TextFit::lines(text, font, rect.width());
    const qsizetype shown = std::min<qsizetype>(lines.size(), std::max<qint64>(limit, 1));
    lines = lines.first(shown);

    const double ascent = font.ascent();
    const double height = ascent + font.descent();
    double baseline = midY(rect) + double(lines.size()) * height / 2 - ascent;
    const double factor = flush(field.alignment);
    for (const TextLine& line : lines) {
        canvas.drawLine(line, QPointF(minX(rect) + line.penOffset(factor, rect.width()), baseline));
        baseline -= height;
    }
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
