/*
 * Draws the working table as a read-only grid and keeps it in step with the bench model. Changes
 * flow one way: a click, key or accessible action calls the bench model, whose changed signal
 * reaches modelChanged, which updates the table model and leads to a repaint. Two column
 * numberings meet here: view sections count the row-number column as 0, while captions and widths
 * count headers from 0, so code crossing between them adds or takes away one. A new table has to
 * be stored and its cells measured before captions and section widths are worked out, since both
 * depend on its headers.
 */
#include "Tagsmith/Spreadsheet/SheetGrid.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Render/TextFit.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace Tagsmith::Spreadsheet {

using namespace VodudAde;
using namespace GridMetrics;
using Property = BenchModel::Property;

namespace {

// A cell's text on one line: line breaks become spaces.
QString oneLine(const QString& text)
{
    // Most cells have no break, so they are returned as they came, without building a new string.
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString line = text;
    // The pair goes first: "a\r\nb" becomes "a b", where replacing each character on its own would
    // leave two spaces.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}

// A cell as the widest column shows it: on one line, and cut to what that
// column can hold, so that a cell of megabytes (a CSV with a stray quote
// makes one) is measured and elided as fast as a short one.
QString shownCell(const QString& text)
{
    // Measuring and DisplayRole both go through here, so a column is sized for the same text that
    // is painted.
    return oneLine(TextFit::shownOnOneLine(text, mostWidth));
}

// A measured text takes its width up to the next whole point, plus 4.
int measured(const QString& text, GridText style, const TextMeasure& measure)
{
    // An empty text asks for no room at all, not even the 4 extra, so a column without a caption
    // is not widened by one. A text of 41.2 takes 42 + 4 = 46.
    if (text.isEmpty())
        return 0;
    return int(std::ceil(measure(text, style))) + 4;
}

// Paints a cell entirely from the model's roles and never calls the base paint, so the view's own
// selection and focus looks do not appear.
class SheetGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QWidget* view = option.widget;
        const QPalette& palette = option.palette;
        const QRect r = option.rect;
        painter->save();
        // The preview colour replaces the stripe of odd rows, while the column tint below is laid
        // over either one. All three fills are translucent, so a mapped column stays recognisable
        // within the preview row.
        if (index.data(SheetTableModel::previewRole).toBool())
            painter->fillRect(r, Kit::withOpacity(Kit::accent(view), 0.22));
        else if (index.row() % 2 == 1)
            painter->fillRect(r, Kit::withOpacity(palette.color(QPalette::Text), 0.035));
        if (index.data(SheetTableModel::tintedRole).toBool())
            painter->fillRect(r, Kit::withOpacity(Kit::accent(view), 0.07));
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->setFont(option.font);
        if (index.column() == 0) {
            painter->setPen(Kit::secondary(palette));
            const QRect number(r.left() + numberInset, r.top(), numberWidth, r.height());
            // drawText reports the rectangle the number really took, and the tag is placed from
            // that, so it follows "7" as closely as "1234".
            QRect drawn;
            painter->drawText(number, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text, &drawn);
            if (index.data(SheetTableModel::markedRole).toBool()) {
                const int size = Kit::caption2PixelSize(option.font);
                const qreal ratio = painter->device()->devicePixelRatioF();
                const QPixmap tag = SymbolImage::pixmap(QStringLiteral("tag.fill"), size, QColor(0xE0, 0x2B, 0x2B), ratio);
                // QRect::right() is the last pixel inside the rectangle, so + 1 reaches its edge
                // and + 3 leaves the gap.
                painter->drawPixmap(drawn.right() + 1 + 3, r.top() + (r.height() - size) / 2, tag);
            }
        } else if (!text.isEmpty()) {
            painter->setPen(palette.color(QPalette::Text));
            const QRect cell = r.adjusted(padding, 0, -padding, 0);
            // The section is wider than the text area by the padding on both sides: a column of
            // width 260 has a section of 272 and elides at 260.
            const QString shown = QFontMetrics(option.font).elidedText(text, Qt::ElideRight, cell.width());
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        }
        painter->restore();
    }
};

} // namespace

// MARK: - Rows

SheetTableModel::SheetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Captions restart as one empty string per header, so the previous table's captions cannot tint
// the new columns. The preview row and the marks are left as they were; syncTable sets them again
// right after this call.
void SheetTableModel::setTable(const SpreadsheetTable& table)
{
    beginResetModel();
    m_table = table;
    m_captions = QStringList(table.headers.size());
    endResetModel();
}

void SheetTableModel::setCaptions(const QStringList& captions)
{
    if (captions == m_captions)
        return;
    m_captions = captions;
    // The tint of a column is derived from its caption, so the cells have to be announced along
    // with the header. With no rows there is no valid cell index to announce.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {tintedRole});
}

void SheetTableModel::setMarks(const std::optional<Markdown>& markdown, const std::optional<QSet<int>>& rows)
{
    if (markdown == m_marks.markdown && rows == m_marks.markdownRows)
        return;
    // Both values are kept in m_marks, which marksDown asks. Only column 0 is announced because
    // the tag is drawn there and nowhere else.
    m_marks.markdown = markdown;
    m_marks.markdownRows = rows;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {markedRole, Qt::DisplayRole});
}

void SheetTableModel::setPreviewRow(int row)
{
    if (row == m_previewRow)
        return;
    const int old = m_previewRow;
    m_previewRow = row;
    // Going from row 3 to row 7 repaints those two rows only. Either number may lie outside the
    // table, for instance the old one after a shorter table was set, so each is checked before an
    // index is made from it.
    for (int r : {old, row})
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, columnCount() - 1), {previewRole});
}

QString SheetTableModel::rowDescription(int row) const
{
    if (row < 0 || row >= m_table.rows.size())
        return {};
    // Cells are put on one line but not cut to the widest column, unlike the displayed text. Empty
    // ones are dropped: "Mug", "", "4.50" reads "Mug, 4.50".
    QStringList cells;
    for (const QString& cell : m_table.rows[row])
        if (!cell.isEmpty())
            cells << oneLine(cell);
    QString text = QStringLiteral("Row ") + QString::number(m_table.rowNumber(row)) + QStringLiteral(": ")
        + cells.join(QStringLiteral(", "));
    if (marksDown(row))
        text += QStringLiteral(", marked down");
    return text;
}

int SheetTableModel::rowCount(const QModelIndex& parent) const
{
    // A cell has no children, so any valid parent gives 0, as a flat model must.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int SheetTableModel::columnCount(const QModelIndex& parent) const
{
    // Three headers give five columns: 0 for the row number, 1 to 3 for the headers and 4 for the
    // filler.
    return parent.isValid() ? 0 : int(m_table.headers.size()) + 2;
}

QVariant SheetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.rows.size())
        return {};
    const int row = index.row();
    // Becomes -1 for the row-number column and headers.size() for the filler, so isCell is false
    // for both.
    const int column = index.column() - 1;
    const bool isCell = column >= 0 && column < m_table.headers.size();
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return QString::number(m_table.rowNumber(row));
        // value() gives an empty string when a row has fewer cells than there are headers, where
        // indexing would run past its end.
        return isCell ? shownCell(m_table.rows[row].value(column)) : QString();
    case Qt::AccessibleTextRole:
        // Each cell of a row answers with the whole row's description, whichever column is asked.
        return rowDescription(row);
    case Qt::ToolTipRole:
        if (index.column() == 0 && marksDown(row))
            return QStringLiteral("Marked down");
        return {};
    case markedRole:
        return index.column() == 0 && marksDown(row);
    case tintedRole:
        // An empty caption means an unmapped column, so the caption list alone decides the tint
        // and no separate flag has to be kept in step.
        return isCell && !m_captions.value(column).isEmpty();
    case previewRole:
        return row == m_previewRow;
    default:
        return {};
    }
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int column = section - 1;
    const bool isColumn = column >= 0 && column < m_table.headers.size();
    switch (role) {
    case Qt::DisplayRole:
        if (section == 0)
            return QStringLiteral("Row");
        return isColumn ? m_table.headers[column] : QString();
    case captionRole:
        return isColumn ? m_captions.value(column) : QString();
    case Qt::AccessibleTextRole: {
        if (section == 0)
            return QStringLiteral("Row");
        if (!isColumn)
            return QString();
        const QString caption = m_captions.value(column);
        // The caption is joined to the name, so a column "Item" feeding a line "Title" reads
        // "Item, → Title".
        return caption.isEmpty() ? m_table.headers[column] : m_table.headers[column] + QStringLiteral(", ") + caption;
    }
    default:
        return {};
    }
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const
{
    // Cells are enabled but neither selectable nor editable; the preview row is the only choice
    // the grid offers, and it is kept in the bench model.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// MARK: - Header row

SheetGridHeader::SheetGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionsMovable(false);
    // With a minimum of 0 the stretched last section, the filler, can shrink to nothing once the
    // other columns fill the width.
    setMinimumSectionSize(0);
    setStretchLastSection(true);
    // Fixed stops the user from dragging section edges, while resizeSection still works for
    // syncMapping.
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedHeight(headerHeight);
}

QSize SheetGridHeader::sizeHint() const
{
    return {QHeaderView::sizeHint().width(), headerHeight};
}

void SheetGridHeader::paintSection(QPainter* painter, const QRect& rect, int section) const
{
    painter->save();
    const QPalette& palette = this->palette();
    painter->fillRect(rect, Kit::barMaterial(palette));
    const QFont header = Kit::calloutSemibold(font());
    const QString name = model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString caption = model()->headerData(section, Qt::Horizontal, SheetTableModel::captionRole).toString();
    // "Row" starts at the same inset as the numbers below it, and the other names at the padding
    // of their cells.
    const int left = section == 0 ? numberInset : padding;
    const QRect inner = rect.adjusted(left, 0, -padding, 0);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->setFont(header);
    const QFontMetrics nameMetrics(header);
    if (caption.isEmpty()) {
        painter->drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          nameMetrics.elidedText(name, Qt::ElideRight, inner.width()));
    } else {
        const QFont small = Kit::caption2(font());
        const QFontMetrics captionMetrics(small);
        // Name and caption are centred as one block with 1 between them. With line heights of 16
        // and 12 the block is 29 high and starts (38 - 29) / 2 = 4 below the top.
        const int height = nameMetrics.height() + 1 + captionMetrics.height();
        const int top = rect.top() + (rect.height() - height) / 2;
        painter->drawText(QRect(inner.left(), top, inner.width(), nameMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          nameMetrics.elidedText(name, Qt::ElideRight, inner.width()));
        painter->setFont(small);
        painter->setPen(Kit::accent(this));
        painter->drawText(QRect(inner.left(), top + nameMetrics.height() + 1, inner.width(), captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          captionMetrics.elidedText(caption, Qt::ElideRight, inner.width()));
    }
    // The rows scroll under the header: a hairline keeps them apart.
    painter->setPen(Kit::towardText(palette, 0.15));
    // Drawn last, on the bottom line of the section's own rectangle, so the background fill cannot
    // cover it.
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

// MARK: - Grid

QList<int> SheetGrid::measureColumnWidths(const SpreadsheetTable& table, const TextMeasure& measure)
{
    // One entry per header, 0 where no cell in the measured rows has text. A result may exceed
    // mostWidth, since the cell that reaches the limit is stored as measured; columnWidths applies
    // the cap.
    QList<int> widths(table.headers.size(), 0);
    const qsizetype rows = std::min<qsizetype>(table.rows.size(), measuredRows);
    for (qsizetype r = 0; r < rows; ++r) {
        const QStringList& row = table.rows[r];
        // Rows may be shorter or longer than the header list; only cells that have both a value
        // and a header are measured.
        const qsizetype cells = std::min(row.size(), widths.size());
        for (qsizetype c = 0; c < cells; ++c) {
            // One long cell ends the measuring of its column.
            if (widths[c] >= mostWidth)
                continue;
            widths[c] = std::max(widths[c], measured(shownCell(row[c]), GridText::body, measure));
        }
    }
    return widths;
}

QHash<QString, QString> SheetGrid::lineNames(const LabelTemplate& tmpl)
{
    QHash<QString, QString> names;
    // Fields are taken in template order and a name already present is kept, so when two lines
    // read the same column the earlier one gives the caption.
    for (const LabelField& field : tmpl.fields)
        if (const auto column = field.source.column(); column && !names.contains(*column))
            names.insert(*column, field.name);
    return names;
}

QString SheetGrid::caption(const QString& header, const QHash<QString, QString>& lineNames,
                           const std::optional<QString>& quantityColumn)
{
    // A column that both feeds a line and gives the quantity shows the line's name. Matching is by
    // header text, so columns with equal headers get equal captions.
    if (const auto it = lineNames.constFind(header); it != lineNames.constEnd())
        return QStringLiteral("→ ") + *it;
    // An optional without a value never equals a header, so having no quantity column needs no
    // separate test.
    if (quantityColumn == header)
        return QStringLiteral("→ How many");
    return {};
}

QList<int> SheetGrid::columnWidths(const QStringList& headers, const QStringList& captions,
                                   const QList<int>& cellWidths, const TextMeasure& measure)
{
    QList<int> widths;
    widths.reserve(headers.size());
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // A header needing 46 with no caption and no cell text gets leastWidth, 70; a cell needing
        // 310 is cut back to 260. value() reads a missing caption or cell width as empty or 0.
        int width = std::max({leastWidth, measured(headers[i], GridText::header, measure),
                              measured(captions.value(i), GridText::caption, measure), cellWidths.value(i, 0)});
        widths.append(std::min(width, mostWidth));
    }
    return widths;
}

// The three metrics must stand in the order of GridText's enumerators, because the style is used
// directly as the index. They are the fonts the delegate and the header paint with. The returned
// function holds them through a shared pointer, so copies of it share one set.
TextMeasure SheetGrid::fontMeasure(const QFont& body)
{
    // Metrics are made once per grid, not once per cell.
    const auto metrics = std::make_shared<std::array<QFontMetricsF, 3>>(std::array<QFontMetricsF, 3>{
        QFontMetricsF(body), QFontMetricsF(Kit::calloutSemibold(body)),
        QFontMetricsF(Kit::caption2(body))});
    return [metrics](const QString& text, GridText style) {
        return (*metrics)[size_t(style)].horizontalAdvance(text);
    };
}

SheetGrid::SheetGrid(BenchModel& model, TextMeasure measure, QWidget* parent)
    : QTableView(parent), m_model(model), m_measure(measure ? std::move(measure) : fontMeasure(font()))
{
    Kit::installAccessibleItems();
    setAccessibleName(QStringLiteral("Spreadsheet rows"));
    m_rows = new SheetTableModel(this);
    setHorizontalHeader(new SheetGridHeader(this));
    setModel(m_rows);
    setItemDelegate(new SheetGridDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(GridMetrics::rowHeight);
    verticalHeader()->setDefaultSectionSize(GridMetrics::rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by pixel is required by scrollRowIntoView, which uses section positions and the
    // viewport's height directly as scroll bar values.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWordWrap(false);
    // The view's own current index follows focus and keys; it must neither
    // scroll the grid nor stand for the preview row.
    setAutoScroll(false);
    // Tab moves on to the next widget instead of stepping through the cells.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(&model, &BenchModel::changed, this, &SheetGrid::modelChanged);
    // The signal reports later changes only, so a table the model already holds is taken over
    // here.
    syncTable();
}

int SheetGrid::contentWidth() const
{
    // The filler is left out, as it only takes spare room. Columns of 70 and 100 give 58 + 82 +
    // 112 = 252.
    int total = numberWidth + numberInset;
    for (int width : m_widths)
        total += width + 2 * padding;
    return total;
}

void SheetGrid::modelChanged(Property property)
{
    // Each property triggers only the work that depends on it: a new template or quantity column
    // changes captions and widths but reuses the measured cells. A preview row set elsewhere is
    // highlighted without scrolling to it.
    switch (property) {
    case Property::table:
        syncTable();
        break;
    case Property::template_:
    case Property::quantityColumn:
        syncMapping();
        break;
    case Property::markdown:
    case Property::markdownRows:
        syncMarks();
        break;
    case Property::previewRow:
        m_rows->setPreviewRow(m_model.previewRow());
        break;
    default:
        break;
    }
}

void SheetGrid::syncTable()
{
    // The comparison is by value, so a change signal that brings an equal table costs no measuring
    // and keeps the scroll position.
    const auto& table = m_model.table();
    // Without a table the tab shows its empty state; the grid keeps its rows.
    if (!table || (m_shown && *m_shown == *table))
        return;
    m_shown = *table;
    m_cellWidths = measureColumnWidths(*table, m_measure);
    ++m_measureCount;
    // syncMapping has to come after both this call and the measuring: it reads the headers from
    // m_rows and the widths from m_cellWidths, and it resizes sections that exist only once the
    // new table is in the model.
    m_rows->setTable(*table);
    m_rows->setPreviewRow(m_model.previewRow());
    syncMarks();
    syncMapping();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void SheetGrid::syncMapping()
{
    const QStringList& headers = m_rows->table().headers;
    const QHash<QString, QString> names = lineNames(m_model.template_());
    QStringList captions;
    captions.reserve(headers.size());
    for (const QString& header : headers)
        captions << caption(header, names, m_model.quantityColumn());
    m_rows->setCaptions(captions);
    // Captions take part in the width, so mapping a line with a long name can widen a column, and
    // removing it can narrow the column again.
    m_widths = columnWidths(headers, captions, m_cellWidths, m_measure);
    QHeaderView* header = horizontalHeader();
    header->resizeSection(0, numberWidth + numberInset);
    // Section i + 1 belongs to header i. Sections already at the right size are skipped, which
    // spares the header needless resizing, and the filler is left to stretch.
    for (int i = 0; i < m_widths.size(); ++i)
        if (header->sectionSize(i + 1) != m_widths[i] + 2 * padding)
            header->resizeSection(i + 1, m_widths[i] + 2 * padding);
}

void SheetGrid::syncMarks()
{
    m_rows->setMarks(m_model.markdown(), m_model.markdownRows());
}

void SheetGrid::movePreviewRow(int offset)
{
    // An empty table would give -1, and std::clamp needs an upper bound no lower than the lower
    // one. At either end the row stays put: row 0 moved by -1 is still 0.
    const int last = std::max(m_rows->rowCount() - 1, 0);
    const int row = std::clamp(m_model.previewRow() + offset, 0, last);
    m_model.setPreviewRow(row);
    scrollRowIntoView(row);
}

void SheetGrid::scrollRowIntoView(int row)
{
    if (row < 0 || row >= m_rows->rowCount())
        return;
    QScrollBar* bar = verticalScrollBar();
    // Take a viewport 300 high with the bar at 100. Row 20 spans 520 to 546, beyond 400, so the
    // bar goes to 546 - 300 = 246; row 2 spans 52 to 78, above the view, so it goes to 52. A row
    // fully in view moves nothing.
    const int top = verticalHeader()->sectionPosition(row);
    const int bottom = top + verticalHeader()->sectionSize(row);
    const int height = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + height)
        bar->setValue(bottom - height);
}

void SheetGrid::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Without a markdown Space has nothing to toggle, so the event is passed on to the parent
        // widget.
        if (!m_model.markdown()) {
            event->ignore();
            return;
        }
        m_model.toggleMarkdownRow(m_model.previewRow());
        event->accept();
        return;
    case Qt::Key_Up:
        movePreviewRow(-1);
        event->accept();
        return;
    case Qt::Key_Down:
        movePreviewRow(1);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Accepted without effect, so that they neither scroll sideways nor reach the parent.
        event->accept();
        return;
    default:
        // Page keys scroll; nothing moves the view's own current index.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void SheetGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // rowAt gives -1 below the last row; such a click changes no row but still takes the focus, so
    // the arrow keys work afterwards.
    const int row = rowAt(int(event->position().y()));
    if (row >= 0) {
        // Qt reports the Command key as ControlModifier on macOS. The row that is toggled also
        // becomes the preview row.
        if ((event->modifiers() & Qt::ControlModifier) && m_model.markdown())
            m_model.toggleMarkdownRow(row);
        m_model.setPreviewRow(row);
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void SheetGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Swallowed so that QTableView does not react to a drag by moving its own current index.
    event->accept();
}

void SheetGrid::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so a
    // double click with Ctrl held toggles the markdown once, not twice.
    event->accept();
}

int SheetGrid::accessibleHeaderCount() const
{
    return int(accessibleHeaderSections().size());
}

QList<int> SheetGrid::accessibleHeaderSections() const
{
    QList<int> sections;
    const QHeaderView* header = horizontalHeader();
    // Stopping before fillerColumn keeps the empty column out. A section counts once any part of
    // it is in view: at -30 with width 82 it ends at 52 and is listed, at -60 with width 58 it
    // ends at -2 and is not.
    for (int section = 0; section < m_rows->fillerColumn(); ++section) {
        const int x = header->sectionViewportPosition(section);
        if (x + header->sectionSize(section) > 0 && x < header->width())
            sections << section;
    }
    return sections;
}

std::optional<int> SheetGrid::accessibleRow(int index) const
{
    const int rows = m_rows->rowCount();
    if (rows == 0)
        return std::nullopt;
    // Item numbers begin with the visible headers and go on with the visible rows. With 4 headers
    // in view and row 10 at the top, item 4 is row 10 and item 6 is row 12; scrolling either way
    // changes which row an item number means.
    const int row = std::max(rowAt(0), 0) + index - accessibleHeaderCount();
    // rowAt gives -1 when the rows end above the bottom of the viewport; the last row of the table
    // is then the last one in view.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    if (index < accessibleHeaderCount() || row > last)
        return std::nullopt;
    return row;
}

QList<Kit::AccessibleItem> SheetGrid::accessibleItems() const
{
    QList<Kit::AccessibleItem> items;
    const QHeaderView* header = horizontalHeader();
    // Header and viewport geometry are relative to the grid, so adding the section and row
    // positions puts every rectangle in the grid's coordinates.
    const QRect headerRect = header->geometry();
    for (int section : accessibleHeaderSections()) {
        const QRect rect(headerRect.left() + header->sectionViewportPosition(section), headerRect.top(),
                         header->sectionSize(section), headerRect.height());
        items.append({m_rows->headerData(section, Qt::Horizontal, Qt::AccessibleTextRole).toString(), {}, rect,
                      QAccessible::ColumnHeader, false, {}});
    }
    const QRect area = viewport()->geometry();
    // The action can be kept and called after the grid is gone, so it holds a guarded pointer and
    // tests it first. The cast is needed because this method is const while the action changes the
    // model.
    QPointer<SheetGrid> self(const_cast<SheetGrid*>(this));
    // Starts right after the headers, in the numbering accessibleRow expects, and ends at the
    // first index past the last visible row.
    for (int index = int(items.size());; ++index) {
        const auto row = accessibleRow(index);
        if (!row)
            break;
        const int r = *row;
        items.append({m_rows->rowDescription(r), {},
                      QRect(area.left(), area.top() + rowViewportPosition(r), area.width(), QTableView::rowHeight(r)),
                      QAccessible::Button, r == m_model.previewRow(), [self, r] {
                          if (self)
                              self->m_model.setPreviewRow(r);
                      }});
    }
    return items;
}

QStringList SheetGrid::accessibleActions(int index) const
{
    const auto row = accessibleRow(index);
    if (!row)
        return {};
    // The single action is named for what it would do to the row now, so its name changes with
    // each toggle.
    return {m_rows->marksDown(*row) ? QStringLiteral("Remove Markdown") : QStringLiteral("Mark Down")};
}

void SheetGrid::doAccessibleAction(int index, const QString& name)
{
    // The name is checked against the row's present state: a "Mark Down" that arrives when the row
    // is already marked down does nothing, where a bare toggle would undo the markdown. Header
    // items have no row and are ignored.
    if (const auto row = accessibleRow(index); row && accessibleActions(index).contains(name))
        m_model.toggleMarkdownRow(*row);
}

} // namespace Tagsmith::Spreadsheet
