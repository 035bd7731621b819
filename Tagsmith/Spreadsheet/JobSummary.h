#pragma once
// Two sections of the Spreadsheet tab's forms: the job summary (how many
// labels and sheets, the cap, barcode problems and notices, Preview All and
// Print…) and the markdown section (on or off, percent or amount, value,
// rounding, every row or chosen rows, and what it does to the previewed
// row's price). Both only reflect the model and edit it through its
// operations.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Batch/BatchIssue.h"

#include <QList>
#include <QLocale>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace Tagsmith::Spreadsheet {

class JobSummary : public Kit::Section {
    Q_OBJECT
public:
    explicit JobSummary(BenchModel& model, QWidget* parent = nullptr);
    void refresh();

    // "Row 7, Barcode: No barcode value."
    static QString issueLine(const VodudAde::BatchIssue& issue, const std::optional<VodudAde::SpreadsheetTable>& table);
    // "And 1 more rows with barcode problems.", "And 195+ more …"; none for 5 or fewer.
    static std::optional<QString> overflowText(qsizetype problems);
    // "12 rows make 30 labels. Blank quantities count as 1; 0 skips the row."
    static QString footerText(qsizetype rows, qint64 labels);

    QLabel* count() const { return m_count; }
    QLabel* sheetsTitle() const { return m_sheetsTitle; }
    QLabel* sheets() const { return m_sheets; }
    Kit::SymbolText* capNote() const { return m_cap; }
    const QList<Kit::SymbolText*>& problemRows() const { return m_problems; }
    QLabel* overflow() const { return m_overflow; }
    Kit::SymbolText* notice() const { return m_notice; }
    QPushButton* previewAll() const { return m_previewAll; }
    QPushButton* print() const { return m_print; }

private:
    BenchModel& m_model;
    QLabel* m_countTitle = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_sheetsTitle = nullptr;
    QLabel* m_sheets = nullptr;
    Kit::SymbolText* m_cap = nullptr;
    QList<Kit::SymbolText*> m_problems;
    QLabel* m_overflow = nullptr;
    Kit::SymbolText* m_notice = nullptr;
    QPushButton* m_previewAll = nullptr;
    QPushButton* m_print = nullptr;
};

class MarkdownSection : public Kit::Section {
    Q_OBJECT
public:
    explicit MarkdownSection(BenchModel& model, QWidget* parent = nullptr);
    void refresh();

    // The previewed row's price before and after the markdown, "$4.50 → $3.38";
    // none without a price line or when the markdown leaves it unchanged.
    static std::optional<QString> example(const BenchModel& model);
    // The markdown value as shown: 0 to 2 decimals in the locale.
    static QString formatValue(double value, const QLocale& locale = {});
    // A typed value: none for text that is no finite number; below 0 is 0.
    static std::optional<double> parseValue(const QString& text, const QLocale& locale = {});
    // The symbol shown before an amount: the first price line's currency.
    static QString currencySymbol(const VodudAde::LabelTemplate& tmpl);

    QCheckBox* toggle() const { return m_toggle; }
    QButtonGroup* kind() const { return m_kind; }
    QLabel* valueTitle() const { return m_valueTitle; }
    QLabel* currency() const { return m_currency; }
    QLineEdit* value() const { return m_value; }
    QLabel* percent() const { return m_percent; }
    QComboBox* rounding() const { return m_rounding; }
    QComboBox* rows() const { return m_rows; }
    QLabel* exampleLine() const { return m_example; }

private:
    void commitValue();
    BenchModel& m_model;
    QCheckBox* m_toggle = nullptr;
    QWidget* m_kindRow = nullptr;
    QButtonGroup* m_kind = nullptr;
    QLabel* m_valueTitle = nullptr;
    QWidget* m_valueRow = nullptr;
    QLabel* m_currency = nullptr;
    QLineEdit* m_value = nullptr;
    QLabel* m_percent = nullptr;
    QComboBox* m_rounding = nullptr;
    QComboBox* m_rows = nullptr;
    QLabel* m_example = nullptr;
};

} // namespace Tagsmith::Spreadsheet
