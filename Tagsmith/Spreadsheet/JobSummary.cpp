/*
 * Turns the model's state into two form sections and turns the user's edits of the markdown back
 * into calls on the model. The constructors make the widgets once. After that, a change signal
 * from the model leads to refresh(), which sets texts and shows or hides rows, so a row is found
 * by its widget and not by its position. Edits do not touch the display directly: they go to the
 * model, whose signal brings the new state back. The static helpers build the wording and numbers
 * from their arguments alone, and the example price comes from running the batch code on a single
 * row.
 */
#include "Tagsmith/Spreadsheet/JobSummary.h"

#include "Tagsmith/Kit/Style.h"

#include "Batch/Batch.h"
#include "Core/Text.h"
#include "Format/PriceFormat.h"
#include "Output/SheetLayout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace Tagsmith::Spreadsheet {

using namespace VodudAde;
using Property = BenchModel::Property;

namespace {

// The problems listed before the overflow line.
constexpr int listedProblems = 5;

// Shared by the cap note and the problem rows. Notices use the secondary colour instead, so they
// do not read as warnings.
const QColor warningOrange(0xE6, 0x7E, 0x00);

// The row starts with no symbol or text. refresh() gives it both when it has something to show,
// and hides it otherwise.
Kit::SymbolText* calloutRow(QWidget* parent)
{
    auto* row = new Kit::SymbolText(parent);
    row->label()->setFont(Kit::callout(row->font()));
    return row;
}

// Template order decides which price line counts when there are several. The result points into
// the template's own list, so the template must outlive it and its fields must stay unchanged
// while it is used. Null means there is no price line.
const LabelField* firstPriceLine(const LabelTemplate& tmpl)
{
    for (const LabelField& field : tmpl.fields)
        if (field.kind == FieldKind::price)
            return &field;
    return nullptr;
}

} // namespace

// MARK: - Job summary

QString JobSummary::issueLine(const BatchIssue& issue, const std::optional<SpreadsheetTable>& table)
{
    std::int64_t number = 0;
    // issue.row counts data rows from 0. A table knows its own row numbers; without one, 2 is
    // added, 1 to count from 1 and 1 for the header row, so index 5 reads "Row 7".
    if (issue.row)
        number = table ? table->rowNumber(*issue.row) : std::int64_t(*issue.row) + 2;
    return QStringLiteral("Row ") + QString::number(number) + QStringLiteral(", ") + issue.field + QStringLiteral(": ")
        + issue.message;
}

// The limit is the number of problem rows the section owns, so this line appears just when some
// problem has no row of its own.
std::optional<QString> JobSummary::overflowText(qsizetype problems)
{
    if (problems <= listedProblems)
        return std::nullopt;
    // The model keeps at most 200 problems, so a full list may hide more.
    return QStringLiteral("And ") + QString::number(problems - listedProblems)
        + (problems >= Batch::issueLimit ? QStringLiteral("+") : QString())
        + QStringLiteral(" more rows with barcode problems.");
}

QString JobSummary::footerText(qsizetype rows, qint64 labels)
{
    return QString::number(rows) + QStringLiteral(" rows make ") + QString::number(labels) + QStringLiteral(" label")
        + (labels == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(". Blank quantities count as 1; 0 skips the row.");
}

JobSummary::JobSummary(BenchModel& model, QWidget* parent) : Section(QStringLiteral("Job"), parent), m_model(model)
{
    QFormLayout* form = this->form();
    m_countTitle = Kit::plainLabel(QStringLiteral("Labels"), this);
    m_count = Kit::plainLabel(this);
    m_count->setFont(Kit::title3(font()));
    form->addRow(m_countTitle, m_count);
    // The title has no text yet because it names the sheet layout, which depends on the template
    // and is filled in by refresh().
    m_sheetsTitle = Kit::plainLabel(this);
    m_sheets = Kit::plainLabel(this);
    form->addRow(m_sheetsTitle, m_sheets);

    m_cap = calloutRow(this);
    form->addRow(m_cap);
    // All the problem rows are made now and stay hidden until needed, so a refresh never adds or
    // removes form rows.
    for (int i = 0; i < listedProblems; ++i) {
        m_problems << calloutRow(this);
        form->addRow(m_problems.last());
    }
    m_overflow = Kit::plainLabel(this);
    m_overflow->setWordWrap(true);
    m_overflow->setFont(Kit::callout(font()));
    Kit::makeSecondary(m_overflow);
    form->addRow(m_overflow);
    m_notice = calloutRow(this);
    form->addRow(m_notice);

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    m_previewAll = new QPushButton(QStringLiteral("Preview All"), buttons);
    m_print = new QPushButton(QStringLiteral("Print…"), buttons);
    Kit::makeProminent(m_print, Kit::ControlSize::small);
    row->addWidget(m_previewAll);
    row->addStretch(1);
    row->addWidget(m_print);
    form->addRow(buttons);
    connect(m_previewAll, &QPushButton::clicked, this, [this] { m_model.setTab(BenchModel::Tab::preview); });
    connect(m_print, &QPushButton::clicked, this, [this] { m_model.output(BenchModel::Output::print); });

    // These are the properties the section redraws for. If refresh() comes to read something else
    // from the model, its property must be added here, or the section shows old values until one
    // of these changes.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::size || p == Property::sheetStart || p == Property::template_ || p == Property::issues
            || p == Property::table)
            refresh();
    });
    // The model sends no signal for the state it already has, so the first filling is done by
    // hand, once all the widgets exist.
    refresh();
}

void JobSummary::refresh()
{
    QFormLayout* form = this->form();
    const qint64 count = m_model.size().count;
    m_count->setText(QString::number(count));

    // Only a template with a known sheet layout has sheets to count. Hiding the row by its field
    // hides the title label too, so neither keeps showing text from an earlier template.
    const auto layout = sheetLayout(m_model.template_());
    form->setRowVisible(m_sheets, layout.has_value());
    if (layout) {
        m_sheetsTitle->setText(QStringLiteral("Sheets of Avery ") + layout->id);
        m_sheets->setText(QString::number(m_model.sheetCount().value_or(0)) + QStringLiteral(", from label ")
                          + QString::number(m_model.sheetStart()));
    }

    const auto cap = m_model.capMessage();
    form->setRowVisible(m_cap, cap.has_value());
    if (cap)
        m_cap->set(QStringLiteral("exclamationmark.triangle.fill"), *cap, warningOrange);

    const QList<BatchIssue> problems = m_model.problems();
    // The loop runs over the widgets, not the problems, so rows left from a longer list are hidden
    // again. With 2 problems, rows 0 and 1 are filled and rows 2 to 4 are hidden.
    for (int i = 0; i < listedProblems; ++i) {
        const bool shown = i < problems.size();
        form->setRowVisible(m_problems[i], shown);
        if (shown)
            m_problems[i]->set(QStringLiteral("exclamationmark.triangle.fill"), issueLine(problems[i], m_model.table()),
                               warningOrange);
    }
    const auto overflow = overflowText(problems.size());
    form->setRowVisible(m_overflow, overflow.has_value());
    m_overflow->setText(overflow.value_or(QString()));

    // Notices share one row: the first is written out and the others are only counted, so 4
    // notices end in "And 3 more like it."
    const QList<BatchIssue> notices = m_model.notices();
    form->setRowVisible(m_notice, !notices.isEmpty());
    if (!notices.isEmpty()) {
        QString text = issueLine(notices.first(), m_model.table());
        if (notices.size() >= 2)
            text += QStringLiteral(" And ") + QString::number(notices.size() - 1) + QStringLiteral(" more like it.");
        m_notice->set(QStringLiteral("info.circle"), text, Kit::secondary(palette()));
    }

    // The label number is the same one shown at the top, read once so that both agree. Without a
    // table the row number is 0.
    setFooter(footerText(m_model.table() ? m_model.table()->rows.size() : 0, count));
}

// MARK: - Markdown section

QString MarkdownSection::formatValue(double value, const QLocale& locale)
{
    // Two fixed decimals are written first and trailing zeros are then cut, so 20 gives "20" and
    // 12.5 gives "12.5". The cut is told the locale's decimal point because the text may hold a
    // comma there.
    QString text = locale.toString(value, 'f', 2);
    text = VodudAde::Text::withoutTrailingZeros(text, locale.decimalPoint());
    return text;
}

std::optional<double> MarkdownSection::parseValue(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // "nan" and "inf" read as numbers, and neither can be saved.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Negative input becomes 0 instead of being refused. Negative zero fails the test as well and
    // turns into plain 0, so no "-0" is shown.
    return value > 0 ? value : 0.0;
}

// The dollar sign is the fallback for a template without a price line.
QString MarkdownSection::currencySymbol(const LabelTemplate& tmpl)
{
    const LabelField* price = firstPriceLine(tmpl);
    return price ? price->currency : QStringLiteral("$");
}

std::optional<QString> MarkdownSection::example(const BenchModel& model)
{
    const LabelField* price = firstPriceLine(model.template_());
    if (!price || !model.markdown())
        return std::nullopt;
    // The previewed row as if it were marked down, whatever rows are chosen.
    BatchInput input = model.makeBatchInput();
    // These replace what the model put in. The example uses the present moment and not the stored
    // print date, so it needs no refresh when that date changes.
    input.copies = 1;
    input.date = QDateTime::currentDateTime();
    input.locale = QLocale();
    input.timeZone = QTimeZone::systemTimeZone();
    input.markdownRows = std::nullopt;
    // A line's text depends on its own row only: a table of just the
    // previewed row resolves the same price without counting every row of a
    // large table on each step of the preview row.
    int row = model.previewRow();
    if (input.usesSheet()) {
        const SpreadsheetTable& table = *input.table;
        // The preview row may lie past the end of the table, so 9 in a table of 4 rows becomes 3.
        // The clamp relies on usesSheet() meaning at least one row, as its upper bound must not
        // fall below 0.
        row = std::clamp(row, 0, int(table.rows.size()) - 1);
        SpreadsheetTable one;
        one.headers = table.headers;
        one.rows = {table.rows[row]};
        one.sourceName = table.sourceName;
        // The copied row keeps the number it had in the full table instead of being numbered as
        // the first.
        one.rowNumbers = {table.rowNumber(row)};
        // This overwrites the table that `table` refers to, so everything needed from it has to be
        // copied into `one` before this point. The copied row is then the only one, at index 0.
        input.table = std::move(one);
        row = 0;
    }
    const ResolvedLabel label = Batch::sample(input, row);
    // `was` holds old prices by line id. No entry for this line means the markdown did not change
    // its price, and there is nothing to compare.
    const auto was = label.was.constFind(price->id);
    if (was == label.was.constEnd())
        return std::nullopt;
    // Both prices go through the line's own currency and notation so that the two sides are
    // written alike. If either text cannot be split into price parts, no example is shown.
    const auto before = PriceFormat::parts(*was, price->currency, price->priceNotation);
    const auto after = PriceFormat::parts(label.value(price->id), price->currency, price->priceNotation);
    if (!before || !after)
        return std::nullopt;
    return before->plain() + QStringLiteral(" → ") + after->plain();
}

MarkdownSection::MarkdownSection(BenchModel& model, QWidget* parent)
    : Section(QStringLiteral("Markdown"), parent), m_model(model)
{
    QFormLayout* form = this->form();
    m_toggle = new QCheckBox(QStringLiteral("Mark down prices"), this);
    form->addRow(m_toggle);
    // clicked comes only from the user, while setChecked() in refresh() does not send it, so
    // showing the model's state cannot write back to the model.
    connect(m_toggle, &QCheckBox::clicked, this, [this](bool on) { m_model.setMarkdownOn(on); });

    m_kindRow = new QWidget(this);
    auto* kindLayout = new QHBoxLayout(m_kindRow);
    kindLayout->setContentsMargins(0, 0, 0, 0);
    // The button order must match Markdown::allKinds(), since the clicked id is used as an index
    // into it, and refresh() takes button 0 to be the percent one.
    m_kind = Kit::segmented(m_kindRow, kindLayout, {{QStringLiteral("Percent"), {}}, {QStringLiteral("Amount"), {}}},
                               false);
    form->addRow(QStringLiteral("Take off"), m_kindRow);
    connect(m_kind, &QButtonGroup::idClicked, this, [this](int id) {
        const Markdown::Kind kind = Markdown::allKinds()[id];
        // Clicking the segment that is already chosen makes no edit.
        if (m_model.markdown() && m_model.markdown()->kind != kind)
            m_model.editMarkdown([kind](Markdown& markdown) { markdown.kind = kind; });
    });

    m_valueTitle = Kit::plainLabel(this);
    m_valueRow = new QWidget(this);
    auto* valueLayout = new QHBoxLayout(m_valueRow);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    valueLayout->setSpacing(4);
    m_currency = Kit::plainLabel(m_valueRow);
    Kit::makeSecondary(m_currency);
    m_value = new QLineEdit(m_valueRow);
    m_value->setFixedWidth(64);
    m_value->setAlignment(Qt::AlignRight);
    m_percent = Kit::plainLabel(QStringLiteral("%"), m_valueRow);
    Kit::makeSecondary(m_percent);
    valueLayout->addWidget(m_currency);
    valueLayout->addWidget(m_value);
    valueLayout->addWidget(m_percent);
    valueLayout->addStretch(1);
    form->addRow(m_valueTitle, m_valueRow);
    connect(m_value, &QLineEdit::editingFinished, this, &MarkdownSection::commitValue);

    m_rounding = new QComboBox(this);
    // Items are added in the order of allRoundings(), so an item's index is also its index in that
    // list, both when the user picks one and when refresh() selects one.
    for (Markdown::Rounding rounding : Markdown::allRoundings())
        m_rounding->addItem(Markdown::title(rounding));
    form->addRow(QStringLiteral("Round"), m_rounding);
    connect(m_rounding, &QComboBox::activated, this, [this](int index) {
        const Markdown::Rounding rounding = Markdown::allRoundings()[index];
        if (m_model.markdown() && m_model.markdown()->rounding != rounding)
            m_model.editMarkdown([rounding](Markdown& markdown) { markdown.rounding = rounding; });
    });

    m_rows = new QComboBox(this);
    m_rows->addItem(QStringLiteral("Every row"));
    // The second entry is empty until refresh() writes it with the number of chosen rows. Index 1
    // stands for "chosen rows" in the handler below.
    m_rows->addItem(QString());
    form->addRow(QStringLiteral("On"), m_rows);
    connect(m_rows, &QComboBox::activated, this, [this](int index) { m_model.setMarkdownChosenRows(index == 1); });

    m_example = Kit::plainLabel(this);
    m_example->setFont(Kit::callout(font()));
    Kit::makeSecondary(m_example);
    form->addRow(m_example);

    // The preview row and the table are listed because the example line depends on them, even when
    // the markdown itself stays the same.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::markdown || p == Property::markdownRows || p == Property::previewRow
            || p == Property::template_ || p == Property::table || p == Property::quantityColumn)
            refresh();
    });
    refresh();
}

// Takes over a typed value when editing ends. Afterwards the field is rewritten from the model, so
// "12.50" becomes "12.5", "-5" becomes "0", and "abc" gives way to the stored value.
void MarkdownSection::commitValue()
{
    // editingFinished also comes when the field merely loses focus. Without this test, a stored
    // 33.333 shown as "33.33" would be saved back as 33.33 although nobody typed anything.
    if (!m_value->isModified())
        return;
    // Cleared before the edit, so the focus loss that may follow Return finds nothing left to
    // commit.
    m_value->setModified(false);
    const auto value = parseValue(m_value->text());
    if (value && m_model.markdown() && m_model.markdown()->value != *value)
        m_model.editMarkdown([v = *value](Markdown& markdown) { markdown.value = v; });
    // Show what is stored: the new value, or the old one for text that is no number.
    const QSignalBlocker block(m_value);
    m_value->setText(m_model.markdown() ? formatValue(m_model.markdown()->value) : QString());
}

void MarkdownSection::refresh()
{
    QFormLayout* form = this->form();
    const auto& markdown = m_model.markdown();
    const bool on = markdown.has_value();
    {
        const QSignalBlocker block(m_toggle);
        m_toggle->setChecked(on);
    }
    // Choosing rows makes sense only when labels come from a sheet, so the row choice is hidden
    // otherwise, even with the markdown on.
    const bool usesSheet = m_model.makeBatchInput().usesSheet();
    const bool chosen = m_model.markdownRows().has_value();
    for (QWidget* row : {static_cast<QWidget*>(m_kindRow), m_valueRow, static_cast<QWidget*>(m_rounding)})
        form->setRowVisible(row, on);
    form->setRowVisible(m_rows, on && usesSheet);
    // With the markdown off these controls are hidden and keep their last state. It is brought up
    // to date here as soon as the markdown is on again.
    if (on) {
        const bool percent = markdown->kind == Markdown::Kind::percent;
        m_kind->button(percent ? 0 : 1)->setChecked(true);
        const QString title = percent ? QStringLiteral("Percent off") : QStringLiteral("Amount off");
        m_valueTitle->setText(title);
        m_value->setAccessibleName(title);
        m_currency->setVisible(!percent);
        m_currency->setText(currencySymbol(m_model.template_()));
        m_percent->setVisible(percent);
        Kit::setFieldText(m_value, formatValue(markdown->value));
        const QSignalBlocker block(m_rounding), blockRows(m_rows);
        m_rounding->setCurrentIndex(int(Markdown::allRoundings().indexOf(markdown->rounding)));
        // The count is 0 while no choice of rows exists, which is the case when the first entry is
        // selected.
        m_rows->setItemText(1, QStringLiteral("Chosen rows (%1)").arg(chosen ? m_model.markdownRows()->size() : 0));
        m_rows->setCurrentIndex(chosen ? 1 : 0);
    }
    // The row goes away when there is no markdown, no price line or no change in price, and its
    // text is emptied with it.
    const auto line = on ? example(m_model) : std::nullopt;
    form->setRowVisible(m_example, line.has_value());
    m_example->setText(line.value_or(QString()));

    // The footer stays empty with the markdown off. The hint about picking rows comes first, and
    // only while picking has an effect.
    QString footer;
    if (on) {
        footer = QStringLiteral("The old price prints struck through. Rounding goes down, so the tag never takes off "
                                "less than it says.");
        if (usesSheet && chosen)
            footer = QStringLiteral("Ctrl-click rows (or press Space) to add or remove them. ") + footer;
    }
    setFooter(footer);
}

} // namespace Tagsmith::Spreadsheet
