/*
 * Draws one resolved label onto a canvas and reports labels whose text would find no room. Drawing
 * goes from back to front: background, colour bands, border, then each line's value in its frame
 * from LabelLayout, by the kind of line. The ink mode affects the colours of all these layers, and
 * a line's text colour is settled against what was painted behind it. Drawing and the blank-label
 * report share one room test, so a line skipped by one counts as unseen in the other.
 */
#include "Render/LabelRenderer.h"

#include "Images/ImageInk.h"
#include "Images/LabelImages.h"
#include "Render/LabelLayout.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace VodudAde::LabelRenderer {

namespace {


void drawPicture(const QString& name, const LabelField& field, const LabelTemplate& tmpl, Canvas& canvas,
                 const QRectF& frame, InkMode ink)
{
    ImageStyle style = field.imageStyle;
    // With black ink only, a colour picture takes the dots path below and is converted at the
    // printer's resolution.
    if (ink == InkMode::blackOnly && style == ImageStyle::color)
        style = ImageStyle::dots;
    LabelImages& store = LabelImages::shared();
    const std::optional<QImage> picture = store.image(name);
    if (!picture) {
        drawRefusal(QStringLiteral("Picture missing. Choose it again."), canvas, frame);
        return;
    }
    const QRectF target = ImageInk::fit(QSizeF(picture->size()), frame, field.alignment);
    // Negated so that a NaN size is refused along with anything half a point or smaller.
    if (!(target.width() > 0.5 && target.height() > 0.5))
        return;
    canvas.save();
    switch (style) {
    case ImageStyle::gray: {
        canvas.setSmoothImages(true);
        const auto grey = store.rendered(name, ImageStyle::gray, picture->width(), picture->height());
        canvas.drawImage(grey ? *grey : *picture, target);
        break;
    }
    case ImageStyle::color:
        canvas.setSmoothImages(true);
        canvas.drawImage(*picture, target);
        break;
    case ImageStyle::blackAndWhite:
    case ImageStyle::dots: {
        // Printer dots per point, never below one: at 203 dpi a target 72 points wide asks for 203
        // pixels, one for each printer dot.
        const double scale = double(std::max<qint64>(tmpl.print.dpi, 72)) / 72;
        double w = std::max(1.0, std::round(target.width() * scale));
        double h = std::max(1.0, std::round(target.height() * scale));
        // A resolution far beyond any printer's asks for more dots than a
        // converted picture may have: take the most it may, same shape.
        if (const double limit = double(ImageInk::maxPixels); w * h > limit) {
            // The square root spreads the cut over both sides: four times too many pixels halves
            // the width and the height. Rounding down then avoids creeping back over the limit.
            const double shrink = std::sqrt(limit / (w * h));
            w = std::max(1.0, std::floor(w * shrink));
            h = std::max(1.0, std::floor(h * shrink));
        }
        const int width = int(w);
        const int height = int(h);
        // The picture is converted for the target's dots, and smooth scaling would blend its black
        // and white into greys.
        canvas.setSmoothImages(false);
        if (const auto converted = store.rendered(name, style, width, height))
            canvas.drawImage(*converted, target);
        break;
    }
    }
    canvas.restore();
}

void drawPriceField(const QString& value, const ResolvedLabel& label, const LabelField& field, Canvas& canvas,
                    const QRectF& frame)
{
    const auto parts = PriceFormat::parts(value, field.currency, field.priceNotation);
    // The markdown form needs both prices to parse. Without a readable former price the present
    // one is drawn alone, and a value that is no price at all is set as plain text.
    if (auto was = label.was.constFind(field.id); was != label.was.constEnd() && parts) {
        if (const auto former = PriceFormat::parts(*was, field.currency, field.priceNotation)) {
            drawMarkdownPrice(*parts, *former, field, canvas, frame);
            return;
        }
    }
    if (parts)
        drawPrice(*parts, field, canvas, frame);
    else
        drawText(value, field, canvas, frame);
}

} // namespace

bool hasRoom(const QRectF& frame)
{
    // NaN sizes fail the comparisons; infinite sizes and positions fail the finite checks.
    return frame.width() > 1 && frame.height() > 1 && std::isfinite(frame.x()) && std::isfinite(frame.y())
           && std::isfinite(frame.width()) && std::isfinite(frame.height());
}

QList<BatchIssue> blankLabels(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl, int limit)
{
    const QHash<QUuid, QRectF> frames = LabelLayout::frames(tmpl);
    QList<const LabelField*> roomy;
    for (const LabelField& field : tmpl.fields)
        if (const auto frame = frames.constFind(field.id); frame != frames.constEnd() && hasRoom(*frame))
            roomy.append(&field);
    QList<BatchIssue> problems;
    QSet<qint64> rowsSeen; // -1 for labels without rows
    for (const ResolvedLabel& label : labels) {
        if (problems.size() >= limit)
            break;
        const auto shows = [&](const LabelField* field) { return !label.values.value(field->id).isEmpty(); };
        if (std::ranges::any_of(roomy, shows))
            continue;
        const auto first = std::ranges::find_if(tmpl.fields, [&](const LabelField& f) { return shows(&f); });
        // A label with no text in any line is not reported, as nothing was lost. Several labels
        // from one row give a single problem, which names the first filled line.
        if (first == tmpl.fields.end() || rowsSeen.contains(label.row.value_or(-1)))
            continue;
        rowsSeen.insert(label.row.value_or(-1));
        problems.append({BatchIssue::Kind::problem, label.index, label.row, first->id, first->name,
                         QStringLiteral("The label comes out blank: none of its lines has room to show its text. "
                                        "Make the label larger, its margin smaller or its lines’ shares closer.")});
    }
    return problems;
}

QRectF bandRect(const QRectF& rect, const QRectF& bounds, double margin, double reach)
{
    // A side within the margin plus 2 points of the label's edge runs out to that edge: with a
    // margin of 6, a frame starting at 6 gets a band from 0. Other sides grow only a little, 1.5
    // points sideways and `reach` up or down.
    const double t = margin + 2;
    const double left = minX(rect) - minX(bounds) <= t ? minX(bounds) : minX(rect) - 1.5;
    const double right = maxX(bounds) - maxX(rect) <= t ? maxX(bounds) : maxX(rect) + 1.5;
    const double bottom = minY(rect) - minY(bounds) <= t ? minY(bounds) : minY(rect) - reach;
    const double top = maxY(bounds) - maxY(rect) <= t ? maxY(bounds) : maxY(rect) + reach;
    return QRectF(left, bottom, right - left, top - bottom);
}

void drawBorder(LabelBorder border, Canvas& canvas, const QRectF& rect)
{
    // Strokes are centred on their path, so each is moved inwards to stay inside the label's clip:
    // the thick one, 3 wide at 1.5, covers 0 to 3 points from the edge, and the double ones cover
    // 0.2 to 1 and 2.8 to 3.6.
    auto inset = [&](double d) { return rect.adjusted(d, d, -d, -d); };
    canvas.save();
    switch (border) {
    case LabelBorder::none:
        break;
    case LabelBorder::thin:
        canvas.setLineWidth(1);
        canvas.strokeRect(inset(0.75));
        break;
    case LabelBorder::thick:
        canvas.setLineWidth(3);
        canvas.strokeRect(inset(1.5));
        break;
    case LabelBorder::double_:
        canvas.setLineWidth(0.8);
        canvas.strokeRect(inset(0.6));
        canvas.strokeRect(inset(3.2));
        break;
    case LabelBorder::rounded: {
        canvas.setLineWidth(1.2);
        const double radius = 0.12 * std::min(rect.width(), rect.height());
        QPainterPath path;
        path.addRoundedRect(inset(1.2), radius, radius);
        canvas.strokePath(path);
        break;
    }
    case LabelBorder::dashed:
        canvas.setLineWidth(0.8);
        canvas.setDash(0, {4, 3});
        canvas.strokeRect(inset(0.6));
        break;
    }
    canvas.restore();
}

void draw(const ResolvedLabel& label, const LabelTemplate& tmpl, Canvas& canvas, InkMode ink)
{
    const QRectF bounds(0, 0, tmpl.size.width, tmpl.size.height);
    canvas.save();
    canvas.clip(bounds);

    const LabelColor background = paper(ink, tmpl.background);
    canvas.setFill(background.qColor());
    canvas.fillRect(bounds);

    const auto frames = LabelLayout::frames(tmpl);
    const double gap = LabelLayout::rowGap(tmpl);
    // Half the gap and a quarter point more, so bands of neighbouring rows overlap instead of
    // leaving a seam: a gap of 2.5 gives 1.5 each, half a point of overlap.
    const double reach = std::max(1.0, gap * 0.5 + 0.25);

    // All bands go down before any text, since a band reaches beyond its frame and could cover a
    // neighbour's text. A paint given for this label wins over the template's fill.
    for (const LabelField& field : tmpl.fields) {
        std::optional<LabelColor> band;
        if (auto paint = label.paints.constFind(field.id); paint != label.paints.constEnd())
            band = ink == InkMode::blackOnly ? LabelColor::black : paint->fill;
        else
            band = field.fill;
        if (!band)
            continue;
        const auto frame = frames.constFind(field.id);
        if (frame == frames.constEnd() || !hasRoom(*frame))
            continue;
        canvas.setFill(paper(ink, *band).qColor());
        canvas.fillRect(bandRect(*frame, bounds, tmpl.margin, reach));
    }

    const LabelColor borderColor = ink == InkMode::blackOnly
        ? (tmpl.background.luminance() < 0.3 ? LabelColor::white : LabelColor::black)
        : tmpl.borderColor;
    canvas.setFill(borderColor.qColor());
    canvas.setStroke(borderColor.qColor());
    drawBorder(tmpl.border, canvas, bounds);

    for (const LabelField& field : tmpl.fields) {
        const auto found = frames.constFind(field.id);
        if (found == frames.constEnd() || !hasRoom(*found))
            continue;
        const QRectF frame = *found;
        const QString value = label.values.value(field.id);
        if (value.isEmpty())
            continue;

        LabelColor text, behind;
        if (auto paint = label.paints.constFind(field.id); paint != label.paints.constEnd()) {
            text = paint->color;
            // Must match the colour the band loop above filled, or the text colour is settled
            // against the wrong ground.
            behind = paper(ink, ink == InkMode::blackOnly ? LabelColor::black : paint->fill);
        } else {
            text = field.color;
            behind = field.fill ? paper(ink, *field.fill) : background;
        }
        text = VodudAde::ink(ink, text, behind);
        canvas.setFill(text.qColor());
        canvas.setStroke(text.qColor());

        switch (field.kind) {
        case FieldKind::price:
            drawPriceField(value, label, field, canvas, frame);
            break;
        case FieldKind::barcode:
            drawBarcode(value, field, tmpl.print.dpi, canvas, frame);
            break;
        case FieldKind::image:
            drawPicture(value, field, tmpl, canvas, frame, ink);
            break;
        case FieldKind::text:
        case FieldKind::date:
        case FieldKind::serial:
            drawText(value, field, canvas, frame);
            break;
        }
    }
    canvas.restore();
}

} // namespace VodudAde::LabelRenderer
