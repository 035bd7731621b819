#pragma once
// The one drawing layer every picture of the product goes through.
//
// Coordinates are points (1/72 inch) with the origin at the bottom-left of the
// page and y growing upwards, on any paint device: a QImage at any resolution,
// a QPdfWriter page or a QPrinter page. Text and pictures stay upright.
//
// Text is laid out device-independently: every font is one reference font at a
// fixed pixel size, scaled to the requested fractional point size, so a line
// measures and breaks the same on every device and scales linearly with size.
//
// Rectangles are QRectF in y-up terms: x() and y() are the minimum corner;
// use minX/minY/maxX/maxY/midX/midY below rather than QRectF::top/bottom.
//
// A canvas either paints or records: a recording canvas keeps every call in
// a DisplayList, made on any thread and played back later onto a painting
// canvas, so batch exports can prepare labels on many cores and write them
// on one. A painting canvas flips y itself while the transform is a plain
// scale and move, so a PDF page gets coordinates, not a matrix a line.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QGlyphRun;
class QPainter;
class QTextLayout;

namespace VodudAde {

inline qreal minX(const QRectF& r) { return r.x(); }
inline qreal minY(const QRectF& r) { return r.y(); }
inline qreal maxX(const QRectF& r) { return r.x() + r.width(); }
inline qreal maxY(const QRectF& r) { return r.y() + r.height(); }
inline qreal midX(const QRectF& r) { return r.x() + r.width() / 2; }
inline qreal midY(const QRectF& r) { return r.y() + r.height() / 2; }

// A font at a fractional size in points.
class TextFont {
public:
    TextFont(); // the system font at 12 points
    // `family` is a design name ("" for the system font, "Helvetica", ...),
    // mapped to an installed family by Fonts::family. `weight` is a QFont weight.
    TextFont(const QString& family, qreal size, int weight = QFont::Normal);

    qreal size() const { return m_size; }
    int weight() const { return m_weight; }
    QString family() const; // the installed family actually used
    TextFont withSize(qreal size) const;

    qreal ascent() const;
    qreal descent() const; // positive, below the baseline
    qreal capHeight() const;
    qreal lineHeight() const { return ascent() + descent(); } // no leading
    // Typographic width of `text` set as one line (trailing white space included).
    qreal width(const QString& text) const;

    // The reference font and the factor from its pixels to points.
    const QFont& reference() const { return m_reference; }
    qreal scale() const;
    // Identifies the reference font (family and weight).
    const QString& key() const { return m_key; }

private:
    QFont m_reference;
    QString m_key;
    qreal m_size = 12;
    int m_weight = QFont::Normal;
};

// One typeset line of text.
class TextLine {
public:
    TextLine() = default;
    QString text() const;
    qreal width() const;        // typographic width, trailing white space included
    qreal naturalWidth() const; // width without trailing white space (for flush)
    // Where the pen starts so that the line sits flush by `flush` (0 left,
    // 0.5 centre, 1 right) within `boxWidth`; trailing white space hangs.
    qreal penOffset(qreal flush, qreal boxWidth) const;
    const TextFont& font() const { return m_font; }
    bool isValid() const { return m_layout != nullptr; }
    // The same line in its font at another size. Lines are laid out in a
    // reference font and scaled, so the copy shares this one's layout.
    TextLine atSize(qreal size) const;

private:
    friend struct Fonts;
    friend struct Glyphs;
    std::shared_ptr<QTextLayout> m_layout;
    int m_index = 0;
    TextFont m_font;
};

// A line's glyphs as plain data: font files named by family and style, glyph
// numbers and pen positions in points (y down from the baseline's start).
// Free of font engines, so it may be made on one thread and drawn on another.
struct Glyphs {
    struct Run {
        QString family, style;
        int weight = 0;
        bool italic = false;
        qreal pixelSize = 0; // the size in points
        QVector<quint32> indexes;
        QVector<QPointF> positions;
    };
    QList<Run> runs;
    // Laid out again when a run's font cannot be found on the drawing thread.
    QString text;
    QString family;
    int weight = 0;
    qreal size = 0;

    static Glyphs of(const TextLine& line);
};

// `run` cut where its letters share no pixel through `toDevice` (the
// painter's whole transform), for a raster engine that fills large letters
// faster a few at a time; the run itself when its letters are small enough
// for the engine's glyph cache, or when no such cut exists. Filled in turn,
// the pieces give the same pixels as the run.
QList<QGlyphRun> glyphPieces(const QGlyphRun& run, const QTransform& toDevice);

struct Fonts {
    // The installed family for a design font name; "" is the system font.
    static QString family(const QString& designName);
    // Whether a family of exactly that name is installed.
    static bool isInstalled(const QString& family);
    // `text` set as one line, no breaking.
    static TextLine line(const QString& text, const TextFont& font);
    // One paragraph (no line breaks inside) broken into lines no wider than
    // `width` where word boundaries allow, at least one character a line.
    static QList<TextLine> breakParagraph(const QString& paragraph, const TextFont& font, qreal width);
    // The number of lines breakParagraph gives, without keeping them: the
    // paragraph is shaped once per thread and broken again at each width,
    // as fitting tries one size after another.
    static qsizetype countLines(const QString& paragraph, const TextFont& font, qreal width);
};

class Canvas;

// Drawing calls kept for playing back later; see Canvas's recording mode.
class DisplayList {
public:
    bool isEmpty() const { return m_ops.empty(); }
    // Makes the same calls on `canvas`, in its current state.
    void replay(Canvas& canvas) const;

private:
    friend class Canvas;
    struct Save {};
    struct Restore {};
    struct Concat { QTransform transform; };
    // `needed` false: nothing drawn before its restore reaches outside it.
    struct Clip { QRectF rect; bool needed = true; };
    struct Fill { QColor color; };
    struct Stroke { QColor color; };
    struct LineWidth { qreal width; };
    struct Dash { qreal phase; QList<qreal> lengths; };
    struct Smooth { bool smooth; };
    struct RoundCaps { bool round; };
    struct FillRect { QRectF rect; };
    struct FillApart { QList<QRectF> rects; };
    struct FillPath { QPainterPath path; };
    struct StrokeRect { QRectF rect; };
    struct StrokePath { QPainterPath path; };
    struct StrokeLine { QPointF from, to; };
    struct Image { QImage image; QRectF target; };
    // `box`: the glyphs' outlines in label points, as worked out when the
    // text was recorded (none when this thread's font couldn't tell).
    struct Text { Glyphs glyphs; QPointF origin; std::optional<QRectF> box; };
    using Op = std::variant<Save, Restore, Concat, Clip, Fill, Stroke, LineWidth, Dash, Smooth, RoundCaps, FillRect,
                            FillApart, FillPath, StrokeRect, StrokePath, StrokeLine, Image, Text>;
    std::vector<Op> m_ops;
};

// A drawing context in points, y up, over a QPainter or into a DisplayList.
class Canvas {
public:
    // `pageSize` in points; the device's logical resolution gives the scale.
    // The painter's current world transform is kept as the base, so a caller
    // may move the page origin before making the canvas.
    Canvas(QPainter& painter, QSizeF pageSize);
    // Explicit device pixels per point.
    Canvas(QPainter& painter, QSizeF pageSize, qreal pixelsPerPoint);
    // Records every call into `list` instead of painting; needs no device
    // and may run on any thread.
    Canvas(DisplayList& list, QSizeF pageSize);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The painter of a painting canvas (a recording one has none), its
    // transform set to the current one, for drawing the canvas cannot.
    QPainter& painter();
    bool isRecording() const { return m_list != nullptr; }
    QSizeF pageSize() const { return m_pageSize; }

    // Declares the page under a painting canvas fresh white paper: from now
    // on an opaque white fill where nothing has been drawn yet is left out,
    // as it would change nothing.
    void setBlankPaper();

    // Graphics state: transform, clip, colours, line width and dash, image smoothing.
    void save();
    void restore();

    // y-up affine transforms, (a, b, c, d, tx, ty) as QTransform(a, b, c, d, tx, ty);
    // x' = a·x + c·y + tx, y' = b·x + d·y + ty.
    void concat(const QTransform& transform);
    void translate(qreal x, qreal y);
    void scale(qreal sx, qreal sy);
    QTransform transform() const; // current points-to-device transform (painting canvases)

    void clip(const QRectF& rect);

    void setFill(const QColor& color);
    void setStroke(const QColor& color);
    QColor fill() const;
    QColor stroke() const;
    void setLineWidth(qreal width);
    qreal lineWidth() const;
    // Dash lengths and phase in points; empty lengths draw solid lines.
    void setDash(qreal phase, const QList<qreal>& lengths);
    // Round line caps and joins (true) or the flat caps and mitre joins of labels.
    void setRoundCaps(bool round);
    // High-quality (true) or nearest-pixel (false) picture scaling.
    void setSmoothImages(bool smooth);

    void fillRect(const QRectF& rect);
    // Fills the union of the rectangles as one shape (no seams between neighbours).
    void fillRects(const QList<QRectF>& rects);
    // Fills rectangles that neither touch nor overlap (the bars of a barcode),
    // each as a plain rectangle.
    void fillRectsApart(const QList<QRectF>& rects);
    void fillPath(const QPainterPath& path);
    void strokeRect(const QRectF& rect);
    void strokePath(const QPainterPath& path);
    void strokeLine(QPointF from, QPointF to);

    // Draws `image` upright into `target` (its first row at the top).
    void drawImage(const QImage& image, const QRectF& target);

    // Draws a line of text with its pen start at `origin` on the baseline,
    // in the current fill colour.
    void drawLine(const TextLine& line, QPointF origin);
    void drawGlyphs(const Glyphs& glyphs, QPointF origin);

private:
    friend class DisplayList;
    // `box`: where the glyphs' outlines lie in label points, when known.
    void drawGlyphs(const Glyphs& glyphs, QPointF origin, std::optional<QRectF> box);

    struct State {
        QColor fill{Qt::black};
        QColor stroke{Qt::black};
        qreal lineWidth = 1;
        QList<qreal> dash;
        qreal phase = 0;
        bool smooth = true;
        bool round = false;
        // Label points (y up) to page points (y down).
        QTransform user;
        std::optional<QRectF> clip; // in page points, while `user` is plain
        bool painterSaved = false;
    };
    void setUp(qreal sx, qreal sy);
    bool plain() const;
    bool uniform() const;
    // Sets the painter up to fill or to stroke, changing only what differs.
    void toFill();
    void toStroke(qreal scale);
    void placeUser(bool user);
    void saveForClip();
    void inked(const QRectF& pageRect);
    bool blankUnder(const QRectF& pageRect) const;
    template <class Op> void record(Op op);
    // Page area a drawing covers, or none when it can't be told.
    std::optional<QRectF> reachOf(const QRectF& userRect, qreal outset = 0) const;
    // The box of the glyphs' outlines in label points, or none when this
    // thread's font for a run can't be found.
    std::optional<QRectF> glyphBox(const Glyphs& glyphs, QPointF origin) const;
    qreal strokeOutset() const;
    // While recording: a drawing reaching `pageArea` (none: anywhere) needs
    // the clips open around it.
    void reach(const std::optional<QRectF>& pageArea);

    QPainter* m_painter = nullptr;
    DisplayList* m_list = nullptr;
    QSizeF m_pageSize;
    QTransform m_device; // page points (y down) to the painter's device
    State m_state;
    QList<State> m_stack;
    bool m_blankPaper = false;
    QList<QRectF> m_inked; // page areas drawn on since the paper was declared blank
    // While recording, the clips not yet restored: the op, its page area
    // (none when not a plain rectangle there) and the depth of saves it is in.
    struct OpenClip {
        size_t op;
        std::optional<QRectF> area;
        qsizetype depth;
    };
    std::vector<OpenClip> m_openClips;
};

} // namespace VodudAde
