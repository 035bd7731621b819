#pragma once
// Envelope text and drawing: the fonts, the fitting of a block of lines
// into its box, the front (return address, address, motif), the back flap,
// the printer page through a feed and a nudge, the alignment sheet and the
// preview picture. Everything is drawn in envelope coordinates: points,
// origin at the envelope's lower left corner, y up.
#include "Envelopes/EnvelopeDesign.h"
#include "Envelopes/EnvelopePrinters.h"
#include "Render/Canvas.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace VodudAde::EnvelopeRenderer {

enum class BlockAlignment {
    // Each line starts at the box's left edge.
    leading,
    // The block is centred as a whole, its lines ragged on the right.
    centeredBlock,
    // Each line is centred by itself.
    centered,
};

// A family name ("" is the system font) at a size. A family that is not
// installed gives the system font; bold only where the family has a bold face.
TextFont font(const QString& family, double size, bool bold);

// Widths and line heights of envelope text at a size. By default the fonts
// of a family; tests give a fixed table.
struct Measure {
    std::function<double(const QString& text, double size, bool bold)> width;
    // Ascent plus descent of the regular font.
    std::function<double(double size)> lineHeight;

    static Measure fonts(const QString& family);
};

// What fitting gives: the lines to draw (some may be broken in two), the
// size, and how many lines from the top are bold.
struct Fitted {
    QStringList lines;
    double size = 0;
    int boldLines = 0;
    bool operator==(const Fitted&) const = default;
};

// Start sizes of the three blocks: min(h/17, 17), min(h/30, 11), min(h/26, 12).
double addressMaxSize(QSizeF envelope);
double returnMaxSize(QSizeF envelope);
double flapMaxSize(QSizeF envelope);

// The size at which the unchanged lines fit, searched in half points down
// from maxSize; minSize when none above it fits.
double fitSize(const QStringList& lines, const Measure& measure, QSizeF box, double maxSize, double minSize,
               int boldLines);
double fitSize(const QStringList& lines, const QString& family, QSizeF box, double maxSize, double minSize,
               int boldLines);

// Shrinks to the readable size, then breaks the widest breakable line up
// to three times, then shrinks towards the floor with whichever of the
// unbroken and the broken block stays larger.
Fitted fittedLines(const QStringList& lines, const Measure& measure, QSizeF box, double maxSize, bool boldFirst,
                   double readable, double minSize);
Fitted fittedLines(const QStringList& lines, const QString& family, QSizeF box, double maxSize, bool boldFirst,
                   double readable, double minSize);

// The widest line with a blank, the last line excepted, broken where its
// wider part is narrowest; with the new number of bold lines.
std::optional<std::pair<QStringList, int>> breakWidestLine(const QStringList& lines, const Measure& measure,
                                                           int boldLines, double size);

// The front: return address (when placed there), address block and motif.
void drawFront(const QStringList& addressLines, const QStringList& returnLines, const EnvelopeDesign& design,
               QSizeF envelope, Canvas& canvas);
// The back flap: the lines centred in the flap box.
void drawFlap(const QStringList& lines, const EnvelopeDesign& design, QSizeF envelope, Canvas& canvas);
// The motif in the lower left square of the box; none draws nothing.
void drawMotif(EnvelopeMotif motif, const QRectF& box, const LabelColor& color, Canvas& canvas);

// Draws `draw` (in envelope coordinates) onto a printer page: the nudge,
// then the feed's quarter turn.
void drawPage(QSizeF envelope, const EnvelopePrinterSetup& setup, Canvas& canvas,
              const std::function<void(Canvas&)>& draw);
// The sheet that shows where a printer puts its printing: a dashed box a
// quarter inch in, rulers, a centre cross, the layout's boxes, and four
// lines telling what to look for and the current nudge.
void drawAlignmentSheet(QSizeF envelope, const EnvelopePrinterSetup& setup, LengthUnit unit, const QString& title,
                        Canvas& canvas);

// The preview: the front (or the back flap) on white, `scale` pixels per
// point; none when the pixel size is not a finite number above 0.
std::optional<QImage> image(const QStringList& addressLines, const QStringList& returnLines,
                            const EnvelopeDesign& design, bool flap, double scale);

} // namespace VodudAde::EnvelopeRenderer
