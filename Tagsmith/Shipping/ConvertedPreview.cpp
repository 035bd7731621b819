/*
 * Shows the selected label as a picture computed in the background. A new item, changed options, a
 * changed document or the widget being shown all lead to requestRender, which builds a Key and
 * starts a job unless m_wanted already equals it. The job works on copies of what it needs and
 * touches no widget; its watcher hands the image back on the GUI thread, where it is kept if its
 * key is still the wanted one. paintEvent draws whatever m_rendered holds, so an older picture
 * stays up until the next one lands.
 */
#include "Tagsmith/Shipping/ConvertedPreview.h"

#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Shipping/ShippingCanvas.h"

#include "Core/Background.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingSource.h"

#include <QAccessibleWidget>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrent>
#include <cmath>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// Room around the box for its shadow.
constexpr double sideRoom = 8;
constexpr double topRoom = 6;
constexpr double bottomRoom = 9;

// The picture is one element: its label names the size, its value the
// turn and the barcodes.
class PreviewAccessible : public QAccessibleWidget {
public:
    explicit PreviewAccessible(ConvertedPreview* preview) : QAccessibleWidget(preview, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<ConvertedPreview*>(widget())->spokenValue();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* previewFactory(const QString&, QObject* object)
{
    if (auto* preview = qobject_cast<ConvertedPreview*>(object))
        return new PreviewAccessible(preview);
    // Null lets Qt go on to the other factories, so objects of other classes keep their own
    // interfaces.
    return nullptr;
}

std::optional<QImage> renderLabel(const std::shared_ptr<WorkerPDF>& document, const ShippingItem& item,
                                  const LabelSize& size, double dpi)
{
    if (!document)
        return std::nullopt;
    // value_or folds a call that gave no value into the same empty result as a call that gave no
    // picture, so callers have one case to handle.
    auto image = document
                     ->picture({PdfProtocol::Picture::Kind::label, item.page, item.crop, item.turn,
                                QSizeF(size.width, size.height), dpi, true})
                     .value_or(std::nullopt);
    // Converted here, once, rather than by the painter at every paint.
    if (image)
        image = image->convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

ConvertedPreview::ConvertedPreview(ShippingModel& shipping, QWidget* parent) : QWidget(parent), m_shipping(shipping)
{
    // The static's initialiser runs once however many previews are made, so the factory is
    // installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(previewFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("convertedPreview"));
    connect(&m_shipping, &ShippingModel::optionsChanged, this, &ConvertedPreview::refresh);
    connect(&m_shipping, &ShippingModel::documentChanged, this, &ConvertedPreview::refresh);
    refresh();
}

QSizeF ConvertedPreview::boxSize(const LabelSize& size)
{
    // Written as !(x > 0) so that NaN is caught along with zero and negative sizes; the square
    // then avoids a meaningless division.
    if (!(size.width > 0) || !(size.height > 0))
        return QSizeF(boxWidth, boxWidth);
    // A 288 by 432 label gives 170 by 255.
    return QSizeF(boxWidth, boxWidth * size.height / size.width);
}

double ConvertedPreview::dpi(const LabelSize& size, double displayScale)
{
    // For a width of 288 at scale 2 this is 170 * 72 / 288 * 2 = 85 dpi: 288 points are 4 inches,
    // and 4 * 85 = 340 pixels fill 170 points at that scale.
    return boxWidth * 72 / size.width * displayScale;
}

QString ConvertedPreview::spokenValue(const ShippingItem& item)
{
    QString value = QuarterTurns::title(item.turn);
    if (!item.barcodes.isEmpty())
        value += QStringLiteral(", barcode ") + item.barcodes.join(QStringLiteral(", "));
    return value;
}

void ConvertedPreview::setItem(const std::optional<ShippingItem>& item)
{
    if (item == m_item)
        return;
    m_item = item;
    refresh();
}

QSize ConvertedPreview::sizeHint() const
{
    const QSizeF box = boxSize(m_shipping.options().size);
    // A box of 170 by 255 needs 186 by 270 with the shadow's room; rounding up keeps a fraction
    // from being cut off.
    return QSize(int(std::ceil(box.width() + 2 * sideRoom)), int(std::ceil(box.height() + topRoom + bottomRoom)));
}

void ConvertedPreview::refresh()
{
    setAccessibleName(QStringLiteral("Converted label, ") + m_shipping.options().size.name());
    setFixedSize(sizeHint());
    requestRender();
    update();
}

void ConvertedPreview::showEvent(QShowEvent*)
{
    // Makes up for requests that were dropped while the widget was hidden.
    requestRender();
}

void ConvertedPreview::requestRender()
{
    if (!m_item || !isVisible())
        return;
    const Key key{m_shipping.documentID(), *m_item, m_shipping.options().size};
    if (m_wanted == key)
        return;
    const std::shared_ptr<WorkerPDF> document = m_shipping.document();
    // Left before m_wanted is set, so the same key can be asked for again later.
    if (m_shipping.pdf().isEmpty())
        return;
    m_wanted = key;
    const double resolution = dpi(key.size, devicePixelRatioF());
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    // Connected before setFuture, so a job that ends at once is still noticed. The preview is both
    // the watcher's parent and the connection's context, so the lambda can't run after the preview
    // is gone.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        if (m_wanted != key)
            return; // superseded: only the newest picture is shown
        // A future can finish without a result, and result() must not be called then; the picture
        // is cleared instead and the box shows white.
        m_rendered = watcher->future().resultCount() > 0 ? watcher->future().result() : std::nullopt;
        m_renderedKey = key;
        update();
        emit renderFinished();
    });
    // Not the global pool: Qt's painting borrows its threads.
    watcher->setFuture(QtConcurrent::run(&m_shipping.workPool(), Background::guardedOr([document, key, resolution] {
        // Called inside the job, so it acts on the pool's thread and not on the GUI thread.
        ShippingModel::lowerPriority();
        return renderLabel(document, key.item, key.size, resolution);
    })));
}

void ConvertedPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QSizeF size = boxSize(m_shipping.options().size);
    const QRectF box(QPointF((width() - size.width()) / 2, topRoom), size);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);

    // The shadow goes first: its rings start at the box's outline shifted down, and the white fill
    // covers the part that falls inside.
    paintShadow(painter, box, 5, 4);
    painter.fillPath(shape, Qt::white);
    if (m_rendered && !m_rendered->isNull()) {
        painter.save();
        // The clip keeps the picture's square corners inside the rounded shape; restore lifts it
        // again before the border is drawn.
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(box, *m_rendered);
        painter.restore();
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.12)), 1));
    // Moved in by half the pen's width, so the one-point line lies wholly inside the box; the
    // radius shrinks by the same half, from 4 to 3.5.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 3.5, 3.5);
}

} // namespace Tagsmith
