/*
 * Lets the user colour a label: its paper and border, a whole theme at once, or the text, band or
 * bars of a single line. A click on a swatch or a choice in the colour dialog goes to the row's
 * `picked` callback, which writes to the model or the line. The rings and checks are then set
 * again from the stored values by refresh(), so the controls show what the model holds and not
 * what was clicked. Rows are plain views with no knowledge of the model; the sections around them
 * supply the callbacks.
 */
#include "Tagsmith/Design/ColorControls.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Model/BarcodeContrast.h"
#include "Model/ColorTheme.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

// The lookup compares text exactly, so it depends on hex() giving capitals with a leading "#". A
// colour outside the table is named by its hex value, so there is always something to show and
// read out.
QString labelColorName(const LabelColor& color)
{
    static const QHash<QString, QString> names{
        {"#000000", "Black"},  {"#FFFFFF", "White"},      {"#C62828", "Red"},        {"#E65100", "Orange"},
        {"#FBC02D", "Yellow"}, {"#2E7D32", "Green"},      {"#1565C0", "Blue"},       {"#6A1B9A", "Purple"},
        {"#AD1457", "Pink"},   {"#6D4C41", "Brown"},      {"#757575", "Gray"},       {"#0D2F5E", "Navy"},
        {"#1B3D1E", "Dark green"}, {"#3E2723", "Dark brown"}, {"#311B92", "Indigo"},
    };
    const QString hex = color.hex();
    return names.value(hex, hex);
}

// Turns the dialog's colour into one the label can store, with black for anything invalid.
LabelColor pickedLabelColor(const QColor& color)
{
    if (!color.isValid())
        return LabelColor::black;
    // A QColor may be held in another model such as HSV; converting first makes the three channels
    // below plain RGB.
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return LabelColor::black;
    // The constructor clamps each channel to 0 … 1.
    return LabelColor(rgb.redF(), rgb.greenF(), rgb.blueF());
}

const QList<LabelColor>& paperSwatches()
{
    static const QList<LabelColor> swatches = [] {
        QList<LabelColor> list;
        // The result is used without a check, so a value added here must be one fromHex() accepts.
        for (const char* hex : {"#FFFFFF", "#FFFBE6", "#FFF5F8", "#EEF5FF", "#F1F8E9", "#F6EFE6"})
            list.append(*LabelColor::fromHex(QString::fromLatin1(hex)));
        return list;
    }();
    return swatches;
}

// Returns a reference to a replaceable function, so the dialog can be swapped for something that
// answers without a window. An empty result means cancelled, which keeps it distinct from choosing
// black.
ColorPick& colorPick()
{
    static ColorPick pick = [](const QColor& initial, QWidget* parent) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent, QString(), {});
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    return pick;
}

// MARK: - Swatch

Swatch::Swatch(const LabelColor& color, QWidget* parent) : QAbstractButton(parent), m_color(color)
{
    const QString name = labelColorName(color);
    setToolTip(name);
    setAccessibleName(name);
    // Checkable means that Qt flips the state on a click by itself. ColorRow sets it back to the
    // true value afterwards.
    setCheckable(true);
    setFixedSize(sizeHint());
    // Reached with the Tab key, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void Swatch::setRinged(bool ringed)
{
    m_ringed = ringed;
    // Checked carries the "selected" state to assistive technology.
    setChecked(ringed);
    // The ring is drawn from m_ringed, and setChecked() does nothing when the state is already
    // right, so the repaint is asked for explicitly.
    update();
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // A 14-point circle; the ring's outer edge lies 2.5 points outside it,
    // on the button's edge.
    if (m_ringed) {
        // A pen 2 wide on a radius of 8.5 covers 7.5 to 9.5, which leaves a gap of half a point
        // around the circle of radius 7.
        painter.setPen(QPen(Kit::accent(this), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 8.5, 8.5);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color.qColor());
    painter.drawEllipse(centre, 7, 7);
    // A pen of 0.5 on a radius of 6.75 covers 6.5 to 7, so the outline lies just inside the
    // circle's edge. It keeps a white swatch visible on a light window.
    painter.setPen(QPen(Kit::withOpacity(palette().color(QPalette::WindowText), 0.25), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 6.75, 6.75);
}

// MARK: - Row

ColorRow::ColorRow(const QString& title, QList<LabelColor> swatches, QWidget* parent)
    : QWidget(parent), m_title(title)
{
    // The title sits above its swatches: beside them eleven swatches and the
    // well would not fit the inspector's column.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(Kit::plainLabel(title, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    column->addLayout(row);
    for (const LabelColor& color : swatches) {
        auto* swatch = new Swatch(color, this);
        row->addWidget(swatch);
        m_swatches.append(swatch);
        // The colour is captured by value because the loop's reference is gone by the time of a
        // click. If `picked` leads to setColor() with the new colour, m_color already holds it
        // below; if not, the call there undoes the check that the click made.
        connect(swatch, &Swatch::clicked, this, [this, color] {
            if (picked)
                picked(color);
            setColor(m_color); // the ring follows the model, not the click
        });
    }
    m_well = new QPushButton(this);
    m_well->setFixedSize(26, 19);
    m_well->setAccessibleName(title);
    m_well->setToolTip(QStringLiteral("Any other colour"));
    row->addWidget(m_well);
    row->addStretch(1);
    connect(m_well, &QPushButton::clicked, this, [this] {
        // The dialog starts from the row's current colour. Cancelling gives an empty result and
        // changes nothing; otherwise the colour takes the same way out as a swatch's.
        if (const auto chosen = colorPick()(m_color.qColor(), this); chosen && picked)
            picked(pickedLabelColor(*chosen));
    });
}

// Shows a colour without reporting it through `picked`, so a refresh can't cause another edit. A
// colour that matches no swatch leaves them all without a ring and appears on the well alone.
void ColorRow::setColor(const LabelColor& color)
{
    m_color = color;
    for (Swatch* swatch : m_swatches)
        swatch->setRinged(swatch->color() == color); // exact, all three channels
    // A new style sheet restyles the button: only when the colour changed.
    if (m_wellColor == color)
        return;
    // Noted after the rings are set, since those have to be corrected even when the colour is the
    // same, as after a click that changed nothing.
    m_wellColor = color;
    m_well->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid rgba(0,0,0,60); "
                                         "border-radius: 4px; }")
                              .arg(color.hex()));
}

// MARK: - Label colours

LabelColorsSection::LabelColorsSection(BenchModel& model, QWidget* parent)
    : Kit::Section(QStringLiteral("Colours"), parent), m_model(model)
{
    m_theme = new QToolButton(this);
    m_theme->setText(QStringLiteral("Colour Theme"));
    m_theme->setIcon(SymbolImage::icon(QStringLiteral("paintpalette"), palette().color(QPalette::ButtonText)));
    m_theme->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_theme->setPopupMode(QToolButton::InstantPopup);
    m_theme->setToolTip(
        QStringLiteral("Colours the top line, the words and the border in one click. Edit > Undo takes it back."));
    // setMenu() doesn't take ownership, so the menu gets the button as its parent to be deleted
    // with it.
    auto* menu = new QMenu(m_theme);
    // Each action keeps its own copy of the theme and passes it whole to the model, so the
    // controls below change through the model's signal and not from here.
    for (const ColorTheme& theme : ColorTheme::all())
        menu->addAction(theme.name, this, [this, theme] { m_model.applyColorTheme(theme); });
    m_theme->setMenu(menu);
    form()->addRow(m_theme);
    m_paper = new ColorRow(QStringLiteral("Paper"), paperSwatches(), this);
    form()->addRow(m_paper);
    // Changes the template through the model; the ring moves when the resulting change comes back
    // through refresh().
    m_paper->picked = [this](const LabelColor& color) {
        m_model.editTemplate([&](LabelTemplate& t) { t.background = color; });
    };
    m_border = new ColorRow(QStringLiteral("Border"), ColorTheme::swatches(), this);
    form()->addRow(m_border);
    m_border->picked = [this](const LabelColor& color) {
        m_model.editTemplate([&](LabelTemplate& t) { t.borderColor = color; });
    };
    setFooter(QStringLiteral("Colour prints on inkjet and laser printers, sheets of labels and PDFs. Label printers "
                             "such as Rollo, DYMO and Zebra print black only."));
    // Other properties of the model don't affect these colours, so their changes are ignored.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_)
            refresh();
    });
    // No change signal has arrived yet, so the first values are fetched by hand.
    refresh();
}

// Copies the template's colours into the rows. The border's row, label included, is hidden while
// the label has no border, but its colour is still kept up to date for when it returns.
void LabelColorsSection::refresh()
{
    const LabelTemplate& tmpl = m_model.template_();
    m_paper->setColor(tmpl.background);
    m_border->setColor(tmpl.borderColor);
    form()->setRowVisible(m_border, tmpl.border != LabelBorder::none);
}

// MARK: - Line colours

LabelField FieldColorControls::withBand(LabelField field, bool on)
{
    // Switching off removes the fill and leaves the text colour alone.
    if (!on) {
        field.fill.reset();
        return field;
    }
    // Stays black if no swatch below qualifies.
    LabelColor band = LabelColor::black;
    // Takes the first swatch that is neither neutral nor the text's own colour, so the words don't
    // vanish into the band. If the text already has the first such colour, the next one is used.
    for (const LabelColor& swatch : ColorTheme::swatches())
        if (swatch != field.color && !swatch.isNeutral()) {
            band = swatch;
            break;
        }
    field.fill = band;
    // Black words turn white to stand out on the band; a colour the user chose is kept.
    if (field.color == LabelColor::black)
        field.color = LabelColor::white;
    return field;
}

// The line's kind is read once, here, and decides which controls exist: bars with a warning for a
// barcode, text and band for other lines, nothing for an image. A line that changes its kind needs
// new controls.
FieldColorControls::FieldColorControls(BenchModel& model, LineBinding field, QWidget* parent)
    : QWidget(parent), m_model(model), m_field(std::move(field))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const LabelField line = m_field.get();
    // Reads the line anew for each edit and writes the whole of it back, so changes made elsewhere
    // since these controls were built aren't overwritten with old values.
    auto write = [this](auto edit) {
        LabelField changed = m_field.get();
        edit(changed);
        m_field.set(changed);
    };
    if (line.kind == FieldKind::barcode) {
        m_bars = new ColorRow(QStringLiteral("Bar colour"), ColorTheme::barcodeSwatches(), this);
        m_bars->picked = [write](const LabelColor& c) { write([&](LabelField& f) { f.color = c; }); };
        m_warning = new Kit::SymbolText(this);
        column->addWidget(m_bars);
        column->addWidget(m_warning);
    } else if (line.kind != FieldKind::image) {
        m_text = new ColorRow(QStringLiteral("Text colour"), ColorTheme::swatches(), this);
        m_text->picked = [write](const LabelColor& c) { write([&](LabelField& f) { f.color = c; }); };
        m_band = new QCheckBox(QStringLiteral("Coloured band behind it"), this);
        m_band->setToolTip(
            QStringLiteral("A stripe of colour behind this line, like a heading. It reaches the label’s edge."));
        // clicked() is sent for the user's action and not for setChecked(), so showing a line's
        // state doesn't edit it.
        connect(m_band, &QCheckBox::clicked, this, [this](bool on) { m_field.set(withBand(m_field.get(), on)); });
        m_bandColor = new ColorRow(QStringLiteral("Band colour"), ColorTheme::swatches(), this);
        m_bandColor->picked = [write](const LabelColor& c) { write([&](LabelField& f) { f.fill = c; }); };
        column->addWidget(m_text);
        column->addWidget(m_band);
        column->addWidget(m_bandColor);
    }
    refresh();
}

// Brings the controls in line with the stored field. The constructor doesn't subscribe to the
// model, so this has to be called after the line or the paper has changed.
void FieldColorControls::refresh()
{
    const LabelField line = m_field.get();
    if (m_bars) {
        m_bars->setColor(line.color);
        // Bars are judged against what lies directly behind them: the line's own band if it has
        // one, otherwise the label's paper. A change of paper can therefore bring up the warning
        // without any change to the line.
        const LabelColor background = line.fill.value_or(m_model.template_().background);
        const auto text = message(checkBarcodeContrast(line.color, background));
        m_warning->setVisible(text.has_value());
        if (text)
            m_warning->set(QStringLiteral("exclamationmark.triangle.fill"), *text, QColor(0xE6, 0x7E, 0x00));
    }
    if (m_text) {
        m_text->setColor(line.color);
        // Keeps the checkbox from sending signals while it is set from the stored line.
        const QSignalBlocker block(m_band);
        m_band->setChecked(line.fill.has_value());
        m_bandColor->setVisible(line.fill.has_value());
        // Without a band the row is hidden, and black merely fills in for the missing colour.
        m_bandColor->setColor(line.fill.value_or(LabelColor::black));
    }
}

} // namespace Tagsmith::Design
