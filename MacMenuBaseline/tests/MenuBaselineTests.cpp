/*
 * Exercises the menu kit on real Qt widgets: language choice and texts, the order of menu items,
 * the close guard, and the helpers that report a view's window or undo stack. Callbacks count
 * their calls in local variables and the assertions follow those counts, so the order of
 * statements inside a test matters. The close guard is one object for the whole process, so what a
 * test sets on it outlasts the test.
 */
#include "MacMenuBaseline/MenuBaseline.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <gtest/gtest.h>

using namespace MacMenuBaseline;

TEST(MenuBaseline, LanguageChoice)
{
    struct Case { QStringList languages; const char* expected; };
    // The last row checks both the underscore form and the list order: en_GB is cut to "en" and
    // wins before "es" is looked at.
    const Case cases[] = {
        {{"fr-FR", "es-ES", "en-US"}, "es"},
        {{"es-MX"}, "es"},
        {{"fr"}, "en"},
        {{}, "en"},
        {{"en_GB", "es"}, "en"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseLanguage(c.languages), QString::fromLatin1(c.expected)) << c.languages.join(',').toStdString();
    EXPECT_EQ(closeWindowTitle(QStringLiteral("es")), QStringLiteral("Cerrar ventana"));
    EXPECT_EQ(helpTitle(QStringLiteral("Tagsmith"), QStringLiteral("en")), QStringLiteral("Tagsmith Help"));
    EXPECT_EQ(helpTitle(QStringLiteral("Tagsmith"), QStringLiteral("fr")), QStringLiteral("Tagsmith Help"));
}

TEST(MenuBaseline, CloseWindowGoesBeforeTheSaveItemsAndHelpComesFirst)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu("File");
    file->addAction("Open…");
    QAction* save = file->addAction("Save");
    // Parented to the bar, because the Help menu shows this action without owning it.
    auto* extra = new QAction("Keyboard Shortcuts", &bar);

    int helped = 0;
    MenuBaseline baseline{CloseWindowAction::performClose(), MenuHelp::make("Tagsmith", QKeySequence("F1"), [&] { ++helped; }), {extra}};
    QMenu* help = baseline.install(&bar, file, save);
    ASSERT_NE(help, nullptr);
    const auto items = file->actions();
    // Open, Close Window and Save: inserting before save puts the new item at index 1.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->text(), closeWindowTitle());
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(items[2], save);
    ASSERT_EQ(help->actions().size(), 2);
    EXPECT_EQ(help->actions()[0]->text(), helpTitle("Tagsmith"));
    EXPECT_EQ(help->actions()[0]->shortcut(), QKeySequence("F1"));
    EXPECT_EQ(help->actions()[1], extra);
    help->actions()[0]->trigger();
    EXPECT_EQ(helped, 1);

    QMenuBar plain;
    QMenu* plainFile = plain.addMenu("File");
    // The temporary MenuBaseline is gone after this statement. With no help, the bar keeps just
    // its File menu, hence one action below.
    EXPECT_EQ((MenuBaseline{CloseWindowAction::performClose(), std::nullopt, {}}.install(&plain, plainFile)), nullptr);
    EXPECT_EQ(plain.actions().size(), 1);
    EXPECT_FALSE(MenuHelp::page(QUrl("https://example.invalid/help"), "Tagsmith").shortcut);
}

TEST(CloseGuard, RefusesAndAllowsClosingTheGuardedWindow)
{
    QMainWindow window;
    window.show();
    auto& guard = CloseGuard::shared();
    guard.install(&window);
    guard.install(&window); // again: no second filter

    int asked = 0;
    bool allow = false;
    guard.shouldClose = [&] { ++asked; return allow; };

    EXPECT_FALSE(window.close()); // the window manager's close goes through the guard
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 1);
    // This refusal is the second question and closeKeyWindow's is the third, which gives the 3
    // checked below.
    EXPECT_FALSE(guard.request(&window));
    guard.closeKeyWindow(); // no active window offscreen: falls back to the main window
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 3);

    allow = true;
    EXPECT_TRUE(guard.request(&window));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 4); // the approved close is not asked twice
    // The earlier lambda refers to the locals asked and allow, so it must be replaced before they
    // go out of scope while the shared guard lives on.
    guard.shouldClose = [] { return true; };
}

TEST(CloseGuard, PerformCloseWithoutActiveWindowDoesNothing)
{
    QMainWindow window;
    window.show();
    if (QApplication::activeWindow())
        GTEST_SKIP() << "the platform made the window active";
    CloseWindowAction::performClose().run();
    EXPECT_TRUE(window.isVisible());
}

TEST(WindowUndoManager, ReportsOnFirstShowAndOnEachChange)
{
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    QUndoStack first;
    QUndoStack second;
    window.setProperty(undoStackProperty, QVariant::fromValue<QObject*>(&first));

    QList<QUndoStack*> reports;
    windowUndoManager(content, [&](QUndoStack* stack) { reports.append(stack); });
    // The property is already set, but the watcher reads it only when the view is first shown.
    EXPECT_TRUE(reports.isEmpty());
    window.show();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0], &first);

    window.setProperty(undoStackProperty, QVariant::fromValue<QObject*>(&first));
    EXPECT_EQ(reports.size(), 1);
    window.setProperty(undoStackProperty, QVariant::fromValue<QObject*>(&second));
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[1], &second);
    // Taking the stack away counts as a change and is reported as null.
    window.setProperty(undoStackProperty, QVariant::fromValue<QObject*>(nullptr));
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[2], nullptr);
}

TEST(WindowReader, ReportsTheWindowWhenShownAndOnUpdate)
{
    QMainWindow window;
    auto* content = new QWidget;
    window.setCentralWidget(content);
    int seen = 0;
    QWidget* found = nullptr;
    auto* reader = new WindowReader(content, [&](QWidget* w) { ++seen; found = w; });
    window.show();
    // A lower bound, since the test does not fix how many events report on the way to visible; the
    // later update call must add exactly one.
    EXPECT_GE(seen, 1);
    EXPECT_EQ(found, &window);
    const int before = seen;
    reader->update([&](QWidget* w) { ++seen; found = w; });
    EXPECT_EQ(seen, before + 1);
}
