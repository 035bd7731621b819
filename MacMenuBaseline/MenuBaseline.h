#pragma once
// The standard menu items and window hooks every single-window app of ours
// shares: "Close Window" (Ctrl+W) in the File menu, a Help menu whose first
// item is the app's help, a close guard that lets the app refuse a close,
// and readers for a view's window and that window's undo stack.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;
class QUndoStack;
class QWidget;

namespace MacMenuBaseline {

// The kit's language, "en" or "es", chosen once per process from the
// user's interface languages.
QString language();
// The choice itself: the first language whose code is "en" or "es"; else "en".
QString chooseLanguage(const QStringList& uiLanguages);

// The kit's two texts in the given language (English for anything else).
QString closeWindowTitle(const QString& language = MacMenuBaseline::language());
QString helpTitle(const QString& appName, const QString& language = MacMenuBaseline::language());

struct CloseWindowAction {
    std::function<void()> run;

    // Closes the active window the ordinary way (its close handling may
    // still refuse); nothing when no window is active.
    static CloseWindowAction performClose();
    // Closes the active (or else the main) window, asking the close guard
    // when it is the guarded window.
    static CloseWindowAction guarded();
};

struct MenuHelp {
    QString appName;
    std::optional<QKeySequence> shortcut;
    std::function<void()> action;

    // A help item that opens a web page in the default browser; no shortcut.
    static MenuHelp page(const QUrl& url, const QString& appName);
    static MenuHelp make(const QString& appName, std::optional<QKeySequence> shortcut, std::function<void()> action);
};

struct MenuBaseline {
    CloseWindowAction close;
    std::optional<MenuHelp> help;
    QList<QAction*> helpItems;

    // Puts "Close Window" into `fileMenu` before `beforeSave` (at the end
    // when that is null) and, when `help` is present, builds the Help menu
    // at the end of `bar`: the app's help first, then `helpItems`. Returns
    // the Help menu, or null when `help` is absent.
    QMenu* install(QMenuBar* bar, QMenu* fileMenu, QAction* beforeSave = nullptr) const;
};

// Lets the app refuse to close its main window: the window's close button,
// Ctrl+W and closeKeyWindow all ask `shouldClose` first.
class CloseGuard : public QObject {
    Q_OBJECT
public:
    static CloseGuard& shared();

    std::function<bool()> shouldClose = [] { return true; };
    QPointer<QWidget> main;

    // Makes `window` the guarded window. Installing again changes nothing.
    void install(QWidget* window);
    // A click on a guarded close button: asks, then closes the sender's
    // window (or the guarded one when the sender has none).
    void closeClicked(QObject* sender);
    // Asks `shouldClose`; closes `window` when it answers true.
    bool request(QWidget* window);
    // Closes the active window, or the main window when none is active.
    void closeKeyWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeApproved(QWidget* window);
    bool m_closing = false;
};

// Calls `found` with the window `view` sits in, each time the view is
// shown in a window and each time `update` is called while it is in one.
class WindowReader : public QObject {
    Q_OBJECT
public:
    WindowReader(QWidget* view, std::function<void(QWidget*)> found);
    void update(std::function<void(QWidget*)> found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_view;
    std::function<void(QWidget*)> m_found;
};

// The property of a top-level window that holds its undo stack (a QObject*
// pointing at a QUndoStack, or null).
inline constexpr const char* undoStackProperty = "undoStack";

// Reports the undo stack of `view`'s window: once when the view is first
// shown, then each time the window's undo stack changes.
void windowUndoManager(QWidget* view, std::function<void(QUndoStack*)> found);

} // namespace MacMenuBaseline
