#pragma once
// The Design tab: the label canvas (the current label as it prints, zoomed
// to fit, with a clickable frame over each line), the black-only notice,
// the footer with the label's size and the spreadsheet row stepper, and
// the inspector column on the right.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Parts/LabelImage.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace Tagsmith::Design {

class InspectorView;

class LabelCanvas : public QWidget, public Kit::AccessibleItems {
    Q_OBJECT
public:
    explicit LabelCanvas(BenchModel& model, QWidget* parent = nullptr);

    // min(6, (W − 96) / w, (H − 96) / h); zero or less draws the backdrop only.
    static double zoom(QSizeF canvas, QSizeF label);
    double zoom() const;
    // The label box in the canvas's coordinates.
    QRectF labelBox() const;
    // Each drawn line frame, in list order, in the canvas's coordinates.
    struct Frame {
        QUuid id;
        QRectF rect;
    };
    QList<Frame> frames() const;
    // The line under a point: the last line in list order whose frame holds it.
    std::optional<QUuid> fieldAt(QPointF point) const;
    static std::optional<QUuid> hit(const QList<Frame>& frames, QPointF point);

    VodudAde::ResolvedLabel sampleLabel() const;
    VodudAde::InkMode ink() const;
    // Paints the whole canvas (the widget's own paint, and tests at any scale).
    void paintCanvas(QPainter& painter, QSizeF size, qreal displayScale);
    const LabelImage& image() const { return m_image; }

    void selectField(const QUuid& id);
    void pickPicture(const QUuid& id);

    QList<Kit::AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The keyboard's way to the clicks: arrows pick the line before or
    // after, Return or Space chooses the picture of a picture line.
    void keyPressEvent(QKeyEvent* event) override;

private:
    BenchModel& m_model;
    LabelImage m_image;
    QTimer m_clickTimer; // a single click waits until no second click can follow
    std::optional<QUuid> m_pendingClick;
    bool m_endsDoubleClick = false; // the next release ends a double click
};

class CanvasFooter : public QWidget {
    Q_OBJECT
public:
    explicit CanvasFooter(BenchModel& model, QWidget* parent = nullptr);
    QLabel* sizeText() const { return m_size; }
    QLabel* rowText() const { return m_row; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    void refresh();

private:
    BenchModel& m_model;
    QLabel* m_size = nullptr;
    QWidget* m_divider = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_row = nullptr;
    QToolButton* m_next = nullptr;
};

class DesignView : public QWidget {
    Q_OBJECT
public:
    explicit DesignView(BenchModel& model, QWidget* parent = nullptr);
    LabelCanvas* canvas() const { return m_canvas; }
    ColorPrintNotice* notice() const { return m_notice; }
    CanvasFooter* footer() const { return m_footer; }
    InspectorView* inspector() const { return m_inspector; }

private:
    LabelCanvas* m_canvas = nullptr;
    QWidget* m_noticeDivider = nullptr;
    ColorPrintNotice* m_notice = nullptr;
    CanvasFooter* m_footer = nullptr;
    InspectorView* m_inspector = nullptr;
};

// The kind word of a line's spoken frame label: "price", "serial number" …
QString kindWord(VodudAde::FieldKind kind);

} // namespace Tagsmith::Design
