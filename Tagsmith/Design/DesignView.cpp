/*
 * Shows the label preview with its field frames, lets the user select fields and open pictures,
 * and lays out the tab around it. The model holds the selection, the preview row and the template;
 * clicks, keys and buttons call into it, and the views repaint or refresh when its changed signal
 * comes back. The canvas derives its geometry afresh each time, from zoom to the centred label box
 * to the field frames, and painting, hit testing and the accessible items share those frames, so
 * they agree on where a field is.
 */
#include "Tagsmith/Design/DesignView.h"

#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Batch/Batch.h"
#include "Render/LabelLayout.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

namespace {

// Taken off the canvas width and height as a whole, which leaves at least 48 on either side of the
// centred label.
constexpr double canvasMargin = 96;
constexpr double largestZoom = 6;

QFrame* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

void onBar(QWidget* widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Kit::barMaterial(palette));
    widget->setPalette(palette);
}

} // namespace

QString kindWord(FieldKind kind)
{
    return title(kind).toLower();
}

// MARK: - Canvas

LabelCanvas::LabelCanvas(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    Kit::installAccessibleItems();
    setAccessibleName(QStringLiteral("Label preview"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 160);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_clickTimer.setSingleShot(true);
    // A click selects only after the double-click interval has passed, since until then it may be
    // the first half of a double click. The pending field is taken out before it is selected, so
    // one click selects at most once.
    m_clickTimer.setInterval(QApplication::doubleClickInterval());
    connect(&m_clickTimer, &QTimer::timeout, this, [this] {
        if (const auto id = std::exchange(m_pendingClick, std::nullopt))
            selectField(*id);
    });
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        // The listed properties cause a repaint, the others are ignored. One that starts to affect
        // sampleLabel(), ink() or frames() must be added here, or the canvas keeps showing the old
        // state.
        switch (p) {
        case Property::template_: case Property::previewRow: case Property::size: case Property::selectedField:
        case Property::previewAsPrinted: case Property::table: case Property::quantityColumn: case Property::copies:
        case Property::printDate: case Property::markdown: case Property::markdownRows:
            update();
            break;
        default:
            break;
        }
    });
    PrinterMonitor& printers = model.printers();
    printers.followEveryChange(this, qOverload<>(&QWidget::update));
}

// Largest scale at which the label fits inside the margins. A 200 by 100 label on a 696 by 496
// canvas allows 600 / 200 = 3 across and 400 / 100 = 4 down, so the zoom is 3; a very small label
// stops at 6. An empty label gives 0 and a canvas under 96 a negative zoom, so painting and
// frames() treat zero and below as nothing to show.
double LabelCanvas::zoom(QSizeF canvas, QSizeF label)
{
    if (label.width() <= 0 || label.height() <= 0)
        return 0;
    return std::min({largestZoom, (canvas.width() - canvasMargin) / label.width(),
                     (canvas.height() - canvasMargin) / label.height()});
}

double LabelCanvas::zoom() const
{
    const LabelSize& size = m_model.template_().size;
    return zoom(QSizeF(width(), height()), QSizeF(size.width, size.height));
}

QRectF LabelCanvas::labelBox() const
{
    const double z = zoom();
    const LabelSize& size = m_model.template_().size;
    const QSizeF box(size.width * z, size.height * z);
    return QRectF(QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box);
}

QList<LabelCanvas::Frame> LabelCanvas::frames() const
{
    QList<Frame> result;
    const double z = zoom();
    if (z <= 0)
        return result;
    const LabelTemplate& tmpl = m_model.template_();
    const QRectF box = labelBox();
    const QHash<QUuid, QRectF> rects = LabelLayout::frames(tmpl);
    // Frames keep the order of the template's fields, which hit() relies on. A field the layout
    // gives no rectangle for is left out, so the list can be shorter than the fields.
    for (const LabelField& field : tmpl.fields) {
        const auto it = rects.constFind(field.id);
        if (it == rects.cend())
            continue;
        // With a label 100 high and zoom 3, a field at y 10 and 20 high ends up (100 - 10 - 20) *
        // 3 = 210 below the top of the box.
        const QRectF& r = *it;
        // Label points have y up from the bottom; the box has y down from the top.
        result.append({field.id, QRectF(box.left() + r.left() * z, box.top() + (tmpl.size.height - r.y() - r.height()) * z,
                                        r.width() * z, r.height() * z)});
    }
    return result;
}

std::optional<QUuid> LabelCanvas::fieldAt(QPointF point) const
{
    return hit(frames(), point);
}

// Goes through the frames from the last to the first, so of overlapping fields the one later in
// the template is hit.
std::optional<QUuid> LabelCanvas::hit(const QList<Frame>& all, QPointF point)
{
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->rect.contains(point))
            return it->id;
    return std::nullopt;
}

ResolvedLabel LabelCanvas::sampleLabel() const
{
    return Batch::sample(m_model.makeBatchInput(), m_model.previewRow(), m_model.size().rowCounts);
}

InkMode LabelCanvas::ink() const
{
    return m_model.printsBlackOnly() && m_model.previewAsPrinted() ? InkMode::blackOnly : InkMode::color;
}

void LabelCanvas::paintCanvas(QPainter& painter, QSizeF size, qreal displayScale)
{
    painter.fillRect(QRectF(QPointF(0, 0), size), Kit::underPage(palette()));
    const LabelTemplate& tmpl = m_model.template_();
    const double z = zoom(size, QSizeF(tmpl.size.width, tmpl.size.height));
    if (z <= 0)
        return;
    const QSizeF card(tmpl.size.width * z, tmpl.size.height * z);
    const QPointF origin((size.width() - card.width()) / 2, (size.height() - card.height()) / 2);
    m_image.bitmap(sampleLabel(), tmpl, z, ink(), displayScale);
    m_image.paintCard(painter, origin, card, displayScale);

    const QColor accentColor = Kit::accent(this);
    const QRectF box = labelBox();
    const QPointF shift = origin - box.topLeft(); // tests may paint at another size
    for (const Frame& frame : frames()) {
        const QRectF r = frame.rect.translated(shift);
        const LabelField* field = tmpl.field(frame.id);
        const bool selected = m_model.selectedField() == frame.id;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected) {
            painter.fillRect(r, Kit::withOpacity(accentColor, 0.06));
            QPen pen(accentColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.drawRect(r.adjusted(1, 1, -1, -1)); // inside the frame's edge
        } else {
            QPen pen(Kit::withOpacity(accentColor, 0.25), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern({4, 3}); // in pen widths; the pen is 1 point wide
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (field && field->kind == FieldKind::image && field->imageFile.isEmpty()) {
            const QColor tint = Kit::withOpacity(accentColor, 0.7);
            // A frame 40 high gets a symbol of 14, one 100 high would get 35 and is held to 28;
            // the lower bound keeps a tiny frame from asking for an empty pixmap.
            const int symbolSize = std::max(1, int(std::min(28.0, r.height() * 0.35)));
            const bool caption = r.height() > 50;
            QFont font = this->font();
            font.setPointSizeF(font.pointSizeF() * 0.8);
            const QFontMetricsF metrics(font);
            // Symbol, a gap of 2 and the caption are centred as one block: with a symbol of 28 and
            // a text line of 12 the total is 42, so it starts 21 above the middle.
            const qreal total = symbolSize + (caption ? 2 + metrics.height() : 0);
            const qreal top = r.center().y() - total / 2;
            painter.drawPixmap(QPointF(r.center().x() - symbolSize / 2.0, top),
                               SymbolImage::pixmap(QStringLiteral("photo"), symbolSize, tint, displayScale));
            if (caption) {
                painter.setFont(font);
                painter.setPen(tint);
                painter.drawText(QRectF(r.left(), top + symbolSize + 2, r.width(), metrics.height()),
                                 Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Double-click to choose a picture"));
            }
        }
        painter.restore();
    }
}

void LabelCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintCanvas(painter, size(), devicePixelRatioF());
}

void LabelCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends a double click is not a click of its own.
    if (std::exchange(m_endsDoubleClick, false))
        return;
    // A click beside the fields leaves this empty, which also drops a click still waiting, and the
    // selection stays as it is.
    m_pendingClick = fieldAt(event->position());
    if (m_pendingClick)
        m_clickTimer.start();
}

void LabelCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The double click wins over the single click it began with.
    m_clickTimer.stop();
    m_pendingClick.reset();
    m_endsDoubleClick = true;
    if (const auto id = fieldAt(event->position()))
        pickPicture(*id);
}

void LabelCanvas::keyPressEvent(QKeyEvent* event)
{
    const QList<LabelField>& fields = m_model.template_().fields;
    const std::optional<QUuid> current = m_model.selectedField();
    const auto selected = std::ranges::find_if(fields, [&](const LabelField& f) { return f.id == current; });
    // -1 when nothing is selected or the selected id is not among the fields.
    const qsizetype at = selected == fields.end() ? -1 : selected - fields.begin();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        // From the first field Up stays put; without a selection it picks the first. Returning
        // here keeps the key from reaching the parent widgets.
        if (at > 0)
            selectField(fields[at - 1].id);
        else if (at < 0 && !fields.isEmpty())
            selectField(fields.first().id);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        // Without a selection at + 1 is 0, so Down starts at the first field; at the last field or
        // with no fields nothing happens.
        if (at + 1 < fields.size())
            selectField(fields[at + 1].id);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (at >= 0)
            pickPicture(fields[at].id);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void LabelCanvas::selectField(const QUuid& id)
{
    // No update() is needed: the model's change of selectedField repaints the canvas.
    m_model.setSelectedField(id);
}

void LabelCanvas::pickPicture(const QUuid& id)
{
    const LabelField* field = m_model.template_().field(id);
    if (field && field->kind == FieldKind::image)
        m_model.choosePicture(id);
}

// The whole label comes first and the fields follow in frame order, so a search from the end meets
// a field before the label beneath it.
QList<Kit::AccessibleItem> LabelCanvas::accessibleItems() const
{
    QList<Kit::AccessibleItem> items;
    const LabelTemplate& tmpl = m_model.template_();
    for (const Frame& frame : frames()) {
        const LabelField* field = tmpl.field(frame.id);
        if (!field)
            continue;
        // The action captures this copy of the id, because it may run after the loop's frame is
        // gone.
        const QUuid id = frame.id;
        items.append({field->name + QStringLiteral(", ") + kindWord(field->kind) + QStringLiteral(" field"), {},
                      frame.rect.toAlignedRect(), QAccessible::Button, m_model.selectedField() == id,
                      [this, id] { const_cast<LabelCanvas*>(this)->selectField(id); }});
    }
    // The label picture itself: its spoken description as the value.
    items.prepend({QStringLiteral("Label preview"), m_model.spokenDescription(sampleLabel()),
                   labelBox().toAlignedRect(), QAccessible::Graphic, false, {}});
    return items;
}

// MARK: - Footer

CanvasFooter::CanvasFooter(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    onBar(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(12);
    auto* ruler = Kit::plainLabel(this);
    ruler->setPixmap(SymbolImage::pixmap(QStringLiteral("ruler"), 14, Kit::secondary(palette()),
                                         devicePixelRatioF()));
    m_size = Kit::plainLabel(this);
    Kit::makeSecondary(m_size);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(4);
    sizeRow->addWidget(ruler);
    sizeRow->addWidget(m_size);
    row->addLayout(sizeRow);
    m_divider = divider(Qt::Vertical, this);
    m_divider->setFixedHeight(16);
    m_previous = Kit::symbolButton(QStringLiteral("chevron.left"), QStringLiteral("Previous row"),
                              QStringLiteral("Previous row (Alt+Left)"), this);
    m_row = Kit::plainLabel(this);
    m_next = Kit::symbolButton(QStringLiteral("chevron.right"), QStringLiteral("Next row"),
                          QStringLiteral("Next row (Alt+Right)"), this);
    row->addWidget(m_divider);
    row->addWidget(m_previous);
    row->addWidget(m_row);
    row->addWidget(m_next);
    row->addStretch(1);
    // The buttons don't check the range themselves; refresh() disables them at either end. The new
    // text comes back through the changed signal.
    connect(m_previous, &QToolButton::clicked, this, [this] { m_model.setPreviewRow(m_model.previewRow() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { m_model.setPreviewRow(m_model.previewRow() + 1); });
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_ || p == Property::table || p == Property::previewRow)
            refresh();
    });
    refresh();
}

void CanvasFooter::refresh()
{
    m_size->setText(m_model.template_().size.name());
    const bool rows = m_model.makeBatchInput().usesSheet();
    for (QWidget* w : {m_divider, static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_row),
                       static_cast<QWidget*>(m_next)})
        w->setVisible(rows);
    // The table is used only past this point, so it need not exist when the batch doesn't use the
    // sheet.
    if (!rows)
        return;
    const int row = m_model.previewRow();
    const auto number = QString::number(m_model.table()->rowNumber(row));
    m_row->setText(QStringLiteral("Row ") + number + QStringLiteral(" of the sheet"));
    m_row->setAccessibleName(QStringLiteral("Showing sheet row ") + number);
    m_previous->setEnabled(row > 0);
    // With five rows the last index is 4, so Next is off at 4 and Previous at 0.
    m_next->setEnabled(row < m_model.table()->rows.size() - 1);
}

// MARK: - The tab

DesignView::DesignView(BenchModel& model, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_canvas = new LabelCanvas(model, this);
    m_noticeDivider = divider(Qt::Horizontal, this);
    m_notice = new ColorPrintNotice(model, this);
    onBar(m_notice);
    m_footer = new CanvasFooter(model, this);
    column->addWidget(m_canvas, 1);
    column->addWidget(m_noticeDivider);
    column->addWidget(m_notice);
    column->addWidget(divider(Qt::Horizontal, this));
    column->addWidget(m_footer);
    row->addLayout(column, 1);
    row->addWidget(divider(Qt::Vertical, this));
    m_inspector = new InspectorView(model, this);
    m_inspector->setFixedWidth(340);
    row->addWidget(m_inspector);
    // isHidden() tells whether the notice itself was hidden; isVisible() would be false for it
    // until the window is shown, and the first call below would then hide the divider wrongly.
    auto syncDivider = [this] { m_noticeDivider->setVisible(!m_notice->isHidden()); };
    // Connected after the notice is built: slots run in the order of connection, so any the notice
    // connected in its constructor have run before the divider reads its state.
    connect(&model, &BenchModel::changed, this, syncDivider);
    PrinterMonitor& printers = model.printers();
    printers.followEveryChange(this, syncDivider);
    syncDivider();
}

} // namespace Tagsmith::Design
