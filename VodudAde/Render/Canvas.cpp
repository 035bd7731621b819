#include "Render/Canvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <unordered_map>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace VodudAde {

namespace {

// Every font is laid out at this pixel size and scaled to its point size, so
// that metrics and advances scale linearly (font engines round pixel sizes
// and metrics to whole pixels).
constexpr qreal referencePixels = 200;

// Design font names and the installed families that stand in for them.
const QHash<QString, QString>& familyTable()
{
    static const QHash<QString, QString> table{
        {QString(), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("System"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Helvetica Neue"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Georgia"), QStringLiteral("DejaVu Serif")},
        {QStringLiteral("Courier"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Menlo"), QStringLiteral("DejaVu Sans Mono")},
    };
    return table;
}

QFont newReference(const QString& family, int weight)
{
    QFont font(family);
    font.setPointSizeF(referencePixels * 72.0 / qt_defaultDpiY());
    font.setWeight(QFont::Weight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    font.setKerning(true);
    return font;
}

// Reference fonts are made once per family and weight, per thread.
const QFont& makeReference(const QString& family, int weight, QString* key)
{
    static thread_local QHash<QString, QFont> fonts;
    *key = family + u'|' + QString::number(weight);
    auto it = fonts.find(*key);
    if (it == fonts.end())
        it = fonts.insert(*key, newReference(family, weight));
    return *it;
}

struct ReferenceMetrics {
    qreal ascent, descent, capHeight;
};

// The cap height from the font's OS/2 table (font engines round it to whole
// pixels), else as the engine reports it.
qreal capHeightOf(const QFont& font, qreal fallback)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    if (os2.size() >= 90 && raw.unitsPerEm() > 0) {
        const auto* bytes = reinterpret_cast<const uchar*>(os2.constData());
        const int version = (bytes[0] << 8) | bytes[1];
        const auto capHeight = qint16((bytes[88] << 8) | bytes[89]);
        if (version >= 2 && capHeight > 0)
            return capHeight * raw.pixelSize() / raw.unitsPerEm();
    }
    return fallback;
}

ReferenceMetrics metricsOf(const QFont& font, const QString& key)
{
    static thread_local QHash<QString, ReferenceMetrics> cache;
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QFontMetricsF m(font);
    ReferenceMetrics r{m.ascent(), m.descent(), capHeightOf(font, m.capHeight())};
    cache.insert(key, r);
    return r;
}

// Widths of texts set as one line in a reference font, kept per thread:
// fitting measures the same words at many sizes, and labels repeat texts.
qreal cachedReferenceWidth(const TextFont& font, const QString& text)
{
    static thread_local QHash<QString, QHash<QString, qreal>> cache;
    static thread_local qsizetype entries = 0;
    QHash<QString, qreal>& widths = cache[font.key()];
    if (auto it = widths.constFind(text); it != widths.constEnd())
        return *it;
    if (entries > 20000) {
        cache.clear();
        entries = 0;
        return cachedReferenceWidth(font, text);
    }
    const qreal width = Fonts::line(text, font).width() / font.scale();
    widths.insert(text, width);
    ++entries;
    return width;
}

std::shared_ptr<QTextLayout> makeLayout(const QString& text, const TextFont& font)
{
    auto layout = std::make_shared<QTextLayout>(text, font.reference());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    return layout;
}

} // namespace

// --- TextFont ---

TextFont::TextFont() : TextFont(QString(), 12) {}

TextFont::TextFont(const QString& family, qreal size, int weight)
    : m_size(size), m_weight(weight)
{
    m_reference = makeReference(Fonts::family(family), weight, &m_key);
}

QString TextFont::family() const { return m_reference.family(); }

TextFont TextFont::withSize(qreal size) const
{
    TextFont copy = *this;
    copy.m_size = size;
    return copy;
}

qreal TextFont::scale() const { return m_size / referencePixels; }
qreal TextFont::ascent() const { return metricsOf(m_reference, m_key).ascent * scale(); }
qreal TextFont::descent() const { return metricsOf(m_reference, m_key).descent * scale(); }
qreal TextFont::capHeight() const { return metricsOf(m_reference, m_key).capHeight * scale(); }

qreal TextFont::width(const QString& text) const
{
    if (text.isEmpty() || !(m_size > 0))
        return 0;
    return cachedReferenceWidth(*this, text) * scale();
}

// --- TextLine ---

QString TextLine::text() const
{
    if (!m_layout)
        return {};
    const QTextLine line = m_layout->lineAt(m_index);
    return m_layout->text().mid(line.textStart(), line.textLength());
}

qreal TextLine::width() const
{
    if (!m_layout)
        return 0;
    // From the pen start to the end of the line's last character, spaces included.
    const QTextLine line = m_layout->lineAt(m_index);
    const qreal end = line.cursorToX(line.textStart() + line.textLength());
    const qreal start = line.cursorToX(line.textStart());
    return std::max(std::abs(end - start), line.naturalTextWidth()) * m_font.scale();
}

qreal TextLine::naturalWidth() const
{
    return m_layout ? m_layout->lineAt(m_index).naturalTextWidth() * m_font.scale() : 0;
}

qreal TextLine::penOffset(qreal flush, qreal boxWidth) const
{
    // 0 or less is flush left, 1 or more flush right. A line wider than the
    // box overflows by the same factor (centred text spills on both sides).
    return (boxWidth - naturalWidth()) * std::clamp<qreal>(flush, 0, 1);
}

// --- Fonts ---

QString Fonts::family(const QString& designName)
{
    const auto& table = familyTable();
    if (auto it = table.constFind(designName); it != table.constEnd())
        return *it;
    return designName;
}

bool Fonts::isInstalled(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

TextLine Fonts::line(const QString& text, const TextFont& font)
{
    TextLine result;
    result.m_font = font;
    result.m_layout = makeLayout(text, font);
    QTextOption option = result.m_layout->textOption();
    option.setWrapMode(QTextOption::NoWrap);
    result.m_layout->setTextOption(option);
    result.m_layout->beginLayout();
    QTextLine line = result.m_layout->createLine();
    if (line.isValid())
        line.setLineWidth(1e9);
    result.m_layout->endLayout();
    if (!line.isValid())
        result.m_layout.reset();
    return result;
}

QList<TextLine> Fonts::breakParagraph(const QString& paragraph, const TextFont& font, qreal width)
{
    QList<TextLine> lines;
    auto layout = makeLayout(paragraph, font);
    const qreal layoutWidth = std::max<qreal>(width, 1) / font.scale();
    layout->beginLayout();
    int index = 0;
    qreal y = 0;
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(layoutWidth);
        if (line.textLength() < 1)
            break;
        line.setPosition(QPointF(0, y));
        y += line.height();
        TextLine result;
        result.m_layout = layout;
        result.m_index = index++;
        result.m_font = font;
        lines.append(result);
    }
    layout->endLayout();
    return lines;
}

// --- Canvas ---

Canvas::Canvas(QPainter& painter, QSizeF pageSize)
    : m_painter(painter), m_pageSize(pageSize)
{
    const QPaintDevice* device = painter.device();
    const qreal sx = device ? device->logicalDpiX() / 72.0 : 1.0;
    const qreal sy = device ? device->logicalDpiY() / 72.0 : 1.0;
    setUp(sx, sy);
}

Canvas::Canvas(QPainter& painter, QSizeF pageSize, qreal pixelsPerPoint)
    : m_painter(painter), m_pageSize(pageSize)
{
    setUp(pixelsPerPoint, pixelsPerPoint);
}

void Canvas::setUp(qreal sx, qreal sy)
{
    m_painter.save();
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Points, y up: flip once at the device boundary.
    const QTransform flip(sx, 0, 0, -sy, 0, m_pageSize.height() * sy);
    m_painter.setWorldTransform(flip * m_painter.worldTransform());
    m_painter.setBrush(Qt::NoBrush);
    applyPen();
}

Canvas::~Canvas()
{
    while (!m_stack.isEmpty())
        restore();
    m_painter.restore();
}

void Canvas::save()
{
    m_stack.append(m_state);
    m_painter.save();
}

void Canvas::restore()
{
    if (m_stack.isEmpty())
        return;
    m_state = m_stack.takeLast();
    m_painter.restore();
    applyPen();
}

void Canvas::concat(const QTransform& transform)
{
    m_painter.setWorldTransform(transform * m_painter.worldTransform());
}

void Canvas::translate(qreal x, qreal y) { concat(QTransform::fromTranslate(x, y)); }
void Canvas::scale(qreal sx, qreal sy) { concat(QTransform::fromScale(sx, sy)); }
QTransform Canvas::transform() const { return m_painter.worldTransform(); }

void Canvas::clip(const QRectF& rect)
{
    if (m_painter.hasClipping())
        m_painter.setClipRect(rect, Qt::IntersectClip);
    else
        m_painter.setClipRect(rect, Qt::ReplaceClip);
}

void Canvas::setFill(const QColor& color) { m_state.fill = color; }
void Canvas::setStroke(const QColor& color)
{
    m_state.stroke = color;
    applyPen();
}
QColor Canvas::fill() const { return m_state.fill; }
QColor Canvas::stroke() const { return m_state.stroke; }

void Canvas::setLineWidth(qreal width)
{
    m_state.lineWidth = width;
    applyPen();
}
qreal Canvas::lineWidth() const { return m_state.lineWidth; }

void Canvas::setDash(qreal phase, const QList<qreal>& lengths)
{
    m_state.phase = phase;
    m_state.dash = lengths;
    applyPen();
}

void Canvas::setRoundCaps(bool round)
{
    m_state.round = round;
    applyPen();
}

void Canvas::setSmoothImages(bool smooth)
{
    m_state.smooth = smooth;
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void Canvas::applyPen()
{
    QPen pen(m_state.stroke);
    pen.setCosmetic(false);
    pen.setWidthF(m_state.lineWidth);
    pen.setCapStyle(m_state.round ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(m_state.round ? Qt::RoundJoin : Qt::MiterJoin);
    pen.setMiterLimit(10 / 2.0); // Qt's limit is in half line widths
    const qreal w = m_state.lineWidth > 0 ? m_state.lineWidth : 1;
    bool dashed = false;
    QList<qreal> pattern;
    for (qreal length : m_state.dash) {
        pattern.append(std::max<qreal>(length, 0) / w);
        dashed = dashed || length > 0;
    }
    if (dashed) {
        if (pattern.size() % 2 == 1)
            pattern += pattern; // an odd list repeats, as on paper
        pen.setDashPattern(pattern);
        pen.setDashOffset(m_state.phase / w);
    }
    m_painter.setPen(pen);
}

void Canvas::fillRect(const QRectF& rect)
{
    m_painter.fillRect(rect, m_state.fill);
}

void Canvas::fillRects(const QList<QRectF>& rects)
{
    if (rects.isEmpty())
        return;
    // One path with nonzero winding: abutting rectangles are filled as one
    // shape, so no seams show where their edges fall between pixels.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : rects)
        path.addRect(rect);
    m_painter.fillPath(path, m_state.fill);
}

void Canvas::fillPath(const QPainterPath& path)
{
    m_painter.fillPath(path, m_state.fill);
}

void Canvas::strokeRect(const QRectF& rect)
{
    if (m_state.lineWidth <= 0)
        return;
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(rect);
}

void Canvas::strokePath(const QPainterPath& path)
{
    if (m_state.lineWidth <= 0)
        return;
    m_painter.strokePath(path, m_painter.pen());
}

void Canvas::strokeLine(QPointF from, QPointF to)
{
    if (m_state.lineWidth <= 0)
        return;
    m_painter.drawLine(from, to);
}

void Canvas::drawImage(const QImage& image, const QRectF& target)
{
    if (image.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, m_state.smooth);
    // Upright: the picture's first row goes to the target's top edge.
    m_painter.setWorldTransform(QTransform(1, 0, 0, -1, target.x(), maxY(target)) * m_painter.worldTransform());
    m_painter.drawImage(QRectF(0, 0, target.width(), target.height()), image);
    m_painter.restore();
}

namespace {

// The reference font's glyphs at `pixelSize`, kept per thread so that the
// font engines, and the glyphs their caches hold, are reused label after label.
QRawFont sizedFont(const QRawFont& reference, qreal pixelSize)
{
    struct Key {
        QString family, style;
        int weight;
        qreal size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHashMulti(0, key.family, key.style, key.weight, key.size); }
    };
    static thread_local std::unordered_map<Key, QRawFont, KeyHash> fonts;
    const Key key{reference.familyName(), reference.styleName(), reference.weight(), pixelSize};
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second;
    if (fonts.size() > 512)
        fonts.clear();
    QRawFont sized = reference;
    sized.setPixelSize(pixelSize);
    fonts.emplace(key, sized);
    return sized;
}

} // namespace

void Canvas::drawLine(const TextLine& line, QPointF origin)
{
    if (!line.m_layout)
        return;
    const QTextLine textLine = line.m_layout->lineAt(line.m_index);
    const qreal k = line.m_font.scale();
    if (!(k > 0))
        return;
    const QList<QGlyphRun> runs = textLine.glyphRuns();
    if (runs.isEmpty())
        return;
    m_painter.save();
    m_painter.setPen(QPen(m_state.fill));
    // Glyphs are laid out y-down in reference pixels: scale their positions to
    // points, draw them with the font at the line's size, upright at the origin.
    m_painter.setWorldTransform(QTransform(1, 0, 0, -1, origin.x(), origin.y()) * m_painter.worldTransform());
    const QPointF start(textLine.x(), textLine.y() + textLine.ascent());
    for (const QGlyphRun& run : runs) {
        QGlyphRun sized = run;
        sized.setRawFont(sizedFont(run.rawFont(), run.rawFont().pixelSize() * k));
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p = (p - start) * k;
        sized.setPositions(positions);
        m_painter.drawGlyphRun(QPointF(0, 0), sized);
    }
    m_painter.restore();
}

} // namespace VodudAde
