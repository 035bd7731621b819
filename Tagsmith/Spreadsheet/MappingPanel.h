#pragma once
// The right-hand column of the Spreadsheet tab: where each label line takes
// its value from, the quantity column and copies, serial numbers, the price
// markdown, the print date of typed date lines, and the job summary. Which
// sections show follows the design and the table at every change.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Import/SpreadsheetTable.h"

#include <QScrollArea>
#include <QUuid>
#include <functional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QLabel;

namespace Tagsmith {
class SerialControls;
class SourcePicker;
} // namespace Tagsmith

namespace Tagsmith::Spreadsheet {

class JobSummary;
class Stepper;
class MarkdownSection;

class MappingPanel : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int panelWidth = 340;
    // Whether the table is an order report packing slips can be made from.
    using PackingSlipTest = std::function<bool(const VodudAde::SpreadsheetTable&)>;

    MappingPanel(BenchModel& model, PackingSlipTest canMakePackingSlips, QWidget* parent = nullptr);
    void refresh();

    // "Matching columns were chosen for you; change any here." or the report kind's note.
    static QString recognitionNote(const QStringList& headers);
    // "Copies of each: 3", the stored number even beyond the stepper's range.
    static QString copiesTitle(int copies);

    Kit::Section* fieldsSection() const { return m_fields; }
    // The source pickers, one per line that is neither a serial nor a picture
    // line; built while the panel shows.
    const QList<SourcePicker*>& pickers() const { return m_pickers; }
    QPushButton* packingSlips() const { return m_packingSlips; }
    Kit::Section* quantitySection() const { return m_quantitySection; }
    QComboBox* quantity() const { return m_quantity; }
    Stepper* copies() const { return m_copies; }
    QLabel* copiesLabel() const { return m_copiesLabel; }
    Kit::Section* serialSection() const { return m_serialSection; }
    MarkdownSection* markdown() const { return m_markdown; }
    Kit::Section* dateSection() const { return m_dateSection; }
    QDateEdit* printDate() const { return m_printDate; }
    JobSummary* summary() const { return m_summary; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncPickers();
    BenchModel& m_model;
    PackingSlipTest m_canMakePackingSlips;
    Kit::Section* m_fields = nullptr;
    QList<QUuid> m_pickerLines;
    QList<SourcePicker*> m_pickers;
    QPushButton* m_packingSlips = nullptr;
    Kit::Section* m_quantitySection = nullptr;
    QComboBox* m_quantity = nullptr;
    QStringList m_quantityEntries;
    Stepper* m_copies = nullptr;
    QLabel* m_copiesLabel = nullptr;
    Kit::Section* m_serialSection = nullptr;
    SerialControls* m_serial = nullptr;
    MarkdownSection* m_markdown = nullptr;
    Kit::Section* m_dateSection = nullptr;
    QDateEdit* m_printDate = nullptr;
    JobSummary* m_summary = nullptr;
};

} // namespace Tagsmith::Spreadsheet
