#pragma once
// The Spreadsheet tab's grid: every row of the working table with its row
// number in the source file and its markdown tag, the columns that feed a
// label line or give the quantity captioned and tinted, and the preview row
// chosen by click or the arrow keys. A table view paints only the rows in
// sight; column widths come from a text measure that tests replace, and the
// cells are measured again only when the table itself changes.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Batch/BatchInput.h"
#include "Import/SpreadsheetTable.h"
#include "Model/LabelTemplate.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QTableView>
#include <functional>
#include <optional>

namespace Tagsmith::Spreadsheet {

// The text a width is measured in: cells, header names, header captions.
enum class GridText { body, header, caption };
// The width of a text on one line, in points.
using TextMeasure = std::function<qreal(const QString& text, GridText style)>;

namespace GridMetrics {
inline constexpr int numberWidth = 48;  // the row-number column
inline constexpr int numberInset = 10;  // before the row number and "Row"
inline constexpr int padding = 6;       // left and right of every cell
inline constexpr int leastWidth = 70;
inline constexpr int mostWidth = 260;
inline constexpr int measuredRows = 300;
inline constexpr int rowHeight = 26;
inline constexpr int headerHeight = 38;
} // namespace GridMetrics

// The rows as a table model: column 0 is the row number, then one column per
// header, then an empty column that takes the width left over so that row
// backgrounds reach the right edge.
class SheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { captionRole = Qt::UserRole + 1, markedRole, tintedRole, previewRole };

    explicit SheetTableModel(QObject* parent = nullptr);

    void setTable(const VodudAde::SpreadsheetTable& table);
    const VodudAde::SpreadsheetTable& table() const { return m_table; }
    // The caption of each header, in header order; re-tints the columns.
    void setCaptions(const QStringList& captions);
    const QStringList& captions() const { return m_captions; }
    void setMarks(const std::optional<VodudAde::Markdown>& markdown, const std::optional<QSet<int>>& rows);
    bool marksDown(int row) const { return m_marks.marksDown(row); }
    void setPreviewRow(int row);
    int previewRow() const { return m_previewRow; }

    // "Row 7: Mug, 4.50, marked down": the non-empty cells, in column order.
    QString rowDescription(int row) const;

    int fillerColumn() const { return int(m_table.headers.size()) + 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    VodudAde::SpreadsheetTable m_table;
    QStringList m_captions;
    VodudAde::BatchInput m_marks; // only its markdown and rows are used
    int m_previewRow = 0;
};

// The pinned header row: "Row", then each header's name and caption.
class SheetGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit SheetGridHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
};

class SheetGrid : public QTableView, public Kit::AccessibleItems {
    Q_OBJECT
public:
    // Without a measure the grid measures in its own fonts.
    SheetGrid(BenchModel& model, TextMeasure measure = {}, QWidget* parent = nullptr);

    // Pure parts of the layout, for a given measure.
    // The widest cell of each column over the first 300 rows, a column
    // measured no further once it reaches 260.
    static QList<int> measureColumnWidths(const VodudAde::SpreadsheetTable& table, const TextMeasure& measure);
    // For each header, the name of the first line that takes its value from
    // that column.
    static QHash<QString, QString> lineNames(const VodudAde::LabelTemplate& tmpl);
    // "→ Price", "→ How many" or "".
    static QString caption(const QString& header, const QHash<QString, QString>& lineNames,
                           const std::optional<QString>& quantityColumn);
    // The displayed width of each column: at least 70 and what its header,
    // caption and measured cells need, at most 260.
    static QList<int> columnWidths(const QStringList& headers, const QStringList& captions,
                                   const QList<int>& cellWidths, const TextMeasure& measure);
    // The measure of the grid's fonts.
    static TextMeasure fontMeasure(const QFont& body);

    SheetTableModel* rows() const { return m_rows; }
    const QList<int>& cellWidths() const { return m_cellWidths; }
    // The displayed widths, one per header.
    const QList<int>& displayedWidths() const { return m_widths; }
    // Number column, margin and every column with its padding.
    int contentWidth() const;
    // How often the cells were measured (once per table value).
    int measureCount() const { return m_measureCount; }

    // Moves the least distance that shows the whole row.
    void scrollRowIntoView(int row);

    // The visible header cells, then the visible rows; each row's action
    // marks it down or removes its markdown.
    QList<Kit::AccessibleItem> accessibleItems() const override;
    QStringList accessibleActions(int index) const override;
    void doAccessibleAction(int index, const QString& name) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void modelChanged(BenchModel::Property property);
    void syncTable();
    void syncMapping();
    void syncMarks();
    void movePreviewRow(int offset);
    QList<int> accessibleHeaderSections() const;
    int accessibleHeaderCount() const;
    // The row of the accessible item at `index`; none for a header cell.
    std::optional<int> accessibleRow(int index) const;

    BenchModel& m_model;
    TextMeasure m_measure;
    SheetTableModel* m_rows = nullptr;
    std::optional<VodudAde::SpreadsheetTable> m_shown;
    QList<int> m_cellWidths;
    QList<int> m_widths;
    int m_measureCount = 0;
};

} // namespace Tagsmith::Spreadsheet
