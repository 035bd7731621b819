#pragma once
// The Spreadsheet tab: with a table, the sheet header and grid on the left
// and the column mapping panel on the right; without one, the empty state
// that explains what a spreadsheet does for the labels and still lets the
// user print copies of the label as typed. Which shows follows the model's
// table at every change.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Spreadsheet/MappingPanel.h"
#include "Tagsmith/Spreadsheet/SheetGrid.h"

#include <QStackedWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace Tagsmith::Spreadsheet {

class MarkdownSection;
class Stepper;

class NoSheetView : public QWidget {
    Q_OBJECT
public:
    static constexpr int mostCopies = 999;

    explicit NoSheetView(BenchModel& model, QWidget* parent = nullptr);
    void refresh();

    // "No spreadsheet? Print 1 copy of the label as typed", "… 12 copies …".
    static QString copiesSentence(int copies);

    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* pasteButton() const { return m_paste; }
    Stepper* copies() const { return m_copies; }
    QLabel* copiesLabel() const { return m_copiesLabel; }
    QPushButton* previewButton() const { return m_preview; }
    // The markdown form and its section.
    QWidget* markdownForm() const { return m_markdownForm; }
    MarkdownSection* markdown() const { return m_markdown; }

private:
    BenchModel& m_model;
    QPushButton* m_choose = nullptr;
    QPushButton* m_paste = nullptr;
    Stepper* m_copies = nullptr;
    QLabel* m_copiesLabel = nullptr;
    QPushButton* m_preview = nullptr;
    QWidget* m_markdownForm = nullptr;
    MarkdownSection* m_markdown = nullptr;
};

class SheetHeader : public QWidget {
    Q_OBJECT
public:
    explicit SheetHeader(BenchModel& model, QWidget* parent = nullptr);
    void refresh();

    // "tablecells.fill" for a workbook (".xlsx" in any case), else "doc.text".
    static QString symbolName(const QString& sourceName);
    // "12 rows · 3 columns".
    static QString countsLine(qsizetype rows, qsizetype columns);

    QLabel* symbol() const { return m_symbol; }
    QString shownSymbol() const { return m_symbolName; }
    QLabel* name() const { return m_name; }
    QLabel* counts() const { return m_counts; }
    QWidget* sheetChoice() const { return m_sheetChoice; }
    QComboBox* sheetPicker() const { return m_sheets; }
    QPushButton* pasteButton() const { return m_paste; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* removeButton() const { return m_remove; }

private:
    BenchModel& m_model;
    QLabel* m_symbol = nullptr;
    QString m_symbolName;
    QLabel* m_name = nullptr;
    QLabel* m_counts = nullptr;
    QWidget* m_sheetChoice = nullptr;
    QComboBox* m_sheets = nullptr;
    QPushButton* m_paste = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_remove = nullptr;
};

class DataView : public QStackedWidget {
    Q_OBJECT
public:
    // `measure` replaces the grid's font measure (tests).
    DataView(BenchModel& model, MappingPanel::PackingSlipTest canMakePackingSlips, TextMeasure measure = {},
             QWidget* parent = nullptr);

    bool showsTable() const { return currentWidget() == m_sheet; }
    NoSheetView* noSheet() const { return m_noSheet; }
    SheetHeader* header() const { return m_header; }
    SheetGrid* grid() const { return m_grid; }
    MappingPanel* panel() const { return m_panel; }

private:
    void sync();
    BenchModel& m_model;
    NoSheetView* m_noSheet = nullptr;
    QWidget* m_sheet = nullptr;
    SheetHeader* m_header = nullptr;
    SheetGrid* m_grid = nullptr;
    MappingPanel* m_panel = nullptr;
};

} // namespace Tagsmith::Spreadsheet
