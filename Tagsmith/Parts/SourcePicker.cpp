/*
 * Connects small Qt controls to a BenchModel: a menu that sets where one line's value comes from,
 * and a group of fields for the template's serial numbering. Input takes one path: a widget signal
 * writes through the line binding or editTemplate, and the model's changed signal then calls
 * refresh, which redraws from the stored state. Refresh blocks widget signals while it sets the
 * menu, steppers and check box, so that showing a value does not write it back. The menu's item
 * data are indexes into m_choices, so the two must be rebuilt together.
 */
#include "Tagsmith/Parts/SourcePicker.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace Tagsmith {

using namespace VodudAde;
using Property = BenchModel::Property;

// Both closures hold their own copy of the binding, so the result does not refer to the argument
// afterwards.
LineBinding LineBinding::of(const BenchModel::FieldBinding& binding)
{
    return {[binding] { return binding.get(); }, [binding](const LabelField& field) { binding.set(field); }};
}

// MARK: - Source picker

QList<SourcePicker::Choice> SourcePicker::choices(const LabelField& field, const QStringList& headers)
{
    QList<Choice> list;
    list.append({field.kind == FieldKind::date ? QStringLiteral("The day you print") : QStringLiteral("What you type"),
                 FieldSource::typed()});
    if (field.kind == FieldKind::text || field.kind == FieldKind::barcode)
        list.append({QStringLiteral("Serial number"), FieldSource::serial()});
    QStringList columns = headers;
    // A column the table lacks still gets an entry, or the menu could not show the line's current
    // source. With headers A and B and a source of Gone, the columns become A, B, Gone.
    if (const auto own = field.source.column(); own && !columns.contains(*own))
        columns.append(*own);
    // The first column carries the divider, which sets the columns apart from the fixed choices;
    // with no headers that is the line's own missing column.
    for (const QString& column : columns)
        list.append({QStringLiteral("Column “") + column + QStringLiteral("”"), FieldSource::column(column),
                     column == columns.first()});
    return list;
}

SourcePicker::SourcePicker(BenchModel& model, LineBinding field, bool showsField, QWidget* parent)
    : QWidget(parent), m_model(model), m_field(std::move(field)), m_showsField(showsField)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_icon = Kit::plainLabel(this);
    m_title = Kit::plainLabel(this);
    m_menu = new QComboBox(this);
    m_menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_menu->setMinimumContentsLength(10);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addWidget(m_menu, 1);
    // The activated signal fires for a user's choice and not for setCurrentIndex, so refresh
    // cannot loop back here. The menu position is not the choice index, because separators take
    // positions too; the item data gives the index.
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        const int choice = m_menu->itemData(index).toInt();
        if (choice < 0 || choice >= m_choices.size())
            return;
        LabelField line = m_field.get();
        if (line.source == m_choices[choice].source)
            return;
        line.source = m_choices[choice].source;
        m_field.set(line);
    });
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_ || p == Property::table)
            refresh();
    });
    refresh();
}

// Only the layout lets go of the label: it remains the picker's child until the caller places it
// elsewhere, and refresh goes on setting its text.
QLabel* SourcePicker::detachTitle()
{
    layout()->removeWidget(m_title);
    return m_title;
}

void SourcePicker::setBinding(LineBinding field)
{
    m_field = std::move(field);
    refresh();
}

void SourcePicker::refresh()
{
    const LabelField line = m_field.get();
    if (m_showsField) {
        m_icon->setPixmap(SymbolImage::pixmap(SymbolImage::forKind(line.kind), 16, Kit::accent(this), devicePixelRatioF()));
        m_icon->show();
        m_title->setText(line.name);
        m_title->setVisible(!line.name.isEmpty());
    } else {
        m_icon->hide();
        m_title->setText(QStringLiteral("Value"));
    }
    m_menu->setAccessibleName(m_showsField ? line.name : QStringLiteral("Value"));
    const QList<Choice> list = choices(line, m_model.table() ? m_model.table()->headers : QStringList{});
    const QSignalBlocker block(m_menu);
    // Rebuilding only on a real difference leaves the menu alone when some other part of the
    // template changes.
    if (list != m_choices) {
        m_choices = list;
        m_menu->clear();
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].divider)
                m_menu->insertSeparator(m_menu->count());
            m_menu->addItem(list[i].title, i);
        }
    }
    // With the choices typed, serial and one column, the separator pushes choice 2 to menu
    // position 3; findData makes that step.
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].source == line.source)
            m_menu->setCurrentIndex(m_menu->findData(i));
}

// MARK: - Serial controls

std::optional<std::int64_t> SerialControls::parseStart(const QString& text, const QLocale& locale)
{
    QString digits = text.trimmed();
    bool negative = false;
    // Either the locale's sign or a plain one is accepted. A sign alone leaves no digits and is
    // rejected just below.
    if (digits.startsWith(locale.negativeSign()) || digits.startsWith(u'-')) {
        negative = true;
        digits = digits.mid(digits.startsWith(u'-') ? 1 : locale.negativeSign().size());
    } else if (digits.startsWith(locale.positiveSign()) || digits.startsWith(u'+')) {
        digits = digits.mid(1);
    }
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t value = 0;
    bool saturated = false;
    // Digits after saturation are still checked, so a long number with a letter at its end is
    // refused, not clamped.
    for (QChar c : digits) {
        const int d = c.digitValue();
        if (d < 0 || !c.isDigit())
            return std::nullopt;
        if (saturated)
            continue;
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // next digit of 7 just fits the 64-bit maximum, while 8 saturates.
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
            saturated = true;
            value = std::numeric_limits<std::int64_t>::max();
            continue;
        }
        value = value * 10 + d;
    }
    if (negative)
        return std::int64_t(0);
    return std::clamp<std::int64_t>(value, 0, SerialSettings::maxStart);
}

QString SerialControls::stepTitle(std::int64_t step)
{
    return QStringLiteral("Count by ") + QString::number(step);
}

QString SerialControls::digitsTitle(const SerialSettings& serial)
{
    return QString::number(serial.digits) + QStringLiteral(" digits (") + serial.format(serial.start)
        + QStringLiteral(")");
}

SerialControls::SerialControls(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    // Each row: its title, then the control at the right edge, as the
    // line editor's other small steppers.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto addRow = [this, column](QLabel* label, QWidget* control) {
        auto* row = new QHBoxLayout;
        label->setBuddy(control);
        row->addWidget(label, 1);
        row->addWidget(control);
        column->addLayout(row);
    };
    m_start = new QLineEdit(this);
    m_start->setFixedWidth(90);
    m_start->setAlignment(Qt::AlignRight);
    m_start->setAccessibleName(QStringLiteral("Start at"));
    addRow(Kit::plainLabel(QStringLiteral("Start at"), this), m_start);
    connect(m_start, &QLineEdit::editingFinished, this, &SerialControls::commitStart);

    auto stepper = [this, addRow](QSpinBox*& spin, QLabel*& label, int low, int high) {
        spin = new QSpinBox(this);
        spin->setRange(low, high);
        label = Kit::plainLabel(this);
        addRow(label, spin);
    };
    stepper(m_step, m_stepLabel, 1, 1000);
    stepper(m_digits, m_digitsLabel, 1, 12);
    connect(m_step, &QSpinBox::valueChanged, this, [this](int value) {
        m_model.editTemplate([&](LabelTemplate& t) { t.serial.step = value; });
    });
    connect(m_digits, &QSpinBox::valueChanged, this, [this](int value) {
        m_model.editTemplate([&](LabelTemplate& t) { t.serial.digits = value; });
    });
    m_perCopy = new QCheckBox(QStringLiteral("New number for every copy"), this);
    m_perCopy->setToolTip(QStringLiteral("Off: copies from the same row share a number."));
    column->addWidget(m_perCopy);
    connect(m_perCopy, &QCheckBox::clicked, this, [this](bool on) {
        m_model.editTemplate([&](LabelTemplate& t) { t.serial.perCopy = on; });
    });
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_)
            refresh();
    });
    refresh();
}

// The editingFinished signal also arrives when the field merely loses focus, so the modified flag
// tells typing from passing through. Unreadable text changes nothing in the template, and the last
// line puts the stored number back.
void SerialControls::commitStart()
{
    if (!m_start->isModified())
        return;
    m_start->setModified(false);
    if (const auto value = parseStart(m_start->text()))
        m_model.editTemplate([&](LabelTemplate& t) { t.serial.start = *value; });
    const QSignalBlocker block(m_start);
    m_start->setText(QString::number(m_model.template_().serial.start));
}

void SerialControls::refresh()
{
    const SerialSettings& serial = m_model.template_().serial;
    Kit::setFieldText(m_start, QString::number(serial.start));
    // A stored value outside a stepper's range shows in its title as stored.
    m_stepLabel->setText(stepTitle(serial.step));
    m_digitsLabel->setText(digitsTitle(serial));
    // Without the blockers a stored step of 5000 would be clamped to 1000 and written back to the
    // template just by being shown. The clamps repeat the ranges given in the constructor.
    const QSignalBlocker b1(m_step), b2(m_digits), b3(m_perCopy);
    m_step->setValue(int(std::clamp<std::int64_t>(serial.step, 1, 1000)));
    m_digits->setValue(int(std::clamp<std::int64_t>(serial.digits, 1, 12)));
    m_perCopy->setChecked(serial.perCopy);
}

} // namespace Tagsmith
