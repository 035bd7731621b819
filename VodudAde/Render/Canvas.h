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
#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <memory>

class QPainter;
class QImage;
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

private:
    friend struct Fonts;
    friend class Canvas;
    std::shared_ptr<QTextLayout> m_layout;
    int m_index = 0;
    TextFont m_font;
};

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
};

// A drawing context in points, y up, over a QPainter.
class Canvas {
public:
    // `pageSize` in points; the device's logical resolution gives the scale.
    // The painter's current world transform is kept as the base, so a caller
    // may move the page origin before making the canvas.
    Canvas(QPainter& painter, QSizeF pageSize);
    // Explicit device pixels per point.
    Canvas(QPainter& painter, QSizeF pageSize, qreal pixelsPerPoint);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    QPainter& painter() { return m_painter; }
    QSizeF pageSize() const { return m_pageSize; }

    // Graphics state: transform, clip, colours, line width and dash, image smoothing.
    void save();
    void restore();

    // y-up affine transforms, (a, b, c, d, tx, ty) as QTransform(a, b, c, d, tx, ty);
    // x' = a·x + c·y + tx, y' = b·x + d·y + ty.
    void concat(const QTransform& transform);
    void translate(qreal x, qreal y);
    void scale(qreal sx, qreal sy);
    QTransform transform() const; // current points-to-device transform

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
    void fillPath(const QPainterPath& path);
    void strokeRect(const QRectF& rect);
    void strokePath(const QPainterPath& path);
    void strokeLine(QPointF from, QPointF to);

    // Draws `image` upright into `target` (its first row at the top).
    void drawImage(const QImage& image, const QRectF& target);

    // Draws a line of text with its pen start at `origin` on the baseline,
    // in the current fill colour.
    void drawLine(const TextLine& line, QPointF origin);

private:
    struct State {
        QColor fill{Qt::black};
        QColor stroke{Qt::black};
        qreal lineWidth = 1;
        QList<qreal> dash;
        qreal phase = 0;
        bool smooth = true;
        bool round = false;
    };
    void applyPen();
    void setUp(qreal sx, qreal sy);

    QPainter& m_painter;
    QSizeF m_pageSize;
    State m_state;
    QList<State> m_stack;
    int m_painterDepth = 0;
};

} // namespace VodudAde
