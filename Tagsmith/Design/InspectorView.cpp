#include "Tagsmith/Design/InspectorView.h"

#include "Tagsmith/Design/ColorControls.h"
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/FieldListSection.h"
#include "Tagsmith/Design/SheetSection.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Printing/PrinterSection.h"

#include "Batch/FNSKU.h"
#include "Model/LabelBorder.h"
#include "Model/SizePreset.h"
#include "Output/SheetLayout.h"
#include "Render/LabelLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

// MARK: - Label section

namespace {

// The empty edge the label is drawn with: none for a negative one, and at
// most a quarter of its shorter side.
double marginUsed(const LabelTemplate& tmpl)
{
    return LabelLayout::content(tmpl).left();
}

} // namespace

LabelSection::LabelSection(BenchModel& model, QWidget* parent)
    : Kit::Section(QStringLiteral("Label"), parent), m_model(model), m_lastSize(model.template_().size)
{
    QFormLayout* form = this->form();
    m_name = new QLineEdit(this);
    form->addRow(QStringLiteral("Name"), m_name);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.editTemplate([&](LabelTemplate& t) { t.name = text; });
    });

    m_sheetSize = Kit::plainLabel(this);
    Kit::makeSecondary(m_sheetSize);
    m_sheetSize->setWordWrap(true);
    form->addRow(QStringLiteral("Size"), m_sheetSize);

    m_sizeMenu = new QComboBox(this);
    for (const SizePreset& preset : SizePreset::all())
        m_sizeMenu->addItem(preset.title + QStringLiteral(" · ") + preset.use, preset.title);
    m_sizeMenu->insertSeparator(m_sizeMenu->count());
    m_sizeMenu->addItem(QStringLiteral("Custom"), QStringLiteral("custom"));
    form->addRow(QStringLiteral("Size"), m_sizeMenu);
    connect(m_sizeMenu, &QComboBox::activated, this, &LabelSection::chooseSize);

    m_width = new Kit::LengthField(QStringLiteral("Width"), 3, this);
    m_height = new Kit::LengthField(QStringLiteral("Height"), 3, this);
    form->addRow(QStringLiteral("Width"), m_width);
    form->addRow(QStringLiteral("Height"), m_height);
    m_width->committed = [this](double points) { m_model.editTemplate([&](LabelTemplate& t) { t.size.width = points; }); };
    m_height->committed = [this](double points) {
        m_model.editTemplate([&](LabelTemplate& t) { t.size.height = points; });
    };

    m_units = new QComboBox(this);
    m_units->addItem(QStringLiteral("Inches"));
    m_units->addItem(QStringLiteral("Millimeters"));
    form->addRow(QStringLiteral("Units"), m_units);
    connect(m_units, &QComboBox::activated, this, [this](int index) {
        const LengthUnit unit = index == 1 ? LengthUnit::millimeters : LengthUnit::inches;
        if (unit != m_model.template_().size.unit)
            m_model.editTemplate([&](LabelTemplate& t) { t.size.unit = unit; });
    });

    m_margin = new Kit::LengthField(QStringLiteral("Empty edge"), 2, this);
    m_margin->setToolTip(QStringLiteral("The blank space kept around the edge of the label (the margin)"));
    form->addRow(QStringLiteral("Empty edge"), m_margin);
    // An edge wider than the label keeps is kept as the edge it makes, so
    // the field shows what prints, whatever the label's size becomes later.
    m_margin->committed = [this](double points) {
        m_model.editTemplate([&](LabelTemplate& t) {
            t.margin = points;
            t.margin = marginUsed(t);
        });
    };

    m_border = new QComboBox(this);
    for (LabelBorder border : allCases<LabelBorder>())
        m_border->addItem(VodudAde::title(border));
    form->addRow(QStringLiteral("Border"), m_border);
    connect(m_border, &QComboBox::activated, this, [this](int index) {
        const LabelBorder border = allCases<LabelBorder>()[size_t(index)];
        if (border != m_model.template_().border)
            m_model.editTemplate([&](LabelTemplate& t) { t.border = border; });
    });

    m_fnsku = new Kit::SymbolText(this);
    Kit::scaleFont(m_fnsku->label(), 0.92);
    m_fnsku->set(QStringLiteral("exclamationmark.triangle.fill"),
                 QStringLiteral("Amazon needs FNSKU labels between 1 × 2 in and 2 × 3 in. Pick a size in that range."),
                 QColor(0xE6, 0x7E, 0x00));
    form->addRow(m_fnsku);

    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_) {
            sizeChanged();
            refresh();
        }
    });
    refresh();
}

void LabelSection::sizeChanged()
{
    const LabelTemplate& tmpl = m_model.template_();
    if (tmpl.size == m_lastSize)
        return;
    m_lastSize = tmpl.size;
    const double w = tmpl.size.width, h = tmpl.size.height;
    if (w >= 36 && w <= 612 && h >= 36 && h <= 1008)
        return;
    // Labels on a sheet take their size from the sheet.
    if (sheetLayout(tmpl))
        return;
    m_model.editTemplate([](LabelTemplate& t) { t.size = t.size.clamped(); });
}

void LabelSection::chooseSize(int index)
{
    const QString value = m_sizeMenu->itemData(index).toString();
    const auto& presets = SizePreset::all();
    const auto it = std::ranges::find(presets, value, &SizePreset::title);
    if (it != presets.end())
        m_model.editTemplate([&](LabelTemplate& t) { t.size = it->size; });
    refresh();
}

void LabelSection::refresh()
{
    const LabelTemplate& tmpl = m_model.template_();
    Kit::setFieldText(m_name, tmpl.name);
    const auto layout = sheetLayout(tmpl);
    QFormLayout* form = this->form();
    form->setRowVisible(m_sheetSize, layout.has_value());
    form->setRowVisible(m_sizeMenu, !layout);
    form->setRowVisible(m_width, !layout);
    form->setRowVisible(m_height, !layout);
    if (layout)
        m_sheetSize->setText(layout->label.name() + QStringLiteral(", set by the sheet"));
    {
        const QSignalBlocker block(m_sizeMenu);
        const auto preset = SizePreset::matching(tmpl.size);
        m_sizeMenu->setCurrentIndex(m_sizeMenu->findData(preset ? preset->title : QStringLiteral("custom")));
    }
    m_width->setValue(tmpl.size.width, tmpl.size.unit);
    m_height->setValue(tmpl.size.height, tmpl.size.unit);
    m_margin->setValue(marginUsed(tmpl), tmpl.size.unit);
    {
        const QSignalBlocker block(m_units);
        m_units->setCurrentIndex(tmpl.size.unit == LengthUnit::millimeters ? 1 : 0);
    }
    {
        const QSignalBlocker block(m_border);
        m_border->setCurrentIndex(int(std::ranges::find(allCases<LabelBorder>(), tmpl.border)
                                      - allCases<LabelBorder>().begin()));
    }
    form->setRowVisible(m_fnsku, m_model.isFNSKULabel() && !FNSKU::sizeIsAllowed(tmpl.size));
}

// MARK: - The column

namespace {

// Lets the menus narrow to the column; their lists still show whole titles.
void letMenusNarrow(QWidget* widget)
{
    for (QComboBox* menu : widget->findChildren<QComboBox*>()) {
        menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu->setMinimumContentsLength(8);
    }
}

} // namespace

InspectorView::InspectorView(BenchModel& model, QWidget* parent) : Kit::Column(parent), m_model(model)
{
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(12);
    m_label = new LabelSection(model, m_content);
    m_colors = new LabelColorsSection(model, m_content);
    m_sheet = new SheetSection(model, m_content);
    m_fields = new FieldListSection(model, m_content);
    m_printer = new PrinterSection(model, m_content);
    column->addWidget(m_label);
    column->addWidget(m_colors);
    column->addWidget(m_sheet);
    column->addWidget(m_fields);
    column->addWidget(m_printer);
    column->addStretch(1);
    letMenusNarrow(m_content);
    setWidget(m_content);
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_ || p == Property::selectedField || p == Property::table)
            syncEditor();
        // A line picked on the canvas or in the list is there to be changed:
        // its editor, under the list, would often be out of sight.
        if (p == Property::selectedField && m_editor)
            QMetaObject::invokeMethod(this, &InspectorView::revealEditor, Qt::QueuedConnection);
    });
    syncEditor();
}

void InspectorView::revealEditor()
{
    if (!m_editor)
        return;
    // The editor's place is known once the column has been laid out again.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    constexpr int margin = 10;
    const int shown = viewport()->height();
    const int top = m_editor->y() - margin;
    const int bottom = std::min(m_editor->y() + m_editor->height() + margin, top + shown);
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + shown)
        bar->setValue(bottom - shown);
}

void InspectorView::syncEditor()
{
    const VodudAde::LabelField* field = m_model.template_().field(m_model.selectedField());
    if (field && m_editor && m_editor->builtShape() == FieldEditor::shape(m_model, *field)) {
        m_editor->refresh();
        return;
    }
    // A control of the old editor that has the focus (the menu that chose
    // another kind of value, a field of the line before) hands it to the
    // same control of the new one: hidden while focused, it would pass it
    // on to the printer section, where the next Space opens its setup.
    std::optional<Kit::FocusPlace> place = m_editor ? Kit::FocusPlace::of(m_editor) : std::nullopt;
    // A line removed and its neighbour selected arrive as two changes: the
    // place waits on the line list in between.
    if (!place && m_handedOver && m_fields->isAncestorOf(QApplication::focusWidget()))
        place = m_handedOver;
    m_handedOver.reset();
    FieldEditor* old = std::exchange(m_editor, nullptr);
    auto* column = static_cast<QVBoxLayout*>(m_content->layout());
    if (field) {
        m_editor = new FieldEditor(m_model, field->id, m_content);
        letMenusNarrow(m_editor);
        column->insertWidget(column->indexOf(m_fields) + 1, m_editor);
        m_editor->show();
        if (place)
            place->give(m_editor);
    } else if (place) {
        if (const QList<QWidget*> stops = Kit::readingOrder(m_fields); !stops.isEmpty())
            stops.first()->setFocus(Qt::OtherFocusReason);
        m_handedOver = place;
    }
    if (old) {
        // The old editor may be the one whose control made this change.
        old->hide();
        old->deleteLater();
    }
}

} // namespace Tagsmith::Design
