/*
 * Edits the envelope design held by the envelope model through menus, checkboxes and two size
 * fields. Each control changes a copy of the stored design and hands the whole copy to
 * setDesign(); the model's changed signal for the book then leads to refresh(), which sets every
 * control from the stored design. Controls react to signals that only the user causes, and
 * refresh() blocks signals where it sets menus and boxes, so showing a design does not edit it.
 * Custom sides are stored in points and shown in inches, with takeSide() converting and limiting
 * them.
 */
#include "Tagsmith/Envelopes/EnvelopeDesignForm.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Core/Text.h"
#include "Envelopes/EnvelopeDesign.h"
#include "Envelopes/EnvelopeSize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

namespace {

// The circle spans 1.5 to 12.5 and its pen adds half a pixel on each side, so the drawing reaches
// from 1 to 13 and leaves a clear pixel around it. The thin translucent outline keeps pale colours
// visible.
QIcon swatch(const QColor& color)
{
    QPixmap pixmap(14, 14);
    // A new pixmap has undefined contents, so it must be cleared before the circle is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

// A row of a pop-up menu that names a section and cannot be chosen.
void addHeader(QComboBox* menu, const QString& title)
{
    menu->addItem(title);
    // Works for a combo box that still has its default model, a QStandardItemModel; with another
    // kind of model the cast gives null.
    auto* model = qobject_cast<QStandardItemModel*>(menu->model());
    QStandardItem* item = model->item(menu->count() - 1);
    item->setFlags(Qt::NoItemFlags);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
}

} // namespace

const QStringList& EnvelopeDesignForm::suggestedFamilies()
{
    // The order here is the order in the menu, not the alphabet. Built on the first call and
    // shared afterwards.
    static const QStringList families{
        QStringLiteral("Baskerville"),     QStringLiteral("Bradley Hand"), QStringLiteral("Georgia"),
        QStringLiteral("Hoefler Text"),    QStringLiteral("Snell Roundhand"), QStringLiteral("Savoye LET"),
        QStringLiteral("Didot"),           QStringLiteral("Palatino"),     QStringLiteral("Optima"),
        QStringLiteral("Avenir Next"),     QStringLiteral("Futura"),       QStringLiteral("Gill Sans"),
        QStringLiteral("Noteworthy"),      QStringLiteral("American Typewriter"),
    };
    return families;
}

// Splits the installed families for the menu without listing one twice. Installed ".Hidden",
// "Arial", "Futura" and "Georgia" give the suggestions "Georgia", "Futura", in the order of
// suggestedFamilies(), and the others "Arial"; names starting with a dot are left out.
std::pair<QStringList, QStringList> EnvelopeDesignForm::familyLists(const QStringList& installed)
{
    // Letter for letter: a family that differs only in case is not the one meant.
    const QSet<QString> present(installed.begin(), installed.end());
    QStringList suggested;
    for (const QString& family : suggestedFamilies())
        if (present.contains(family))
            suggested << family;
    const QSet<QString> listed(suggested.begin(), suggested.end());
    QStringList others;
    for (const QString& family : installed)
        if (!family.startsWith(u'.') && !listed.contains(family))
            others << family;
    return {suggested, others};
}

QString EnvelopeDesignForm::inchesText(double points, const QLocale& locale)
{
    QLocale plain = locale;
    // Without this, a side of 72000 points would read "1,000" in an English locale instead of
    // "1000".
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // An inch has 72 points: 684 points become 9.500 and then "9.5", and 297 points become
    // "4.125". Finer differences than a thousandth of an inch are not shown.
    QString text = plain.toString(std::round(points / 72 * 1000) / 1000, 'f', 3);
    text = VodudAde::Text::withoutTrailingZeros(text, plain.decimalPoint());
    return text;
}

// The inverse of inchesText(): "9.5" gives 684 points in a locale with a decimal point. Text that
// is no number, and infinity or NaN, give nothing. Zero and negative numbers pass through, so
// limits have to be applied by the caller.
std::optional<double> EnvelopeDesignForm::typedPoints(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double inches = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(inches))
        return std::nullopt;
    return inches * 72;
}

EnvelopeDesignForm::EnvelopeDesignForm(EnvelopeModel& envelopes, QWidget* parent)
    : QWidget(parent), m_envelopes(envelopes)
{
    setObjectName(QStringLiteral("envelopeDesignForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Adds a label and its control to the given row, or to a new row of the form. The row is
    // returned so that another control can join it, as the colour menu does beside the picture
    // menu.
    auto labelled = [this, column](const QString& text, QWidget* control, QHBoxLayout* row = nullptr) {
        if (!row) {
            row = new QHBoxLayout;
            column->addLayout(row);
        }
        auto* label = Kit::plainLabel(text, this);
        label->setBuddy(control);
        row->addWidget(label);
        row->addWidget(control, 1);
        return row;
    };
    // The one path by which menus and checkboxes change the design: copy the stored one, change a
    // field, store it all. The connections below capture this lambda by value because it is local
    // to the constructor and would be gone when they run.
    auto edit = [this](const std::function<void(EnvelopeDesign&)>& change) {
        EnvelopeDesign design = m_envelopes.book().design;
        change(design);
        m_envelopes.setDesign(design);
    };

    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("sizeMenu"));
    m_size->setAccessibleName(QStringLiteral("Size"));
    for (const EnvelopeSize& size : EnvelopeSize::all())
        m_size->addItem(size.title(), size.id);
    m_size->insertSeparator(m_size->count());
    m_size->addItem(QStringLiteral("Custom size"), EnvelopeSize::customID);
    labelled(QStringLiteral("Size"), m_size);
    // activated is sent when the user picks an entry, even the current one, but not when refresh()
    // sets the index.
    connect(m_size, &QComboBox::activated, this, [this, edit](int index) {
        const QString id = m_size->itemData(index).toString();
        edit([&](EnvelopeDesign& design) { design.sizeID = id; });
    });

    m_custom = new QWidget(this);
    m_custom->setObjectName(QStringLiteral("customSizeRow"));
    auto* customRow = new QHBoxLayout(m_custom);
    customRow->setContentsMargins(0, 0, 0, 0);
    auto side = [this, customRow](const QString& title, const QString& accessible) {
        customRow->addWidget(Kit::secondaryLabel(title, m_custom));
        auto* field = new QLineEdit(m_custom);
        field->setPlaceholderText(title);
        field->setAccessibleName(accessible);
        field->setFixedWidth(60);
        customRow->addWidget(field);
        return field;
    };
    m_width = side(QStringLiteral("Width"), QStringLiteral("Custom width in inches"));
    m_height = side(QStringLiteral("Height"), QStringLiteral("Custom height in inches"));
    customRow->addWidget(Kit::secondaryLabel(QStringLiteral("in"), m_custom));
    customRow->addStretch(1);
    column->addWidget(m_custom);
    // Sent on Enter and again when the field loses focus, so one edit can call takeSide() twice;
    // the second call finds the design unchanged and stores nothing.
    connect(m_width, &QLineEdit::editingFinished, this, [this] { takeSide(m_width, true); });
    connect(m_height, &QLineEdit::editingFinished, this, [this] { takeSide(m_height, false); });

    m_font = new QComboBox(this);
    m_font->setObjectName(QStringLiteral("fontMenu"));
    m_font->setAccessibleName(QStringLiteral("Font"));
    m_font->setMaxVisibleItems(24);
    labelled(QStringLiteral("Font"), m_font);
    // The "System" entry carries an empty string, so picking it stores an empty family.
    connect(m_font, &QComboBox::activated, this, [this, edit](int index) {
        const QString family = m_font->itemData(index).toString();
        edit([&](EnvelopeDesign& design) { design.fontFamily = family; });
    });

    auto* toggles = new QHBoxLayout;
    toggles->setSpacing(16);
    m_bold = new QCheckBox(QStringLiteral("Names in bold"), this);
    m_capitals = new QCheckBox(QStringLiteral("All capitals"), this);
    m_capitals->setToolTip(
        QStringLiteral("The post office prefers capitals; cards look friendlier without. Either is delivered."));
    toggles->addWidget(m_bold);
    toggles->addWidget(m_capitals);
    toggles->addStretch(1);
    column->addLayout(toggles);
    // clicked is not sent by setChecked(), unlike toggled, so refresh() cannot set off an edit
    // here.
    connect(m_bold, &QCheckBox::clicked, this,
            [edit](bool on) { edit([&](EnvelopeDesign& design) { design.boldName = on; }); });
    connect(m_capitals, &QCheckBox::clicked, this,
            [edit](bool on) { edit([&](EnvelopeDesign& design) { design.capitals = on; }); });

    m_motif = new QComboBox(this);
    m_motif->setObjectName(QStringLiteral("motifMenu"));
    m_motif->setAccessibleName(QStringLiteral("Picture"));
    m_motif->setToolTip(QStringLiteral("A small picture in the bottom-left corner, drawn from simple shapes"));
    // The enum value is kept as an int in the item data, so that refresh() can find the entry with
    // findData() whatever its position.
    for (EnvelopeMotif motif : EnumCases<EnvelopeMotif>::cases)
        m_motif->addItem(title(motif), int(motif));
    QHBoxLayout* pictureRow = labelled(QStringLiteral("Picture"), m_motif);
    m_color = new QComboBox(this);
    m_color->setObjectName(QStringLiteral("colorMenu"));
    m_color->setAccessibleName(QStringLiteral("Picture colour"));
    m_color->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const auto& colors = EnvelopeDesign::motifColors();
    // Each entry carries its index in motifColors(), which the handler uses to get the colour
    // back; both must read the same list.
    for (int i = 0; i < colors.size(); ++i)
        m_color->addItem(swatch(colors[i].second.qColor()), colors[i].first, i);
    pictureRow->addWidget(m_color);
    connect(m_motif, &QComboBox::activated, this, [this, edit](int index) {
        const auto motif = EnvelopeMotif(m_motif->itemData(index).toInt());
        edit([&](EnvelopeDesign& design) { design.motif = motif; });
    });
    connect(m_color, &QComboBox::activated, this, [this, edit](int index) {
        const LabelColor color = EnvelopeDesign::motifColors().value(m_color->itemData(index).toInt()).second;
        edit([&](EnvelopeDesign& design) { design.motifColor = color; });
    });

    m_placement = new QComboBox(this);
    m_placement->setObjectName(QStringLiteral("placementMenu"));
    m_placement->setAccessibleName(QStringLiteral("Return address"));
    for (ReturnPlacement placement : EnumCases<ReturnPlacement>::cases)
        m_placement->addItem(title(placement), int(placement));
    labelled(QStringLiteral("Return address"), m_placement);
    connect(m_placement, &QComboBox::activated, this, [this, edit](int index) {
        const auto placement = ReturnPlacement(m_placement->itemData(index).toInt());
        edit([&](EnvelopeDesign& design) { design.returnPlacement = placement; });
    });

    auto* summaryRow = new QHBoxLayout;
    m_returnSummary = Kit::secondaryLabel(QString(), this);
    m_returnSummary->setObjectName(QStringLiteral("returnSummary"));
    // Ignoring the label's own width keeps a long return line from widening the whole form; the
    // label takes the space the button leaves.
    m_returnSummary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summaryRow->addWidget(m_returnSummary, 1);
    m_editReturn = new QPushButton(QStringLiteral("Edit Return Address…"), this);
    connect(m_editReturn, &QPushButton::clicked, this, [this] { m_envelopes.setShowReturnEditor(true); });
    summaryRow->addWidget(m_editReturn);
    column->addLayout(summaryRow);

    // Other properties of the model do not affect what is shown here, so their changes are passed
    // over.
    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        if (property == Property::book)
            refresh();
    });
    refresh();
}

// Refills the font menu only when the installed families have changed, as refresh() calls this on
// every change of the book. Clearing the menu loses its current entry, so the caller has to select
// the family again afterwards.
void EnvelopeDesignForm::fillFonts()
{
    const QStringList installed = QFontDatabase::families();
    // The count covers the first call: if no families are installed, both lists are empty and
    // equal, yet the menu still needs its "System" entry.
    if (installed == m_families && m_font->count() > 0)
        return;
    m_families = installed;
    const auto [suggested, others] = familyLists(installed);
    const QSignalBlocker block(m_font);
    m_font->clear();
    m_font->addItem(QStringLiteral("System"), QString());
    if (!suggested.isEmpty()) {
        addHeader(m_font, QStringLiteral("Suggested"));
        for (const QString& family : suggested)
            m_font->addItem(family, family);
    }
    addHeader(m_font, QStringLiteral("All Fonts"));
    for (const QString& family : others)
        m_font->addItem(family, family);
}

// Gives the size that is really made from a custom size, with the sides in the order the user
// typed them.
LabelSize EnvelopeDesignForm::sidesUsed(const LabelSize& custom)
{
    const LabelSize made = EnvelopeSize::custom(custom).size;
    // A side that is no number counts as none, as the envelope counts it.
    const double width = std::isnan(custom.width) ? 0 : custom.width;
    const double height = std::isnan(custom.height) ? 0 : custom.height;
    // For a typed width of 300 and height of 600 the made sides are swapped back, so the longer
    // one stays in the Height field. The zero for NaN matters here: comparing with NaN is false,
    // so a NaN width beside a height of 300 would not be swapped.
    if (height > width)
        return {made.height, made.width, custom.unit};
    return made;
}

// Takes over the text of one size field when editing ends, then rewrites the field. Typing "9.5"
// as the width puts 684 points into a copy, sidesUsed() brings both sides within the limits, and
// the result is stored if it differs. Text that is no number changes nothing in the design and is
// replaced by the stored side.
void EnvelopeDesignForm::takeSide(QLineEdit* field, bool width)
{
    const EnvelopeDesign& stored = m_envelopes.book().design;
    if (const std::optional<double> points = typedPoints(field->text())) {
        EnvelopeDesign design = stored;
        (width ? design.customSize.width : design.customSize.height) = *points;
        // The envelope is made within its limits: the size kept is the one
        // made, so the fields show it and a later edit starts from it.
        design.customSize = sidesUsed(design.customSize);
        // Skips the store when nothing differs, so leaving a field untouched does not count as a
        // change to the book.
        if (!(design == stored))
            m_envelopes.setDesign(design);
    }
    // The text typed gives way to the side as it is made (or as it was, for
    // text that is no number), in the field being left too.
    const LabelSize shown = sidesUsed(m_envelopes.book().design.customSize);
    // Done here, even with the focus in the field, because refresh() passes over a focused field
    // and would leave the typed text standing.
    Kit::setText(field, inchesText(width ? shown.width : shown.height));
}

// Shows the stored design in every control and can be called at any time. Each menu is matched by
// its item data; a value with no entry gives index -1 and leaves the menu blank, as happens for a
// font family that is not installed, while the design keeps its value.
void EnvelopeDesignForm::refresh()
{
    const EnvelopeDesign& design = m_envelopes.book().design;
    {
        const QSignalBlocker block(m_size);
        m_size->setCurrentIndex(m_size->findData(design.sizeID));
    }
    m_size->setToolTip(design.envelope().use);
    // Only the row's visibility follows the chosen size; the custom sides stay in the design and
    // come back when "Custom size" is picked again.
    m_custom->setVisible(design.sizeID == EnvelopeSize::customID);
    // A field being typed in keeps what is typed until it is taken over.
    const LabelSize shown = sidesUsed(design.customSize);
    if (!m_width->hasFocus())
        Kit::setText(m_width, inchesText(shown.width));
    if (!m_height->hasFocus())
        Kit::setText(m_height, inchesText(shown.height));

    // Must run before the family is looked up, since it may rebuild the entries and drop the
    // current one.
    fillFonts();
    {
        const QSignalBlocker block(m_font);
        m_font->setCurrentIndex(m_font->findData(design.fontFamily));
    }
    for (auto [box, on] : {std::pair{m_bold, design.boldName}, std::pair{m_capitals, design.capitals}}) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    {
        const QSignalBlocker block(m_motif);
        m_motif->setCurrentIndex(m_motif->findData(int(design.motif)));
    }
    // A colour has no use without a picture. The stored colour is kept and shows again once a
    // picture is chosen.
    m_color->setVisible(design.motif != EnvelopeMotif::none);
    {
        const QSignalBlocker block(m_color);
        // Stays -1 when the stored colour is not among the offered ones, which leaves the menu
        // blank instead of showing a wrong colour.
        int chosen = -1;
        const auto& colors = EnvelopeDesign::motifColors();
        for (int i = 0; i < colors.size(); ++i)
            if (colors[i].second == design.motifColor) {
                chosen = i;
                break;
            }
        m_color->setCurrentIndex(chosen);
    }
    {
        const QSignalBlocker block(m_placement);
        m_placement->setCurrentIndex(m_placement->findData(int(design.returnPlacement)));
    }
    // Only the first line is shown, as a reminder of whose address it is; an empty list gets its
    // own text, which also keeps first() from being called on it.
    const QStringList lines = m_envelopes.book().returnLines();
    m_returnSummary->setText(lines.isEmpty() ? QStringLiteral("No return address yet")
                                             : QStringLiteral("From: ") + lines.first());
}

} // namespace Tagsmith
