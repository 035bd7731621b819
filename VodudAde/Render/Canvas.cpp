#include "Render/Canvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace VodudAde {

namespace {

// Every font is laid out at this pixel size and scaled to its point size, so
// that metrics and advances scale linearly (font engines round pixel sizes
// and metrics to whole pixels).
constexpr qreal referencePixels = 200;

// Design font names and the families that stand in for them, in order of
// likeness: the first installed is used. The last of each is in the
// smallest set of fonts this system runs with.
const QHash<QString, QStringList>& familyTable()
{
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList serif{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    const QStringList mono{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")};
    static const QHash<QString, QStringList> table{
        {QString(), {QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("System"), {QStringLiteral("DejaVu Sans")}},
        {QStringLiteral("Helvetica"), sans},
        {QStringLiteral("Helvetica Neue"), sans},
        {QStringLiteral("Arial"), sans},
        {QStringLiteral("Times"), serif},
        {QStringLiteral("Times New Roman"), serif},
        {QStringLiteral("Georgia"), {QStringLiteral("DejaVu Serif")}},
        {QStringLiteral("Courier"), mono},
        {QStringLiteral("Courier New"), mono},
        {QStringLiteral("Menlo"), {QStringLiteral("DejaVu Sans Mono")}},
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

// Where no installed font has a script, Qt sets its characters in a box
// engine: a raw font that calls itself valid but has neither a family
// (asking for it reads past an empty list) nor a size. Only a real font may
// be asked for its names.
bool isRealFont(const QRawFont& raw)
{
    return raw.isValid() && raw.pixelSize() > 0;
}

// The reference font's own face, whose missing-glyph box stands in for the
// characters of a script no installed font has; invalid if there is none.
QRawFont ownFace(const QFont& reference, const QString& key)
{
    static thread_local QHash<QString, QRawFont> faces;
    auto it = faces.constFind(key);
    if (it == faces.constEnd()) {
        QRawFont raw = QRawFont::fromFont(reference);
        it = faces.insert(key, isRealFont(raw) ? raw : QRawFont());
    }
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

TextLine TextLine::atSize(qreal size) const
{
    TextLine copy = *this;
    copy.m_font = m_font.withSize(size);
    return copy;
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
    const auto it = table.constFind(designName);
    if (it == table.constEnd())
        return designName;
    if (it->size() == 1)
        return it->first();
    // Asked once per thread: the installed families don't change under a
    // running copy.
    static thread_local QHash<QString, QString> chosen;
    if (const auto known = chosen.constFind(designName); known != chosen.constEnd())
        return *known;
    QString pick = it->last();
    for (const QString& family : *it) {
        if (isInstalled(family)) {
            pick = family;
            break;
        }
    }
    chosen.insert(designName, pick);
    return pick;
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

qsizetype Fonts::countLines(const QString& paragraph, const TextFont& font, qreal width)
{
    // Every size is the reference font scaled, so the shaped glyphs are the
    // same at every size: only the width to break at changes.
    struct Shaped {
        QString text, key;
        std::unique_ptr<QTextLayout> layout;
    };
    static thread_local std::array<Shaped, 8> recent;
    static thread_local size_t oldest = 0;
    Shaped* shaped = nullptr;
    for (Shaped& candidate : recent)
        if (candidate.layout && candidate.key == font.key() && candidate.text == paragraph)
            shaped = &candidate;
    if (!shaped) {
        shaped = &recent[oldest];
        oldest = (oldest + 1) % recent.size();
        shaped->text = paragraph;
        shaped->key = font.key();
        shaped->layout = std::make_unique<QTextLayout>(paragraph, font.reference());
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        shaped->layout->setTextOption(option);
        shaped->layout->setCacheEnabled(true);
    }
    QTextLayout& layout = *shaped->layout;
    const qreal layoutWidth = std::max<qreal>(width, 1) / font.scale();
    qsizetype count = 0;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(layoutWidth);
        if (line.textLength() < 1)
            break;
        ++count;
    }
    layout.endLayout();
    return count;
}

// --- Glyphs ---

Glyphs Glyphs::of(const TextLine& line)
{
    Glyphs glyphs;
    if (!line.m_layout)
        return glyphs;
    const TextFont& font = line.m_font;
    glyphs.family = font.family();
    glyphs.weight = font.weight();
    glyphs.size = font.size();
    const qreal k = font.scale();
    if (!(k > 0))
        return glyphs;
    const QTextLine textLine = line.m_layout->lineAt(line.m_index);
    glyphs.text = line.m_layout->text().mid(textLine.textStart(), textLine.textLength());
    // Glyphs are laid out y-down in reference pixels: scale their positions
    // to points from the pen start on the baseline.
    const QPointF start(textLine.x(), textLine.y() + textLine.ascent());
    const QList<QGlyphRun> glyphRuns = textLine.glyphRuns();
    const bool boxed = std::ranges::any_of(glyphRuns, [](const QGlyphRun& run) { return !isRealFont(run.rawFont()); });
    const QRawFont face = boxed ? ownFace(font.reference(), font.key()) : QRawFont();
    // The layout gives punctuation, spaces and digits the script of the
    // letters before them, and so a box where they follow a script no font
    // has: where it did, they are drawn from the line's own font. Found by
    // the pen position of each one's box.
    QHash<qreal, quint32> common;
    if (face.isValid()) {
        const QString whole = line.m_layout->text();
        const int end = textLine.textStart() + textLine.textLength();
        for (int at = textLine.textStart(); at < end; ++at) {
            if (QChar::script(whole[at].unicode()) != QChar::Script_Common || whole[at].isSurrogate())
                continue;
            const QList<quint32> own = face.glyphIndexesForString(whole.mid(at, 1));
            if (own.size() != 1 || own[0] == 0)
                continue;
            for (const QGlyphRun& run : textLine.glyphRuns(at, 1))
                if (!isRealFont(run.rawFont()) && run.positions().size() == 1)
                    common.insert(run.positions()[0].x(), own[0]);
        }
    }
    for (const QGlyphRun& run : glyphRuns) {
        QRawFont raw = run.rawFont();
        QVector<quint32> indexes = run.glyphIndexes();
        if (!isRealFont(raw)) {
            // Missing-glyph boxes in the line's own font, where the layout
            // put the characters.
            raw = face;
            if (!raw.isValid())
                continue;
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                indexes[i] = i < positions.size() ? common.value(positions[i].x(), 0) : 0;
        }
        Run out;
        out.family = raw.familyName();
        out.style = raw.styleName();
        out.weight = raw.weight();
        out.italic = raw.style() != QFont::StyleNormal;
        out.pixelSize = raw.pixelSize() * k;
        out.indexes = std::move(indexes);
        out.positions = run.positions();
        for (QPointF& p : out.positions)
            p = (p - start) * k;
        glyphs.runs.append(std::move(out));
    }
    return glyphs;
}

namespace {

// A face, a size and a glyph, as the per-thread font caches find them.
struct FaceKey {
    QString family, style;
    int weight;
    bool italic;
    qreal size;
    quint32 glyph = 0;
    bool operator==(const FaceKey&) const = default;
};

struct FaceKeyHash {
    size_t operator()(const FaceKey& key) const
    {
        return qHashMulti(0, key.family, key.style, key.weight, key.italic, key.size, key.glyph);
    }
};

// The font of a run at `pixelSize`, found again by family and style on this
// thread and kept per thread, so that the font engines, and the glyphs
// their caches hold, are reused label after label. Invalid when this thread
// finds a different font under that name.
QRawFont runFont(const Glyphs::Run& run, qreal pixelSize)
{
    static thread_local std::unordered_map<FaceKey, QRawFont, FaceKeyHash> bases;
    static thread_local std::unordered_map<FaceKey, QRawFont, FaceKeyHash> sized;
    const FaceKey key{run.family, run.style, run.weight, run.italic, pixelSize};
    if (auto it = sized.find(key); it != sized.end())
        return it->second;
    FaceKey baseKey = key;
    baseKey.size = 0;
    auto base = bases.find(baseKey);
    if (base == bases.end()) {
        QFont font(run.family);
        font.setStyleName(run.style);
        font.setWeight(QFont::Weight(run.weight));
        font.setStyle(run.italic ? QFont::StyleItalic : QFont::StyleNormal);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::PreferOutline);
        font.setPixelSize(int(referencePixels));
        QRawFont raw = QRawFont::fromFont(font);
        if (!isRealFont(raw) || raw.familyName() != run.family || raw.styleName() != run.style)
            raw = QRawFont();
        base = bases.emplace(baseKey, raw).first;
    }
    if (!base->second.isValid())
        return QRawFont();
    if (sized.size() > 512)
        sized.clear();
    QRawFont font = base->second;
    font.setPixelSize(pixelSize);
    sized.emplace(key, font);
    return font;
}

bool isWhite(const QColor& color)
{
    return color.isValid() && color.rgba() == 0xffffffffu;
}

// The box a glyph's outline lies in, for a font of one pixel; kept per
// thread, as a batch draws the same few letters over and over.
QRectF unitGlyphBox(const QRawFont& font, quint32 glyph)
{
    static thread_local std::unordered_map<FaceKey, QRectF, FaceKeyHash> boxes;
    const FaceKey key{font.familyName(), font.styleName(), font.weight(), font.style() != QFont::StyleNormal, 1, glyph};
    if (auto it = boxes.find(key); it != boxes.end())
        return it->second;
    if (boxes.size() > 4096)
        boxes.clear();
    const qreal size = font.pixelSize();
    const QRectF box = size > 0 ? QTransform::fromScale(1 / size, 1 / size).mapRect(font.pathForGlyph(glyph).controlPointRect())
                                : QRectF();
    boxes.emplace(key, box);
    return box;
}

} // namespace

// Qt's raster engine fills glyphs beyond 64 pixels (its glyph cache's
// limit) as one path a call, and a line of large letters costs it about
// twice what the letters do one by one. Pieces whose outlines share no
// pixel fill each pixel alike either way, so a run is cut where a letter's
// box, a pixel wider all round on the device, meets no box of the letters
// before it; a run whose letters reach back over an earlier piece stays
// whole.
QList<QGlyphRun> glyphPieces(const QGlyphRun& run, const QTransform& toDevice)
{
    const QRawFont font = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qreal devicePixels = font.pixelSize() * std::sqrt(std::abs(toDevice.determinant()));
    if (!(devicePixels > 64) || indexes.size() < 2 || indexes.size() != positions.size())
        return {run};
    QList<QRectF> pieceBoxes;
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QRectF unit = unitGlyphBox(font, indexes[i]);
        const QRectF glyph(positions[i] + unit.topLeft() * font.pixelSize(), unit.size() * font.pixelSize());
        const QRectF box = toDevice.mapRect(glyph).adjusted(-1, -1, 1, 1);
        qsizetype meets = -1;
        for (qsizetype k = 0; k < pieceBoxes.size(); ++k) {
            if (pieceBoxes[k].intersects(box)) {
                if (meets >= 0 || k + 1 < pieceBoxes.size())
                    return {run};
                meets = k;
            }
        }
        if (meets < 0) {
            starts.append(i);
            pieceBoxes.append(box);
        } else {
            pieceBoxes[meets] |= box;
        }
    }
    if (starts.size() < 2)
        return {run};
    QList<QGlyphRun> pieces;
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const qsizetype from = starts[k], to = k + 1 < starts.size() ? starts[k + 1] : indexes.size();
        QGlyphRun piece;
        piece.setRawFont(font);
        piece.setGlyphIndexes(indexes.mid(from, to - from));
        piece.setPositions(positions.mid(from, to - from));
        pieces.append(piece);
    }
    return pieces;
}

// --- DisplayList ---

void DisplayList::replay(Canvas& canvas) const
{
    for (const Op& op : m_ops) {
        std::visit(
            [&canvas](const auto& o) {
                using T = std::decay_t<decltype(o)>;
                if constexpr (std::is_same_v<T, Save>) canvas.save();
                else if constexpr (std::is_same_v<T, Restore>) canvas.restore();
                else if constexpr (std::is_same_v<T, Concat>) canvas.concat(o.transform);
                else if constexpr (std::is_same_v<T, Clip>) { if (o.needed) canvas.clip(o.rect); }
                else if constexpr (std::is_same_v<T, Fill>) canvas.setFill(o.color);
                else if constexpr (std::is_same_v<T, Stroke>) canvas.setStroke(o.color);
                else if constexpr (std::is_same_v<T, LineWidth>) canvas.setLineWidth(o.width);
                else if constexpr (std::is_same_v<T, Dash>) canvas.setDash(o.phase, o.lengths);
                else if constexpr (std::is_same_v<T, Smooth>) canvas.setSmoothImages(o.smooth);
                else if constexpr (std::is_same_v<T, RoundCaps>) canvas.setRoundCaps(o.round);
                else if constexpr (std::is_same_v<T, FillRect>) canvas.fillRect(o.rect);
                else if constexpr (std::is_same_v<T, FillApart>) canvas.fillRectsApart(o.rects);
                else if constexpr (std::is_same_v<T, FillPath>) canvas.fillPath(o.path);
                else if constexpr (std::is_same_v<T, StrokeRect>) canvas.strokeRect(o.rect);
                else if constexpr (std::is_same_v<T, StrokePath>) canvas.strokePath(o.path);
                else if constexpr (std::is_same_v<T, StrokeLine>) canvas.strokeLine(o.from, o.to);
                else if constexpr (std::is_same_v<T, Image>) canvas.drawImage(o.image, o.target);
                else if constexpr (std::is_same_v<T, Text>) canvas.drawGlyphs(o.glyphs, o.origin, o.box);
            },
            op);
    }
}

// --- Canvas ---

Canvas::Canvas(QPainter& painter, QSizeF pageSize)
    : m_painter(&painter), m_pageSize(pageSize)
{
    const QPaintDevice* device = painter.device();
    const qreal sx = device ? device->logicalDpiX() / 72.0 : 1.0;
    const qreal sy = device ? device->logicalDpiY() / 72.0 : 1.0;
    setUp(sx, sy);
}

Canvas::Canvas(QPainter& painter, QSizeF pageSize, qreal pixelsPerPoint)
    : m_painter(&painter), m_pageSize(pageSize)
{
    setUp(pixelsPerPoint, pixelsPerPoint);
}

Canvas::Canvas(DisplayList& list, QSizeF pageSize)
    : m_list(&list), m_pageSize(pageSize)
{
    m_state.user = QTransform(1, 0, 0, -1, 0, pageSize.height());
}

void Canvas::setUp(qreal sx, qreal sy)
{
    m_painter->save();
    m_painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Page points, y down, to the device; label points flip to page points
    // once, here.
    m_device = QTransform::fromScale(sx, sy) * m_painter->worldTransform();
    m_painter->setWorldTransform(m_device);
    m_state.user = QTransform(1, 0, 0, -1, 0, m_pageSize.height());
    m_painter->setBrush(Qt::NoBrush);
    m_painter->setPen(Qt::NoPen);
}

Canvas::~Canvas()
{
    if (!m_painter)
        return;
    while (!m_stack.isEmpty())
        restore();
    m_painter->restore();
}

template <class Op> void Canvas::record(Op op)
{
    m_list->m_ops.emplace_back(std::move(op));
}

QPainter& Canvas::painter()
{
    // Whatever the caller draws is unknown to the blank-paper bookkeeping.
    placeUser(true);
    inked(QRectF(QPointF(), m_pageSize));
    return *m_painter;
}

void Canvas::setBlankPaper()
{
    if (!m_painter)
        return;
    m_blankPaper = true;
    m_inked.clear();
}

void Canvas::save()
{
    if (m_list)
        record(DisplayList::Save{});
    m_stack.append(m_state);
    m_state.painterSaved = false;
}

void Canvas::restore()
{
    if (m_list) {
        record(DisplayList::Restore{});
        // A clip that nothing drawn under it reached beyond is left out of
        // the replay: a PDF then carries no clip path and no state reset
        // for it, and pixels are the same.
        while (!m_openClips.empty() && m_openClips.back().depth >= m_stack.size()) {
            if (m_openClips.back().area)
                std::get<DisplayList::Clip>(m_list->m_ops[m_openClips.back().op]).needed = false;
            m_openClips.pop_back();
        }
        if (!m_stack.isEmpty())
            m_state = m_stack.takeLast();
        return;
    }
    if (m_stack.isEmpty())
        return;
    const bool saved = m_state.painterSaved;
    m_state = m_stack.takeLast();
    if (saved)
        m_painter->restore();
}

// The painter keeps the clip: save it once per level that clips.
void Canvas::saveForClip()
{
    if (!m_stack.isEmpty() && !m_state.painterSaved) {
        m_painter->save();
        m_state.painterSaved = true;
    }
}

void Canvas::concat(const QTransform& transform)
{
    if (m_list)
        record(DisplayList::Concat{transform});
    m_state.user = transform * m_state.user;
}

void Canvas::translate(qreal x, qreal y) { concat(QTransform::fromTranslate(x, y)); }
void Canvas::scale(qreal sx, qreal sy) { concat(QTransform::fromScale(sx, sy)); }
QTransform Canvas::transform() const { return m_state.user * m_device; }

// Scale and move only, y flipped and x not: shapes and upright text can be
// placed in page points directly.
bool Canvas::plain() const
{
    const QTransform& t = m_state.user;
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() < 0;
}

bool Canvas::uniform() const
{
    return qFuzzyCompare(m_state.user.m11(), -m_state.user.m22());
}

void Canvas::placeUser(bool user)
{
    const QTransform want = user ? m_state.user * m_device : m_device;
    if (m_painter->worldTransform() != want)
        m_painter->setWorldTransform(want);
}

void Canvas::inked(const QRectF& pageRect)
{
    if (!m_blankPaper)
        return;
    QRectF area = pageRect;
    if (m_state.clip)
        area = area.intersected(*m_state.clip);
    if (!m_inked.isEmpty() && m_inked.last().contains(area))
        return;
    m_inked.append(area);
}

bool Canvas::blankUnder(const QRectF& pageRect) const
{
    if (!m_blankPaper)
        return false;
    for (const QRectF& area : m_inked)
        if (area.intersects(pageRect))
            return false;
    return true;
}

std::optional<QRectF> Canvas::reachOf(const QRectF& userRect, qreal outset) const
{
    if (!plain())
        return std::nullopt;
    const qreal o = outset * std::max(std::abs(m_state.user.m11()), std::abs(m_state.user.m22()));
    return m_state.user.mapRect(userRect).adjusted(-o, -o, o, o);
}

std::optional<QRectF> Canvas::glyphBox(const Glyphs& glyphs, QPointF origin) const
{
    QRectF label;
    for (const Glyphs::Run& run : glyphs.runs) {
        const QRawFont font = runFont(run, run.pixelSize);
        if (!font.isValid() || run.positions.size() != run.indexes.size())
            return std::nullopt;
        for (qsizetype i = 0; i < run.indexes.size(); ++i) {
            // Glyph boxes are y down from the pen; labels are y up.
            const QRectF box = font.boundingRect(run.indexes[i]);
            const QPointF pen(origin.x() + run.positions[i].x(), origin.y() - run.positions[i].y());
            label = label.united(QRectF(pen.x() + box.left(), pen.y() - box.bottom(), box.width(), box.height()));
        }
    }
    return label;
}

qreal Canvas::strokeOutset() const
{
    // Half the width, as far as mitred corners reach (toStroke's limit of
    // five half widths), and a point for anti-aliasing.
    return std::max<qreal>(m_state.lineWidth, 0) * 2.5 + 1;
}

void Canvas::reach(const std::optional<QRectF>& pageArea)
{
    for (OpenClip& open : m_openClips) {
        if (open.area && !(pageArea && open.area->contains(*pageArea)))
            open.area.reset();
    }
}

void Canvas::clip(const QRectF& rect)
{
    if (m_list) {
        m_openClips.push_back({m_list->m_ops.size(), reachOf(rect), m_stack.size()});
        record(DisplayList::Clip{rect});
        return;
    }
    saveForClip();
    const Qt::ClipOperation operation = m_painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip;
    if (plain()) {
        placeUser(false);
        const QRectF page = m_state.user.mapRect(rect);
        m_painter->setClipRect(page, operation);
        m_state.clip = m_state.clip ? m_state.clip->intersected(page) : page;
    } else {
        placeUser(true);
        m_painter->setClipRect(rect, operation);
        m_state.clip = m_state.user.mapRect(rect).intersected(m_state.clip.value_or(QRectF(QPointF(), m_pageSize)));
    }
}

void Canvas::setFill(const QColor& color)
{
    if (m_list)
        record(DisplayList::Fill{color});
    m_state.fill = color;
}

void Canvas::setStroke(const QColor& color)
{
    if (m_list)
        record(DisplayList::Stroke{color});
    m_state.stroke = color;
}

QColor Canvas::fill() const { return m_state.fill; }
QColor Canvas::stroke() const { return m_state.stroke; }

void Canvas::setLineWidth(qreal width)
{
    if (m_list)
        record(DisplayList::LineWidth{width});
    m_state.lineWidth = width;
}

qreal Canvas::lineWidth() const { return m_state.lineWidth; }

void Canvas::setDash(qreal phase, const QList<qreal>& lengths)
{
    if (m_list)
        record(DisplayList::Dash{phase, lengths});
    m_state.phase = phase;
    m_state.dash = lengths;
}

void Canvas::setRoundCaps(bool round)
{
    if (m_list)
        record(DisplayList::RoundCaps{round});
    m_state.round = round;
}

void Canvas::setSmoothImages(bool smooth)
{
    if (m_list)
        record(DisplayList::Smooth{smooth});
    m_state.smooth = smooth;
}

void Canvas::toFill()
{
    if (m_painter->pen().style() != Qt::NoPen)
        m_painter->setPen(Qt::NoPen);
    const QBrush& brush = m_painter->brush();
    if (brush.style() != Qt::SolidPattern || brush.color() != m_state.fill)
        m_painter->setBrush(m_state.fill);
}

void Canvas::toStroke(qreal scale)
{
    QPen pen(m_state.stroke);
    pen.setCosmetic(false);
    pen.setWidthF(m_state.lineWidth * scale);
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
    if (m_painter->pen() != pen)
        m_painter->setPen(pen);
    if (m_painter->brush().style() != Qt::NoBrush)
        m_painter->setBrush(Qt::NoBrush);
}

void Canvas::fillRect(const QRectF& rect)
{
    if (m_list) {
        reach(reachOf(rect));
        record(DisplayList::FillRect{rect});
        return;
    }
    if (plain()) {
        placeUser(false);
        const QRectF page = m_state.user.mapRect(rect);
        if (isWhite(m_state.fill) && blankUnder(m_state.clip ? page.intersected(*m_state.clip) : page))
            return;
        toFill();
        m_painter->drawRect(page);
        inked(page);
        return;
    }
    placeUser(true);
    toFill();
    m_painter->drawRect(rect);
    inked(QRectF(QPointF(), m_pageSize));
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
    fillPath(path);
}

void Canvas::fillRectsApart(const QList<QRectF>& rects)
{
    if (rects.isEmpty())
        return;
    if (m_list) {
        QRectF all;
        for (const QRectF& rect : rects)
            all = all.united(rect);
        reach(reachOf(all));
        record(DisplayList::FillApart{rects});
        return;
    }
    if (plain()) {
        placeUser(false);
        QList<QRectF> page;
        page.reserve(rects.size());
        QRectF bounds;
        for (const QRectF& rect : rects) {
            page.append(m_state.user.mapRect(rect));
            bounds = bounds.united(page.last());
        }
        toFill();
        m_painter->drawRects(page.constData(), int(page.size()));
        inked(bounds);
        return;
    }
    placeUser(true);
    toFill();
    m_painter->drawRects(rects.constData(), int(rects.size()));
    inked(QRectF(QPointF(), m_pageSize));
}

void Canvas::fillPath(const QPainterPath& path)
{
    if (m_list) {
        reach(reachOf(path.controlPointRect()));
        record(DisplayList::FillPath{path});
        return;
    }
    if (plain()) {
        placeUser(false);
        const QPainterPath page = m_state.user.map(path);
        toFill();
        m_painter->drawPath(page);
        inked(page.boundingRect());
        return;
    }
    placeUser(true);
    toFill();
    m_painter->drawPath(path);
    inked(QRectF(QPointF(), m_pageSize));
}

void Canvas::strokeRect(const QRectF& rect)
{
    if (m_list) {
        reach(reachOf(rect, strokeOutset()));
        record(DisplayList::StrokeRect{rect});
        return;
    }
    QPainterPath path;
    path.addRect(rect);
    strokePath(path);
}

void Canvas::strokePath(const QPainterPath& path)
{
    if (m_list) {
        reach(reachOf(path.controlPointRect(), strokeOutset()));
        record(DisplayList::StrokePath{path});
        return;
    }
    if (m_state.lineWidth <= 0)
        return;
    if (plain() && uniform()) {
        placeUser(false);
        const QPainterPath page = m_state.user.map(path);
        toStroke(m_state.user.m11());
        m_painter->drawPath(page);
        const qreal w = m_state.lineWidth * m_state.user.m11();
        inked(page.boundingRect().adjusted(-w, -w, w, w));
        return;
    }
    placeUser(true);
    toStroke(1);
    m_painter->drawPath(path);
    inked(QRectF(QPointF(), m_pageSize));
}

void Canvas::strokeLine(QPointF from, QPointF to)
{
    if (m_list) {
        reach(reachOf(QRectF(from, to).normalized(), strokeOutset()));
        record(DisplayList::StrokeLine{from, to});
        return;
    }
    if (m_state.lineWidth <= 0)
        return;
    if (plain() && uniform()) {
        placeUser(false);
        const QPointF a = m_state.user.map(from), b = m_state.user.map(to);
        toStroke(m_state.user.m11());
        m_painter->drawLine(a, b);
        const qreal w = m_state.lineWidth * m_state.user.m11();
        inked(QRectF(a, b).normalized().adjusted(-w, -w, w, w));
        return;
    }
    placeUser(true);
    toStroke(1);
    m_painter->drawLine(from, to);
    inked(QRectF(QPointF(), m_pageSize));
}

void Canvas::drawImage(const QImage& image, const QRectF& target)
{
    if (image.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    if (m_list) {
        reach(reachOf(target));
        record(DisplayList::Image{image, target});
        return;
    }
    if (m_painter->testRenderHint(QPainter::SmoothPixmapTransform) != m_state.smooth)
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.smooth);
    if (plain()) {
        // Upright: the picture's first row goes to the target's top edge.
        placeUser(false);
        const QRectF page = m_state.user.mapRect(target);
        m_painter->drawImage(page, image);
        inked(page);
        return;
    }
    const QTransform upright(1, 0, 0, -1, target.x(), maxY(target));
    m_painter->setWorldTransform(upright * m_state.user * m_device);
    m_painter->drawImage(QRectF(0, 0, target.width(), target.height()), image);
    inked(QRectF(QPointF(), m_pageSize));
}

void Canvas::drawLine(const TextLine& line, QPointF origin)
{
    if (!line.isValid())
        return;
    drawGlyphs(Glyphs::of(line), origin);
}

void Canvas::drawGlyphs(const Glyphs& glyphs, QPointF origin)
{
    drawGlyphs(glyphs, origin, std::nullopt);
}

void Canvas::drawGlyphs(const Glyphs& glyphs, QPointF origin, std::optional<QRectF> box)
{
    if (glyphs.runs.isEmpty())
        return;
    if (!box) // not worked out yet, or where the font couldn't be found: perhaps it can here
        box = glyphBox(glyphs, origin);
    // A point around the outlines for hinting and anti-aliasing.
    const std::optional<QRectF> reached = box ? reachOf(*box, 1) : std::nullopt;
    if (m_list) {
        reach(reached);
        record(DisplayList::Text{glyphs, origin, box});
        return;
    }
    const bool direct = plain() && uniform();
    const qreal s = direct ? m_state.user.m11() : 1;
    QList<QGlyphRun> runs;
    for (const Glyphs::Run& run : glyphs.runs) {
        QRawFont font = runFont(run, run.pixelSize * s);
        if (!font.isValid()) {
            // This thread found another font under the name: set the text again.
            const Glyphs again = Glyphs::of(Fonts::line(glyphs.text, TextFont(glyphs.family, glyphs.size, glyphs.weight)));
            bool found = !again.runs.isEmpty();
            for (const Glyphs::Run& r : again.runs)
                found = found && runFont(r, r.pixelSize).isValid();
            if (found && again.text == glyphs.text)
                drawGlyphs(again, origin);
            return;
        }
        QGlyphRun out;
        out.setRawFont(font);
        out.setGlyphIndexes(run.indexes);
        QVector<QPointF> positions = run.positions;
        if (direct) {
            for (QPointF& p : positions)
                p = m_state.user.map(QPointF(origin.x() + p.x(), origin.y() - p.y()));
        }
        out.setPositions(positions);
        runs.append(out);
    }
    if (direct)
        placeUser(false);
    else // upright at the origin
        m_painter->setWorldTransform(QTransform(1, 0, 0, -1, origin.x(), origin.y()) * m_state.user * m_device);
    const QPen pen(m_state.fill);
    if (m_painter->pen() != pen)
        m_painter->setPen(pen);
    const bool raster = m_painter->paintEngine() && m_painter->paintEngine()->type() == QPaintEngine::Raster;
    for (const QGlyphRun& run : runs) {
        if (!raster) {
            m_painter->drawGlyphRun(QPointF(0, 0), run);
            continue;
        }
        for (const QGlyphRun& piece : glyphPieces(run, m_painter->combinedTransform()))
            m_painter->drawGlyphRun(QPointF(0, 0), piece);
    }
    inked(reached.value_or(QRectF(QPointF(), m_pageSize)));
}

} // namespace VodudAde
