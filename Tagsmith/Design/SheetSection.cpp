/*
 * Lets the user choose between a roll and a sheet of labels, and pick on a small picture of the
 * sheet where printing starts. The picture only reports a click through its picked callback; the
 * section passes the number to the model, and the model's change signal leads to refresh(), which
 * hands the new start back to the picture. Positions count from 1 throughout. The model holds the
 * choice, and the widgets are set from it.
 */
#include "Tagsmith/Design/SheetSection.h"

#include "Tagsmith/Kit/Style.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardItemModel>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

// MARK: - Start position picker

StartPositionPicker::StartPositionPicker(QWidget* parent) : QWidget(parent)
{
    Kit::installAccessibleItems();
    setToolTip(QStringLiteral("Click the first empty label on your sheet"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Called on each refresh of the section, so unchanged values return early without a repaint.
void StartPositionPicker::set(const SheetLayout& layout, int start)
{
    if (layout == m_layout && start == m_start)
        return;
    // Compared before m_layout is overwritten. The size hint depends on the paper alone, so
    // another layout on the same paper needs a repaint but no new geometry.
    const bool resized = layout.paper != m_layout.paper;
    m_layout = layout;
    m_start = start;
    if (resized)
        updateGeometry();
    update();
}

// The largest scale at which the page fits in 170 × 220 with its proportions kept. A page of 600 ×
// 800 gives min(0.283, 0.275) = 0.275, so it is drawn 165 × 220.
double StartPositionPicker::scale(Paper paper)
{
    const QSizeF page = PaperInfo::size(paper);
    return std::min(170 / page.width(), 220 / page.height());
}

QSize StartPositionPicker::sizeHint() const
{
    const QSizeF page = PaperInfo::size(m_layout.paper);
    const double s = scale(m_layout.paper);
    // Room for the page's shadow.
    return QSize(int(std::ceil(page.width() * s)) + 4, int(std::ceil(page.height() * s)) + 4);
}

// Together with the 4 extra points in sizeHint() this leaves 2 points at the left and right, 1
// above and 3 below, as the shadow falls downwards. Painting and hit testing both start from here,
// so they stay in step.
QPointF StartPositionPicker::pictureOrigin() const
{
    return QPointF(2, 1);
}

// Layout cells measure y upwards from the bottom of the page, while widgets measure it downwards,
// so y is flipped: on a page 792 high, a cell at y = 700 with height 72 starts 792 - 700 - 72 = 20
// below the top. A position without a cell gives an empty rectangle.
QRectF StartPositionPicker::cellRect(int position) const
{
    const auto r = m_layout.cell(position);
    if (!r)
        return {};
    const double s = scale(m_layout.paper);
    const double pageHeight = PaperInfo::size(m_layout.paper).height();
    return QRectF(pictureOrigin() + QPointF(r->x() * s, (pageHeight - r->y() - r->height()) * s),
                  QSizeF(r->width() * s, r->height() * s));
}

// Returns 0 for a point in the margins or in a gap between labels. Where two cells share an edge,
// the lower number wins.
int StartPositionPicker::positionAt(QPointF point) const
{
    for (int n = 1; n <= m_layout.perSheet(); ++n)
        if (cellRect(n).contains(point))
            return n;
    return 0;
}

void StartPositionPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = scale(m_layout.paper);
    const QSizeF page = PaperInfo::size(m_layout.paper) * s;
    const QRectF paper(pictureOrigin(), page);
    painter.setPen(Qt::NoPen);
    // The larger rectangle reaches 1 point out, the smaller half a point; where they overlap, the
    // two layers of 10 % add up to about 20 %.
    for (int i = 2; i >= 1; --i) { // black at 20 %, 2 points of blur, 1 point down
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.1f));
        painter.drawRect(paper.translated(0, 1).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
    }
    painter.fillRect(paper, Qt::white);
    const QColor accentColor = Kit::accent(this);
    // Keeps corners at least 1 point round, however small the scaled radius gets.
    const double radius = std::max(1.0, m_layout.cornerRadius * s);
    for (int n = 1; n <= m_layout.perSheet(); ++n) {
        const QRectF r = cellRect(n);
        // With a start of 4, labels 1 to 3 are grey as already used, 4 has the full accent colour,
        // and 5 onwards a faint tint of it.
        QColor fill = n == m_start ? accentColor
                    : n < m_start  ? QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.35f)
                                   : Kit::withOpacity(accentColor, 0.12);
        QPainterPath shape;
        shape.addRoundedRect(r, radius, radius);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.25f), 0.5));
        painter.setBrush(Qt::NoBrush);
        const double inset = 0.25; // the outline lies inside the shape
        painter.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
    }
}

// m_start is left alone here; the mark moves once set() is called with the new start.
void StartPositionPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (const int n = positionAt(event->position()); n > 0 && picked)
        picked(n);
}

// The cells are painted, not child widgets, so each is described here as a button with its own
// number, area and action. The action calls the same callback as a click, and checks it when run,
// since it may be set after the list is built.
QList<Kit::AccessibleItem> StartPositionPicker::accessibleItems() const
{
    QList<Kit::AccessibleItem> items;
    for (int n = 1; n <= m_layout.perSheet(); ++n)
        items.append({QStringLiteral("Label ") + QString::number(n), {}, cellRect(n).toAlignedRect(),
                      QAccessible::Button, n == m_start, [this, n] {
                          if (picked)
                              picked(n);
                      }});
    return items;
}

// MARK: - Section

QString SheetSection::sheetTitle(const SheetLayout& layout)
{
    // Gives, for example, "Avery 5160, 30 per sheet".
    return QStringLiteral("Avery ") + layout.id + QStringLiteral(", ") + QString::number(layout.perSheet())
        + QStringLiteral(" per sheet");
}

SheetSection::SheetSection(BenchModel& model, QWidget* parent)
    : Kit::Section(QStringLiteral("Paper"), parent), m_model(model)
{
    QFormLayout* form = this->form();
    m_printOn = new QComboBox(this);
    // A standard item model lets single entries be disabled, which the paper headings need. Each
    // entry carries its value in UserRole, where itemData() and findData() look by default.
    auto* items = new QStandardItemModel(m_printOn);
    auto add = [items](const QString& text, const QString& value, bool enabled) {
        auto* item = new QStandardItem(text);
        item->setData(value, Qt::UserRole);
        if (!enabled) {
            item->setFlags(Qt::NoItemFlags);
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        items->appendRow(item);
    };
    // Must stay the first entry: refresh() selects index 0 for a roll.
    add(QStringLiteral("A roll of labels (label printer)"), QString(), true);
    for (Paper paper : PaperInfo::allCases) {
        add(PaperInfo::title(paper), QStringLiteral("\x01"), false); // a group heading, never a value
        for (const SheetLayout& layout : SheetLayout::all())
            if (layout.paper == paper)
                add(sheetTitle(layout), layout.id, true);
    }
    m_printOn->setModel(items);
    // A row of its own: beside the longer titles below, the sheet's name
    // would not fit the column.
    auto* printOnRow = new QWidget(this);
    auto* printOnLayout = new QHBoxLayout(printOnRow);
    printOnLayout->setContentsMargins(0, 0, 0, 0);
    auto* printOnTitle = Kit::plainLabel(QStringLiteral("Print on"), printOnRow);
    // The form links a title to its field only when it makes the title itself; in this hand-built
    // row the link is set here.
    printOnTitle->setBuddy(m_printOn);
    m_printOn->setParent(printOnRow);
    printOnLayout->addWidget(printOnTitle);
    printOnLayout->addWidget(m_printOn, 1);
    form->addRow(printOnRow);
    // activated is sent for the user's choice only. The refresh afterwards puts the menu back on
    // what the model holds, even if the model reported no change.
    connect(m_printOn, &QComboBox::activated, this, [this](int index) {
        const QString value = m_printOn->itemData(index).toString();
        m_model.chooseSheet(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        refresh();
    });

    m_firstEmpty = Kit::plainLabel(this);
    form->addRow(QStringLiteral("First empty label"), m_firstEmpty);

    // The picker and its stretches sit in one widget, so that refresh() can hide them as a single
    // form row.
    m_pickerRow = new QWidget(this);
    auto* pickerLayout = new QHBoxLayout(m_pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    m_picker = new StartPositionPicker(m_pickerRow);
    pickerLayout->addStretch(1);
    pickerLayout->addWidget(m_picker);
    pickerLayout->addStretch(1);
    form->addRow(m_pickerRow);
    m_picker->picked = [this](int n) { m_model.setSheetStart(n); };

    m_countRow = new QWidget(this);
    auto* countLayout = new QHBoxLayout(m_countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    m_count = Kit::plainLabel(m_countRow);
    Kit::makeSecondary(m_count);
    m_alignment = new QPushButton(QStringLiteral("Print Alignment Page…"), m_countRow);
    m_alignment->setToolTip(
        QStringLiteral("Print every label’s outline on plain paper, to check it against a sheet of labels"));
    countLayout->addWidget(m_count);
    countLayout->addStretch(1);
    countLayout->addWidget(m_alignment);
    form->addRow(m_countRow);
    connect(m_alignment, &QPushButton::clicked, this, [this] { m_model.printAlignmentPage(); });

    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_ || p == Property::sheetStart || p == Property::size)
            refresh();
    });
    refresh();
}

// Rereads everything from the model, so it can be called at any time and in any order with other
// updates.
void SheetSection::refresh()
{
    const LabelTemplate& tmpl = m_model.template_();
    const auto layout = sheetLayout(tmpl);
    {
        const QSignalBlocker block(m_printOn);
        // A stored name the table does not know shows, and prints, as a roll.
        const int index = layout ? m_printOn->findData(layout->id) : 0;
        // findData() gives -1 when nothing matches, which would leave the menu blank; the lower
        // bound turns that into the roll entry.
        m_printOn->setCurrentIndex(std::max(0, index));
    }
    QFormLayout* form = this->form();
    // The cast gives the list one element type. Rows are found by the very widget that was added
    // to the form.
    for (QWidget* row : {static_cast<QWidget*>(m_firstEmpty), m_pickerRow, m_countRow})
        form->setRowVisible(row, layout.has_value());
    // Everything below reads the layout, so a roll gets its own footer and stops here. The hidden
    // picker keeps its last sheet until one is chosen again.
    if (!layout) {
        setFooter(QStringLiteral("Choose an Avery sheet (5160, L7160 and others) to print on an inkjet or laser "
                                 "printer instead of a label printer."));
        return;
    }
    const int start = m_model.sheetStart();
    m_firstEmpty->setText(QString::number(start) + QStringLiteral(" of ") + QString::number(layout->perSheet()));
    m_picker->set(*layout, start);
    // Without a count from the model this reads "0 sheets".
    const qint64 sheets = m_model.sheetCount().value_or(0);
    m_count->setText(sheets == 1 ? QStringLiteral("1 sheet") : QString::number(sheets) + QStringLiteral(" sheets"));
    setFooter(QStringLiteral("Avery ") + layout->productNumbers().join(QStringLiteral(", "))
              + QStringLiteral(" and other sheets with this layout. Click where to start, to use up a partly used "
                               "sheet. In the print dialog, keep the scale at 100%."));
}

} // namespace Tagsmith::Design
