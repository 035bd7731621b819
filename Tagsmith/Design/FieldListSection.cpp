/*
 * Lists a label's lines as rows that can be clicked, above buttons to add, move and remove a line.
 * Clicks and buttons only call into BenchModel; its changed signal leads back to refresh(), which
 * matches rows to fields by position and rewrites them through FieldRow::set. A row paints from
 * the field it was last given, so what it shows is as fresh as the last refresh. fieldSummary
 * turns a field into the short text used both for painting and for the accessible name.
 */
#include "Tagsmith/Design/FieldListSection.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Core/Text.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

QString fieldSummary(const LabelField& field)
{
    // Where the value comes from outranks the kind: a price line fed by a column named Cost reads
    // Column “Cost”, whatever text it still holds.
    if (const auto column = field.source.column())
        return QStringLiteral("Column “") + *column + QStringLiteral("”");
    if (field.source.isSerial())
        return QStringLiteral("Serial number");
    switch (field.kind) {
    case FieldKind::text:
    case FieldKind::price: {
        QString text = field.text;
        // The pair goes first, so a Windows line break becomes one space; replacing the single
        // characters first would leave two. The work is done on a copy, so the field keeps its
        // breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\n', u' ');
        text.replace(u'\r', u' ');
        return text;
    }
    case FieldKind::barcode: return title(field.symbology) + QStringLiteral(": ") + field.text;
    case FieldKind::date:
        if (field.dayOffset == 0)
            return QStringLiteral("Print date");
        // Only a positive offset needs its sign added, as QString::number writes the minus itself:
        // 3 gives "Print date +3 days", -2 gives "Print date -2 days".
        return QStringLiteral("Print date ") + (field.dayOffset > 0 ? QStringLiteral("+") : QString())
            + QString::number(field.dayOffset) + QStringLiteral(" days");
    case FieldKind::serial: return QStringLiteral("Counts up");
    case FieldKind::image:
        if (field.imageFile.isEmpty())
            return QStringLiteral("No picture chosen");
        return QStringLiteral("Picture, ") + title(field.imageStyle).toLower();
    }
    return {};
}

// MARK: - Row

namespace {

// A row shows one line of its summary: a value of a million characters is
// cut to more than any row can show before it is measured or read out.
QString rowSummary(const LabelField& field)
{
    constexpr qsizetype mostShown = 1000;
    return Text::graphemePrefix(fieldSummary(field), mostShown);
}

} // namespace

FieldRow::FieldRow(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab reaches a row but a mouse click does not focus it, so clicking a row leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

QString FieldRow::shownName() const
{
    return m_field.name.isEmpty() ? title(m_field.kind) : m_field.name;
}

void FieldRow::set(const LabelField& field, bool selected)
{
    // refresh() calls this for every row on each change it handles, so a row with nothing new
    // skips rebuilding its accessible name and repainting.
    if (field == m_field && selected == m_selected)
        return;
    m_field = field;
    m_selected = selected;
    setAccessibleName(field.name + QStringLiteral(", ") + title(field.kind) + QStringLiteral(", ") + rowSummary(field));
    // Must come before setChecked, which a button that isn't checkable ignores. It also makes a
    // click toggle the row, which the clicked handler in refresh() corrects.
    setCheckable(true);
    setChecked(selected); // the "selected" state for assistive technology
    setToolTip(field.sameRow ? QStringLiteral("Beside the field above") : QString());
    update();
}

QSize FieldRow::sizeHint() const
{
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    return QSize(200, QFontMetrics(font()).height() + 1 + QFontMetrics(caption).height() + 6);
}

void FieldRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accentColor = Kit::accent(this);
    if (m_selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, accentColor);
    }
    const QColor primary = m_selected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    const QColor secondary = m_selected ? QColor::fromRgbF(1, 1, 1, 0.85f) : Kit::secondary(palette());
    const QRect content = rect().adjusted(6, 3, -6, -3);
    const qreal dpr = devicePixelRatioF();
    painter.drawPixmap(content.left() + 1, content.center().y() - 8,
                       SymbolImage::pixmap(SymbolImage::forKind(m_field.kind), 16, m_selected ? Qt::white : accentColor, dpr));
    int right = content.right();
    if (m_field.sameRow) {
        painter.drawPixmap(right - 14, content.center().y() - 7,
                           SymbolImage::pixmap(QStringLiteral("arrow.turn.down.right"), 14, secondary, dpr));
        // Takes the mark's 14 pixels plus a gap of 8 from the text. In a row 200 wide, content
        // runs from 6 to 193 and text starts at 32, so the text gets 161 pixels, or 139 beside the
        // mark.
        right -= 22;
    }
    const int left = content.left() + 18 + 8;
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    const QFontMetrics bodyMetrics(font()), captionMetrics(caption);
    painter.setPen(primary);
    painter.setFont(font());
    painter.drawText(QRect(left, content.top(), right - left, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     bodyMetrics.elidedText(shownName(), Qt::ElideRight, right - left));
    painter.setPen(secondary);
    painter.setFont(caption);
    painter.drawText(QRect(left, content.top() + bodyMetrics.height() + 1, right - left, captionMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     captionMetrics.elidedText(rowSummary(m_field), Qt::ElideRight, right - left));
}

// MARK: - Section

FieldListSection::FieldListSection(BenchModel& model, QWidget* parent)
    : Kit::Section(QStringLiteral("What’s on the label"), parent), m_model(model)
{
    m_list = new QWidget(this);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(2);
    column()->insertWidget(0, m_list);

    auto* controls = new QHBoxLayout;
    const QColor ink = palette().color(QPalette::ButtonText);
    m_add = new QToolButton(this);
    m_add->setText(QStringLiteral("Add"));
    m_add->setIcon(SymbolImage::icon(QStringLiteral("plus"), ink));
    m_add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setAutoRaise(true);
    auto* menu = new QMenu(m_add);
    for (FieldKind kind : allCases<FieldKind>()) {
        const QString text = kind == FieldKind::image ? VodudAde::title(kind) + QStringLiteral("…") : VodudAde::title(kind);
        // The kind is captured by value because the action fires long after this loop variable is
        // gone.
        menu->addAction(SymbolImage::icon(SymbolImage::forKind(kind), ink), text, this, [this, kind] { m_model.addField(kind); });
    }
    m_add->setMenu(menu);
    m_up = Kit::symbolButton(QStringLiteral("arrow.up"), QStringLiteral("Move line up"), QStringLiteral("Move it up (Alt+Up)"),
                        this);
    m_down = Kit::symbolButton(QStringLiteral("arrow.down"), QStringLiteral("Move line down"),
                          QStringLiteral("Move it down (Alt+Down)"), this);
    m_remove = Kit::symbolButton(QStringLiteral("trash"), QStringLiteral("Remove line"),
                            QStringLiteral("Remove it from the label (Ctrl+Backspace); Edit > Undo brings it back"), this);
    controls->addWidget(m_add);
    controls->addStretch(1);
    controls->addWidget(m_up);
    controls->addWidget(m_down);
    controls->addWidget(m_remove);
    column()->insertLayout(1, controls);
    connect(m_up, &QToolButton::clicked, this, [this] { m_model.moveField(-1); });
    connect(m_down, &QToolButton::clicked, this, [this] { m_model.moveField(+1); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.removeField(); });
    setFooter(QStringLiteral("Each line stacks from the top. Click one on the label or here to change it; Add puts in "
                             "text, a price, a barcode, a date, a number that counts up, or a logo."));
    // The template decides the rows' contents and number, the selected field their highlight; both
    // affect which buttons are enabled. Other properties don't alter the list.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_ || p == Property::selectedField)
            refresh();
    });
    // The signal reports only later changes, so the first fill is done by hand, once the list and
    // all the buttons that refresh() touches exist.
    refresh();
}

void FieldListSection::refresh()
{
    const QList<LabelField>& fields = m_model.template_().fields;
    // Rows are kept and rewritten in place; only their number changes.
    while (m_rows.size() > fields.size()) {
        // Rows leave from the end whichever field was removed: with five rows and three fields the
        // last two go, and the loop below rewrites the other three. Taking the row out first makes
        // m_rows.last() the row before it.
        FieldRow* row = m_rows.takeLast();
        // A row that goes with the focus hands it to the one before it, so
        // the keyboard is not left with nowhere to type.
        if (row->hasFocus())
            (m_rows.isEmpty() ? static_cast<QWidget*>(m_add) : m_rows.last())->setFocus(Qt::OtherFocusReason);
        delete row;
    }
    while (m_rows.size() < fields.size()) {
        auto* row = new FieldRow(m_list);
        m_list->layout()->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            // The id is read at the click, not captured, since a row may stand for another field
            // after a refresh.
            m_model.setSelectedField(row->field().id);
            // A click on the row already selected has just unchecked it, and set() returns early
            // when nothing changed, so the checked state is put back here.
            row->setChecked(row->isCurrent());
        });
        m_rows.append(row);
    }
    const auto& selected = m_model.selectedField();
    // Runs after both loops above, when rows and fields are equal in number and one index fits
    // both. Selection is compared by id, so the highlight follows a line that moves.
    for (qsizetype i = 0; i < fields.size(); ++i)
        m_rows[i]->set(fields[i], selected == fields[i].id);
    m_up->setEnabled(m_model.canMoveField(-1));
    m_down->setEnabled(m_model.canMoveField(+1));
    // Remove does nothing while no line is selected, also for a stale id.
    m_remove->setEnabled(m_model.template_().field(selected) != nullptr);
}

} // namespace Tagsmith::Design
