#pragma once
// The large area of the PDF to 4×6 tab: the page of the selected label,
// fitted into the space with 32 pt around it, with a crop box over every
// label found on that page, and the "Finding the label…" badge while a scan
// runs. The page picture is rendered off the GUI thread at the display's
// pixel density for the size the page has on screen; the picture of the
// previous size stays, stretched, until the new one arrives.
//
// Boxes are dragged (moved, or resized by a corner), nudged with the arrow
// keys (with Alt: resized, the left and top edges staying), or changed
// through their named accessibility actions and context menu. A drag only
// changes the picture until it ends; then the model's crop changes once.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Shipping/CropBox.h"

#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>


namespace Tagsmith {

class ShippingModel;

// A soft shadow under a card (the page, the converted label).
void paintShadow(QPainter& painter, const QRectF& card, double radius, double corner);

class ShippingCanvas : public QWidget, public Kit::AccessibleItems {
    Q_OBJECT
public:
    explicit ShippingCanvas(ShippingModel& shipping, QWidget* parent = nullptr);

    // One page picture: the document, the page and its width on screen in pixels.
    struct RenderKey {
        QUuid document;
        int page = 0;
        int pixels = 0;
        bool operator==(const RenderKey&) const = default;
    };

    // min((W − 64) / w, (H − 64) / h), never under 0.1.
    static double zoom(QSizeF canvas, QSizeF page);
    // display scale × page width × zoom, truncated; 0 when not finite.
    static int pixels(double displayScale, double pageWidth, double zoom);

    // The page of the selected label, else 0.
    int shownPage() const;
    double zoom() const;
    // The page in the canvas's coordinates.
    QRectF pageArea() const;
    RenderKey renderKey() const;
    // The resolution the picture for the current key is rendered at.
    double renderDpi() const;
    // The crop boxes on the page shown: each item's index and frame in the
    // canvas's coordinates, in list order.
    struct Box {
        int index = 0;
        QRectF frame;
    };
    QList<Box> boxes() const;
    // Where the number tag of `box`, one of `all`, is painted.
    QRectF tagRect(const QList<Box>& all, const Box& box) const;
    const std::optional<QRectF>& dragged() const { return m_dragged; }
    const std::optional<QImage>& rendered() const { return m_rendered; }
    const std::optional<RenderKey>& renderedKey() const { return m_renderedKey; }
    QWidget* badge() const { return m_badge; }
    QMenu* contextMenu() const { return m_menu; }

    // Runs a named action on the label at `index`: selects it, then moves
    // or resizes its crop by one step.
    void perform(int index, const CropBox::Action& action);

    // The page, then a crop box per label on it; each box offers the
    // eight actions by name.
    QList<Kit::AccessibleItem> accessibleItems() const override;
    QStringList accessibleActions(int index) const override;
    void doAccessibleAction(int index, const QString& name) override;

signals:
    // A page picture arrived (or the render gave none) for the current key.
    void renderFinished();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void modelChanged();
    void requestRender();
    void select(int index);
    std::optional<int> boxAt(QPointF point) const;
    void placeBadge();
    // The canvas without its crop boxes: the under-page colour, the page's
    // shadow, the page and its picture; composed again only when one of
    // them changes, so a paint is one copy and the boxes.
    const QImage& backdrop();

    ShippingModel& m_shipping;
    std::optional<QImage> m_rendered;
    std::optional<RenderKey> m_renderedKey;
    std::optional<RenderKey> m_wanted; // the key whose picture is on its way or shown
    struct BackdropKey {
        QSize size;
        qreal displayScale = 1;
        QRectF page;
        qint64 picture = 0;
        QRgb under = 0;
        bool operator==(const BackdropKey&) const = default;
    };
    QImage m_backdrop;
    std::optional<BackdropKey> m_backdropKey;
    std::optional<QRectF> m_dragged;
    struct Press {
        int index = 0;
        int handle = -1; // −1: the box itself
        QPointF start;
        bool dragging = false;
    };
    std::optional<Press> m_press;
    QWidget* m_badge = nullptr;
    QPointer<QMenu> m_menu;
};

} // namespace Tagsmith
