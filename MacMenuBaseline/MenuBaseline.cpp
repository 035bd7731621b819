/*
 * Adds a Close Window item and a Help menu to a menu bar, and puts Qt event filters on windows to
 * veto closes or to report a view's window and its undo stack. A click on Close Window runs a
 * stored callback, which either closes the active window directly or goes through the shared
 * CloseGuard. The guard meets other closes of its window in an event filter, and a flag lets a
 * close it has already approved pass without a second question.
 */
#include "MacMenuBaseline/MenuBaseline.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDynamicPropertyChangeEvent>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <QWidget>

namespace MacMenuBaseline {

static QString languageCode(const QString& identifier)
{
    // Keeps what stands before the first "-" or "_", lower-cased: "es-MX" gives "es" and "en_GB"
    // gives "en". An identifier that starts with a separator leaves nothing, so it is returned
    // whole.
    const QString code = identifier.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    return code.isEmpty() ? identifier : code;
}

QString chooseLanguage(const QStringList& uiLanguages)
{
    for (const QString& identifier : uiLanguages) {
        const QString code = languageCode(identifier);
        if (code == u"en" || code == u"es")
            return code;
    }
    return QStringLiteral("en");
}

QString language()
{
    static const QString chosen = chooseLanguage(QLocale::system().uiLanguages());
    return chosen;
}

QString closeWindowTitle(const QString& language)
{
    if (language == u"es")
        return QStringLiteral("Cerrar ventana");
    return QStringLiteral("Close Window");
}

QString helpTitle(const QString& appName, const QString& language)
{
    if (language == u"es")
        return QStringLiteral("Ayuda de %1").arg(appName);
    return QStringLiteral("%1 Help").arg(appName);
}

CloseWindowAction CloseWindowAction::performClose()
{
    return {[] {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    }};
}

CloseWindowAction CloseWindowAction::guarded()
{
    return {[] { CloseGuard::shared().closeKeyWindow(); }};
}

MenuHelp MenuHelp::page(const QUrl& url, const QString& appName)
{
    return {appName, std::nullopt, [url] { QDesktopServices::openUrl(url); }};
}

MenuHelp MenuHelp::make(const QString& appName, std::optional<QKeySequence> shortcut, std::function<void()> action)
{
    return {appName, std::move(shortcut), std::move(action)};
}

QMenu* MenuBaseline::install(QMenuBar* bar, QMenu* fileMenu, QAction* beforeSave) const
{
    if (fileMenu) {
        auto* closeItem = new QAction(closeWindowTitle(), fileMenu);
        closeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        // The callback is copied out, so the menu item keeps working after this MenuBaseline is
        // gone; an empty one makes the click do nothing.
        const auto run = close.run;
        QObject::connect(closeItem, &QAction::triggered, closeItem, [run] {
            if (run)
                run();
        });
        fileMenu->insertAction(beforeSave, closeItem);
    }
    // The File menu part is complete by now, so a missing bar or help still leaves Close Window
    // installed.
    if (!help || !bar)
        return nullptr;
    QMenu* helpMenu = bar->addMenu(QApplication::translate("MenuBaseline", "&Help"));
    QAction* first = helpMenu->addAction(helpTitle(help->appName));
    if (help->shortcut)
        first->setShortcut(*help->shortcut);
    const auto action = help->action;
    QObject::connect(first, &QAction::triggered, first, [action] {
        if (action)
            action();
    });
    for (QAction* item : helpItems)
        helpMenu->addAction(item);
    return helpMenu;
}

CloseGuard& CloseGuard::shared()
{
    // Created on first use and not deleted, so no static destructor runs while windows still have
    // it as their event filter.
    static CloseGuard* guard = new CloseGuard;
    return *guard;
}

void CloseGuard::install(QWidget* window)
{
    if (!window)
        return;
    if (main == window)
        return;
    // One window is guarded at a time, so the filter leaves the old window before the new one gets
    // it. main is a QPointer and is already null if the old window was destroyed.
    if (main)
        main->removeEventFilter(this);
    main = window;
    window->installEventFilter(this);
}

void CloseGuard::closeApproved(QWidget* window)
{
    // close() delivers its Close event before it returns, so the flag covers just this call and
    // eventFilter does not ask shouldClose again. The window's own closeEvent can still refuse.
    m_closing = true;
    window->close();
    m_closing = false;
}

void CloseGuard::closeClicked(QObject* sender)
{
    QWidget* window = nullptr;
    if (auto* view = qobject_cast<QWidget*>(sender))
        window = view->window();
    if (!window)
        window = main;
    if (!window)
        return;
    if (shouldClose())
        closeApproved(window);
}

bool CloseGuard::request(QWidget* window)
{
    // Asked even when window is null, so a caller can use this to get the answer alone.
    const bool answer = shouldClose();
    if (answer && window)
        closeApproved(window);
    return answer;
}

void CloseGuard::closeKeyWindow()
{
    QWidget* window = QApplication::activeWindow();
    if (!window)
        window = main;
    if (!window) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && qobject_cast<QMainWindow*>(top)) {
                window = top;
                break;
            }
        }
    }
    if (!window)
        return;
    // Asking here and closing through closeApproved keeps it to one question. Other windows close
    // the ordinary way, without shouldClose.
    if (window == main) {
        if (shouldClose())
            closeApproved(window);
        return;
    }
    window->close();
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == main && !m_closing) {
        // The window manager's close button, or any other close: ask first.
        if (!shouldClose()) {
            // Returning true stops the event before the window handles it, and the ignored state
            // makes close() return false and leaves the window open.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

WindowReader::WindowReader(QWidget* view, std::function<void(QWidget*)> found)
    : QObject(view)
    , m_view(view)
    , m_found(std::move(found))
{
    view->installEventFilter(this);
    if (view->isVisible())
        update(m_found);
}

void WindowReader::update(std::function<void(QWidget*)> found)
{
    m_found = std::move(found);
    if (m_view && m_view->isVisible() && m_found)
        m_found(m_view->window());
}

bool WindowReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && m_found && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        if (m_view->isVisible() || event->type() == QEvent::Show)
            m_found(m_view->window());
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// A child of the view it watches, so it is deleted with it. It waits for the view's first Show to
// learn the window, then listens to that window's property changes and reports a stack only when
// it differs from the last one.
class UndoStackWatcher : public QObject {
public:
    UndoStackWatcher(QWidget* view, std::function<void(QUndoStack*)> found)
        : QObject(view)
        , m_view(view)
        , m_found(std::move(found))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view && event->type() == QEvent::Show && !m_appeared) {
            m_appeared = true;
            m_window = m_view->window();
            m_window->installEventFilter(this);
            m_current = stackOf(m_window);
            m_found(m_current);
        } else if (watched == m_window && event->type() == QEvent::DynamicPropertyChange) {
            auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
            if (change->propertyName() == undoStackProperty) {
                QUndoStack* stack = stackOf(m_window);
                if (stack != m_current) {
                    m_current = stack;
                    m_found(stack);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static QUndoStack* stackOf(QWidget* window)
    {
        // A missing property, a null pointer or an object of another class all come out as null.
        return qobject_cast<QUndoStack*>(window->property(undoStackProperty).value<QObject*>());
    }

    QPointer<QWidget> m_view;
    QPointer<QWidget> m_window;
    QPointer<QUndoStack> m_current;
    std::function<void(QUndoStack*)> m_found;
    bool m_appeared = false;
};

} // namespace

void windowUndoManager(QWidget* view, std::function<void(QUndoStack*)> found)
{
    new UndoStackWatcher(view, std::move(found));
}

} // namespace MacMenuBaseline
