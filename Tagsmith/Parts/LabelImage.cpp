/*
 * Draws a label as a white card with a shadow and an outline, and shows a notice when the current
 * printer prints in black only. A label goes through two caches: bitmap() renders it when an input
 * changed, and paintCard() composes that last bitmap into a finished card, which repeated redraws
 * only copy. The render count links the two, so bitmap() has to be called before paintCard() for
 * the card to show the current label. paint() draws the same layers directly, without a cache. The
 * notice follows the model and its printers through signals and writes back only when its box is
 * clicked.
 */
#include "Tagsmith/Parts/LabelImage.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Output/LabelPages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <cmath>

namespace Tagsmith {

using namespace VodudAde;

// The result refers to the member, so the next call that renders replaces what the caller sees. A
// render that gives nothing is remembered too and isn't tried again for the same inputs.
const std::optional<QImage>& LabelImage::bitmap(const ResolvedLabel& label, const LabelTemplate& tmpl, double zoom,
                                                InkMode ink, qreal displayScale)
{
    // The design's name and identity are not drawn: typing a new name
    // renders nothing again.
    Key key{label, tmpl, zoom, ink, displayScale};
    // Only the key's copy is blanked. The renderer below still gets the full template.
    key.tmpl.name.clear();
    key.tmpl.id = QUuid();
    if (m_key && *m_key == key)
        return m_bitmap;
    // A zoom of 1.5 on a display scale of 2 renders at 3, so the bitmap has one pixel for each
    // device pixel.
    m_bitmap = LabelRenderer::image(label, tmpl, zoom * displayScale, ink);
    m_key = std::move(key);
    // Besides counting, this number stands for the bitmap in paintCard()'s key, which spares
    // comparing pixels.
    ++m_renders;
    return m_bitmap;
}

QPointF LabelImage::pixelAligned(QPointF origin, qreal displayScale)
{
    // At a scale of 1.5, 10.3 points is 15.45 device pixels. That rounds to 15, which is 10
    // points.
    return {std::round(origin.x() * displayScale) / displayScale, std::round(origin.y() * displayScale) / displayScale};
}

void LabelImage::paintUnder(QPainter& painter, QPointF origin, QSizeF card)
{
    const QRectF rect(origin, card);
    const qreal radius = cornerRadius(card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The soft shadow (black at 18 %, 6 points of blur, 2 points down),
    // built up from rings that fade outwards.
    painter.setPen(Qt::NoPen);
    constexpr int steps = 6;
    // The largest ring comes first with an alpha of 0.01, the smallest last with 0.06. Where all
    // six overlap, next to the card, they add up to about 19 % black.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = i;
        const qreal alpha = 0.18 * (1.0 - qreal(i - 1) / steps) / steps * 2;
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha)));
        painter.drawRoundedRect(rect.translated(0, 2).adjusted(-spread, -spread, spread, spread), radius + spread,
                                radius + spread);
    }
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    // Covers the middle of the rings, so the shadow shows only around the card.
    painter.fillPath(shape, Qt::white);
    painter.restore();
}

void LabelImage::paintFace(QPainter& painter, QPointF origin, QSizeF card, const std::optional<QImage>& bitmap,
                           qreal displayScale)
{
    const QRectF rect(origin, card);
    const qreal radius = cornerRadius(card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (bitmap && !bitmap->isNull()) {
        // A state of its own, so that the clip and the device-pixel transform are gone again when
        // the outline is drawn in points.
        painter.save();
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        // Set before the transform changes, while `rect` is still in the painter's own units.
        painter.setClipPath(shape);
        // Drawn in device pixels, so every bitmap pixel lands on one display
        // pixel at any scale, fractional ones included (no resampling).
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QTransform device = painter.worldTransform();
        device.scale(1 / displayScale, 1 / displayScale);
        painter.setWorldTransform(device);
        QImage image = *bitmap;
        // With a ratio of 1, one bitmap pixel is one unit of the transform set above. Any other
        // ratio would make drawImage() scale it.
        image.setDevicePixelRatio(1);
        painter.drawImage(QPointF(std::round(origin.x() * displayScale), std::round(origin.y() * displayScale)), image);
        painter.restore();
    }
    // The outline, 1 point wide, inside the card's edge.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving the path in by half a point keeps the line within
    // the card. The radius shrinks with it and is held at zero for very small cards.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5),
                            std::max<qreal>(0, radius - 0.5));
    painter.restore();
}

void LabelImage::paint(QPainter& painter, QPointF origin, QSizeF card, const std::optional<QImage>& bitmap,
                       qreal displayScale)
{
    origin = pixelAligned(origin, displayScale);
    paintUnder(painter, origin, card);
    paintFace(painter, origin, card, bitmap, displayScale);
}

void LabelImage::paintCard(QPainter& painter, QPointF origin, QSizeF card, qreal displayScale)
{
    // Holds everything the composed card depends on. Before the first bitmap() call there is no
    // picture, and the card comes out white.
    const CardKey key{m_renders, card, displayScale};
    if (!m_cardKey || *m_cardKey != key) {
        if (!m_cardKey || m_cardKey->card != card || m_cardKey->displayScale != displayScale) {
            // The shadow and the white card change only with the size.
            m_cardMargin = int(std::ceil(8 * displayScale)) + 1; // 6 points of spread, 2 down
            const QSize pixels(int(std::ceil(card.width() * displayScale)) + 2 * m_cardMargin,
                               int(std::ceil(card.height() * displayScale)) + 2 * m_cardMargin);
            m_under = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            m_under.fill(Qt::transparent);
            m_under.setDevicePixelRatio(displayScale);
            QPainter composer(&m_under);
            // The composer works in points because of the image's ratio, so the margin is divided
            // by the scale to land on a whole pixel again.
            paintUnder(composer, QPointF(m_cardMargin, m_cardMargin) / displayScale, card);
        }
        // A new label starts from this copy, so `m_under` never has a label on it and can be used
        // again.
        m_card = m_under.copy();
        m_card.setDevicePixelRatio(displayScale);
        {
            QPainter composer(&m_card);
            paintFace(composer, QPointF(m_cardMargin, m_cardMargin) / displayScale, card, m_bitmap, displayScale);
        }
        m_card.setDevicePixelRatio(1);
        m_cardKey = key;
        ++m_compositions;
    }
    // Copied pixel for pixel onto the device pixel nearest the origin.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QTransform device = painter.worldTransform();
    device.scale(1 / displayScale, 1 / displayScale);
    painter.setWorldTransform(device);
    // The margin is taken off so that the card's corner, not the shadow's, lands on the origin: at
    // 1.5 an x of 10.3 gives 15 − 13 = 2.
    painter.drawImage(QPointF(std::round(origin.x() * displayScale) - m_cardMargin,
                              std::round(origin.y() * displayScale) - m_cardMargin),
                      m_card);
    painter.restore();
}

// MARK: - Black-only notice

ColorPrintNotice::ColorPrintNotice(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    m_icon = Kit::plainLabel(this);
    m_icon->setPixmap(SymbolImage::pixmap(QStringLiteral("paintpalette"), 16, Kit::secondary(palette()),
                                          devicePixelRatioF()));
    m_icon->setAccessibleName({});
    m_text = Kit::plainLabel(this);
    m_text->setWordWrap(true);
    Kit::makeSecondary(m_text);
    m_check = new QCheckBox(QStringLiteral("Preview as it will print"), this);
    m_check->setToolTip(QStringLiteral("Shows the label in black and white, the way this printer prints it. Printing "
                                       "to a colour printer, a sheet or a PDF keeps the colours."));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    setAutoFillBackground(true);
    // clicked isn't sent by setChecked(), so refresh() can set the box without writing to the
    // model again.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) { m_model.setPreviewAsPrinted(on); });
    connect(&model, &BenchModel::changed, this, [this](BenchModel::Property p) {
        if (p == BenchModel::Property::template_ || p == BenchModel::Property::previewAsPrinted)
            refresh();
    });
    PrinterMonitor& printers = model.printers();
    printers.followEveryChange(this, &ColorPrintNotice::refresh);
    // The connections report later changes only, so the first state has to be fetched here.
    refresh();
}

void ColorPrintNotice::refresh()
{
    const auto printer = m_model.printers().currentPrinter();
    // The printer is part of the condition because its name is read below. Without one the notice
    // hides and returns before that.
    const bool shown = m_model.printsBlackOnly() && printer;
    setVisible(shown);
    if (!shown)
        return;
    m_text->setText(printer->name + QStringLiteral(" prints in black only; colours will print as black."));
    // Anyone who has the check box from previewAsPrinted() gets no toggled signal for a change
    // that came from the model.
    const QSignalBlocker block(m_check);
    m_check->setChecked(m_model.previewAsPrinted());
}

} // namespace Tagsmith
