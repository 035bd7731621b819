// The "More Apps" window: the application's settings, one window reused,
// hidden on close, centred only when made.
#include "Tagsmith/Shell/MoreAppsView.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tagsmith;

// Opens the window twice through openMoreAppsWindow and compares both results with one pointer, so
// closing must hide the window and not delete it. Between the two calls the window is moved and
// closed; the second call has to show it again without changing its position.
TEST(MoreAppsWindow, OneWindowReusedAndHiddenOnClose)
{
    const auto& config = MoreAppsView::config();
    EXPECT_EQ(config.thisApp, QStringLiteral("tagsmith"));
    EXPECT_EQ(config.utmSource, QStringLiteral("tagsmith"));
    EXPECT_TRUE(config.isDirect);
    EXPECT_FALSE(config.allowsNetwork) << "the application never fetches the catalogue";

    QWidget* window = openMoreAppsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(440, 400));
    EXPECT_EQ(window->windowTitle(), MoreAppsKit::MoreAppsTexts::title());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->move(window->pos() + QPoint(37, 21));
    // The position is read back after the move, so the later comparison uses what the platform
    // really gave, not the offset asked for.
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(openMoreAppsWindow(), window) << "the same window again";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), moved) << "where the user left it, not centred again";
    EXPECT_NE(window->findChild<MoreAppsKit::MoreAppsListView*>(), nullptr);
    window->close();
}
