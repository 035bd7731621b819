/*
 * Shows the page of the selected label, with the crop boxes of that page over it, and turns mouse,
 * keys, menu and accessible actions into crop changes. The model owns the items; during a drag the
 * canvas holds a provisional rectangle in m_dragged and hands it to adjustCrop on release. Model
 * signals arrive in modelChanged, which updates the badge and asks for a page picture. Pictures
 * are rendered on another thread under a RenderKey, and results for a superseded key are dropped.
 * Painting puts a cached backdrop of page and shadow under freshly drawn boxes.
 */
#include "Tagsmith/Shipping/ShippingCanvas.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/ShippingModel.h"

#include "Core/Background.h"
#include "Shipping/ShippingSource.h"

#include <QContextMenuEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrent>
#include <cmath>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// View points kept free on every side of the page when zoom fits it to the canvas.
constexpr double margin = 32;

// The badge: an indeterminate bar and its words on a rounded plate.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("findingBadge"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(10);
        auto* bar = new QProgressBar(this);
        // An equal minimum and maximum make Qt show the bar as busy rather than at some
        // percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedWidth(90);
        m_text = Kit::plainLabel(this);
        m_text->setObjectName(QStringLiteral("badgeText"));
        row->addWidget(bar);
        row->addWidget(m_text);
        setText(QStringLiteral("Finding the label…"));
    }

    void setText(const QString& text)
    {
        m_text->setText(text);
        // Set together with the visible words, so assistive technology hears the same state that
        // is shown.
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = palette().color(QPalette::Window);
        plate.setAlphaF(0.92f);
        painter.setPen(QPen(Kit::towardText(palette(), 0.15), 0.5));
        painter.setBrush(plate);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }

private:
    QLabel* m_text = nullptr;
};

// Which action an arrow key stands for: moves without Alt, resizes with it.
std::optional<CropBox::Action> arrowAction(int key, bool alt)
{
    // Both numbers are positions in CropBox::actions, so reordering that table would change what
    // the arrows do. With Alt, Up is entry 6, "Taller", and Left is entry 5, "Narrower".
    int move = -1, grow = -1;
    switch (key) {
    case Qt::Key_Up: move = 0, grow = 6; break;
    case Qt::Key_Down: move = 1, grow = 7; break;
    case Qt::Key_Left: move = 2, grow = 5; break;
    case Qt::Key_Right: move = 3, grow = 4; break;
    default: return std::nullopt;
    }
    return CropBox::actions[size_t(alt ? grow : move)];
}

} // namespace

void paintShadow(QPainter& painter, const QRectF& card, double radius, double corner)
{
    // Black at 18 % fading out over `radius` points, 2 points down. Drawn
    // as rings around the card: the card itself covers what is inside.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    const int rings = std::max(1, int(std::round(radius)));
    // Square corners need no antialiasing: plain one-pixel frames.
    painter.setRenderHint(QPainter::Antialiasing, corner > 0);
    // Without rounding, the card is widened to whole points so that the frames fall on straight
    // pixel rows.
    const QRectF base = corner > 0 ? card : QRectF(card.toAlignedRect());
    for (int ring = 0; ring < rings; ++ring) {
        // Sampled at the middle of each ring: a radius of 5 gives 0.9, 0.7, 0.5, 0.3 and 0.1, so
        // the alpha runs from 41 down to 4.
        const double fade = 1.0 - (ring + 0.5) / rings;
        painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.18 * fade)), 1));
        // Half a point further out, so ring n's one-point line covers the band from n to n + 1 and
        // neighbouring rings neither overlap nor leave a gap.
        const double out = ring + 0.5;
        const QRectF frame = base.translated(0, 2).adjusted(-out, -out, out, out);
        if (corner > 0)
            painter.drawRoundedRect(frame, corner + out, corner + out);
        else
            painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}

namespace {

bool isArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

std::optional<QImage> renderPage(const std::shared_ptr<WorkerPDF>& document, int page, double dpi)
{
    if (!document)
        return std::nullopt;
    // A page picture is asked for without crop, turn or label size. value_or merges a call that
    // gave no value with one that gave no picture.
    auto image = document->picture({PdfProtocol::Picture::Kind::page, page, {}, {}, {}, dpi, true})
                     .value_or(std::nullopt);
    // Converted here, once, rather than by the painter at every paint.
    if (image)
        image = image->convertToFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

ShippingCanvas::ShippingCanvas(ShippingModel& shipping, QWidget* parent) : QWidget(parent), m_shipping(shipping)
{
    Kit::installAccessibleItems();
    setObjectName(QStringLiteral("shippingCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(200, 160);
    setAccessibleName(QStringLiteral("Page"));
    m_badge = new Badge(this);
    m_badge->hide();
    // One slot serves all six signals. That stays cheap because requestRender returns early when
    // the wanted key hasn't changed.
    for (auto signal : {&ShippingModel::documentChanged, &ShippingModel::itemsChanged, &ShippingModel::selectedChanged,
                        &ShippingModel::checksChanged, &ShippingModel::scanningChanged,
                        &ShippingModel::convertingChanged})
        connect(&m_shipping, signal, this, &ShippingCanvas::modelChanged);
    // Sets the badge and the description for the model's present state, since no signal has come
    // yet. No rendering starts here: the canvas isn't visible until showEvent.
    modelChanged();
}

// MARK: - Layout

double ShippingCanvas::zoom(QSizeF canvas, QSizeF page)
{
    // The tighter direction decides. A canvas of 864 by 856 and a page of 612 by 792 give 800 /
    // 612 = 1.31 and 792 / 792 = 1, so the zoom is 1.
    const double z = std::min((canvas.width() - 2 * margin) / page.width(), (canvas.height() - 2 * margin) / page.height());
    // A page without a size leads to a non-finite quotient, and a canvas smaller than its margins
    // to a negative one. Both end at 0.1, so the zoom stays positive for the crop functions that
    // divide by it.
    return std::isfinite(z) ? std::max(z, 0.1) : 0.1;
}

int ShippingCanvas::pixels(double displayScale, double pageWidth, double zoom)
{
    const double value = displayScale * pageWidth * zoom;
    if (!std::isfinite(value) || value <= 0)
        return 0;
    // Capped before the conversion, because turning a double too large for int into one is
    // undefined.
    return int(std::min(value, 1e9));
}

int ShippingCanvas::shownPage() const
{
    const auto item = m_shipping.selectedItem();
    // Without a selection the first page is shown.
    return item ? item->page : 0;
}

double ShippingCanvas::zoom() const
{
    return zoom(QSizeF(size()), m_shipping.pageSize(shownPage()));
}

QRectF ShippingCanvas::pageArea() const
{
    const QSizeF page = m_shipping.pageSize(shownPage()) * zoom();
    // Centred in the widget; the origin goes negative when the page is larger than the canvas.
    return QRectF(QPointF(width() / 2.0 - page.width() / 2, height() / 2.0 - page.height() / 2), page);
}

ShippingCanvas::RenderKey ShippingCanvas::renderKey() const
{
    const int page = shownPage();
    // The width is counted in device pixels, so a change of zoom or of display density makes a new
    // key. A change too small to alter the whole pixel count does not, and the present picture is
    // kept.
    return {m_shipping.documentID(), page, pixels(devicePixelRatioF(), m_shipping.pageSize(page).width(), zoom())};
}

double ShippingCanvas::renderDpi() const
{
    // At zoom 1.5 and scale 2 this is 216 dpi: a page 612 points wide, or 8.5 inches, becomes 1836
    // pixels, which is 612 * 1.5 * 2.
    return zoom() * 72 * devicePixelRatioF();
}

QList<ShippingCanvas::Box> ShippingCanvas::boxes() const
{
    QList<Box> result;
    const int page = shownPage();
    const double height = m_shipping.pageSize(page).height();
    const double z = zoom();
    const QPointF origin = pageArea().topLeft();
    const auto& items = m_shipping.items();
    for (int index = 0; index < items.size(); ++index) {
        // Items on other pages are left out, so a box's place in the result can differ from its
        // index, which counts through the model's whole list.
        if (items[index].page != page)
            continue;
        // The provisional rectangle stands in for the selected item's crop alone. This works
        // because mouseMoveEvent selects the pressed item before it sets m_dragged.
        const bool live = index == m_shipping.selected() && m_dragged;
        const QRectF frame = CropBox::frameRect(live ? *m_dragged : items[index].crop, height, z);
        result.append({index, frame.translated(origin)});
    }
    return result;
}

std::optional<int> ShippingCanvas::boxAt(QPointF point) const
{
    const QList<Box> all = boxes();
    // The selected box's handles reach outside it, and come first.
    for (const Box& box : all) {
        if (box.index == m_shipping.selected() && CropBox::handleAt(box.frame.size(), point - box.frame.topLeft()))
            return box.index;
    }
    // Backwards, because paintEvent draws in list order: where boxes overlap, the one drawn last
    // lies on top and should get the click.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        // The same minimum of one point that CropBox::paint uses, so a collapsed box can be hit
        // where it is seen.
        const QRectF hit(it->frame.topLeft(), QSizeF(std::max(1.0, it->frame.width()), std::max(1.0, it->frame.height())));
        if (hit.contains(point))
            return it->index;
    }
    return std::nullopt;
}

QRectF ShippingCanvas::tagRect(const QList<Box>& all, const Box& box) const
{
    QList<QRectF> others;
    // The box's own frame has to be left out; the remaining ones, including one being dragged, are
    // obstacles for its tag.
    for (const Box& other : all)
        if (other.index != box.index)
            others.append(other.frame);
    return CropBox::tagRect(box.frame, box.index, QRectF(rect()), others);
}

void ShippingCanvas::placeBadge()
{
    // The size must follow the new text first, since the centring below uses it.
    m_badge->adjustSize();
    m_badge->move((width() - m_badge->width()) / 2, (height() - m_badge->height()) / 2);
}

// MARK: - Model and rendering

void ShippingCanvas::modelChanged()
{
    // A save's conversion is said over the page, as a scan is.
    static_cast<Badge*>(m_badge)->setText(m_shipping.converting() ? QStringLiteral("Converting the labels…")
                                                                  : QStringLiteral("Finding the label…"));
    m_badge->setVisible(m_shipping.scanning() || m_shipping.converting());
    if (m_badge->isVisible()) {
        placeBadge();
        m_badge->raise();
    }
    // accessibleItems reads this description back as the name of its page entry.
    setAccessibleDescription(QStringLiteral("Page ") + QString::number(shownPage() + 1) + QStringLiteral(" of ") +
                             m_shipping.fileName());
    requestRender();
    update();
}

void ShippingCanvas::requestRender()
{
    // A hidden canvas starts no work; showEvent asks again.
    if (!isVisible())
        return;
    const RenderKey key = renderKey();
    if (m_wanted == key)
        return;
    // Recorded before the check for an empty PDF, so a picture still under way for the previous
    // key is dropped even when no new job starts.
    m_wanted = key;
    if (m_shipping.pdf().isEmpty())
        return;
    const std::shared_ptr<WorkerPDF> document = m_shipping.document();
    const int page = key.page;
    const double dpi = renderDpi();
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    // Connected before the future is set, so that a quick finish isn't missed. The watcher is
    // released with deleteLater because it is still emitting the signal that called this.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        // A picture for a key that is no longer wanted is dropped.
        if (m_wanted != key)
            return;
        // Asking for the count first avoids result() on a future that ended empty; the page is
        // then drawn plain white.
        m_rendered = watcher->future().resultCount() > 0 ? watcher->future().result() : std::nullopt;
        m_renderedKey = key;
        update();
        emit renderFinished();
    });
    // The job captures copies and a shared pointer, not the canvas, so the document outlives the
    // job and the canvas may be destroyed meanwhile.
    watcher->setFuture(
        QtConcurrent::run(&Background::outsidePool(), Background::guardedOr([document, page, dpi] { return renderPage(document, page, dpi); })));
}

void ShippingCanvas::resizeEvent(QResizeEvent*)
{
    if (m_badge->isVisible())
        placeBadge();
    // A new size means a new zoom, which usually changes the key.
    requestRender();
}

void ShippingCanvas::showEvent(QShowEvent*)
{
    requestRender();
}

// MARK: - Drawing

const QImage& ShippingCanvas::backdrop()
{
    const qreal scale = devicePixelRatioF();
    const QRectF page = pageArea();
    const QColor under = palette().color(QPalette::Dark);
    // Everything the backdrop's look depends on. The image's cacheKey stands for its contents,
    // with 0 for no picture, so no pixels need comparing; moving a box changes none of this, and a
    // drag reuses the cached image.
    const BackdropKey key{size(), scale, page, m_rendered ? m_rendered->cacheKey() : 0, under.rgba()};
    if (m_backdropKey == key)
        return m_backdrop;

    // Rounded up so that a fractional scale leaves no bare strip: 333 points at 1.25 are 416.25
    // pixels and get 417.
    const QSize pixels(int(std::ceil(width() * scale)), int(std::ceil(height() * scale)));
    if (m_backdrop.size() != pixels)
        m_backdrop = QImage(pixels, QImage::Format_RGB32);
    // Must be set before the painter is opened, so that the drawing below can use view points.
    m_backdrop.setDevicePixelRatio(scale);
    QPainter painter(&m_backdrop);
    // The buffer is reused while its size stays the same, so the whole of it is painted over
    // first.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), under);
    paintShadow(painter, page, 6, 0);
    painter.fillRect(page, Qt::white);
    if (m_rendered && !m_rendered->isNull()) {
        // Filtered only when stretched: a picture of the page's own pixel
        // size is copied as it is.
        const QSizeF device = page.size() * scale;
        // A difference of up to one pixel is put down to rounding: a page 1224.6 pixels wide and a
        // picture of 1224 count as equal.
        const bool stretched = std::abs(device.width() - m_rendered->width()) > 1 ||
                               std::abs(device.height() - m_rendered->height()) > 1;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, stretched);
        painter.drawImage(page, *m_rendered);
    }
    m_backdropKey = key;
    return m_backdrop;
}

void ShippingCanvas::paintEvent(QPaintEvent*)
{
    const QImage& under = backdrop();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), under);

    const QColor accent = Kit::accent(this);
    const QList<Box> all = boxes();
    // The boxes the label pages as they print show wrong (cut, merged,
    // turned) turn orange as a lost barcode's does.
    QSet<int> faulty;
    for (const PrintedCheck::Finding& finding : m_shipping.printedFindings()) {
        // A `twice` finding concerns two labels, and there count is used as the index of the
        // second one.
        faulty.insert(finding.label);
        if (finding.fault == PrintedCheck::Fault::twice)
            faulty.insert(finding.count);
    }
    for (const Box& box : all) {
        const ShippingItem& item = m_shipping.items()[box.index];
        // An item with no entry in checks isn't treated as failed; it can still turn orange
        // through faulty.
        const auto check = m_shipping.checks().constFind(item.id);
        const bool failed = (check != m_shipping.checks().cend() && !check->isOK()) || faulty.contains(box.index);
        CropBox::paint(painter, box.frame, box.index, tagRect(all, box), box.index == m_shipping.selected(),
                       CropBox::tint(failed, accent), accent);
    }
}

// MARK: - Mouse

void ShippingCanvas::select(int index)
{
    // Skips the setter when nothing would change.
    if (m_shipping.selected() != index)
        m_shipping.setSelected(index);
}

void ShippingCanvas::mousePressEvent(QMouseEvent* event)
{
    // Lets the arrow keys work on the canvas straight after a click.
    setFocus(Qt::MouseFocusReason);
    m_press.reset();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    const auto index = boxAt(at);
    if (!index)
        return;
    // A handle of -1 means the box as a whole. The press itself selects nothing; that waits for a
    // drag or for the release.
    Press press{*index, -1, at, false};
    // Handles are drawn on the selected box alone, so a press near the corner of another box
    // starts a move, not a resize.
    if (*index == m_shipping.selected()) {
        for (const Box& box : boxes())
            if (box.index == *index)
                press.handle = CropBox::handleAt(box.frame.size(), at - box.frame.topLeft()).value_or(-1);
    }
    m_press = press;
}

void ShippingCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // The model's list may have become shorter since the press.
    if (!m_press || m_press->index >= m_shipping.items().size())
        return;
    // Measured from where the press began and applied to the stored crop, which stays as it was
    // until the release. Each event thus recomputes the whole drag, and rounding doesn't add up.
    const QPointF translation = event->position() - m_press->start;
    const double threshold = m_press->handle < 0 ? CropBox::moveThreshold : CropBox::resizeThreshold;
    // The threshold applies until the drag has begun; after that, coming back near the start still
    // moves the box.
    if (!m_press->dragging && std::hypot(translation.x(), translation.y()) < threshold)
        return;
    m_press->dragging = true;
    select(m_press->index);
    const QRectF crop = m_shipping.items()[m_press->index].crop;
    m_dragged = m_press->handle < 0 ? CropBox::moved(crop, translation, zoom())
                                    : CropBox::resized(crop, m_press->handle, translation, zoom());
    update();
}

void ShippingCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return;
    const Press press = *m_press;
    m_press.reset();
    // A press that never passed the threshold is a plain click and just selects.
    if (!press.dragging) {
        select(press.index);
        return;
    }
    // The model takes the rectangle or refuses it; the picture follows the
    // model either way.
    const std::optional<QRectF> rect = m_dragged;
    // Cleared before the model is told, so that boxes() reads the model's own crop from here on.
    m_dragged.reset();
    if (rect)
        m_shipping.adjustCrop(press.index, *rect);
    update();
}

// MARK: - Keys and actions

void ShippingCanvas::perform(int index, const CropBox::Action& action)
{
    // Selecting comes first, because the crop below is read from and written to the model's
    // current selection.
    select(index);
    if (const auto item = m_shipping.selectedItem())
        m_shipping.adjustCrop(m_shipping.selected(), CropBox::applied(action, item->crop));
}

bool ShippingCanvas::event(QEvent* event)
{
    // The Label menu binds Alt+arrows; while the canvas has the focus the
    // arrows are its own, with and without Alt.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored because arrow keys can carry it. With Shift, Ctrl or Meta
        // held, the key is left to the shortcuts.
        const auto mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier);
        if (isArrow(key->key()) && mods == Qt::NoModifier) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press, which
            // then reaches keyPressEvent instead of the menu.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void ShippingCanvas::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier);
    const auto action = mods == Qt::NoModifier ? arrowAction(event->key(), event->modifiers() & Qt::AltModifier)
                                               : std::nullopt;
    // Keys that stand for no action go to the base class, so they can travel on to the parent.
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Acts on the selection as it is; without one the key is taken and nothing happens.
    if (const auto item = m_shipping.selectedItem())
        m_shipping.adjustCrop(m_shipping.selected(), CropBox::applied(*action, item->crop));
}

void ShippingCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    const auto index = boxAt(event->pos());
    if (!index)
        return;
    select(*index);
    // An open menu is closed before a new one takes its place, and closing deletes it.
    if (m_menu)
        m_menu->close();
    m_menu = new QMenu(this);
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const CropBox::Action& action : CropBox::actions) {
        const int at = *index;
        m_menu->addAction(QString::fromUtf8(action.name), this, [this, at, action] { perform(at, action); });
    }
    // popup returns at once, so an action fires after this function has ended; that is why the
    // lambdas hold copies of the index and the action.
    m_menu->popup(event->globalPos());
}

QList<Kit::AccessibleItem> ShippingCanvas::accessibleItems() const
{
    QList<Kit::AccessibleItem> items;
    Kit::AccessibleItem page;
    page.name = accessibleDescription();
    page.rect = pageArea().toAlignedRect();
    page.role = QAccessible::Graphic;
    items << page;
    // The method is const, but the press callbacks select later and need a non-const canvas.
    auto* self = const_cast<ShippingCanvas*>(this);
    // The page is entry 0 and the boxes follow in the order of boxes(). accessibleActions and
    // doAccessibleAction count on this.
    for (const Box& box : boxes()) {
        const int index = box.index;
        Kit::AccessibleItem item;
        item.name = CropBox::accessibleName(index);
        item.value = CropBox::accessibilityText(m_shipping.items()[index]);
        item.rect = box.frame.toAlignedRect();
        item.selected = index == m_shipping.selected();
        item.press = [self, index] { self->select(index); };
        items << item;
    }
    return items;
}

QStringList ShippingCanvas::accessibleActions(int index) const
{
    if (index < 1) // the page
        return {};
    QStringList names;
    for (const CropBox::Action& action : CropBox::actions)
        names << QString::fromUtf8(action.name);
    return names;
}

void ShippingCanvas::doAccessibleAction(int index, const QString& name)
{
    const QList<Box> all = boxes();
    // The boxes are listed anew, so an index from an earlier list may now be out of range and is
    // ignored.
    if (index < 1 || index > all.size())
        return;
    // The entry has to be turned back into an item index. If the page shows items 1 and 3, entry 2
    // is all[1], which stands for item 3.
    for (const CropBox::Action& action : CropBox::actions)
        if (name == QString::fromUtf8(action.name))
            perform(all[index - 1].index, action);
}

} // namespace Tagsmith
