/*
 * Checks drawings in two independent ways, both giving positions in y-up points so that their
 * results can be compared. record() hands a drawing callback a Canvas over a RecordingDevice,
 * whose engine rasterizes nothing and keeps each path or polygon as a Shape with the pen, brush
 * and transform in force at that moment. inspect() takes finished PDF bytes instead, writes them
 * to a temporary file, passes that file to the outside tools through run() and gathers their
 * answers in a PdfFacts. Those tools must be installed for inspect() to find anything.
 */
#pragma once
// Helpers for the envelope drawing tests: a paint device that records the
// shapes drawn on it (in y-up points), and PDFs read back with qpdf and
// poppler's command-line tools.
#include "Render/Canvas.h"

#include <QBrush>
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace VodudAde::EnvelopeTest {

// The path is already mapped onto the page, but pen and brush are kept as the painter had them, so
// a pen width is still in the units from before transform. A path drawn with both a pen and a
// brush is one Shape that is fill and stroke at once.
struct Shape {
    QPainterPath path; // y-up points
    QPen pen;          // Qt::NoPen for fills
    QBrush brush;      // Qt::NoBrush for strokes
    QTransform transform;
    bool isFill() const { return brush.style() != Qt::NoBrush; }
    bool isStroke() const { return pen.style() != Qt::NoPen; }
};

class RecordingEngine final : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating some of them itself, which would hand
    // over altered shapes.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // The flags tell what changed since the last call; the rest has to stay as remembered.
    // Clipping and opacity are not recorded, so a clipped shape is kept whole.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyPen)
            m_pen = state.pen();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
    }
    void drawPath(const QPainterPath& path) override { record(path); }
    // Closing the path gives a polygon's outline its last side. A polyline stays open and encloses
    // nothing, so the brush is hidden while it is recorded. It must be put back afterwards,
    // because updateState() brings a brush again only when it changes.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        QBrush brush = m_brush;
        if (mode == PolylineMode)
            m_brush = Qt::NoBrush;
        record(path);
        m_brush = brush;
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Qt's default would turn text into paths or pixmaps. Left empty, text drawn as text items
    // leaves no shapes.
    void drawTextItem(const QPointF&, const QTextItem&) override {}

    // Has to be set before the first shape is drawn, since record() flips y about it.
    double pageHeight = 0;
    QList<Shape> shapes;

private:
    // Qt applies the left factor of a product first: the painter's transform leads to device
    // space, then the flip follows. On a page 792 high, device point (100, 50) becomes (100, 742).
    void record(const QPainterPath& path)
    {
        // Device space has y down from the page's top; give it back y-up.
        const QTransform toPoints = m_transform * QTransform(1, 0, 0, -1, 0, pageHeight);
        shapes.append({toPoints.map(path), m_pen, m_brush, m_transform});
    }
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
};

// A device of one point per pixel whose drawing is kept as shapes.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSizeF size) : m_size(size) { m_engine.pageHeight = size.height(); }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<Shape>& shapes() const { return m_engine.shapes; }

protected:
    // At 72 dots per inch one pixel is one point. Metrics are whole numbers, so a height of
    // 311.811 is reported as 312; the flip uses the exact height, and the rounding moves no shape.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return int(std::ceil(m_size.width()));
        case PdmHeight: return int(std::ceil(m_size.height()));
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 72;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        // This metric is the pixel ratio times a fixed scale, so for a ratio of 1 it is the scale
        // itself.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    QSizeF m_size;
    // Mutable because paintEngine() is const but must give out an engine that the painter can
    // change.
    mutable RecordingEngine m_engine;
};

// The shapes that a drawing makes on a page of `size`.
template <typename Draw>
QList<Shape> record(QSizeF size, Draw draw)
{
    RecordingDevice device(size);
    QPainter painter(&device);
    {
        // The inner block destroys the Canvas before painter.end(), so nothing its destructor does
        // with the painter comes after the end.
        Canvas canvas(painter, size);
        draw(canvas);
    }
    painter.end();
    return device.shapes();
}

// Waits up to two minutes and joins the two channels, standard output first. After a crash the
// exit code has no meaning, so -1 is given in its place.
inline QString run(const QString& program, const QStringList& arguments, int* code = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (code)
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

struct Word {
    QString text;
    QRectF box; // y-up points
};

// The starting values mean that nothing was inspected, as when the temporary file cannot be
// opened. Once the tools have run, pages is a count, and 0 if qpdf's JSON could not be parsed.
struct PdfFacts {
    bool checked = false;
    QString checkOutput;
    int pages = -1;
    QList<QRectF> mediaBoxes;
    QStringList infoKeys;
    QString creator;
    QList<QList<Word>> words; // per page
};

inline PdfFacts inspect(const QByteArray& data)
{
    PdfFacts facts;
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return facts;
    file.write(data);
    // The tools open the file by its path, so the bytes must be flushed to it first.
    file.close();
    int code = -1;
    facts.checkOutput = run("qpdf", {"--check", path}, &code);
    // qpdf also exits with a code other than 0 for mere warnings, so checked asks for a PDF
    // without those too.
    facts.checked = code == 0;

    // Version 1 of the JSON is asked for by number because the lookups below depend on its layout:
    // pages name their objects by reference, and those references, along with "trailer", are the
    // keys of "objects".
    const QJsonObject json = QJsonDocument::fromJson(run("qpdf", {"--json=1", "--json-key=pages", "--json-key=objects", path})
                                                         .toUtf8())
                                 .object();
    facts.pages = int(json.value("pages").toArray().size());
    const QJsonObject objects = json.value("objects").toObject();
    for (const QJsonValue page : json.value("pages").toArray()) {
        const QJsonArray box = objects.value(page.toObject().value("object").toString()).toObject().value("/MediaBox")
                                   .toArray();
        // A page without four numbers in its own /MediaBox adds nothing, so this list can be
        // shorter than pages. The corners are y-up, which makes QRectF's top() the lower edge.
        if (box.size() == 4)
            facts.mediaBoxes.append(QRectF(QPointF(box[0].toDouble(), box[1].toDouble()),
                                           QPointF(box[2].toDouble(), box[3].toDouble())));
    }
    const QString infoRef = objects.value("trailer").toObject().value("/Info").toString();
    const QJsonObject info = objects.value(infoRef).toObject();
    facts.infoKeys = info.keys();
    facts.creator = info.value("/Creator").toString();

    // Words with their boxes; poppler's y runs down from the page's top.
    const QString html = run("pdftotext", {"-bbox", path, "-"});
    static const QRegularExpression pageTag(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const QRegularExpression wordTag(
        R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">([^<]*)</word>)re");
    // Holds the height of the page whose words are being read; each page tag renews it and opens a
    // new list for the words that follow.
    double height = 0;
    for (const QString& line : html.split(u'\n')) {
        if (const auto m = pageTag.match(line); m.hasMatch()) {
            height = m.captured(2).toDouble();
            facts.words.append(QList<Word>());
        } else if (const auto w = wordTag.match(line); w.hasMatch() && !facts.words.isEmpty()) {
            const double x0 = w.captured(1).toDouble(), y0 = w.captured(2).toDouble();
            const double x1 = w.captured(3).toDouble(), y1 = w.captured(4).toDouble();
            QString text = w.captured(5);
            text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
            // The compatibility form splits ligatures, so "ﬁ" compares equal to "fi". Flipping
            // swaps the edges: on a page 792 high, yMin 72 and yMax 84 become 708 to 720.
            facts.words.last().append(Word{text.normalized(QString::NormalizationForm_KC),
                                           QRectF(QPointF(x0, height - y1), QPointF(x1, height - y0))});
        }
    }
    return facts;
}

} // namespace VodudAde::EnvelopeTest
