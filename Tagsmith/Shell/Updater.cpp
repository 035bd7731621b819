/*
 * Joins the update banner's controller to the application and answers a check the user asks for
 * with an alert. The one shared instance takes its feed, key and version from the build. A manual
 * check first goes through m_check, which either lets the controller carry on or reports an
 * outcome that is turned into words here.
 */
#include "Tagsmith/Shell/Updater.h"

#include "Tagsmith/Kit/Style.h"
#include "Core/Text.h"
#include "UpdateBannerKit/Service/UpdateFeed.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

#ifndef TAGSMITH_UPDATE_FEED
// Used only when the build does not define the feed itself.
#define TAGSMITH_UPDATE_FEED ""
#endif
#ifndef TAGSMITH_UPDATE_KEY
#define TAGSMITH_UPDATE_KEY ""
#endif

namespace Tagsmith {

using namespace UpdateBannerKit;

Updater::Updater(UpdaterSetup setup, UpdateBanner& banner, std::unique_ptr<UpdateUserDriver> standard, QObject* parent)
    : QObject(parent)
{
    // These two values are copied out before setup is moved into the controller below; read after
    // the move, they could be gone.
    m_check.probe.ssl = setup.ssl;
    m_check.probe.timeoutMs = setup.timeoutMs;
    alert = [](const QString& title, const QString& detail) {
        if (QWidget* active = QApplication::activeWindow())
            active->raise();
        QMessageBox box(QMessageBox::Information, VodudAde::Text::shownPlain(title, false),
                        VodudAde::Text::shownPlain(detail), QMessageBox::Ok);
        Kit::keepPlain(&box);
        // Blocks until the user closes the box, while events are still handled.
        box.exec();
    };
    m_controller = std::make_unique<UpdateBannerController>(true, banner, std::move(setup), std::move(standard));
}

Updater::~Updater() = default;

Updater& Updater::shared()
{
    // Made on the first call and owned by the application object, which must therefore exist by
    // then. Later calls return the same instance.
    static Updater* updater = new Updater(buildSetup(), UpdateBanner::shared(), nullptr, qApp);
    return *updater;
}

UpdaterSetup Updater::buildSetup()
{
    UpdaterSetup setup;
    setup.feed = QUrl(QStringLiteral(TAGSMITH_UPDATE_FEED));
    setup.publicKey = QStringLiteral(TAGSMITH_UPDATE_KEY);
    // The version is the one prepare() sets, so prepare() must run first. Text that can't be
    // parsed gives a null version number.
    setup.currentVersion = UpdateFeed::parseVersion(QCoreApplication::applicationVersion()).value_or(QVersionNumber());
    return setup;
}

QString Updater::appName()
{
    // Qt falls back from the display name to the application name and from
    // that to the program's file name, so there is always a name to say.
    return bannerAppName();
}

QString Updater::upToDateDetail()
{
    // The three placeholders are filled from the list in order, which is why the name stands in it
    // twice, around the version.
    return bannerText(QStringLiteral("%@ %@ is the newest version. %@ checks for updates on its own and will let you know when "
                                     "there\u2019s a new one."),
        {appName(), QCoreApplication::applicationVersion(), appName()});
}

QString Updater::failedDetail()
{
    return bannerText(QStringLiteral("Check your internet connection and try again. %@ also checks on its own about once a day."),
        {appName()});
}

void Updater::checkForUpdates()
{
    m_check.run(m_controller->updater().feedURL(), [this] { m_controller->checkForUpdates(); },
        [this](ManualUpdateCheck::Alert outcome) {
            // Every outcome other than upToDate is told as a failed check, including any value
            // added to the enum later.
            if (outcome == ManualUpdateCheck::Alert::upToDate)
                alert(bannerText(QStringLiteral("You\u2019re up to date")), upToDateDetail());
            else
                alert(bannerText(QStringLiteral("Couldn\u2019t check for updates")), failedDetail());
        });
}

} // namespace Tagsmith
