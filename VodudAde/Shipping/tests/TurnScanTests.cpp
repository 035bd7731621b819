// A narrow 2.25 × 7 in label, drawn or scanned, lying any way on a Letter
// page, with a square code beside its tracking barcode: found and stood
// upright by its tracking barcode.
#include "Barcode/Barcode.h"
#include "Model/LabelField.h"
#include "Output/PdfPages.h"
#include "Render/Canvas.h"
#include "Render/LabelRenderer.h"
#include "Shipping/LabelFit.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingDetector.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

constexpr QSizeF stripSize{162, 504}; // 2.25 × 7 in, upright
constexpr QSizeF letterSize{612, 792};
const QString stripTracking = QStringLiteral("794612345678");

enum class Square { none, qrLeft, qrRight, dataMatrixLeft, dataMatrixRight };

const char* name(Square square)
{
    switch (square) {
    case Square::none: return "no square code";
    case Square::qrLeft: return "a QR code on the left";
    case Square::qrRight: return "a QR code on the right";
    case Square::dataMatrixLeft: return "a Data Matrix on the left";
    case Square::dataMatrixRight: return "a Data Matrix on the right";
    }
    return "";
}

void drawLine(Canvas& canvas, const QString& text, double size, FontWeight weight, const QRectF& rect)
{
    LabelField field = LabelField::create(FieldKind::text);
    field.alignment = TextAlignment::leading;
    field.weight = weight;
    field.maxSize = size;
    field.maxLines = 1;
    LabelRenderer::drawText(text, field, canvas, rect);
}

void drawSymbol(Canvas& canvas, const Barcode& code, const QRectF& rect)
{
    QList<QRectF> marks;
    if (const LinearBarcode* bars = code.linear()) {
        const double module = rect.width() / bars->modules.size();
        for (int i = 0; i < bars->modules.size(); ++i) {
            if (bars->modules[i])
                marks << QRectF(rect.left() + i * module, rect.top(), module, rect.height());
        }
    } else if (const MatrixBarcode* m = code.matrix()) {
        const double module = rect.width() / m->size;
        for (int r = 0; r < m->size; ++r) {
            for (int c = 0; c < m->size; ++c) {
                if ((*m)(c, r))
                    marks << QRectF(rect.left() + c * module, rect.bottom() - (r + 1) * module, module, module);
            }
        }
    }
    // One shape, so that no seam shows between modules side by side.
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    for (const QRectF& mark : marks)
        shape.addRect(mark);
    canvas.save();
    canvas.setFill(Qt::black);
    canvas.fillPath(shape.simplified());
    canvas.restore();
}

// The upright label at the origin, 162 × 504 pt: sender, recipient and
// service in words from the top, the tracking barcode near the bottom with
// its number under it, and a square code beside it.
void drawStrip(Canvas& canvas, Square square)
{
    canvas.save();
    canvas.setFill(Qt::white);
    canvas.fillRect(QRectF(QPointF(0, 0), stripSize));
    canvas.setStroke(Qt::black);
    canvas.setLineWidth(1.5);
    canvas.strokeRect(QRectF(QPointF(0, 0), stripSize).adjusted(2, 2, -2, -2));
    canvas.setFill(Qt::black);
    drawLine(canvas, QStringLiteral("FROM: Maple & Moss Goods"), 8, FontWeight::regular, QRectF(10, 470, 142, 14));
    drawLine(canvas, QStringLiteral("12 Elm Street, Fernwood OR"), 8, FontWeight::regular, QRectF(10, 456, 142, 14));
    drawLine(canvas, QStringLiteral("GROUND"), 26, FontWeight::heavy, QRectF(10, 400, 142, 34));
    drawLine(canvas, QStringLiteral("SHIP TO:"), 9, FontWeight::bold, QRectF(10, 360, 142, 14));
    drawLine(canvas, QStringLiteral("Avery Lindqvist"), 13, FontWeight::bold, QRectF(10, 338, 142, 18));
    drawLine(canvas, QStringLiteral("48 Willow Lane"), 12, FontWeight::regular, QRectF(10, 320, 142, 16));
    drawLine(canvas, QStringLiteral("Riverton, OR 97000"), 12, FontWeight::regular, QRectF(10, 302, 142, 16));
    canvas.restore();

    const bool beside = square != Square::none;
    const bool left = square == Square::qrLeft || square == Square::dataMatrixLeft;
    const auto bars = Barcode::make(Symbology::code128, stripTracking, false, false, false);
    ASSERT_TRUE(bars && bars->linear());
    // Bars of 0.9 pt, two and a half dots of a 203 dpi printer.
    const double barsWidth = 0.9 * bars->linear()->modules.size(), squareSide = 40;
    const double barsLeft = beside && left ? 10 + squareSide + 8 : 10;
    drawSymbol(canvas, *bars, QRectF(barsLeft, 40, barsWidth, 90));
    canvas.save();
    canvas.setFill(Qt::black);
    drawLine(canvas, stripTracking, 7, FontWeight::regular, QRectF(barsLeft, 22, barsWidth, 12));
    canvas.restore();
    if (beside) {
        const bool qr = square == Square::qrLeft || square == Square::qrRight;
        const auto code = Barcode::make(qr ? Symbology::qr : Symbology::dataMatrix,
                                        QStringLiteral("42097000794612345678"), false, false, false);
        ASSERT_TRUE(code);
        const double x = left ? 10 : 10 + barsWidth + 8;
        drawSymbol(canvas, *code, QRectF(x, 68, squareSide, squareSide));
    }
}

// How the label lies on its Letter page.
struct Lying {
    Square square = Square::none;
    QuarterTurn turn = QuarterTurn::none; // the turn that stands it upright
    double scanned = 0;                   // the scan's dots per inch; 0: drawn
    QPointF centre{306, 396};

    std::string why() const
    {
        return (scanned > 0 ? "scanned at " + std::to_string(int(scanned)) + " dpi" : std::string("drawn")) + ", " +
               name(square) + ", turned " + QuarterTurns::title(turn).toStdString() + ", centred at " +
               std::to_string(int(centre.x())) + ", " + std::to_string(int(centre.y()));
    }

    QByteArray pdf() const
    {
        QImage scan;
        if (scanned > 0) {
            const double k = scanned / 72;
            scan = QImage(qRound(stripSize.width() * k), qRound(stripSize.height() * k), QImage::Format_Grayscale8);
            scan.fill(255);
            QPainter painter(&scan);
            Canvas canvas(painter, stripSize, k);
            drawStrip(canvas, square);
        }
        const QSizeF size = QuarterTurns::isSideways(turn) ? stripSize.transposed() : stripSize;
        const QRectF place(centre - QPointF(size.width() / 2, size.height() / 2), size);
        const auto bytes = PdfPages::make(letterSize, 1, [&](std::int64_t, Canvas& canvas) {
            canvas.save();
            canvas.translate(place.x(), place.y());
            canvas.concat(LabelFit::transform(QRectF(QPointF(0, 0), stripSize),
                                              QuarterTurns::adding(QuarterTurn::none, -int(turn)), place.size()));
            if (scanned > 0)
                canvas.drawImage(scan, QRectF(QPointF(0, 0), stripSize));
            else
                drawStrip(canvas, square);
            canvas.restore();
        });
        EXPECT_TRUE(bytes);
        return bytes.value_or(QByteArray());
    }
};

} // namespace

TEST(ShippingDetector, ANarrowLabelStandsUprightByItsTrackingBarcode)
{
    // A scan's bars resampled for the page's picture may not read there
    // while the square code beside them does; the label must still stand by
    // its tracking barcode, not by its shape.
    for (const QPointF centre : {QPointF(306, 396)}) {
        for (const double scanned : {0.0, 150.0, 203.0}) {
            for (const Square square : {Square::none, Square::qrLeft, Square::qrRight, Square::dataMatrixLeft,
                                        Square::dataMatrixRight}) {
                for (const QuarterTurn turn : QuarterTurns::all) {
                    const Lying lying{square, turn, scanned, centre};
                    const auto scan = ShippingDetector::scan(lying.pdf(), ShippingPreset::automatic, {});
                    ASSERT_TRUE(scan) << lying.why();
                    ASSERT_EQ(scan->items.size(), 1) << lying.why();
                    EXPECT_EQ(scan->items[0].turn, turn) << lying.why();
                }
            }
        }
    }
}
