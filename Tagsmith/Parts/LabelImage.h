#pragma once
// The picture of one label as a white card (rounded corners, faint outline,
// soft shadow), drawn from the renderer's bitmap at exactly the device
// pixels the card covers; and the notice that the printer in use prints in
// black only, with its "Preview as it will print" switch. The canvas and
// the preview thumbnails both use them.
#include "Tagsmith/Models/BenchModel.h"

#include "Batch/ResolvedLabel.h"
#include "Model/InkMode.h"
#include "Model/LabelTemplate.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;

namespace Tagsmith {

class LabelImage {
public:
    // The bitmap for these inputs: rendered again only when one of them
    // changed since the last call. None when the renderer gives none.
    const std::optional<QImage>& bitmap(const VodudAde::ResolvedLabel& label, const VodudAde::LabelTemplate& tmpl,
                                        double zoom, VodudAde::InkMode ink, qreal displayScale);
    // How many times a bitmap was rendered (for checking the cache).
    int renders() const { return m_renders; }

    // The card's corner radius for a card of that displayed size.
    static qreal cornerRadius(QSizeF card) { return 0.03 * std::min(card.width(), card.height()); }
    // Draws the card with its top-left corner at `origin` (logical points,
    // moved onto a device pixel), `card` points in size: shadow, white,
    // the bitmap pixel for pixel, the outline. No bitmap gives white.
    static void paint(QPainter& painter, QPointF origin, QSizeF card, const std::optional<QImage>& bitmap,
                      qreal displayScale);
    // The origin moved onto the nearest device pixel.
    static QPointF pixelAligned(QPointF origin, qreal displayScale);

    // paint() with the last bitmap, the card composed once per bitmap, size
    // and scale and then only copied, so a redraw that changes nothing on
    // the label costs one copy.
    void paintCard(QPainter& painter, QPointF origin, QSizeF card, qreal displayScale);
    // How many times a card was composed (for checking the cache).
    int compositions() const { return m_compositions; }

private:
    // The shadow and the white card; the label and the outline on it.
    static void paintUnder(QPainter& painter, QPointF origin, QSizeF card);
    static void paintFace(QPainter& painter, QPointF origin, QSizeF card, const std::optional<QImage>& bitmap,
                          qreal displayScale);
    struct Key {
        VodudAde::ResolvedLabel label;
        VodudAde::LabelTemplate tmpl;
        double zoom = 0;
        VodudAde::InkMode ink = VodudAde::InkMode::color;
        qreal displayScale = 0;
        bool operator==(const Key&) const = default;
    };
    struct CardKey {
        int render = 0;
        QSizeF card;
        qreal displayScale = 0;
        bool operator==(const CardKey&) const = default;
    };
    std::optional<Key> m_key;
    std::optional<QImage> m_bitmap;
    int m_renders = 0;
    std::optional<CardKey> m_cardKey;
    QImage m_under; // device pixels: the shadow and the white card
    QImage m_card;  // and the label on it, at (m_cardMargin, m_cardMargin)
    int m_cardMargin = 0;
    int m_compositions = 0;
};

// Shown only while the model prints black only; takes no space otherwise.
class ColorPrintNotice : public QWidget {
    Q_OBJECT
public:
    explicit ColorPrintNotice(BenchModel& model, QWidget* parent = nullptr);
    QLabel* text() const { return m_text; }
    QCheckBox* previewAsPrinted() const { return m_check; }
    void refresh();

private:
    BenchModel& m_model;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QCheckBox* m_check = nullptr;
};

} // namespace Tagsmith
