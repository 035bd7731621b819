/*
 * Drives the update bar at three levels: the banner that holds an offer and passes on the answer,
 * the host that picks a window and mounts the bar there, and the view with its message and
 * buttons. An offer goes in through show(), and the Banner helper collects what comes out: the
 * badge text, the addresses opened and the choices made. Where attachesToWindows is turned off,
 * the banner runs alone or with a view made by hand; otherwise a shown, active window has to exist
 * for the bar to be mounted. Mounting and layout may follow later through the event loop, so the
 * tests pump events or poll before they look.
 */
#include "Printing.h"
#include "UpdateBannerKit/UpdateBanner.h"
#include "UpdateBannerKit/UpdateBannerHost.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"
#include "UpdateBannerKit/UpdateBannerView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace UpdateBannerKit;

namespace {

// Holds the badge in a public field, so a test can plant one before show() and read what is left
// after a choice. nullopt is no badge at all, which is a different state from an empty text.
class FakeBadge : public LauncherBadge {
public:
    std::optional<QString> text;
    std::optional<QString> current() const override { return text; }
    void set(const std::optional<QString>& t) override { text = t; }
};

// Equal arguments give equal offers, which the test for change signals depends on. The defaults
// have notes but no address and a stage at which Skip is offered, so the bar shows its full set of
// buttons.
UpdateBanner::Offer sampleOffer(QString notes = QStringLiteral("Faster printing"), std::optional<QUrl> url = std::nullopt,
    UpdateBannerStage stage = UpdateBannerStage::notDownloaded)
{
    return {QStringLiteral("Tagsmith"), QStringLiteral("2.0"), QStringLiteral("1.0"), notes, url, stage};
}

struct Banner {
    // Borrowed: the unique_ptr handed to the banner owns the badge. It has to be declared before
    // the banner, since members are initialised in order of declaration and the banner's
    // initialiser reads it.
    FakeBadge* badge = new FakeBadge;
    UpdateBanner banner{std::unique_ptr<LauncherBadge>(badge)};
    QList<QUrl> opened;
    QList<UpdateBannerChoice> choices;

    Banner()
    {
        // Keeps a click from starting a real browser. The lambda holds this, so a Banner has to
        // stay where it was built.
        banner.openUrl = [this](const QUrl& url) { opened.append(url); };
    }
    void show(const UpdateBanner::Offer& offer)
    {
        // Choices are appended rather than overwritten, so an answer delivered twice would show up
        // as a second entry.
        banner.show(offer, [this](UpdateBannerChoice c) { choices.append(c); });
    }
};

// A main window, shown and active, that can carry the bar.
std::unique_ptr<QMainWindow> mainWindow(QSize size = {900, 600})
{
    auto window = std::make_unique<QMainWindow>();
    // Gives the window a toolbar of its own, so that a test can tell whether the bar gets a
    // separate row beside it.
    window->addToolBar(QStringLiteral("Main"))->addAction(QStringLiteral("Print"));
    window->setCentralWidget(new QLabel(QStringLiteral("content")));
    window->resize(size);
    window->show();
    QApplication::setActiveWindow(window.get());
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

} // namespace

TEST(UpdateBanner, OfferNotifiesOnlyOnChangeAndKnowsItsNotes)
{
    Banner b;
    b.banner.attachesToWindows = false;
    QSignalSpy changed(&b.banner, &UpdateBanner::offerChanged);
    b.banner.setOffer(sampleOffer());
    // Equal to the offer already set, so the count stays at 1. The changed stage further down
    // raises it to 2.
    b.banner.setOffer(sampleOffer());
    EXPECT_EQ(changed.count(), 1);
    auto other = sampleOffer();
    other.stage = UpdateBannerStage::downloaded;
    b.banner.setOffer(other);
    EXPECT_EQ(changed.count(), 2);

    // Either the text or the address is enough for an offer to have notes; only with both missing
    // are there none.
    EXPECT_FALSE(sampleOffer(QString()).hasNotes());
    EXPECT_TRUE(sampleOffer(QString(), QUrl("https://example.com/notes")).hasNotes());
    EXPECT_TRUE(sampleOffer().hasNotes());
}

TEST(UpdateBanner, BadgeIsSetAndClearedOnlyWhenOurs)
{
    // before is the badge planted ahead of the offer, shown is what must be there while the offer
    // is open, and after is what remains once it is answered. With "3" all of them are "3": the
    // banner neither overwrites the badge nor removes it.
    struct Case { std::optional<QString> before; std::optional<QString> shown; std::optional<QString> after; const char* why; };
    const Case cases[] = {
        {std::nullopt, "1", std::nullopt, "no badge: ours is set and removed"},
        {"", "1", std::nullopt, "an empty badge counts as none"},
        {"1", "1", std::nullopt, "a 1 already there is taken over"},
        {"3", "3", "3", "someone else's badge stays"},
    };
    for (const auto& c : cases) {
        Banner b;
        b.banner.attachesToWindows = false;
        // Has to come before show(), which is when the banner looks at the badge and may take it
        // over.
        b.badge->text = c.before;
        b.show(sampleOffer());
        EXPECT_EQ(b.badge->text, c.shown) << c.why;
        b.banner.choose(UpdateBannerChoice::later);
        EXPECT_EQ(b.badge->text, c.after) << c.why;
        // Holds for the foreign badge too, which was never taken over, and for the others because
        // the choice gave it up.
        EXPECT_FALSE(b.banner.badgeIsOurs);
    }
}

TEST(UpdateBanner, AChoiceReachesTheHandlerOnceAndClosesTheBar)
{
    auto window = mainWindow();
    Banner b;
    b.show(sampleOffer());
    EXPECT_EQ(b.banner.host().window(), window.get());
    EXPECT_EQ(b.banner.lastAnnouncement(), QStringLiteral("Tagsmith 2.0 is available. The update bar is at the top of the window."));
    b.banner.choose(UpdateBannerChoice::skip);
    // The first choice has already ended the offer, so this one must reach nobody.
    b.banner.choose(UpdateBannerChoice::install);
    EXPECT_EQ(b.choices, QList<UpdateBannerChoice>{UpdateBannerChoice::skip});
    EXPECT_FALSE(b.banner.offer());
    EXPECT_EQ(b.banner.host().window(), nullptr);
    EXPECT_FALSE(b.banner.host().isObserving());
    EXPECT_EQ(b.banner.lastFrame, window->frameGeometry());

    // No handler at all: the bar still closes and the frame is recorded.
    b.banner.attachesToWindows = false;
    // setOffer() brings in an offer without a handler, unlike show().
    b.banner.setOffer(sampleOffer());
    // Without the reset, the frame left by the first half would satisfy the last check even if
    // nothing was recorded.
    b.banner.lastFrame.reset();
    b.banner.choose(UpdateBannerChoice::later);
    EXPECT_FALSE(b.banner.offer());
    EXPECT_EQ(b.banner.lastFrame, window->frameGeometry());
}

TEST(UpdateBannerHost, MountsAsARowOrAnOverlayAndFollowsWindows)
{
    // Heights are rounded up to whole pixels and never fall below 30: 41.2 gives 42, and 12 gives
    // 30.
    EXPECT_EQ(UpdateBannerHost::barHeight(41.2), 42);
    EXPECT_EQ(UpdateBannerHost::barHeight(12), 30);

    auto first = mainWindow();
    Banner b;
    b.show(sampleOffer());
    ASSERT_EQ(b.banner.host().window(), first.get());
    auto* row = first->findChild<QToolBar*>(QStringLiteral("UpdateBannerRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(first->toolBarArea(row), Qt::TopToolBarArea);
    EXPECT_TRUE(first->toolBarBreak(row)) << "a row of its own under the main toolbar";

    // A window without a main window's toolbars gets the bar over its content.
    QWidget plain;
    plain.resize(500, 300);
    plain.show();
    QApplication::setActiveWindow(&plain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    EXPECT_EQ(b.banner.host().window(), first.get()) << "another window becoming key leaves the bar where it is";

    first->close();
    // The move to the next window isn't immediate after the close, so the host is polled until it
    // has settled there.
    QTRY_COMPARE(b.banner.host().window(), &plain);
    UpdateBannerView* overlay = b.banner.host().view();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), &plain);
    EXPECT_EQ(overlay->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(overlay->width(), plain.width());
    // No events are processed between the resize and the check, so the overlay has to follow
    // within the resize itself.
    plain.resize(640, 300);
    EXPECT_EQ(overlay->width(), 640);

    // Minimising behaves like closing; with nothing eligible the bar waits.
    plain.showMinimized();
    QTRY_COMPARE(b.banner.host().window(), nullptr);
    // Gives a late remount time to show itself; the poll above would already be content with a
    // brief moment without a window.
    QTest::qWait(20);
    EXPECT_EQ(b.banner.host().window(), nullptr);
    // No second show(): the waiting offer has to find the new window by itself.
    auto second = mainWindow();
    QTRY_COMPARE(b.banner.host().window(), second.get());
    // Ends the offer while its window still exists, so the bar isn't mounted any more when the
    // locals are destroyed.
    b.banner.choose(UpdateBannerChoice::later);
}

TEST(UpdateBannerHost, CentresOnlyVisibleUpdaterWindows)
{
    QWidget shown;
    shown.setProperty(updaterWindowProperty, true);
    // Without a frame, the frame geometry is the 420 by 200 set below, which keeps the expected
    // position exact.
    shown.setWindowFlag(Qt::FramelessWindowHint);
    shown.resize(420, 200);
    shown.show();
    QWidget hidden;
    hidden.setProperty(updaterWindowProperty, true);
    hidden.setWindowFlag(Qt::FramelessWindowHint);
    hidden.resize(420, 200);
    hidden.move(5, 5);
    UpdateBannerHost::centreWindows(QRectF(100, 100, 800, 600));
    // Centred in the given rectangle: 100 + (800 - 420) / 2 = 290 across and 100 + (600 - 200) / 2
    // = 300 down.
    EXPECT_EQ(shown.frameGeometry().topLeft(), QPoint(290, 300));
    EXPECT_EQ(hidden.pos(), QPoint(5, 5));
    EXPECT_TRUE(UpdateBannerHost::isUpdaterWindow(&shown));
    EXPECT_FALSE(UpdateBannerHost::candidate(&shown).isMain) << "updater windows never count as the main window";
}

TEST(UpdateBannerView, ButtonsFollowTheOffer)
{
    Banner b;
    b.banner.attachesToWindows = false;
    // Made before there is an offer and kept through both show() calls, so its buttons have to be
    // brought up to date in place.
    UpdateBannerView view(b.banner);
    EXPECT_EQ(view.button(UpdateBannerAction::install), nullptr) << "no offer, no bar";

    b.show(sampleOffer(QString()));
    // Empty notes and no address leave nothing to show, so the button is missing altogether and
    // not just disabled.
    EXPECT_EQ(view.button(UpdateBannerAction::whatsNew), nullptr);
    ASSERT_NE(view.button(UpdateBannerAction::skip), nullptr);
    EXPECT_EQ(view.button(UpdateBannerAction::install)->text(), QStringLiteral("Install"));
    EXPECT_EQ(view.button(UpdateBannerAction::install)->accessibleDescription(),
        QStringLiteral("Downloads the update, checks it and puts it in your Downloads folder."));
    // Compared in the platform's own spelling, since modifier names and signs differ between
    // systems.
    EXPECT_EQ(view.button(UpdateBannerAction::skip)->toolTip(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Update available"));

    // Once the update is being installed it can't be skipped any more, and the main button changes
    // its meaning along with its text.
    b.show(sampleOffer(QStringLiteral("notes"), std::nullopt, UpdateBannerStage::installing));
    EXPECT_EQ(view.button(UpdateBannerAction::skip), nullptr);
    EXPECT_EQ(view.button(UpdateBannerAction::install)->text(), QStringLiteral("Restart to Update"));
    ASSERT_NE(view.button(UpdateBannerAction::whatsNew), nullptr);
}

TEST(UpdateBannerView, MessageShortensToFit)
{
    Banner b;
    b.banner.attachesToWindows = false;
    UpdateBannerView view(b.banner);
    b.show(sampleOffer());
    view.show();
    QStringList seen;
    // Down to the width where the buttons take a row of their own.
    for (int width = 1400; width >= 200; width -= 10) {
        view.resize(width, 30);
        QApplication::processEvents();
        // Leaves before recording, so only messages from the single-row layout are collected.
        if (view.twoRows())
            break;
        // Compares with the last entry alone. A longer message coming back at a smaller width
        // would therefore be listed again and fail the comparison below.
        if (seen.isEmpty() || seen.last() != view.messageText())
            seen.append(view.messageText());
    }
    EXPECT_EQ(seen, (QStringList{"Tagsmith 2.0 is available You have version 1.0.", "Tagsmith 2.0 is available", "Version 2.0"}));
}

namespace {

// The bar's message widget: the child that names the alternative shown.
QWidget* messageOf(const UpdateBannerView& view)
{
    // Children without an accessible name are passed over, or an empty message text would match
    // the first of them. The result is null when nothing matches, and callers have to check for
    // that.
    for (QWidget* child : view.findChildren<QWidget*>())
        if (!child->accessibleName().isEmpty() && child->accessibleName() == view.messageText())
            return child;
    return nullptr;
}

// Fails when a button covers the message, leaves the bar or the message is
// too narrow for its shortest form.
void expectMessageClear(const UpdateBannerView& view, const char* where)
{
    const QWidget* message = messageOf(view);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on with its next
    // width.
    ASSERT_NE(message, nullptr) << where;
    // Measured at medium weight whatever weight the widget's own font has. The text measured
    // belongs to the version in sampleOffer().
    QFont medium = message->font();
    medium.setWeight(QFont::Medium);
    EXPECT_GE(message->width(), QFontMetrics(medium).horizontalAdvance(QStringLiteral("Version 2.0"))) << where;
    for (auto action : {UpdateBannerAction::whatsNew, UpdateBannerAction::skip, UpdateBannerAction::later,
                        UpdateBannerAction::install}) {
        const QAbstractButton* button = view.button(action);
        // All four buttons are required, so the offer needs notes and a stage that allows
        // skipping.
        ASSERT_NE(button, nullptr) << where;
        EXPECT_FALSE(button->geometry().intersects(message->geometry())) << where;
        EXPECT_TRUE(view.rect().contains(button->geometry())) << where;
    }
}

} // namespace

TEST(UpdateBannerView, ButtonsNeverCoverTheMessage)
{
    Banner b;
    b.banner.attachesToWindows = false;
    UpdateBannerView view(b.banner);
    b.show(sampleOffer());
    view.show();
    view.resize(1400, 30);
    QApplication::processEvents();
    // The height at a width where everything fits on one row, kept as the measure for the later
    // checks.
    const int oneRow = view.sizeHint().height();
    for (int width = 1400; width >= 340; width -= 20) {
        // The hint is read before the new width applies, so each height comes from the layout one
        // step of 20 wider. The floor of 30 is the host's smallest bar height.
        view.resize(width, std::max(30, view.sizeHint().height()));
        QApplication::processEvents();
        expectMessageClear(view, qPrintable(QString::number(width)));
    }
    view.resize(380, view.sizeHint().height());
    QApplication::processEvents();
    EXPECT_TRUE(view.twoRows());
    // Going back to the full width has to undo the second row, in the height hint as well.
    view.resize(1400, 30);
    QApplication::processEvents();
    EXPECT_FALSE(view.twoRows());
    EXPECT_EQ(view.sizeHint().height(), oneRow);

    // A window 380 points wide gives the bar the height of its two rows.
    auto window = mainWindow({380, 400});
    Banner hosted;
    hosted.show(sampleOffer());
    UpdateBannerView* bar = hosted.banner.host().view();
    ASSERT_NE(bar, nullptr);
    QTRY_VERIFY(bar->twoRows());
    QTRY_COMPARE(bar->height(), bar->sizeHint().height());
    EXPECT_GT(bar->height(), oneRow);
    // The clearance check doesn't wait, so the message must have been laid out before it runs.
    QTRY_VERIFY(messageOf(*bar) && messageOf(*bar)->width() > 0);
    expectMessageClear(*bar, "in a window 380 wide");
    window->resize(1000, 400);
    QTRY_VERIFY(!bar->twoRows());
    QTRY_COMPARE(bar->height(), oneRow);
}

TEST(UpdateBannerView, WhatsNewOpensTheAddressOrThePopover)
{
    auto window = mainWindow();
    Banner b;
    const QUrl url("https://example.com/notes");
    b.show(sampleOffer(QString(), url));
    UpdateBannerView* view = b.banner.host().view();
    ASSERT_NE(view, nullptr);
    view->button(UpdateBannerAction::whatsNew)->click();
    EXPECT_EQ(b.opened, QList<QUrl>{url});
    EXPECT_FALSE(view->showNotes());

    // Replaces an offer that is still open. The view is fetched anew after each show(), so nothing
    // depends on the old pointer staying valid.
    b.show(sampleOffer(QStringLiteral("<b>plain</b> notes")));
    view = b.banner.host().view();
    view->button(UpdateBannerAction::whatsNew)->click();
    ASSERT_TRUE(view->showNotes());
    auto* notes = view->popover()->findChild<QLabel*>(QStringLiteral("notes"));
    ASSERT_NE(notes, nullptr);
    // Notes come from outside, so markup in them is shown as typed: the tags stay part of the
    // text.
    EXPECT_EQ(notes->textFormat(), Qt::PlainText);
    EXPECT_EQ(notes->text(), QStringLiteral("<b>plain</b> notes"));
    EXPECT_EQ(view->popover()->findChild<QAbstractButton*>(QStringLiteral("openReleaseNotes")), nullptr);
    view->popover()->findChild<QAbstractButton*>(QStringLiteral("close"))->click();
    EXPECT_FALSE(view->showNotes());
    // Closing the popover is no answer; the offer stays open and the handler hears nothing.
    EXPECT_TRUE(b.choices.isEmpty());

    b.show(sampleOffer(QStringLiteral("notes"), url));
    view = b.banner.host().view();
    view->button(UpdateBannerAction::whatsNew)->click();
    ASSERT_TRUE(view->showNotes());
    // With both text and address, the text opens in the popover and the address is reached through
    // an extra button there.
    EXPECT_NE(view->popover()->findChild<QAbstractButton*>(QStringLiteral("openReleaseNotes")), nullptr);
    // Installing from the popover takes the same way as the bar's own button: one choice, and the
    // offer is gone.
    view->popover()->findChild<QAbstractButton*>(QStringLiteral("install"))->click();
    EXPECT_EQ(b.choices, QList<UpdateBannerChoice>{UpdateBannerChoice::install});
    EXPECT_FALSE(b.banner.offer());
}

TEST(UpdateBannerView, ShortcutsAnswerWhileTheWindowIsActive)
{
    struct Case { Qt::Key key; UpdateBannerChoice choice; };
    // Each key gets its own window and banner, because a choice ends the offer.
    for (const Case c : {Case{Qt::Key_L, UpdateBannerChoice::later}, Case{Qt::Key_S, UpdateBannerChoice::skip}}) {
        auto window = mainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        Banner b;
        b.show(sampleOffer());
        QApplication::processEvents();
        ASSERT_TRUE(b.banner.host().view()->button(UpdateBannerAction::later)->isVisible());
        // Sent to the native window handle, so the keys pass through Qt's shortcut handling
        // instead of going straight to a button.
        QTest::keySequence(window->windowHandle(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | c.key));
        // A button's shortcut clicks it after a short animation.
        QTRY_VERIFY(!b.choices.isEmpty());
        EXPECT_EQ(b.choices, QList<UpdateBannerChoice>{c.choice});
    }
}

TEST(UpdateBannerTexts, SpanishAndPlaceholders)
{
    EXPECT_EQ(bannerText(QStringLiteral("%@ %@ is available"), {"Tagsmith", "2.0"}, QStringLiteral("en")), QStringLiteral("Tagsmith 2.0 is available"));
    EXPECT_EQ(bannerText(QStringLiteral("%@ %@ is available"), {"Tagsmith", "2.0"}, QStringLiteral("es")), QStringLiteral("Tagsmith 2.0 está disponible"));
    // A text without a translation comes back unchanged.
    EXPECT_EQ(bannerText(QStringLiteral("Not in the table"), {}, QStringLiteral("es")), QStringLiteral("Not in the table"));
}
