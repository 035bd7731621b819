/*
 * Draws the labels or sheets of a print run as scrolling grids of captioned pictures, rendered as
 * they are painted. A shared list view takes a row count, works out its columns from the item
 * size, asks its subclass to paint each cell, and keeps finished pictures in a cache keyed by row.
 * The key says nothing of the template or ink, so a refresh must follow a change in either: it
 * sets the zoom or the page list first, then calls reset, which empties the cache and lays out
 * again.
 */
#include "Tagsmith/Preview/PreviewGrids.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Parts/LabelImage.h"
#include "Tagsmith/Preview/PreviewText.h"

#include "Output/LabelPages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace Tagsmith::Preview {

using namespace VodudAde;

namespace {

// Pictures kept per grid, in kilobytes: a few screens' worth at any scale.
constexpr int pictureBudgetKB = 160 * 1024;
constexpr int captionGap = 8;

QFont captionFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

int captionHeight(const QWidget* widget)
{
    return int(std::ceil(QFontMetricsF(captionFont(widget)).height()));
}

void drawCaption(QPainter& painter, const QWidget* widget, const QRect& cell, qreal top, const QString& text)
{
    painter.save();
    painter.setFont(captionFont(widget));
    painter.setPen(Kit::secondary(widget->palette()));
    const QRectF line(cell.left(), top, cell.width(), captionHeight(widget));
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                     QFontMetrics(painter.font()).elidedText(text, Qt::ElideRight, cell.width()));
    painter.restore();
}

// Sets Base as well as Window, because a list's viewport fills with Base while a plain widget uses
// Window.
void onUnderPage(QWidget* widget, const QColor& backdrop)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, backdrop);
    palette.setColor(QPalette::Window, backdrop);
    widget->setPalette(palette);
}

} // namespace

// MARK: - The grid

class PreviewGrid::Items : public QAbstractListModel {
public:
    explicit Items(PreviewGrid* grid) : QAbstractListModel(grid), m_grid(grid) {}
    void reset(int count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_count)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_grid->itemName(index.row());
        case Qt::AccessibleDescriptionRole:
            return m_grid->itemDescription(index.row());
        default:
            return {};
        }
    }

private:
    PreviewGrid* m_grid;
    int m_count = 0;
};

// Hands the painting to the grid. Each option rectangle is a whole grid cell, so half the gap
// comes off every side: a gap of 22 leaves 11 free on each.
class PreviewGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(PreviewGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_grid->gridSize(); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int half = m_grid->m_gap / 2;
        const QRect cell = option.rect.adjusted(half, half, -half, -half);
        m_grid->paintItem(*painter, cell, index.row());
        if ((option.state & QStyle::State_HasFocus) && m_grid->hasFocus()) {
            // The keyboard's place: a thin accent frame around the cell.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(m_grid->palette().color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(cell).adjusted(-4, -4, 4, 4), 6, 6);
            painter->restore();
        }
    }

private:
    PreviewGrid* m_grid;
};

PreviewGrid::PreviewGrid(BenchModel& model, int gap, QWidget* parent)
    : QListView(parent), m_model(model), m_items(new Items(this)), m_gap(gap)
{
    Kit::installAccessibleItems();
    setModel(m_items);
    setItemDelegate(new Delegate(this));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
    // Half a gap around the cells and half inside each: a whole gap between
    // items and at the edges.
    setViewportMargins(gap / 2, gap / 2, gap / 2, gap / 2);
    const QColor backdrop = Kit::underPage(palette());
    onUnderPage(this, backdrop);
    onUnderPage(viewport(), backdrop);
    m_pictures.setMaxCost(pictureBudgetKB);
}

// Rows are the cache keys, so pictures of the old rows must go before the new count is announced.
// Call it also when the count is unchanged but the content is not.
void PreviewGrid::reset(int count)
{
    m_pictures.clear();
    m_renders = 0;
    m_items->reset(count);
    relayout();
}

void PreviewGrid::relayout()
{
    const QSize item = itemSize();
    // The list keeps the scroll bar's room whether it shows or not (so that
    // its coming and going never changes the columns), and wraps an item
    // that would end on the last pixel.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // With a width of 1000, a gap of 22 and a scroll bar of 16, 960 pixels are left. Items 200
    // wide need cells of 222, so 4 columns fit, and each cell widens to 240 to share the rest. The
    // lower bounds of 1 keep the divisions and the column count valid in a very narrow view.
    const int available = std::max(1, width() - m_gap - scrollBar - 2);
    const int minimumCell = std::max(1, item.width() + m_gap);
    m_columns = std::max(1, available / minimumCell);
    const int cell = std::max(minimumCell, available / m_columns);
    m_columnWidth = cell - m_gap;
    const QSize grid(cell, item.height() + m_gap);
    // Even with an unchanged grid size the row count may be new, so a layout is still scheduled.
    if (gridSize() != grid)
        setGridSize(grid);
    else
        scheduleDelayedItemsLayout();
}

QList<int> PreviewGrid::rowsInView() const
{
    QList<int> rows;
    const int count = model()->rowCount();
    const QSize cell = gridSize();
    if (count == 0 || cell.height() <= 0)
        return rows;
    // Only the grid rows in view: a batch of thousands lists a screenful.
    const int top = verticalOffset() / cell.height();
    // With 4 columns, cells 200 high, an offset of 450 and a viewport 500 high, the range is grid
    // rows 2 to 4, which is items 8 to 19; the intersection test then drops those outside the
    // viewport.
    const int bottom = (verticalOffset() + viewport()->height()) / cell.height();
    for (int row = top * m_columns; row < std::min(count, (bottom + 1) * m_columns); ++row)
        if (visualRect(model()->index(row, 0)).intersects(viewport()->rect()))
            rows.append(row);
    return rows;
}

QList<Kit::AccessibleItem> PreviewGrid::accessibleItems() const
{
    QList<Kit::AccessibleItem> items;
    const QPoint shift = viewport()->mapTo(this, QPoint(0, 0));
    for (int row : rowsInView()) {
        Kit::AccessibleItem item{itemName(row), itemDescription(row),
                                    visualRect(model()->index(row, 0)).translated(shift), QAccessible::Graphic, false, {}};
        if (auto action = itemAction(row)) {
            item.role = QAccessible::Button;
            item.press = action->second;
        }
        items.append(item);
    }
    return items;
}

// The index counts within rowsInView and not within the model. If the view starts at item 8, index
// 0 means item 8, so an index can mean another item after scrolling.
QStringList PreviewGrid::accessibleActions(int index) const
{
    const QList<int> rows = rowsInView();
    if (index < 0 || index >= rows.size())
        return {};
    const auto action = itemAction(rows[index]);
    return action ? QStringList{action->first} : QStringList{};
}

void PreviewGrid::doAccessibleAction(int index, const QString& name)
{
    const QList<int> rows = rowsInView();
    if (index < 0 || index >= rows.size())
        return;
    if (const auto action = itemAction(rows[index]); action && action->first == name)
        action->second();
}

// Returns the row's picture, calling render only when none is kept. Draw from the pointer at once:
// the next call may evict the cached image or overwrite m_uncached. A render that yields nothing
// is kept as a null image of cost 1, so it is not tried again while that entry stays in the cache,
// and callers must test isNull.
const QImage* PreviewGrid::picture(int row, const std::function<std::optional<QImage>()>& render)
{
    // The scale is not part of the key, so moving to a display with another scale drops all the
    // pictures.
    if (m_pictureScale != displayScale()) {
        m_pictures.clear();
        m_pictureScale = displayScale();
    }
    if (const QImage* kept = m_pictures.object(row))
        return kept;
    ++m_renders;
    auto* image = new QImage(render().value_or(QImage()));
    // At four bytes a pixel, 600 × 400 is 960,000 bytes and costs 937, so 174 such pictures fit
    // the budget.
    const int cost = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
    // An image larger than the whole budget is not kept; it is drawn once.
    if (cost > m_pictures.maxCost()) {
        // QCache::insert deletes an object that costs more than the maximum, so the image is moved
        // out here and never offered to it.
        m_uncached = std::move(*image);
        delete image;
        return &m_uncached;
    }
    m_pictures.insert(row, image, cost);
    return image;
}

void PreviewGrid::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    relayout();
}

// MARK: - Roll thumbnails

ThumbnailGrid::ThumbnailGrid(BenchModel& model, QWidget* parent) : PreviewGrid(model, 22, parent)
{
    setAccessibleName(QStringLiteral("Labels"));
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        showInDesign(index.row());
    });
}

void ThumbnailGrid::refresh()
{
    // Set first, because reset goes on to itemSize, which multiplies by m_zoom.
    m_zoom = thumbnailZoom(m_model.template_().size);
    reset(int(m_model.labels().size()));
}

QSize ThumbnailGrid::itemSize() const
{
    const LabelSize& size = m_model.template_().size;
    // A 162 × 90 label at zoom 1.5 takes 243 + 8 in width and 135 + 8 in height, plus the caption.
    return QSize(int(std::ceil(size.width * m_zoom)) + 8,
                 int(std::ceil(size.height * m_zoom)) + captionGap + captionHeight(this));
}

void ThumbnailGrid::paintItem(QPainter& painter, const QRect& cell, int row)
{
    const auto& labels = m_model.labels();
    if (row < 0 || row >= labels.size())
        return;
    const LabelTemplate& tmpl = m_model.template_();
    const ResolvedLabel& label = labels[row];
    const QSizeF card(tmpl.size.width * m_zoom, tmpl.size.height * m_zoom);
    const qreal scale = displayScale();
    // Black only when the model both prints black only and previews as printed; either one alone
    // gives colour.
    const InkMode ink =
        m_model.printsBlackOnly() && m_model.previewAsPrinted() ? InkMode::blackOnly : InkMode::color;
    // Rendered in device pixels but laid out in logical ones: zoom 1.5 on a display scale of 2
    // renders at 3, and the card keeps its size.
    const QImage* bitmap = picture(row, [&] { return LabelRenderer::image(label, tmpl, m_zoom * scale, ink); });
    const QPointF origin(cell.left() + (cell.width() - card.width()) / 2, cell.top());
    // A null picture becomes an empty optional, for which LabelImage::paint draws a white card.
    LabelImage::paint(painter, origin, card,
                              bitmap->isNull() ? std::optional<QImage>() : std::optional<QImage>(*bitmap), scale);
    drawCaption(painter, this, cell, origin.y() + card.height() + captionGap, caption(m_model, label));
}

QString ThumbnailGrid::itemName(int row) const
{
    return QStringLiteral("Label ") + QString::number(qint64(row) + 1);
}

QString ThumbnailGrid::itemDescription(int row) const
{
    const auto& labels = m_model.labels();
    return row >= 0 && row < labels.size() ? m_model.spokenDescription(labels[row]) : QString();
}

std::optional<std::pair<QString, std::function<void()>>> ThumbnailGrid::itemAction(int row) const
{
    // The query is const but the action it returns is not, hence the cast. The closure keeps only
    // the row number, which showInDesign checks again when it runs.
    auto* self = const_cast<ThumbnailGrid*>(this);
    return std::pair<QString, std::function<void()>>(QStringLiteral("Show in Design"),
                                                     [self, row] { self->showInDesign(row); });
}

void ThumbnailGrid::showInDesign(int row)
{
    const auto& labels = m_model.labels();
    if (row < 0 || row >= labels.size())
        return;
    const ResolvedLabel label = labels[row]; // the model may replace its labels
    Preview::showInDesign(m_model, label);
}

// Enter needs a current item; other keys go on to the list for moving about.
void ThumbnailGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        showInDesign(currentIndex().row());
        return;
    }
    PreviewGrid::keyPressEvent(event);
}

// MARK: - Sheets

class SheetPreview::Grid : public PreviewGrid {
public:
    Grid(BenchModel& model, SheetPreview* owner) : PreviewGrid(model, 28, owner), m_owner(owner)
    {
        setAccessibleName(QStringLiteral("Sheets"));
    }

protected:
    QSize itemSize() const override
    {
        // Without a layout there are no pages, but reset still asks for a size, so letter paper
        // stands in.
        const auto& layout = m_owner->layoutInUse();
        const QSizeF picture = sheetPictureSize(layout ? layout->paper : Paper::letter);
        return QSize(350, int(std::ceil(picture.height())) + captionGap + captionHeight(this));
    }
    void paintItem(QPainter& painter, const QRect& cell, int row) override
    {
        const auto& pages = m_owner->pages();
        const auto& layout = m_owner->layoutInUse();
        if (!layout || row < 0 || row >= pages.size())
            return;
        const QSizeF size = sheetPictureSize(layout->paper);
        const QRectF frame(QPointF(cell.left() + (cell.width() - size.width()) / 2, cell.top()), size);
        const qreal scale = displayScale();
        const QImage* image = picture(row, [&] {
            return LabelRenderer::sheetImage(m_model.labels(), pages[row], m_model.template_(), *layout,
                                             scale * sheetScale(layout->paper), true, InkMode::color);
        });
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The shadow: black at 18 % over 6 points, 2 points down, in rings
        // that fade outwards.
        painter.setPen(Qt::NoPen);
        // Largest ring first, from an opacity of 0.01 at ring 6 to 0.06 at ring 1. The rings
        // overlap, so the layers add up towards the sheet's edge.
        for (int ring = 6; ring >= 1; --ring) {
            painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.18 * (7 - ring) / 6 / 3)));
            painter.drawRect(frame.translated(0, 2).adjusted(-ring, -ring, ring, ring));
        }
        painter.fillRect(frame, Qt::white); // also what a sheet without a picture shows
        if (!image->isNull()) {
            // The ratio is set on a copy, because the picture is const and may be drawn again from
            // the cache.
            QImage shown = *image;
            shown.setDevicePixelRatio(scale);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(frame, shown);
        }
        painter.restore();
        drawCaption(painter, this, cell, frame.bottom() + captionGap, sheetCaption(row, pages[row].size()));
    }
    QString itemName(int row) const override
    {
        const auto& pages = m_owner->pages();
        return row >= 0 && row < pages.size() ? sheetAccessibleName(row, pages[row]) : QString();
    }
    QString itemDescription(int) const override { return {}; }

private:
    SheetPreview* m_owner;
};

SheetPreview::SheetPreview(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(0);
    m_grid = new Grid(model, this);
    column->addWidget(m_grid, 1);
    m_note = Kit::plainLabel(this);
    m_note->setAlignment(Qt::AlignHCenter);
    Kit::makeSecondary(m_note);
    column->addWidget(m_note);
    onUnderPage(this, Kit::underPage(palette()));
}

// Layout and pages come first and the grid's reset last, since the grid reads both from its owner
// while it sizes and paints. The page list stays complete, but the grid is given at most sheetCap
// of them; the note appears only above that number, and a count equal to it shows none. Without a
// layout the page list is empty and so is the grid.
void SheetPreview::refresh()
{
    m_layout = sheetLayout(m_model.template_());
    m_pages = m_layout ? SheetPages::pages(m_model.labels().size(), *m_layout, m_model.sheetStart())
                       : QList<QList<SheetPages::Slot>>{};
    const bool more = m_pages.size() > sheetCap;
    m_note->setVisible(more);
    m_note->setText(more ? QStringLiteral("Showing the first %1 sheets of %2.")
                               .arg(QString::number(sheetCap), QString::number(m_pages.size()))
                         : QString());
    layout()->setContentsMargins(0, 0, 0, more ? 20 : 0);
    m_grid->reset(int(std::min<qsizetype>(m_pages.size(), sheetCap)));
}

} // namespace Tagsmith::Preview
