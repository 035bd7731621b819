#pragma once
// The selected label as it will print: a grey picture of its crop turned
// and fitted to the label size, 170 pt wide, rendered off the GUI thread at
// exactly the pixels it is shown at. A new picture is made when the
// document, the label (crop, turn, anything) or the label size changes;
// the last one stays meanwhile. It never reports an error: whatever can't
// be drawn leaves the box white.
#include "Model/LabelSize.h"
#include "Output/ShippingItem.h"

#include <QImage>
#include <QUuid>
#include <QWidget>
#include <optional>

namespace Tagsmith {

class ShippingModel;

class ConvertedPreview : public QWidget {
    Q_OBJECT
public:
    explicit ConvertedPreview(ShippingModel& shipping, QWidget* parent = nullptr);

    struct Key {
        QUuid document;
        VodudAde::ShippingItem item;
        VodudAde::LabelSize size;
        bool operator==(const Key&) const = default;
    };

    static constexpr double boxWidth = 170;
    // 170 pt wide, as high as the label size's proportions make it.
    static QSizeF boxSize(const VodudAde::LabelSize& size);
    // The resolution that makes the picture 170 pt wide at the display's density.
    static double dpi(const VodudAde::LabelSize& size, double displayScale);
    // "Upright", or "Turned left, barcode 1Z…, 9400…".
    static QString spokenValue(const VodudAde::ShippingItem& item);

    void setItem(const std::optional<VodudAde::ShippingItem>& item);
    const std::optional<VodudAde::ShippingItem>& item() const { return m_item; }
    const std::optional<QImage>& rendered() const { return m_rendered; }
    const std::optional<Key>& renderedKey() const { return m_renderedKey; }
    QString spokenValue() const { return m_item ? spokenValue(*m_item) : QString(); }

    QSize sizeHint() const override;

signals:
    void renderFinished();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void refresh();
    void requestRender();

    ShippingModel& m_shipping;
    std::optional<VodudAde::ShippingItem> m_item;
    std::optional<QImage> m_rendered;
    std::optional<Key> m_renderedKey;
    std::optional<Key> m_wanted;
};

} // namespace Tagsmith
