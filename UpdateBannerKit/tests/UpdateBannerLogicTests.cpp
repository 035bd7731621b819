/*
 * Fixes the rules behind the update bar as tables of inputs and expected results: where an offer
 * goes, which window may carry it, which buttons it has, when the badge may be touched and how
 * release notes become plain text. The functions are called directly with plain values, so no
 * window, network or event loop is involved. Most tables carry a reason that is printed when a row
 * fails, and a new rule usually means a new row.
 */
#include "UpdateBannerKit/UpdateBannerLogic.h"
#include "Printing.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <limits>

using namespace UpdateBannerKit;
namespace Logic = UpdateBannerKit::UpdateBannerLogic;

TEST(UpdateBannerLogic, RouteGoesToTheBarOnlyWhenNothingForbidsIt)
{
    EXPECT_EQ(Logic::route(false, false, false, true, true), UpdateBannerRoute::banner);
    struct Case { bool user, critical, info, enabled, window; };
    // Each row changes exactly one argument of the passing call above, in argument order. This
    // shows that every condition is enough on its own to send the offer to the standard window.
    const Case standard[] = {
        {true, false, false, true, true}, {false, true, false, true, true}, {false, false, true, true, true},
        {false, false, false, false, true}, {false, false, false, true, false},
    };
    for (const auto& c : standard)
        EXPECT_EQ(Logic::route(c.user, c.critical, c.info, c.enabled, c.window), UpdateBannerRoute::standard);
}

// A candidate that passes every check, so a row needs to state only what it changes. The fields
// not named here keep their defaults, and the designated initialisers have to follow the struct's
// order.
static UpdateWindowCandidate window(std::int64_t id)
{
    return {.id = id, .isVisible = true, .canBecomeMain = true, .isNormalLevel = true, .hasTitleBar = true,
        .width = 800, .height = 600};
}

TEST(UpdateBannerLogic, EligibilityAndPick)
{
    struct Case { const char* why; std::function<void(UpdateWindowCandidate&)> change; bool eligible; };
    // Comparisons with NaN are false, so a check written as "reject if smaller" would let it
    // through. These rows require it to be refused.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The minimum of 360 x 160 is itself allowed, and 359.5 is not rounded up to it. A window
    // needs to be main or able to become main; either will do. Being main doesn't make up for
    // being minimised.
    const Case cases[] = {
        {"plain window", [](auto&) {}, true},
        {"exactly 360 x 160", [](auto& c) { c.width = 360; c.height = 160; }, true},
        {"359.5 wide", [](auto& c) { c.width = 359.5; c.height = 400; }, false},
        {"width not a number", [nan](auto& c) { c.width = nan; }, false},
        {"height not a number", [nan](auto& c) { c.height = nan; }, false},
        {"main but cannot become main", [](auto& c) { c.canBecomeMain = false; c.isMain = true; }, true},
        {"neither main nor able", [](auto& c) { c.canBecomeMain = false; }, false},
        {"hidden", [](auto& c) { c.isVisible = false; }, false},
        {"minimised main", [](auto& c) { c.isMain = true; c.isMiniaturized = true; }, false},
        {"sheet", [](auto& c) { c.isSheet = true; }, false},
        {"panel", [](auto& c) { c.isPanel = true; }, false},
        {"floating", [](auto& c) { c.isNormalLevel = false; }, false},
        {"updater window", [](auto& c) { c.isUpdaterWindow = true; }, false},
        {"no title bar, not key", [](auto& c) { c.hasTitleBar = false; c.isKey = false; }, true},
    };
    for (const auto& c : cases) {
        // Starts afresh for each row, so changes don't add up.
        auto candidate = window(1);
        c.change(candidate);
        EXPECT_EQ(Logic::isEligible(candidate), c.eligible) << c.why;
    }

    EXPECT_EQ(Logic::pickWindow({}), std::nullopt);
    auto hidden = window(1);
    hidden.isVisible = false;
    EXPECT_EQ(Logic::pickWindow({hidden}), std::nullopt);
    auto main = window(2);
    main.isMain = true;
    auto key = window(3);
    key.isKey = true;
    // The order of preference is the key window, then the main one, then the first eligible in the
    // list. Position counts only in the last step, so 3 wins although it comes second.
    EXPECT_EQ(Logic::pickWindow({main, key}), 3) << "a later key window wins over an earlier main one";
    auto keyPanel = key;
    keyPanel.isPanel = true;
    // The panel has id 3 and is key, but is dropped before any preference applies. Window 4 comes
    // first in the list, yet the main window 2 outranks it.
    EXPECT_EQ(Logic::pickWindow({window(4), keyPanel, main}), 2) << "a key panel is skipped";
    // With no key or main window, the first eligible one is taken: 1 is hidden, so 5 comes before
    // 6.
    EXPECT_EQ(Logic::pickWindow({hidden, window(5), window(6)}), 5);
}

TEST(UpdateBannerLogic, PlacementButtonsAndBadge)
{
    EXPECT_EQ(Logic::placement(true), UpdateBannerPlacement::titlebarAccessory);
    EXPECT_EQ(Logic::placement(false), UpdateBannerPlacement::overlay);
    using A = UpdateBannerAction;
    using S = UpdateBannerStage;
    struct Case { S stage; bool notes; QList<A> expected; };
    // Two rules make up the table: having notes puts What's New in front, and the installing stage
    // drops Skip. The order matters, since the bar shows the buttons as listed.
    const Case cases[] = {
        {S::notDownloaded, false, {A::skip, A::later, A::install}},
        {S::notDownloaded, true, {A::whatsNew, A::skip, A::later, A::install}},
        {S::downloaded, false, {A::skip, A::later, A::install}},
        {S::downloaded, true, {A::whatsNew, A::skip, A::later, A::install}},
        {S::installing, false, {A::later, A::install}},
        {S::installing, true, {A::whatsNew, A::later, A::install}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Logic::actions(c.stage, c.notes), c.expected) << int(c.stage) << c.notes;

    const QString one = QStringLiteral("1");
    // Gives the badge to write, or nothing when another value is already there. An empty string
    // counts as no badge, and our own "1" may be written again; a "3" is left alone.
    EXPECT_EQ(Logic::badgeToSet(std::nullopt, one), one);
    EXPECT_EQ(Logic::badgeToSet(QString(), one), one);
    EXPECT_EQ(Logic::badgeToSet(one, one), one);
    EXPECT_EQ(Logic::badgeToSet(QStringLiteral("3"), one), std::nullopt);
    // Clearing needs both the badge to still read "1" and the last argument to be true; each of
    // the rows below breaks one of these.
    EXPECT_TRUE(Logic::mayClearBadge(one, one, true));
    EXPECT_FALSE(Logic::mayClearBadge(std::nullopt, one, true));
    EXPECT_FALSE(Logic::mayClearBadge(one, one, false));
    EXPECT_FALSE(Logic::mayClearBadge(QStringLiteral("2"), one, true));
}

// HTML is assumed when no format is given, and its name is matched in any case. Text in other
// formats keeps its tags and inner spacing and loses only the blanks at its ends.
TEST(UpdateBannerLogic, NotesText)
{
    struct Case { std::optional<QString> notes; std::optional<QString> format; QString expected; const char* why; };
    // Anything from "<" to the next ">" is a tag: "a < b and c > d" loses the middle, and the two
    // spaces left become one. References are decoded once, so "&amp;lt;" ends as "&lt;" and not as
    // "<". Those that give no valid character stay as written: a surrogate such as D800, a hex
    // digit in a decimal number, or an eleven-digit number.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "", "absent"},
        {"", "plain", "", "empty, any format"},
        {"  <b>keep</b>\n  this \n", "plain", "<b>keep</b>\n  this", "other formats are only trimmed"},
        {"<h2>Fixes</h2><ul><li>Faster&nbsp;printing</li><li>Fixed &lt;b&gt; tags</li></ul>", std::nullopt,
            "Fixes\n\u2022 Faster printing\n\u2022 Fixed <b> tags", "the worked example"},
        {"<h2>Fixes</h2>", "HTML", "Fixes", "format in any case"},
        {"one<pre>two</pre>", std::nullopt, "one\ntwo", "an opening tag beginning with p breaks the line"},
        {"a<link>b", std::nullopt, "a\n\u2022 b", "an opening tag beginning with li starts a bullet"},
        {"a</pre>b", std::nullopt, "ab", "closing forms only for the listed names"},
        {"a < b and c > d", std::nullopt, "a d", "a lone < is a tag"},
        {"x<br>y<BR/>z<br />w", std::nullopt, "x\ny\nz\nw", "line-break tags"},
        {"<![CDATA[kept]]>", std::nullopt, "kept", "CDATA markers go"},
        {"a<script type=x>alert(1)\n</SCRIPT>b<style>p{}</style>c", std::nullopt, "abc", "scripts and styles"},
        {"a<script>never closed", std::nullopt, "anever closed", "an unclosed script is only a tag"},
        {"<p>one\r\ntwo</p>", std::nullopt, "one\r\ntwo", "a carriage return stays at the end of its line"},
        {"<p>  spaced \t\u00A0 out  </p>", std::nullopt, "spaced out", "runs of blanks collapse, ends trimmed"},
        {"&#8217;&#x2019;&#X2019;&#xD800;&#1F;&#12345678901;&amp;amp;&amp;lt;", std::nullopt,
            "\u2019\u2019&#X2019;&#xD800;&#1F;&#12345678901;&amp;&lt;", "numeric references"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Logic::notesText(c.notes, c.format), c.expected) << c.why;
}

TEST(UpdateBannerLogic, NotesAreCutAndHostileMarkupStaysFast)
{
    // 102,400 characters with nothing to trim, so the resulting length shows the cut alone.
    const QString longNotes = QString(100 * 1024, u'a');
    EXPECT_EQ(Logic::notesText(longNotes, QStringLiteral("text")).size(), Logic::maxNotesLength);

    // Each piece has 13 characters and opens three tags without closing any. About 5,040 of them
    // fill 64K, giving some 15,000 openings from which a search could run to the end of the text;
    // a converter that did so each time would slow down with the square of the length.
    QString hostile;
    while (hostile.size() < 64 * 1024)
        hostile += QStringLiteral("<script<li<p ");
    QElapsedTimer timer;
    timer.start();
    Logic::notesText(hostile, std::nullopt);
    // Only the time counts here; the converted text is ignored. The limit of one second is meant
    // to catch that kind of growth, not small differences between machines.
    EXPECT_LT(timer.elapsed(), 1000);
}
