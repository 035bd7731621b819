// The toolbar badge and the status view against the monitor's three states.
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Printing/PrinterStatusView.h"

#include <QAccessible>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace Tagsmith;
using VodudAde::PrinterStatus;

namespace {

// Feeds a PrinterMonitor from a plain field instead of the printing system. The monitor's source
// lambda and its settings use the members above it, so those must stay declared first: they are
// then built before the monitor and destroyed after it. The lambda holds this, so a Monitor has to
// stay where it was built.
struct Monitor {
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    PrinterQueues queues;
    PrinterMonitor monitor{[this] { return queues; }, settings};

    // The new answer has to be in place before refresh(), since the monitor reads the queues
    // through its source. Views already attached are expected to show the new state as soon as
    // this returns.
    void set(PrinterQueues value)
    {
        queues = std::move(value);
        monitor.refresh();
    }
};

// Searches the whole tree below the view for an exact title and gives null when there is none.
// Hidden buttons are found too, so a caller has to check visibility separately.
QPushButton* buttonTitled(QWidget& view, const QString& title)
{
    for (auto* button : view.findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace

TEST(PrinterStatusViews, ThreeStatesInBadgeAndView)
{
    struct Case {
        const char* why;
        PrinterQueues queues;
        // Empty when the user has chosen nothing; the system's default is then shown, or the only
        // queue there is.
        std::optional<QString> chosen;
        QString badge, help, first, second;
        bool ready; // green, and no way to the system's printer settings needed
    };
    // The last field of PrinterQueues says whether the print server answered. An empty list with
    // an answer reads "No printer", while the same list with false reads "Printing not answering".
    // Inside a queue, the braces hold whether it accepts jobs, whether it is paused, and the
    // system's reason.
    const QList<Case> cases{
        {"chosen and connected", {{{"Office", "HP LaserJet Pro"}, {"Shop", ""}}, std::nullopt}, QString("Office"),
         "Office", "Printing to Office. Click for Printer Setup.", "Connected: Office (HP LaserJet Pro)",
         "This computer can print to it. It prints in colour.", true},
        {"model already in the name", {{{"Zebra_ZD420", "Zebra ZD420"}}, std::nullopt}, std::nullopt, "Zebra_ZD420",
         "Printing to Zebra_ZD420. Click for Printer Setup.", "Connected: Zebra_ZD420",
         "This computer can print to it. It prints in black only.", true},
        {"chosen one refusing jobs", {{{"Office", "", {false, false, "Paper jam"}}}, std::nullopt}, QString("Office"),
         "Office", "“Office” isn’t accepting jobs: Paper jam. Click for Printer Setup.",
         "“Office” isn’t accepting jobs",
         "Paper jam. Jobs sent to it are turned away until it accepts them again. Fix it in the system’s printer "
         "settings, or choose another printer.",
         false},
        {"default one paused without a reason", {{{"Office", "", {true, true, ""}}}, QString("Office")}, std::nullopt,
         "Office", "“Office” is paused. Click for Printer Setup.", "“Office” is paused",
         "Jobs sent to it wait until it’s resumed in the system’s printer settings.", false},
        {"chosen one unplugged", {{{"Shop", ""}}, std::nullopt}, QString("Office"), "Printer not connected",
         "Office isn’t connected. Click for Printer Setup.", "“Office” isn’t connected",
         "Turn it on and check its cable, or choose another printer in Printer Setup.", false},
        {"no queue at all", {}, QString("Office"), "No printer",
         "No printer is set up on this computer. Click to add one.", "No printer is set up on this computer",
         "Add it in the system settings under Printers, then come back here.", false},
        {"a print server that never answered", {{}, std::nullopt, false}, QString("Office"), "Printing not answering",
         "The printing system isn’t answering. Check that the print service (CUPS) is running. Click for Printer "
         "Setup.",
         "The printing system isn’t answering",
         "Check that the print service (CUPS) is running. The printers show here once it answers.", false},
    };
    for (const Case& c : cases) {
        Monitor m;
        m.monitor.setChosen(c.chosen);
        m.set(c.queues);
        // Both views are built after the monitor has its state, so this loop checks what they show
        // from the start, without any change arriving later.
        PrinterBadge badge(m.monitor, {});
        PrinterStatusView view(m.monitor);
        EXPECT_EQ(badge.text(), c.badge) << c.why;
        EXPECT_EQ(badge.needsAttention(), !c.ready) << c.why; // the orange dot
        EXPECT_EQ(badge.toolTip(), c.help) << c.why;
        EXPECT_EQ(badge.accessibleName(), c.help) << c.why;
        EXPECT_EQ(view.firstLine()->text(), c.first) << c.why;
        EXPECT_EQ(view.secondLine()->text(), c.second) << c.why;
        QPushButton* settings = buttonTitled(view, "Open Printer Settings");
        ASSERT_TRUE(settings) << c.why;
        // The view is never shown here, so isVisible() would be false for every button.
        // isVisibleTo() asks whether the button would appear if the view did.
        EXPECT_EQ(settings->isVisibleTo(&view), !c.ready) << c.why;
    }
}

// One badge and one view live through every change below, so each expectation depends on them
// following the monitor rather than on being built anew.
TEST(PrinterStatusViews, RedrawWhenTheMonitorChanges)
{
    Monitor m;
    m.set({{{"Office", ""}}, std::nullopt});
    PrinterBadge badge(m.monitor, {});
    PrinterStatusView view(m.monitor);
    EXPECT_EQ(badge.text(), "Office");

    // The server answered with an empty list, so Office is really gone and must not linger in the
    // badge.
    m.set({});
    EXPECT_EQ(badge.text(), "No printer");
    EXPECT_EQ(view.firstLine()->text(), "No printer is set up on this computer");

    // The server stops answering and comes back with the same list: each
    // time the views say so.
    m.set({{}, std::nullopt, false});
    // The last answer held no printer, so there is nothing to keep showing and the silence itself
    // is reported.
    EXPECT_EQ(badge.text(), "Printing not answering");
    EXPECT_EQ(view.firstLine()->text(), QString::fromUtf8("The printing system isn’t answering"));
    m.set({});
    EXPECT_EQ(badge.text(), "No printer");
    EXPECT_EQ(view.firstLine()->text(), "No printer is set up on this computer");
    // A printer known from its last answer stays shown while it is silent.
    m.set({{{"Office", ""}}, std::nullopt});
    m.set({{}, std::nullopt, false});
    EXPECT_EQ(badge.text(), "Office");
    m.set({{{"Office", ""}}, std::nullopt});

    // A thermal printer without an answer prints black only; the user's answer wins.
    m.set({{{"Shop Thermal", "Generic 4BARCODE 4B-2054"}}, std::nullopt});
    EXPECT_EQ(view.secondLine()->text(), "This computer can print to it. It prints in black only.");
    // No set() follows this call: storing the colour answer must redraw the view without a new
    // list of queues.
    m.monitor.setPrintsInColor(true, "Shop Thermal");
    EXPECT_EQ(view.secondLine()->text(), "This computer can print to it. It prints in colour.");
    // Stored for Office while Shop Thermal is the printer shown. It takes effect once Office is
    // the queue, which would otherwise be taken to print in colour.
    m.monitor.setPrintsInColor(false, "Office");
    m.set({{{"Office", ""}}, std::nullopt});
    EXPECT_EQ(view.secondLine()->text(), "This computer can print to it. It prints in black only.");
}

TEST(PrinterStatusViews, LongNamesAreCutInTheMiddleButHelpHoldsThemWhole)
{
    Monitor m;
    const QString name = "Warehouse_Label_Printer_Second_Floor_Next_To_The_Packing_Table";
    m.set({{{name, ""}}, std::nullopt});
    PrinterBadge badge(m.monitor, {});
    badge.resize(badge.sizeHint());
    // The text may take at most 140 pixels and the rest of the badge 22, so the hint stays within
    // 162 however long the name is.
    EXPECT_LE(badge.sizeHint().width(), 4 + 8 + 6 + 140 + 4);
    EXPECT_EQ(badge.toolTip(), "Printing to " + name + ". Click for Printer Setup.");
    // Repeats the cut with the badge's own font and the 140 pixel limit. The start and the end
    // must survive, because queues with long names often differ only at one of them.
    const QString shown = badge.fontMetrics().elidedText(name, Qt::ElideMiddle, 140);
    EXPECT_TRUE(shown.startsWith("Warehouse")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Table")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));

    int clicks = 0;
    PrinterBadge counting(m.monitor, [&clicks] { ++clicks; });
    counting.click();
    EXPECT_EQ(clicks, 1);
}

// A queue's name and its printer's make and model are the printing
// system's words: markup in them shows as written, in the lines and in the
// hover help, and a character that turns words around is taken out.
TEST(PrinterStatusViews, APrintersOwnWordsShowAsWritten)
{
    Monitor m;
    // U+202E makes the text after it run right to left. The expected strings lack that character
    // but keep the <b>.
    const QString name = QStringLiteral(u"Shop<b>\u202Eabel");
    const QString model = "<a href=\"http://example.invalid/x\">HP</a><img src=\"file:///nonexistent/p.png\">";
    m.set({{{name, model}}, std::nullopt});
    PrinterBadge badge(m.monitor, {});
    PrinterStatusView view(m.monitor);
    const QString first = "Connected: Shop<b>abel (" + model + ")";
    // Reads a tooltip as rich text and returns the words a user would see. Escaped markup comes
    // back as written, while unescaped tags would vanish and fail the comparison.
    const auto shownAs = [](const QString& tip) { return QTextDocumentFragment::fromHtml(tip).toPlainText(); };
    EXPECT_EQ(badge.text(), "Shop<b>abel");
    EXPECT_EQ(shownAs(badge.toolTip()), "Printing to Shop<b>abel. Click for Printer Setup.");
    EXPECT_EQ(view.firstLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.firstLine()->text(), first);
    EXPECT_EQ(shownAs(Kit::plainToolTip(first)), first) << "the whole line, where it is cut";
}

TEST(PrinterStatusViews, SetupButtonNamesTheChoiceAndNeedsASetupFunction)
{
    Monitor m;
    m.set({{{"Office", ""}}, std::nullopt});
    int opened = 0;
    PrinterStatusView view(m.monitor, [&opened] { ++opened; });
    EXPECT_TRUE(buttonTitled(view, "Printer Setup…"));
    // With two queues and neither chosen nor default, the same button changes its title to offer
    // the choice.
    m.set({{{"Office", ""}, {"Shop", ""}}, std::nullopt});
    QPushButton* choose = buttonTitled(view, "Choose Printer…");
    ASSERT_TRUE(choose);
    choose->click();
    EXPECT_EQ(opened, 1);

    // Built while the first view offers "Choose Printer…", so the button is absent here only
    // because no setup function was given.
    PrinterStatusView plain(m.monitor);
    EXPECT_FALSE(buttonTitled(plain, "Choose Printer…"));
    EXPECT_FALSE(buttonTitled(plain, "Printer Setup…"));
}

TEST(PrinterStatusViews, TheViewIsOneGroupHoldingItsParts)
{
    Monitor m;
    m.set({{{"Office", ""}}, std::nullopt});
    PrinterStatusView view(m.monitor, [] {});
    view.show();
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&view);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    // A screen reader hears the first line as the group's name and the second as its description,
    // so both must match the visible text.
    EXPECT_EQ(group->text(QAccessible::Name), "Connected: Office");
    EXPECT_EQ(group->text(QAccessible::Description), "This computer can print to it. It prints in colour.");
    // Names are gathered before checking, so the test depends on which parts are there and not on
    // their order.
    QStringList children;
    for (int i = 0; i < group->childCount(); ++i)
        children << group->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(children.contains("Connected: Office")) << children.join('|').toStdString();
    EXPECT_TRUE(children.contains("Printer Setup…")) << children.join('|').toStdString();
}

TEST(PrinterStatusViews, TheToolbarBadgeGrowsToShowAShortNameWhole)
{
    Monitor m;
    QMainWindow window;
    auto* bar = window.addToolBar("Printer");
    // The toolbar owns the badge. The window is declared after the monitor and so destroyed first,
    // which keeps the monitor alive as long as the badge refers to it.
    auto* badge = new PrinterBadge(m.monitor, {}, bar);
    bar->addWidget(badge);
    // Takes up the spare width of the bar, so the badge gets about the width it asks for and a
    // hint that is too small shows up.
    auto* spring = new QWidget(bar);
    spring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spring);
    bar->addWidget(new QLabel("Tabs", bar));
    window.resize(900, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Text widths are fractional: a badge exactly as wide as the rounded
    // width would cut the last fraction of a pixel, and the name with it.
    for (const qreal points : {9.0, 9.5, 10.0, 10.5, 11.0, 12.5, 13.0}) {
        QFont font = badge->font();
        font.setPointSizeF(points);
        badge->setFont(font);
        for (const QString name : {"TagsmithPDF", "Office", "Shop_Label", "HP_M110w"}) {
            m.set({{{name, ""}}, std::nullopt});
            // Lets the pending layout work run, so that the width read next belongs to the new
            // name and font.
            QCoreApplication::processEvents();
            // The width left for text once the 22 pixels around it are taken off, capped at 140: a
            // badge 90 wide leaves 68, one 200 wide leaves 140.
            const int room = qMin(140, badge->width() - (4 + 8 + 6 + 4));
            // elidedText() returns the name unchanged only if it fits, so equality means that
            // nothing was cut.
            EXPECT_EQ(badge->fontMetrics().elidedText(name, Qt::ElideMiddle, room), name)
                << name.toStdString() << " at " << points << " pt in " << room << " px";
        }
    }
}
