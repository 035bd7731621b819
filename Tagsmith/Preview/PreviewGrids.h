#pragma once
// The two grids of the Preview & Print tab: one small picture per roll
// label, and one picture per printed sheet (the first 40). Both are list
// views whose delegate draws only the items in view, so a batch of
// thousands of labels renders only what is on screen; the pictures are
// kept by item until the labels, the design or the ink change.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Output/SheetLayout.h"
#include "Output/SheetPages.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QListView>
#include <functional>
#include <optional>

class QLabel;

namespace Tagsmith::Preview {

// A list of items drawn by the view itself, laid out in as many columns of
// at least `minimumColumn` points as fit, `gap` points apart and from the
// edges, each item centred in its column.
class PreviewGrid : public QListView, public Kit::AccessibleItems {
    Q_OBJECT
public:
    PreviewGrid(BenchModel& model, int gap, QWidget* parent = nullptr);

    // The columns and the width of each (without the gaps) at the present width.
    int columns() const { return m_columns; }
    int columnWidth() const { return m_columnWidth; }
    // How many pictures were rendered since the last change (for tests).
    int renders() const { return m_renders; }
    // Sets the number of items and forgets every picture.
    void reset(int count);
    // Lays the columns out again for the present width and item size.
    void relayout();
    // The items in view, each one element for assistive technology, with
    // the item's action (if any) both as the press and under its own name.
    QList<Kit::AccessibleItem> accessibleItems() const override;
    QStringList accessibleActions(int index) const override;
    void doAccessibleAction(int index, const QString& name) override;

protected:
    // The minimum column width and the item's height, in points.
    virtual QSize itemSize() const = 0;
    // Draws item `row` centred in `cell` (the gaps already taken off).
    virtual void paintItem(QPainter& painter, const QRect& cell, int row) = 0;
    virtual QString itemName(int row) const = 0;
    virtual QString itemDescription(int row) const = 0;
    // What pressing the item does, under the action's name; none by default.
    virtual std::optional<std::pair<QString, std::function<void()>>> itemAction(int) const { return std::nullopt; }
    // The rows in view, in order.
    QList<int> rowsInView() const;
    // The item's picture: rendered once, then kept until the next reset.
    const QImage* picture(int row, const std::function<std::optional<QImage>()>& render);
    qreal displayScale() const { return devicePixelRatioF(); }
    void resizeEvent(QResizeEvent* event) override;

    BenchModel& m_model;

private:
    class Items;
    class Delegate;
    Items* m_items = nullptr;
    int m_gap = 0;
    int m_columns = 1;
    int m_columnWidth = 0;
    QCache<int, QImage> m_pictures;
    QImage m_uncached; // the last picture too large to keep
    qreal m_pictureScale = 0;
    int m_renders = 0;
};

// One picture per label of a roll batch, captioned, in the order printed.
class ThumbnailGrid : public PreviewGrid {
    Q_OBJECT
public:
    explicit ThumbnailGrid(BenchModel& model, QWidget* parent = nullptr);
    // Takes the model's labels, design and ink.
    void refresh();
    double zoom() const { return m_zoom; }
    // Double click, or Return on the current item.
    void showInDesign(int row);

protected:
    QSize itemSize() const override;
    void paintItem(QPainter& painter, const QRect& cell, int row) override;
    QString itemName(int row) const override;
    QString itemDescription(int row) const override;
    std::optional<std::pair<QString, std::function<void()>>> itemAction(int row) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_zoom = 0;
};

// The printed sheets of a sheet batch, with the note under them when there
// are more than 40.
class SheetPreview : public QWidget {
    Q_OBJECT
public:
    explicit SheetPreview(BenchModel& model, QWidget* parent = nullptr);
    // Takes the model's labels, design and first position.
    void refresh();
    PreviewGrid* grid() const { return m_grid; }
    QLabel* note() const { return m_note; }
    // Every sheet of the batch (the grid shows the first 40).
    const QList<QList<VodudAde::SheetPages::Slot>>& pages() const { return m_pages; }
    const std::optional<VodudAde::SheetLayout>& layoutInUse() const { return m_layout; }

private:
    class Grid;
    BenchModel& m_model;
    PreviewGrid* m_grid = nullptr;
    QLabel* m_note = nullptr;
    std::optional<VodudAde::SheetLayout> m_layout;
    QList<QList<VodudAde::SheetPages::Slot>> m_pages;
};

} // namespace Tagsmith::Preview
