/*
 * Moves one bar from window to window as the application's windows change. trackWindowOrder keeps
 * a process-wide list of activated windows, which orderedWindows, candidate and bestWindow turn
 * into the facts that UpdateBannerLogic chooses from. attach builds a fresh view in the chosen
 * window and detach drops it; attach leaves an earlier bar in place, so a second call needs detach
 * first. After observe, a hidden or minimised window loses the bar, and reattachIfNeeded looks for
 * a new one while an offer stands. tearDown ends the watching and removes the bar, and the
 * destructor runs it too.
 */
#include "UpdateBannerKit/UpdateBannerHost.h"

#include "UpdateBannerKit/UpdateBanner.h"
#include "UpdateBannerKit/UpdateBannerView.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cmath>

namespace UpdateBannerKit {

namespace {

// Top-level widgets, most recently activated first.
QList<QPointer<QWidget>>& activationOrder()
{
    // Shared by the whole process. A destroyed window leaves a null entry behind until the next
    // activation sweeps it out, so readers must test each pointer.
    static QList<QPointer<QWidget>> order;
    return order;
}

void noteActivated()
{
    // Null while no window of this application is active. The order then stays as it was, so the
    // window used last is still first.
    QWidget* active = QApplication::activeWindow();
    if (!active)
        return;
    auto& order = activationOrder();
    // Taking the window out before putting it in front keeps each window in the list once: A, B, C
    // becomes C, A, B when C is activated.
    order.removeIf([active](const QPointer<QWidget>& w) { return w.isNull() || w == active; });
    order.prepend(active);
}

bool canBecomeMain(const QWidget* w)
{
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Window)
        return true;
    // A dialog counts unless it is modal to one window. Tool windows, popups, splash screens and
    // tooltips have other types and fail here.
    return type == Qt::Dialog && w->windowModality() != Qt::WindowModal;
}

bool hasTitleBar(const QWidget* w)
{
    // A true answer also proves that the widget is a QMainWindow, and the static_cast in attach
    // relies on that.
    return qobject_cast<const QMainWindow*>(w) && !(w->windowFlags() & Qt::FramelessWindowHint);
}

} // namespace

UpdateBannerHost::UpdateBannerHost(UpdateBanner& banner) : m_banner(banner)
{
    trackWindowOrder();
}

UpdateBannerHost::~UpdateBannerHost()
{
    tearDown();
}

void UpdateBannerHost::trackWindowOrder()
{
    static bool tracking = false;
    // Without an application object the flag stays unset, so a later call can still start the
    // tracking.
    if (tracking || !qApp)
        return;
    tracking = true;
    // The signal reports later changes only, so the window that is active now has to be recorded
    // by hand.
    noteActivated();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] { noteActivated(); });
}

UpdateBannerView* UpdateBannerHost::view() const
{
    // At most one of the two is set by an attach. The result is null when no bar is attached.
    return m_overlay ? m_overlay.data() : m_accessoryView.data();
}

int UpdateBannerHost::barHeight(double fittingHeight)
{
    // Rounds up so that the content is not clipped: 30.2 gives 31, while 12 gives the minimum of
    // 30.
    return std::max(30, int(std::ceil(fittingHeight)));
}

void UpdateBannerHost::attach(QWidget* window)
{
    if (!window)
        return;
    // The view starts without a parent. The toolbar row or the window takes ownership further
    // down.
    auto* view = new UpdateBannerView(m_banner);
    const int height = barHeight(view->sizeHint().height());
    if (UpdateBannerLogic::placement(hasTitleBar(window)) == UpdateBannerPlacement::titlebarAccessory) {
        auto* main = static_cast<QMainWindow*>(window);
        auto* row = new QToolBar(main);
        row->setObjectName(QStringLiteral("UpdateBannerRow"));
        row->setMovable(false);
        row->setFloatable(false);
        // A main window's context menu lists its toolbars by this action. Hiding it keeps the row
        // from being switched off there.
        row->toggleViewAction()->setVisible(false);
        row->setContextMenuPolicy(Qt::PreventContextMenu);
        row->setContentsMargins(0, 0, 0, 0);
        row->layout()->setContentsMargins(0, 0, 0, 0);
        row->setStyleSheet(QStringLiteral("QToolBar#UpdateBannerRow { border: 0; padding: 0; spacing: 0; }"));
        view->setFixedHeight(height);
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The view is also the context object, so the connection ends when the view is deleted.
        connect(view, &UpdateBannerView::fittingHeightChanged, view,
                [view] { view->setFixedHeight(barHeight(view->sizeHint().height())); });
        row->addWidget(view);
        // The break has to come before the row is added, since it is what starts a new line for
        // it. The other way round, the row would share a line with the toolbars already there.
        main->addToolBarBreak(Qt::TopToolBarArea);
        main->addToolBar(Qt::TopToolBarArea, row);
        row->show();
        m_accessory = row;
        m_accessoryView = view;
    } else {
        // setParent hides a widget, so show must follow it. The strip is in no layout: its width
        // is set here and later by the Resize branch of eventFilter.
        view->setParent(window);
        view->setGeometry(0, 0, window->width(), height);
        connect(view, &UpdateBannerView::fittingHeightChanged, view,
                [view] { view->resize(view->width(), barHeight(view->sizeHint().height())); });
        view->raise();
        view->show();
        window->installEventFilter(this);
        m_overlay = view;
    }
    m_window = window;
}

void UpdateBannerHost::detach()
{
    if (m_accessory) {
        if (auto* main = qobject_cast<QMainWindow*>(m_accessory->parentWidget())) {
            // The break is found through the toolbar that follows it, so it must go while the row
            // is still in the main window.
            main->removeToolBarBreak(m_accessory);
            main->removeToolBar(m_accessory);
        }
        m_accessory->hide();
        // Later: a button of the bar may be the one reporting the choice.
        m_accessory->deleteLater();
    }
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
    }
    if (m_window)
        m_window->removeEventFilter(this);
    // Deletion is deferred, so these pointers would stay set for a while and view() would return a
    // bar on its way out.
    m_accessory = nullptr;
    m_accessoryView = nullptr;
    m_overlay = nullptr;
    m_window = nullptr;
}

void UpdateBannerHost::observe()
{
    if (m_observing)
        return;
    m_observing = true;
    qApp->installEventFilter(this);
    // Covers the case where no window could carry the bar earlier, or where its window was
    // destroyed and m_window became null by itself.
    m_focusConnection = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
        if (!m_window)
            reattachIfNeeded();
    });
}

void UpdateBannerHost::tearDown()
{
    // Comes before the check below because attach can be used without observe.
    detach();
    if (!m_observing)
        return;
    m_observing = false;
    if (qApp)
        qApp->removeEventFilter(this);
    disconnect(m_focusConnection);
}

void UpdateBannerHost::reattachIfNeeded()
{
    // The timer and the focus signal may both call this for one change. Once the first has
    // attached a bar, the second stops here.
    if (!m_banner.offer() || m_window)
        return;
    if (QWidget* window = bestWindow())
        attach(window);
}

bool UpdateBannerHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // Closing a window hides it, so Hide covers both. WindowStateChange also arrives for
        // maximising and restoring, hence the extra test.
        const bool gone = event->type() == QEvent::Hide
            || (event->type() == QEvent::WindowStateChange && m_window->isMinimized());
        if (gone && m_observing) {
            detach();
            // The new window is picked from the event loop, after this event has been delivered.
            // The timer is dropped if the host is destroyed first.
            QTimer::singleShot(0, this, [this] { reattachIfNeeded(); });
        } else if (event->type() == QEvent::Resize && m_overlay) {
            m_overlay->setGeometry(0, 0, m_window->width(), m_overlay->height());
        }
    }
    return QObject::eventFilter(watched, event);
}

void UpdateBannerHost::announce(const QString& text)
{
    UpdateBannerView* bar = view();
    if (!bar)
        return;
    // The text must be in place before the alert goes out, because assistive technology reads it
    // from the view in response.
    bar->setAccessibleDescription(text);
    QAccessibleEvent alert(bar, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

QList<QWidget*> UpdateBannerHost::orderedWindows()
{
    QList<QWidget*> ordered;
    // A remembered widget may have been deleted or given a parent since its activation, so both
    // are tested. Windows never activated follow in Qt's own order.
    for (const auto& w : activationOrder())
        if (w && w->isWindow())
            ordered.append(w);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!ordered.contains(w))
            ordered.append(w);
    return ordered;
}

bool UpdateBannerHost::isUpdaterWindow(const QWidget* window)
{
    return window && window->property(updaterWindowProperty).toBool();
}

UpdateWindowCandidate UpdateBannerHost::candidate(QWidget* w)
{
    // The main window is worked out here: the first in activation order that is visible, not
    // minimised, able to be main and not one of the updater's.
    QWidget* main = nullptr;
    for (QWidget* o : orderedWindows())
        if (o->isVisible() && !o->isMinimized() && canBecomeMain(o) && !isUpdaterWindow(o)) {
            main = o;
            break;
        }
    const Qt::WindowType type = w->windowType();
    const QRect frame = w->frameGeometry();
    return {
        .id = std::int64_t(reinterpret_cast<quintptr>(w)),
        .isVisible = w->isVisible(),
        .isMiniaturized = w->isMinimized(),
        .isKey = w == QApplication::activeWindow(),
        .isMain = w == main,
        .canBecomeMain = canBecomeMain(w),
        .isNormalLevel = !(w->windowFlags() & Qt::WindowStaysOnTopHint) && type != Qt::ToolTip
            && type != Qt::SplashScreen,
        .isSheet = w->windowModality() == Qt::WindowModal && w->parentWidget(),
        .isPanel = type == Qt::Tool || type == Qt::Popup,
        .isUpdaterWindow = isUpdaterWindow(w),
        .hasTitleBar = hasTitleBar(w),
        .width = double(frame.width()),
        .height = double(frame.height()),
    };
}

QWidget* UpdateBannerHost::bestWindow()
{
    // The same list serves to build the candidates and to turn the chosen id, a widget's address,
    // back into its widget.
    const QList<QWidget*> windows = orderedWindows();
    QList<UpdateWindowCandidate> candidates;
    for (QWidget* w : windows)
        candidates.append(candidate(w));
    const auto id = UpdateBannerLogic::pickWindow(candidates);
    if (!id)
        return nullptr;
    for (QWidget* w : windows)
        if (std::int64_t(reinterpret_cast<quintptr>(w)) == *id)
            return w;
    return nullptr;
}

void UpdateBannerHost::centreWindows(const QRectF& frame)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !isUpdaterWindow(w))
            continue;
        // The frame size includes the decorations, and move places the frame too. With a frame at
        // x 0 and 801 wide, a window 400 wide gets 400.5 - 200 = 200.5, so x is 201.
        const QSize size = w->frameGeometry().size();
        // std::round: halves away from zero.
        const int x = int(std::round(frame.center().x() - size.width() / 2.0));
        const int y = int(std::round(frame.center().y() - size.height() / 2.0));
        w->move(x, y);
    }
}

} // namespace UpdateBannerKit
