/*
 * Builds the catalogue's widgets from a fixed feed of six apps and checks them from the outside:
 * the rows found by object name, their accessible texts, the links their clicks would open and the
 * footer below. The feed travels as a shipped copy through a loader without network into a list,
 * and from there into the view. Symbols and opened links are recorded instead of being drawn from
 * the system or sent to the desktop. The smaller parts, such as tints, campaign sources and the
 * footer button, are checked on their own at the end.
 */
#include "MoreAppsKit/MoreAppsViews.h"
#include "Printing.h"

#include "Core/Files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace MoreAppsKit;

namespace {

const MoreAppsHosts hosts{"corvane.example", "apps.store.example", "pay.example"};

QByteArray sixApps()
{
    auto app = [](QString id, QString name, QString symbol, QString tint, QString url) {
        return QJsonObject{{"id", id}, {"name", name}, {"detail", "Detail of " + name}, {"symbol", symbol}, {"tint", tint}, {"url", url}};
    };
    const QJsonArray apps = {
        app("tagsmith", "Tagsmith", "tag", "orange", "https://corvane.example/tagsmith"),
        app("shelfwise", "Shelfwise", "books", "teal", "https://apps.store.example/app/shelfwise/id1"),
        app("inkwell", "<b>Inkwell</b>", "pencil", "purple", "https://corvane.example/inkwell"),
        app("parcel", "Parcel Post", "shippingbox", "brown", "https://shop.pay.example/parcel"),
        app("mystery", "Mystery", "no.such.symbol", "red", "https://corvane.example/mystery"),
        app("ledger", "Ledger", "book", "green", "https://www.corvane.example/ledger"),
    };
    return QJsonDocument(QJsonObject{{"schema", 1}, {"apps", apps}}).toJson();
}

// Stands in for the application's pictures and notes which symbols were asked for. Copies of
// `symbols` still write to this object's list, so it has to outlive the views made with them.
struct Fixture {
    QTemporaryDir dir;
    QStringList drawn;
    MoreAppsSymbols symbols{
        [this](const QString& s, int size, const QColor&, qreal) {
            drawn << s;
            QPixmap p(size, size);
            p.fill(Qt::white);
            return p;
        },
        [](const QString& s) { return s != QLatin1String("no.such.symbol"); },
    };
    // No feeds and a transport that answers at once with nothing, so the shipped copy is the sole
    // source and no test waits for a network.
    MoreAppsLoader loader()
    {
        const QByteArray shipped = sixApps();
        return MoreAppsLoader({}, dir.filePath("cache"), [shipped] { return shipped; }, [] { return QDateTime::currentDateTimeUtc(); },
            [](const MoreAppsRequest&, auto done) { done(std::nullopt); }, hosts);
    }
};

} // namespace

TEST(MoreAppsListView, RowsLabelsAndLinks)
{
    Fixture f;
    MoreAppsList::lastShown().reset();
    MoreAppsList list(MoreAppsConfig::make("tagsmith", std::nullopt, true, QStringLiteral("tagsmith"), false), f.loader(), false);
    MoreAppsListView view(&list, f.symbols);
    QList<QUrl> opened;
    // Takes the place of the desktop's opener, so the clicks below are recorded and no browser
    // starts.
    view.openUrl = [&](const QUrl& url) { opened << url; };
    const auto rows = view.rows();
    ASSERT_EQ(rows.size(), 6) << "five apps (not this one) and See all";

    struct Case { const char* id; QString label; };
    const Case cases[] = {
        {"shelfwise", "Opens Shelfwise in the App Store"},
        {"inkwell", "Opens <b>Inkwell</b> on corvane.example"},
        {"parcel", "Opens Parcel Post in your browser"},
        {"ledger", "Opens Ledger on corvane.example"},
    };
    for (const auto& c : cases) {
        auto* row = view.findChild<MoreAppsRow*>(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->accessibleName(), c.label) << c.id;
        EXPECT_TRUE(row->accessibleDescription().startsWith("Detail of ")) << c.id;
    }
    // A label left to detect the format itself would show this name in bold and hide the tags.
    auto* name = view.findChild<MoreAppsRow*>("inkwell")->findChild<QLabel*>("name");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>Inkwell</b>"));
    // The pictures are requested while the rows are built, so the names are recorded although the
    // view was never shown.
    EXPECT_TRUE(f.drawn.contains("app.fill")) << "an unknown symbol draws the generic app";
    EXPECT_FALSE(f.drawn.contains("no.such.symbol"));

    view.findChild<MoreAppsRow*>("inkwell")->click();
    view.findChild<MoreAppsRow*>("shelfwise")->click();
    view.findChild<MoreAppsRow*>("seeAll")->click();
    // The maker's link carries the campaign values, the store link stays bare, and "See all" adds
    // utm_content=all to tell it apart from a row.
    EXPECT_EQ(opened, (QList<QUrl>{
                          QUrl("https://corvane.example/inkwell?utm_source=tagsmith&utm_medium=mac-app&utm_campaign=more-apps"),
                          QUrl("https://apps.store.example/app/shelfwise/id1"),
                          QUrl("https://corvane.example/mac?utm_source=tagsmith&utm_medium=mac-app&utm_campaign=more-apps&utm_content=all"),
                      }));
    EXPECT_EQ(view.footerText(), QStringLiteral("App Store apps open in the App Store; the others open on corvane.example."));

    // Sold through the store, the list keeps store links alone: one of the six, with a footer to
    // match.
    MoreAppsList storeOnly(MoreAppsConfig::make("tagsmith", std::nullopt, false, std::nullopt, false), f.loader(), false);
    MoreAppsListView sold(&storeOnly, f.symbols);
    ASSERT_EQ(sold.rows().size(), 1);
    EXPECT_EQ(sold.rows().first()->objectName(), QStringLiteral("shelfwise")) << "no See-all row when sold through the store";
    EXPECT_EQ(sold.footerText(), QStringLiteral("Each one opens in the App Store."));
}

TEST(MoreAppsViews, TintsSeeAllSourcesAndFooter)
{
    EXPECT_EQ(tintColor("red"), QColor(255, 59, 48));
    EXPECT_EQ(tintColor("Red"), tintColor("blue"));
    EXPECT_EQ(tintColor("chartreuse"), tintColor("blue"));
    struct Case { QString source; QString carried; };
    // The source must be a slug of 1 to 60 characters. Sixty letters are carried as they are; 61,
    // an empty text, a space, a capital or a leading hyphen give "mac-app".
    const Case cases[] = {
        {"tagsmith", "tagsmith"}, {"two words", "mac-app"}, {"Tagsmith", "mac-app"}, {"-tagsmith", "mac-app"},
        {"", "mac-app"}, {QString(61, u'a'), "mac-app"}, {QString(60, u'a'), QString(60, u'a')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QUrlQuery(seeAllURL(c.source, hosts)).queryItemValue("utm_source"), c.carried) << c.source.toStdString();

    int opened = 0;
    MoreAppsFooter footer(QStringLiteral("Tagsmith"), [&] { ++opened; });
    EXPECT_EQ(footer.findChild<QLabel*>("caption")->text(), QStringLiteral("Tagsmith is made by Corvane, who also make other small apps."));
    footer.findChild<QPushButton*>("open")->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(moreAppsText(QStringLiteral("More Apps"), {}, QStringLiteral("es")), QStringLiteral("Más apps"));
}
