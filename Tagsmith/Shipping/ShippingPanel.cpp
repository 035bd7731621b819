/*
 * Builds the side panel of the PDF to 4×6 tab and keeps it in step with ShippingModel and the
 * saved templates. build creates the controls and connects them, each user action goes straight to
 * the model, and the model's signals lead back to refresh, which writes the current state into the
 * controls. Signals of the option controls are blocked during refresh, so showing a value is never
 * taken for an edit. A barcode result takes a shorter path through refreshCheck to CheckLine,
 * which turns it into a symbol, a sentence and a colour.
 */
#include "Tagsmith/Shipping/ShippingPanel.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Printing/PrinterSection.h"
#include "Tagsmith/Printing/PrinterStatusView.h"
#include "Tagsmith/Shipping/ConvertedPreview.h"
#include "Tagsmith/Shipping/CropBox.h"
#include "Tagsmith/Shipping/WatchControls.h"

#include "Model/PrintSettings.h"
#include "Shipping/QuarterTurns.h"
#include "Shipping/ShippingJob.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <vector>

namespace Tagsmith {

using namespace VodudAde;

namespace {

const QColor green(0x2E, 0x8B, 0x3A);

// Gives “1 label”, “0 labels” and “3 labels”. It only appends an s, so it suits regular nouns.
QString counted(int n, const QString& noun)
{
    return QString::number(n) + u' ' + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// MARK: - Check line

CheckLine::CheckLine(QWidget* parent) : SymbolText(parent)
{
    setObjectName(QStringLiteral("checkLine"));
    Kit::scaleFont(label(), 0.92);
    setCheck(std::nullopt);
}

// Chooses symbol, text and colour without touching the widget; the first case that fits wins. The
// order matters: a check that reads but was shrunk, or comes with faults, must reach the warning
// before the tick is considered.
CheckLine::Look CheckLine::look(const std::optional<ConversionCheck>& check, const QStringList& faults,
                                const QPalette& palette)
{
    const QColor secondary = Kit::secondary(palette);
    if (!check)
        return {QStringLiteral("barcode.viewfinder"), QStringLiteral("Checking the barcode…"), secondary};
    // A label whose barcode reads may still print cut, merged or turned:
    // that is said beside the barcode's line, never under a green tick.
    if (!check->isOK() || check->shrunk || !faults.isEmpty())
        return {QStringLiteral("exclamationmark.triangle.fill"), (QStringList{check->summary()} + faults).join(u' '),
                CropBox::orange};
    // Here the check is OK, not shrunk and without faults. The tick is green when `before` has
    // entries and in the secondary colour when only `after` has some.
    if (!check->before.isEmpty() || !check->after.isEmpty())
        return {QStringLiteral("checkmark.circle.fill"), check->summary(), check->before.isEmpty() ? secondary : green};
    // With both lists empty there is nothing to confirm, so the line shows a question mark instead
    // of a tick.
    return {QStringLiteral("questionmark.circle"), check->summary(), secondary};
}

void CheckLine::setCheck(const std::optional<ConversionCheck>& check, const QStringList& faults)
{
    const Look chosen = look(check, faults, palette());
    set(chosen.symbol, chosen.text, chosen.color);
    // A finished check's words keep the text colour; only its symbol is tinted.
    if (check) {
        // The label's palette is copied and set back with one role changed, which leaves its other
        // colours as they are. While no check is given this step is skipped, and the waiting text
        // keeps the secondary colour.
        QPalette words = label()->palette();
        words.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        label()->setPalette(words);
    }
}

// MARK: - Panel

QString ShippingPanel::foundText(bool scanning, int labels, int pages)
{
    // A running scan hides the counts. Otherwise 3 labels and 2 pages give “3 labels on 2 pages”.
    if (scanning)
        return QStringLiteral("Looking…");
    return counted(labels, QStringLiteral("label")) + QStringLiteral(" on ") + counted(pages, QStringLiteral("page"));
}

// No label and one label both give “Print…”; from two on the number is named, as in “Print 3
// Labels…”.
QString ShippingPanel::printTitle(int labels)
{
    if (labels < 2)
        return QStringLiteral("Print…");
    return QStringLiteral("Print ") + QString::number(labels) + QStringLiteral(" Labels…");
}

// build has to come first, because the connections and refresh use the controls it creates. The
// sharpness picker is filled before the first refresh, which would otherwise find no entry for the
// stored value and append it ahead of the offered ones.
ShippingPanel::ShippingPanel(BenchModel& model, ShippingModel& shipping, QWidget* parent)
    : Kit::Column(parent), m_model(model), m_shipping(shipping)
{
    setObjectName(QStringLiteral("shippingPanel"));
    setFixedWidth(panelWidth);
    build();
    for (auto signal : {&ShippingModel::documentChanged, &ShippingModel::itemsChanged, &ShippingModel::selectedChanged,
                        &ShippingModel::scanningChanged, &ShippingModel::optionsChanged})
        connect(&m_shipping, signal, this, &ShippingPanel::refresh);
    // A barcode result changes nothing but the check line, so the rest of the panel is left alone.
    connect(&m_shipping, &ShippingModel::checksChanged, this, &ShippingPanel::refreshCheck);
    // Saved templates feed the sticker picker; other bench properties are ignored here.
    connect(&m_model, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::savedTemplates)
            refresh();
    });
    for (qint64 dpi : PrintSettings::resolutions)
        m_dpi->addItem(dpiPresetTitle(dpi), dpi);
    refresh();
}

namespace {

// Pickers take the width the panel gives them, however long their entries.
QComboBox* picker(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    // The width hint comes from the 8 characters set below instead of the longest entry, so a long
    // template name can't ask for more than the fixed panel width.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

} // namespace

// Creates the sections from top to bottom and connects their controls at the end. The sticker and
// sharpness pickers are still empty afterwards: refreshStickers fills the first, the constructor
// the second. Current values are set later by refresh.
void ShippingPanel::build()
{
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // Your label PDF
    auto* source = new Kit::Section(QStringLiteral("Your label PDF"), content);
    m_found = Kit::plainLabel(source);
    m_found->setObjectName(QStringLiteral("found"));
    source->form()->addRow(QStringLiteral("Found"), m_found);
    m_preset = picker(QStringLiteral("layoutPicker"), source);
    // Each entry carries its preset's number as data. Both the choice and refresh go by that
    // number, so the order of the entries is free to change.
    for (ShippingPreset preset : EnumCases<ShippingPreset>::cases)
        m_preset->addItem(ShippingPresets::title(preset), int(preset));
    m_preset->setToolTip(QStringLiteral("Automatic finds the label for you. If it picks the wrong part of the page, "
                                        "choose where your site puts the label."));
    source->form()->addRow(QStringLiteral("Where the label is"), m_preset);
    m_openAnother = new QPushButton(QStringLiteral("Open Another PDF…"), source);
    source->column()->addWidget(m_openAnother, 0, Qt::AlignLeft);
    column->addWidget(source);

    // The selected label
    m_labelSection = new Kit::Section(QStringLiteral("Label"), content);
    m_labelSection->setObjectName(QStringLiteral("labelSection"));
    m_preview = new ConvertedPreview(m_shipping, m_labelSection);
    // The positions 0 to 3 used in this section fix its order: preview, turn buttons, check line,
    // note about the remembered crop.
    m_labelSection->column()->insertWidget(0, m_preview, 0, Qt::AlignHCenter);
    auto* turns = new QHBoxLayout;
    const QColor ink = palette().color(QPalette::ButtonText);
    m_left = new QPushButton(SymbolImage::icon(QStringLiteral("rotate.left"), ink), QStringLiteral("Left"), m_labelSection);
    m_left->setAccessibleName(QStringLiteral("Turn left"));
    m_left->setToolTip(QStringLiteral("Turn the label 90° to the left (Ctrl+L)"));
    m_right = new QPushButton(SymbolImage::icon(QStringLiteral("rotate.right"), ink), QStringLiteral("Right"),
                              m_labelSection);
    m_right->setAccessibleName(QStringLiteral("Turn right"));
    m_right->setToolTip(QStringLiteral("Turn the label 90° to the right (Ctrl+R)"));
    m_startOver = new QPushButton(QStringLiteral("Start Over"), m_labelSection);
    m_startOver->setToolTip(
        QStringLiteral("Go back to the crop that was found, and forget the one saved for this layout"));
    turns->addWidget(m_left);
    turns->addWidget(m_right);
    turns->addStretch(1);
    turns->addWidget(m_startOver);
    m_labelSection->column()->insertLayout(1, turns);
    m_check = new CheckLine(m_labelSection);
    m_labelSection->column()->insertWidget(2, m_check);
    m_remembered = Kit::captionLabel(
        QStringLiteral("Using your crop for this layout. Labels like it from the same site get it too."), m_labelSection);
    m_labelSection->column()->insertWidget(3, m_remembered);
    column->addWidget(m_labelSection);

    // After each label
    auto* after = new Kit::Section(QStringLiteral("After each label"), content);
    m_slips = new QCheckBox(QStringLiteral("Packing slip"), after);
    m_slips->setToolTip(QStringLiteral("Also print the packing slip from the PDF (the other half of the page, or the "
                                       "next page) after its label, on the same size label."));
    after->form()->addRow(m_slips);
    m_noSlip = Kit::captionLabel(QStringLiteral("No packing slip was found in this PDF."), after);
    after->form()->addRow(m_noSlip);
    m_sticker = picker(QStringLiteral("stickerPicker"), after);
    m_sticker->setToolTip(QStringLiteral("A shipping sticker (Fragile, Thank You…) printed at the label’s size after "
                                         "each label."));
    after->form()->addRow(QStringLiteral("Sticker"), m_sticker);
    column->addWidget(after);

    // Printer
    auto* printer = new Kit::Section(QStringLiteral("Printer"), content);
    m_size = picker(QStringLiteral("sizePicker"), printer);
    // These entries carry no data: an entry's position is its index in ShippingSizes::all(). The
    // handler below and refresh both count on that order, so nothing may be inserted or sorted
    // here alone.
    for (const LabelSize& size : ShippingSizes::all())
        m_size->addItem(size.name());
    printer->form()->addRow(QStringLiteral("Label size"), m_size);
    m_dpi = picker(QStringLiteral("sharpnessPicker"), printer);
    m_dpi->setToolTip(QStringLiteral("How many dots per inch (dpi) your printer prints; it’s on the printer’s box. The "
                                     "barcode check reads the label at this sharpness."));
    printer->form()->addRow(QStringLiteral("Sharpness (dpi)"), m_dpi);
    m_rotate = new QCheckBox(QStringLiteral("Print sideways"), printer);
    m_rotate->setToolTip(QStringLiteral("Turn this on if the labels come out sideways"));
    printer->form()->addRow(m_rotate);
    m_status = new PrinterStatusView(m_model.printers(), [this] { m_model.setShowPrinterSetup(true); }, printer);
    printer->column()->addWidget(m_status);
    column->addWidget(printer);

    // Watched folder
    auto* watch = new Kit::Section(QStringLiteral("Watch your Downloads folder"), content);
    m_watch = new WatchControls(m_shipping, watch);
    watch->column()->addWidget(m_watch);
    column->addWidget(watch);

    // Output
    auto* output = new QWidget(content);
    auto* buttons = new QHBoxLayout(output);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_save = new QPushButton(QStringLiteral("Save PDF…"), output);
    m_save->setObjectName(QStringLiteral("savePDF"));
    m_print = new QPushButton(output);
    m_print->setObjectName(QStringLiteral("print"));
    m_print->setDefault(true);
    Kit::makeProminent(m_print, Kit::ControlSize::small);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(m_print);
    column->addWidget(output);
    // Takes the height left over, so the sections stay together at the top.
    column->addStretch(1);
    setWidget(content);

    // activated is sent only when the user picks an entry, not when code sets the index, so the
    // pickers report real choices.
    connect(m_preset, &QComboBox::activated, this, [this](int index) {
        m_shipping.chooseLayout(ShippingPreset(m_preset->itemData(index).toInt()));
    });
    connect(m_openAnother, &QPushButton::clicked, this, [this] { m_shipping.chooseFile(); });
    connect(m_left, &QPushButton::clicked, this, [this] { m_shipping.turn(-1); });
    connect(m_right, &QPushButton::clicked, this, [this] { m_shipping.turn(+1); });
    connect(m_startOver, &QPushButton::clicked, this, [this] { m_shipping.resetCrop(); });
    // Unlike activated, toggled is also sent when code calls setChecked. The blockers in refresh
    // are what keep this handler from writing a shown value back into the options.
    connect(m_slips, &QCheckBox::toggled, this,
            [this](bool on) { editOptions([on](ShippingOptions& options) { options.packingSlips = on; }); });
    connect(m_sticker, &QComboBox::activated, this, [this](int index) {
        // The “None” entry carries a null id, which is stored as no sticker at all.
        const QUuid id = m_sticker->itemData(index).toUuid();
        editOptions([id](ShippingOptions& options) {
            options.sticker = id.isNull() ? std::nullopt : std::optional<QUuid>(id);
        });
    });
    connect(m_size, &QComboBox::activated, this, [this](int index) {
        const QList<LabelSize> sizes = ShippingSizes::all();
        // The list is fetched anew for each choice, so the index is held against its present
        // length before use.
        if (index >= 0 && index < sizes.size())
            editOptions([size = sizes[index]](ShippingOptions& options) { options.size = size; });
    });
    connect(m_dpi, &QComboBox::activated, this, [this](int index) {
        const qint64 dpi = m_dpi->itemData(index).toLongLong();
        editOptions([dpi](ShippingOptions& options) { options.print.dpi = dpi; });
    });
    connect(m_rotate, &QCheckBox::toggled, this,
            [this](bool on) { editOptions([on](ShippingOptions& options) { options.print.rotate = on; }); });
    // The underscore is needed because export is a C++ keyword.
    connect(m_save, &QPushButton::clicked, this, [this] { m_shipping.start(ShippingModel::Action::export_); });
    connect(m_print, &QPushButton::clicked, this, [this] { m_shipping.start(ShippingModel::Action::print); });
}

// Results are looked up by the label's id, the printed findings by its place in the list. A label
// without a result yet is passed on as nullopt and shows as being checked. With no label selected
// the line keeps its last text, out of sight, since refresh hides the whole section.
void ShippingPanel::refreshCheck()
{
    const auto item = m_shipping.selectedItem();
    if (!item)
        return;
    const auto check = m_shipping.checks().constFind(item->id);
    m_check->setCheck(check != m_shipping.checks().cend() ? std::optional<ConversionCheck>(*check) : std::nullopt,
                      PrintedCheck::labelNotes(m_shipping.printedFindings(), m_shipping.selected()));
}

// Called by refresh while the picker's signals are blocked. Refilling loses the current entry, so
// refresh has to set the index after this call, not before it.
void ShippingPanel::refreshStickers()
{
    // Filled again only when the templates offered changed.
    QList<std::pair<QString, QUuid>> entries{{QStringLiteral("None"), QUuid()}};
    for (const LabelTemplate& tmpl : m_shipping.stickerTemplates())
        entries.append({tmpl.name, tmpl.id});
    // Comparing the counts first keeps the loop inside both lists. On the first run the picker has
    // 0 entries against at least 1, “None”, so it is filled.
    bool same = m_sticker->count() == entries.size();
    for (int i = 0; same && i < entries.size(); ++i)
        same = m_sticker->itemText(i) == entries[i].first && m_sticker->itemData(i).toUuid() == entries[i].second;
    if (same)
        return;
    m_sticker->clear();
    for (const auto& [name, id] : entries)
        m_sticker->addItem(name, id);
}

// Changes a copy and hands the whole set to setOptions, so the fields that `change` doesn't touch
// keep their values, and the model sees old and new options side by side.
void ShippingPanel::editOptions(const std::function<void(ShippingOptions&)>& change)
{
    ShippingOptions options = m_shipping.options();
    change(options);
    m_shipping.setOptions(options);
}

// Writes the model's whole state into the controls, whichever signal called it. It can run any
// number of times, since each value is read anew and nothing depends on the previous run.
void ShippingPanel::refresh()
{
    const QList<ShippingItem>& items = m_shipping.items();
    const ShippingOptions& options = m_shipping.options();
    const auto item = m_shipping.selectedItem();
    const QList<QWidget*> controls{m_preset, m_slips, m_sticker, m_size, m_dpi, m_rotate};
    // The blockers last until the end of the function. Without them setChecked would send toggled,
    // and editOptions would call back into the model halfway through the refresh.
    std::vector<QSignalBlocker> blockers;
    for (QWidget* control : controls)
        blockers.emplace_back(control);

    m_found->setText(foundText(m_shipping.scanning(), int(items.size()), m_shipping.pageCount()));
    m_preset->setCurrentIndex(m_preset->findData(int(options.preset)));

    m_labelSection->setVisible(item.has_value());
    // A single label needs no number; with more, selection 0 is titled “Label 1”.
    m_labelSection->setTitle(items.size() < 2 ? QStringLiteral("Label")
                                              : QStringLiteral("Label ") + QString::number(m_shipping.selected() + 1));
    m_preview->setItem(item);
    // Without a label these two keep their last state, which doesn't show because their section is
    // hidden.
    if (item) {
        // Start Over has something to undo in two cases: the crop was adjusted, or it came from a
        // remembered layout.
        m_startOver->setEnabled(item->isAdjusted() || item->remembered);
        m_remembered->setVisible(item->remembered);
    }
    refreshCheck();

    m_slips->setChecked(options.packingSlips);
    // Looks at all labels, not just the selected one: a single slip anywhere in the PDF is enough
    // to hide the note.
    const bool anySlip = std::ranges::any_of(items, [](const ShippingItem& it) { return it.slip.has_value(); });
    m_noSlip->setVisible(options.packingSlips && !anySlip);
    refreshStickers();
    // An id whose template is no longer offered gives −1, which max turns into entry 0, “None”.
    // Only the picker shows this; the stored option isn't changed here.
    m_sticker->setCurrentIndex(options.sticker ? std::max(0, m_sticker->findData(*options.sticker)) : 0);

    const QList<LabelSize> sizes = ShippingSizes::all();
    // Stays −1 when the stored size isn't among the offered ones, and the picker then shows no
    // entry.
    int sizeIndex = -1;
    for (int i = 0; i < sizes.size(); ++i)
        if (sizes[i] == options.size)
            sizeIndex = i;
    m_size->setCurrentIndex(sizeIndex);
    // A sharpness stored by hand that isn't offered still shows as itself.
    if (m_dpi->findData(qint64(options.print.dpi)) < 0)
        m_dpi->addItem(dpiPresetTitle(options.print.dpi), qint64(options.print.dpi));
    // Looked up again because the entry may have been appended just above. The next refresh finds
    // it there, so an unusual value is added only once.
    m_dpi->setCurrentIndex(m_dpi->findData(qint64(options.print.dpi)));
    m_rotate->setChecked(options.print.rotate);

    // Set on each refresh because the text names the chosen label size.
    m_save->setToolTip(QStringLiteral("Save the ") + options.size.name() + QStringLiteral(" labels as a PDF, to print later"));
    m_print->setText(printTitle(int(items.size())));
    // With no labels the button reads “Print…” and is off.
    m_print->setEnabled(!items.isEmpty());
}

} // namespace Tagsmith
