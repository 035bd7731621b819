#include "Tagsmith/Kit/KeyboardFocus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace Tagsmith::Kit {

namespace {

// MARK: - Reading order

// The place of `item` among the items of `layout`, in the order a reader
// meets them: rows of a form label first, cells of a grid row by row, the
// items of a box in the direction it lays them out.
int placeOfItem(QLayout* layout, int index)
{
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        int row = 0;
        QFormLayout::ItemRole role = QFormLayout::LabelRole;
        form->getItemPosition(index, &row, &role);
        return row * 3 + int(role);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        return row * 1000 + column;
    }
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        if (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)
            return layout->count() - index;
    return index;
}

bool pathTo(QLayout* layout, const QWidget* widget, QList<int>& path)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == widget) {
            path << placeOfItem(layout, i);
            return true;
        }
        if (QLayout* inner = item->layout()) {
            path << placeOfItem(layout, i);
            if (pathTo(inner, widget, path))
                return true;
            path.removeLast();
        }
    }
    return false;
}

// Where `child` stands among its parent's children: its place in the
// parent's layouts, or in a splitter, else after every laid-out child by
// where it shows.
QList<int> placeOf(QWidget* parent, QWidget* child)
{
    QList<int> path;
    if (auto* splitter = qobject_cast<QSplitter*>(parent)) {
        if (const int index = splitter->indexOf(child); index >= 0)
            return {index};
    } else if (QLayout* layout = parent->layout(); layout && pathTo(layout, child, path)) {
        return path;
    }
    return {INT_MAX, child->y(), child->x()};
}

// A widget Tab stops at; one that hands its focus to another (a spin box's
// text to the spin box) is left to that one, as Tab itself does.
bool isTabStop(const QWidget* widget)
{
    return !widget->isWindow() && !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// A control whose focus goes to a part inside it.
bool isCompound(const QWidget* widget)
{
    const QWidget* proxy = widget->focusProxy();
    return proxy && widget->isAncestorOf(proxy);
}

void collect(QWidget* widget, QList<QWidget*>& stops)
{
    if (isTabStop(widget))
        stops << widget;
    if (isCompound(widget))
        return;
    struct Child {
        QWidget* widget;
        QList<int> place;
    };
    QList<Child> children;
    for (QObject* object : widget->children())
        if (object->isWidgetType()) {
            auto* child = static_cast<QWidget*>(object);
            if (!child->isWindow() && !child->isHidden())
                children.append({child, placeOf(widget, child)});
        }
    std::stable_sort(children.begin(), children.end(),
                     [](const Child& a, const Child& b) { return a.place < b.place; });
    for (const Child& child : children)
        collect(child.widget, stops);
}

// What a user knows a control by, among the controls of `panel`: its kind,
// and the name it is read out by, its own text or the title of its row.
QString controlName(QWidget* control, QWidget* panel)
{
    QString name = control->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && name.isEmpty())
        name = button->text();
    if (name.isEmpty())
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->buddy() == control) {
                name = label->text();
                break;
            }
    if (name.isEmpty())
        name = control->objectName();
    return QString::fromLatin1(control->metaObject()->className()) + u'\n' + name;
}

// MARK: - The ring

// Drawn over the focused control, inside its edge so that no neighbour and
// no scroll area's edge can hide it: the accent outside, and a thin line in
// the text colour on the accent inside, which shows on controls filled with
// the accent (the Print button, a chosen segment).
class Ring : public QWidget {
public:
    explicit Ring(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette palette = parentWidget() ? parentWidget()->palette() : this->palette();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        painter.setPen(QPen(palette.color(QPalette::HighlightedText), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
    }
};

// Whether the focused control works `key` itself, ahead of any shortcut of
// the window's: a drop-down opens its list on Alt+Up, Alt+Down and F4; a spin
// box steps on the arrows and page keys, Alt or Ctrl held or not; a list
// moves along its items. Text fields claim their own keys (a word deleted,
// an undo) before this is asked.
bool controlUsesKey(QWidget* focused, const QKeyEvent& key)
{
    QWidget* control = focusOwner(focused);
    const int k = key.key();
    const bool upOrDown = k == Qt::Key_Up || k == Qt::Key_Down;
    if (qobject_cast<QComboBox*>(control))
        return k == Qt::Key_F4 || (upOrDown && (key.modifiers() & Qt::AltModifier));
    if (qobject_cast<QAbstractSpinBox*>(control))
        return upOrDown || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
    if (qobject_cast<QAbstractItemView*>(control))
        return upOrDown || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_PageUp || k == Qt::Key_PageDown
            || k == Qt::Key_Home || k == Qt::Key_End;
    return false;
}

class FocusFollower : public QObject {
public:
    explicit FocusFollower(QObject* parent) : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* ring() const { return m_ring && m_ring->isVisible() ? m_ring.data() : nullptr; }

    void follow(QWidget* focused)
    {
        m_owner = focused ? focusOwner(focused) : nullptr;
        if (!m_owner || m_owner->isWindow()) {
            m_owner = nullptr;
            if (m_ring)
                m_ring->hide();
            return;
        }
        if (!m_ring)
            m_ring = new Ring(m_owner);
        else if (m_ring->parentWidget() != m_owner)
            m_ring->setParent(m_owner);
        m_ring->setGeometry(m_owner->rect());
        m_ring->raise();
        m_ring->show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_owner && m_ring) {
            if (event->type() == QEvent::Resize)
                m_ring->setGeometry(m_owner->rect());
            // A part made later (an editor in a list) would cover it.
            else if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child() != m_ring)
                QMetaObject::invokeMethod(m_ring, &QWidget::raise, Qt::QueuedConnection);
        }
        // Before Tab moves the focus on, the window's controls are chained
        // in reading order: panels rebuilt or shown since the last Tab take
        // their place. Ctrl+Tab moves it on out of a text that takes Tab.
        // A focused control's own keys win over the window's shortcuts: the
        // key goes to the control as a key press instead.
        if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
            && controlUsesKey(static_cast<QWidget*>(watched), *static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(key->modifiers() & Qt::AltModifier))
                putInReadingOrder(static_cast<QWidget*>(watched)->window());
        }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
    QPointer<Ring> m_ring;
};

QPointer<FocusFollower>& follower()
{
    static QPointer<FocusFollower> instance;
    return instance;
}

} // namespace

QList<QWidget*> readingOrder(QWidget* root)
{
    QList<QWidget*> stops;
    if (root)
        collect(root, stops);
    return stops;
}

void putInReadingOrder(QWidget* window)
{
    const QList<QWidget*> stops = readingOrder(window);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

QWidget* focusOwner(QWidget* focused)
{
    QWidget* owner = focused;
    // A spin box or an editable drop-down hands its focus to its own line
    // editor: the control is what wears the ring. A box of buttons that
    // hands it to its default button is no control of its own.
    while (owner && !owner->isWindow() && owner->parentWidget()
           && owner->parentWidget()->focusProxy() == owner && owner->parentWidget()->focusPolicy() != Qt::NoFocus)
        owner = owner->parentWidget();
    return owner;
}

QWidget* focusRing()
{
    return follower() ? follower()->ring() : nullptr;
}

std::optional<FocusPlace> FocusPlace::of(QWidget* panel)
{
    QWidget* focused = QApplication::focusWidget();
    // While a choice is made in the list a drop-down opens, the list has the
    // focus: the drop-down under it is the control.
    while (panel && focused && focused->window() != panel->window() && focused->window()->parentWidget())
        focused = focused->window()->parentWidget();
    if (!panel || !focused || !panel->isAncestorOf(focused))
        return std::nullopt;
    QWidget* control = focusOwner(focused);
    if (control != panel && !panel->isAncestorOf(control))
        control = focused;
    const QList<QWidget*> stops = readingOrder(panel);
    FocusPlace place;
    place.m_name = controlName(control, panel);
    place.m_index = std::max<qsizetype>(0, stops.indexOf(control));
    for (qsizetype i = 0; i < place.m_index; ++i)
        if (controlName(stops[i], panel) == place.m_name)
            ++place.m_same;
    return place;
}

bool FocusPlace::give(QWidget* panel) const
{
    QList<QWidget*> stops = readingOrder(panel);
    stops.removeIf([](const QWidget* stop) { return !stop->isEnabled(); });
    if (stops.isEmpty())
        return false;
    QWidget* target = stops[std::min(m_index, stops.size() - 1)];
    qsizetype same = 0;
    for (QWidget* stop : std::as_const(stops))
        if (controlName(stop, panel) == m_name && same++ == m_same) {
            target = stop;
            break;
        }
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

void followKeyboardFocus()
{
    if (follower() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    follower() = new FocusFollower(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(follower());
    follower()->follow(QApplication::focusWidget());
}

} // namespace Tagsmith::Kit
