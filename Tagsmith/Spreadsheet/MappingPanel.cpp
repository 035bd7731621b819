/*
 * Builds a scrolling column of sections for mapping spreadsheet columns to label lines and for
 * setting quantity, copies, serial numbers, markdown and print date. Controls call the model, and
 * the model's change signal leads to refresh(), which updates the controls and hides sections the
 * template has no use for. The column pickers are handled apart, in syncPickers(), because they
 * are built only while the panel is visible and rebuilt only when the set of lines changes. The
 * markdown and job summary sections listen to the model themselves, so the panel decides at most
 * whether they show.
 */
#include "Tagsmith/Spreadsheet/MappingPanel.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "Tagsmith/Parts/SourcePicker.h"
#include "Tagsmith/Spreadsheet/JobSummary.h"
#include "Tagsmith/Spreadsheet/Stepper.h"

#include "Batch/SellerFormat.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Tagsmith::Spreadsheet {

using namespace VodudAde;
using Property = BenchModel::Property;

namespace {

// Upper end of the copies stepper, whose lower end is 1.
constexpr int mostCopiesEach = 100;

// Serial-number and picture lines take no column.
bool takesColumn(const LabelField& field)
{
    return field.kind != FieldKind::serial && field.kind != FieldKind::image;
}

// One date line with a typed source is enough to show the print date section.
bool hasTypedDateLine(const LabelTemplate& tmpl)
{
    return std::ranges::any_of(tmpl.fields, [](const LabelField& field) {
        return field.kind == FieldKind::date && field.source.isTyped();
    });
}

} // namespace

QString MappingPanel::recognitionNote(const QStringList& headers)
{
    // No known format still gets a note, because columns may have been matched without one. A
    // known format has two wordings, and the one for guessed columns also asks the user to check
    // them.
    const auto format = SellerFormat::detect(headers);
    if (!format)
        return QStringLiteral("Matching columns were chosen for you; change any here.");
    return QStringLiteral("Recognized: ") + format->title()
        + (format->columnsAreGuessed()
               ? QStringLiteral(". Its columns were matched by their usual names; check them and change any here.")
               : QStringLiteral(". Its columns were matched for you; change any here."));
}

QString MappingPanel::copiesTitle(int copies)
{
    return QStringLiteral("Copies of each: ") + QString::number(copies);
}

// The packing slip test may be an empty function. It is kept here and called from refresh(), which
// checks it first.
MappingPanel::MappingPanel(BenchModel& model, PackingSlipTest canMakePackingSlips, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_canMakePackingSlips(std::move(canMakePackingSlips))
{
    setFixedWidth(panelWidth);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Kit::holdControls(this);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(12);

    m_fields = new Kit::Section(QStringLiteral("Fields"), content);
    m_packingSlips = new QPushButton(QStringLiteral("Print Packing Slips for These Orders…"), m_fields);
    m_packingSlips->setFont(Kit::caption(font()));
    m_packingSlips->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_fields->column()->addWidget(m_packingSlips, 0, Qt::AlignLeft);
    connect(m_packingSlips, &QPushButton::clicked, this, [this] { m_model.setShowPackingSlips(true); });
    column->addWidget(m_fields);

    m_quantitySection = new Kit::Section(QStringLiteral("How many"), content);
    m_quantity = new QComboBox(m_quantitySection);
    // The width follows a minimum of ten characters and not the longest entry. A long header would
    // otherwise widen the box beyond the panel, which has a fixed width and no horizontal scroll
    // bar.
    m_quantity->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_quantity->setMinimumContentsLength(10);
    m_quantity->setAccessibleName(QStringLiteral("Quantity column"));
    m_quantitySection->form()->addRow(QStringLiteral("Quantity column"), m_quantity);
    connect(m_quantity, &QComboBox::activated, this, [this](int index) {
        const QVariant header = m_quantity->itemData(index);
        // The "None" entry carries no data, so its invalid QVariant becomes no column at all. A
        // real header carries its text as data, so it stays distinct whatever it is called.
        m_model.setQuantityColumn(header.isValid() ? std::optional<QString>(header.toString()) : std::nullopt);
    });
    auto* copiesRow = new QWidget(m_quantitySection);
    auto* copiesLayout = new QHBoxLayout(copiesRow);
    copiesLayout->setContentsMargins(0, 0, 0, 0);
    m_copiesLabel = Kit::plainLabel(copiesRow);
    m_copies = new Stepper(1, mostCopiesEach, copiesRow);
    copiesLayout->addWidget(m_copiesLabel);
    copiesLayout->addStretch(1);
    copiesLayout->addWidget(m_copies);
    m_quantitySection->form()->addRow(copiesRow);
    connect(m_copies, &Stepper::stepped, this, [this](int value) { m_model.setCopies(value); });
    column->addWidget(m_quantitySection);

    m_serialSection = new Kit::Section(QStringLiteral("Serial numbers"), content);
    m_serial = new SerialControls(model, m_serialSection);
    m_serialSection->form()->addRow(m_serial);
    column->addWidget(m_serialSection);

    m_markdown = new MarkdownSection(model, content);
    column->addWidget(m_markdown);

    m_dateSection = new Kit::Section(QStringLiteral("Date"), content);
    m_printDate = new QDateEdit(m_dateSection);
    m_printDate->setCalendarPopup(true);
    m_printDate->setAccessibleName(QStringLiteral("Print date"));
    m_dateSection->form()->addRow(QStringLiteral("Print date"), m_printDate);
    connect(m_printDate, &QDateEdit::dateChanged, this, [this](QDate date) {
        // A new day keeps the time of day the print date had.
        QDateTime when = m_model.printDate();
        when.setDate(date);
        // An equal date and time is not written back, so choosing the same day again makes no
        // edit.
        if (date.isValid() && when != m_model.printDate())
            m_model.setPrintDate(when);
    });
    column->addWidget(m_dateSection);

    m_summary = new JobSummary(model, content);
    column->addWidget(m_summary);
    column->addStretch(1);
    setWidget(content);

    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_ || p == Property::table || p == Property::quantityColumn || p == Property::copies
            || p == Property::printDate)
            refresh();
    });
    // The panel is not visible yet, so this fills the fixed controls but builds no pickers. Those
    // wait for showEvent().
    refresh();
}

// Brings the pickers in line with the template: one for each line that takes a column and has a
// binding, in template order.
void MappingPanel::syncPickers()
{
    QList<QUuid> lines;
    for (const LabelField& field : m_model.template_().fields)
        if (takesColumn(field))
            lines << field.id;
    // The comparison covers ids and their order, so adding, removing or moving such a line
    // rebuilds the pickers, while a change inside a line does not.
    if (lines == m_pickerLines)
        return; // each picker follows its own line
    // removeRow() also deletes the picker, so the pointers in the list are dead after this loop
    // and the list must be cleared before anything reads it.
    for (SourcePicker* picker : std::as_const(m_pickers))
        m_fields->form()->removeRow(picker);
    m_pickers.clear();
    // A menu is built for each line only once the panel shows: a design of
    // ten thousand lines built as many menus with the window, for a tab
    // that may never be opened.
    if (!isVisible()) {
        // Forgetting the lines makes the comparison above fail at the next call, so the pickers
        // are built once the panel is visible.
        m_pickerLines.clear();
        return;
    }
    m_pickerLines = lines;
    for (const QUuid& id : lines) {
        const auto binding = m_model.fieldBinding(id);
        if (!binding)
            continue;
        auto* picker = new SourcePicker(m_model, LineBinding::of(*binding), true, m_fields);
        m_fields->form()->addRow(picker);
        m_pickers << picker;
    }
}

void MappingPanel::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Qt marks a widget visible before sending it this event, so isVisible() is already true here
    // and the pickers get built. If the lines are unchanged since the last showing, the call
    // returns early.
    syncPickers();
}

void MappingPanel::refresh()
{
    syncPickers();
    const LabelTemplate& tmpl = m_model.template_();
    const QStringList headers = m_model.table() ? m_model.table()->headers : QStringList();
    m_fields->setFooter(recognitionNote(headers));
    const bool recognised = SellerFormat::detect(headers).has_value();
    // The order of the tests matters: the table and the function are both checked before the
    // function is called with the table.
    m_packingSlips->setVisible(recognised && m_model.table() && m_canMakePackingSlips
                               && m_canMakePackingSlips(*m_model.table()));

    {
        const QSignalBlocker block(m_quantity);
        QStringList entries = headers;
        const auto& quantity = m_model.quantityColumn();
        // A stored column the table no longer has is still shown as chosen.
        if (quantity && !entries.contains(*quantity))
            entries << *quantity;
        // The menu is refilled only when its entries differ. The count test covers the first call
        // without a table, when both lists are empty and equal but the "None" entry is still to be
        // added.
        if (entries != m_quantityEntries || m_quantity->count() == 0) {
            m_quantityEntries = entries;
            m_quantity->clear();
            m_quantity->addItem(QStringLiteral("None (one of each)"));
            for (const QString& header : entries)
                m_quantity->addItem(header, header);
        }
        // Item 0 is "None", so headers sit one place further down: with A, B and C, a stored B is
        // at index 1 and selects item 2. The stored column was added to the entries above, so it
        // is always found.
        m_quantity->setCurrentIndex(quantity ? int(entries.indexOf(*quantity)) + 1 : 0);
    }
    m_copiesLabel->setText(copiesTitle(m_model.copies()));
    m_copies->setValue(m_model.copies());
    // The stepper takes the whole label text as its accessible name, so the name must be set again
    // after the number changes.
    m_copies->setAccessibleName(m_copiesLabel->text());

    m_serialSection->setVisible(tmpl.usesSerial());
    m_markdown->setVisible(m_model.hasPriceLine());
    m_dateSection->setVisible(hasTypedDateLine(tmpl));
    {
        // setDate() sends dateChanged, which is meant for the user's choice. Blocking it keeps a
        // refresh from running the handler that writes to the model.
        const QSignalBlocker block(m_printDate);
        m_printDate->setDate(m_model.printDate().date());
    }
}

} // namespace Tagsmith::Spreadsheet
