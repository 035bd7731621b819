/*
 * Draws a label on screen as a white, shadowed card, and shows a notice while the current printer
 * prints in black only. Rendering and painting are separate steps: bitmap() keeps the last image
 * with the inputs it came from, and paint() puts such an image on the card pixel for pixel, which
 * needs the same display scale in both calls. The notice rereads the model in refresh() whenever a
 * signal reports a change.
 */
#include "Tagsmith/Design/LabelImage.h"

#include "Tagsmith/Shell/SymbolImage.h"
#include "Tagsmith/Shell/ViewStyle.h"

#include "Output/LabelPages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <cmath>

namespace Tagsmith::Design {

using namespace VodudAde;

// Holds a single entry, replaced when one of the five inputs differs. The reference returned is to
// that entry, so a later call with other inputs changes what it refers to.
const std::optional<QImage>& LabelImage::bitmap(const ResolvedLabel& label, const LabelTemplate& tmpl, double zoom,
                                                InkMode ink, qreal displayScale)
{
    Key key{label, tmpl, zoom, ink, displayScale};
    if (m_key && *m_key == key)
        return m_bitmap;
    // Zoom 1.5 at display scale 2 renders at 3. A render without a result is stored too, and not
    // tried again until an input changes.
    m_bitmap = LabelRenderer::image(label, tmpl, zoom * displayScale, ink);
    m_key = std::move(key);
    ++m_renders;
    return m_bitmap;
}

// Rounds in device pixels and converts back: x = 10.3 at scale 1.5 is 15.45 pixels, rounded to 15,
// which gives 10.0.
QPointF LabelImage::pixelAligned(QPointF origin, qreal displayScale)
{
    return {std::round(origin.x() * displayScale) / displayScale, std::round(origin.y() * displayScale) / displayScale};
}

void LabelImage::paint(QPainter& painter, QPointF origin, QSizeF card, const std::optional<QImage>& bitmap,
                       qreal displayScale)
{
    origin = pixelAligned(origin, displayScale);
    const QRectF rect(origin, card);
    const qreal radius = cornerRadius(card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The soft shadow (black at 18 %, 6 points of blur, 2 points down),
    // built up from rings that fade outwards.
    painter.setPen(Qt::NoPen);
    constexpr int steps = 6;
    // The widest ring comes first and the narrower ones overlap it, so the shade builds up towards
    // the card: alpha runs from 0.01 at spread 6 to 0.06 at spread 1.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = i;
        const qreal alpha = 0.18 * (1.0 - qreal(i - 1) / steps) / steps * 2;
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(alpha)));
        painter.drawRoundedRect(rect.translated(0, 2).adjusted(-spread, -spread, spread, spread), radius + spread,
                                radius + spread);
    }

    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, Qt::white);
    if (bitmap && !bitmap->isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Drawn in device pixels, so every bitmap pixel lands on one display
        // pixel at any scale, fractional ones included (no resampling).
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QTransform device = painter.worldTransform();
        device.scale(1 / displayScale, 1 / displayScale);
        painter.setWorldTransform(device);
        QImage image = *bitmap;
        // With another ratio drawImage would scale the picture a second time. Set on a copy, so
        // the caller's bitmap keeps its own.
        image.setDevicePixelRatio(1);
        painter.drawImage(QPointF(std::round(origin.x() * displayScale), std::round(origin.y() * displayScale)), image);
        painter.restore();
    }
    // The outline, 1 point wide, inside the card's edge.
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 1));
    // The last shadow ring's brush is still set and would tint the whole card.
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, hence the inset of half its width; the radius shrinks with it,
    // down to 0 at the least.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max<qreal>(0, radius - 0.5),
                            std::max<qreal>(0, radius - 0.5));
    painter.restore();
}

// MARK: - Black-only notice

ColorPrintNotice::ColorPrintNotice(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setPixmap(SymbolImage::pixmap(QStringLiteral("paintpalette"), 16, ViewStyle::secondary(palette()),
                                          devicePixelRatioF()));
    m_icon->setAccessibleName({});
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    ViewStyle::makeSecondary(m_text);
    m_check = new QCheckBox(QStringLiteral("Preview as it will print"), this);
    m_check->setToolTip(QStringLiteral("Shows the label in black and white, the way this printer prints it. Printing "
                                       "to a colour printer, a sheet or a PDF keeps the colours."));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    setAutoFillBackground(true);
    // clicked is sent for the user's clicks, not for setChecked(), so refresh() does not write
    // back to the model.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) { m_model.setPreviewAsPrinted(on); });
    connect(&model, &BenchModel::changed, this, [this](BenchModel::Property p) {
        if (p == BenchModel::Property::template_ || p == BenchModel::Property::previewAsPrinted)
            refresh();
    });
    PrinterMonitor& printers = model.printers();
    for (auto signal : {&PrinterMonitor::printersChanged, &PrinterMonitor::chosenChanged,
                        &PrinterMonitor::systemDefaultChanged, &PrinterMonitor::colorOverridesChanged})
        connect(&printers, signal, this, &ColorPrintNotice::refresh);
    refresh();
}

// Past the early return there is a current printer, which reading its name relies on.
void ColorPrintNotice::refresh()
{
    const auto printer = m_model.printers().currentPrinter();
    const bool shown = m_model.printsBlackOnly() && printer;
    setVisible(shown);
    if (!shown)
        return;
    m_text->setText(printer->name + QStringLiteral(" prints in black only; colours will print as black."));
    const QSignalBlocker block(m_check);
    m_check->setChecked(m_model.previewAsPrinted());
}

} // namespace Tagsmith::Design
