/*
 * Decides whether an update is offered in the bar or in the standard driver's windows, and joins
 * the updater, that driver and the banner. For the bar, the item and its reply are held until the
 * user chooses; the choice comes back through the banner's handler to chosen(), which answers or
 * passes both on to the standard driver. After an install choice, the windows of the following
 * steps are centred on the window that held the bar. The controller builds these parts and starts
 * the updater.
 */
#include "UpdateBannerKit/UpdateBannerController.h"

#include "UpdateBannerKit/Service/StandardUserDriver.h"
#include "UpdateBannerKit/UpdateBannerHost.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include <QDebug>

namespace UpdateBannerKit {

UpdateBannerUserDriver::UpdateBannerUserDriver(std::unique_ptr<UpdateUserDriver> standard, UpdateBanner& banner, QString currentVersion)
    : m_standard(std::move(standard)), m_banner(banner), m_currentVersion(std::move(currentVersion))
{
}

UpdateBannerUserDriver::~UpdateBannerUserDriver() = default;

UpdateBanner::Offer UpdateBannerUserDriver::offer(const UpdateItem& item, const UpdateState& state) const
{
    UpdateBanner::Offer offer;
    offer.appName = bannerAppName();
    offer.version = item.displayVersion;
    offer.currentVersion = m_currentVersion;
    offer.notes = UpdateBannerLogic::notesText(item.notes, item.notesFormat);
    // The feed keeps only https addresses for notes.
    offer.notesURL = item.notesURL ? item.notesURL : item.fullNotesURL;
    // A stage other than 1 or 2 counts as not downloaded.
    offer.stage = state.stage == 1 ? UpdateBannerStage::downloaded
        : state.stage == 2         ? UpdateBannerStage::installing
                                   : UpdateBannerStage::notDownloaded;
    return offer;
}

void UpdateBannerUserDriver::updateFound(const UpdateItem& item, const UpdateState& state, ReplyFunction reply)
{
    // A banner that does not attach to windows needs none, so it counts as having one.
    const bool hasWindow = m_banner.attachesToWindows ? UpdateBannerHost::bestWindow() != nullptr : true;
    const auto route = UpdateBannerLogic::route(state.userInitiated, item.critical, item.informationOnly, m_banner.isEnabled, hasWindow);
    if (route == UpdateBannerRoute::standard) {
        // The launcher count is set here because banner.show(), which otherwise does it, is not
        // called on this route. A check the user asked for opens its answer directly and needs no
        // count.
        if (!state.userInitiated)
            m_banner.setBadge();
        m_standard->updateFound(item, state, std::move(reply));
        return;
    }
    // An earlier held offer is dropped; its reply ends at the next check.
    m_held = Held{item, state, std::move(reply)};
    // The banner is held by reference and may outlive this driver, so the handler checks a
    // QPointer before calling back. m_held must be filled before this, since chosen() ignores a
    // choice when nothing is held.
    m_banner.show(offer(item, state), [alive = QPointer<UpdateBannerUserDriver>(this)](UpdateBannerChoice choice) {
        if (alive)
            alive->chosen(choice);
    });
}

void UpdateBannerUserDriver::chosen(UpdateBannerChoice choice)
{
    if (!m_held)
        return;
    // Moved out and reset before replying: the reply may bring a new updateFound(), and a reset
    // afterwards would throw away the offer it holds.
    Held held = std::move(*m_held);
    m_held.reset();
    switch (choice) {
    case UpdateBannerChoice::install:
        // choose() has just recorded this frame. The other choices clear it, so windows that do
        // not follow from the bar are not moved.
        m_installFrame = m_banner.lastFrame;
        held.reply(UpdateReply::install);
        break;
    case UpdateBannerChoice::later:
        m_installFrame.reset();
        held.reply(UpdateReply::dismiss);
        break;
    case UpdateBannerChoice::skip:
        m_installFrame.reset();
        held.reply(UpdateReply::skip);
        break;
    case UpdateBannerChoice::showFullWindow:
        m_installFrame.reset();
        // The reply goes along unanswered; the full window now answers it.
        m_standard->updateFound(held.item, held.state, std::move(held.reply));
        if (m_standard->canBringUpdateToFront())
            m_standard->bringUpdateToFront();
        break;
    }
}

void UpdateBannerUserDriver::bringUpdateToFront()
{
    // Going through choose() takes the bar down first and comes back to chosen(), which opens the
    // full window.
    if (m_held)
        m_banner.choose(UpdateBannerChoice::showFullWindow);
    else if (m_standard->canBringUpdateToFront())
        m_standard->bringUpdateToFront();
}

void UpdateBannerUserDriver::updateInstallationDismissed()
{
    if (m_held) {
        // The held reply is dropped without being called. The banner is cleared by hand because
        // choose() would run the handler and report a choice nobody made.
        m_held.reset();
        m_banner.setOffer(std::nullopt);
        m_banner.handler = nullptr;
        m_banner.host().tearDown();
        m_banner.clearBadge();
    }
    m_installFrame.reset();
    // Needed when nothing is held too, because updateFound() also sets the count on the standard
    // route.
    m_banner.clearBadge();
    m_standard->updateInstallationDismissed();
}

// Does nothing unless the install choice was made in the bar. The frame is kept between steps, so
// the download, checking and saved windows are all centred on the same place.
void UpdateBannerUserDriver::recentre()
{
    if (m_installFrame)
        UpdateBannerHost::centreWindows(QRectF(*m_installFrame));
}

void UpdateBannerUserDriver::downloadStarted(Cancellation cancel)
{
    m_standard->downloadStarted(std::move(cancel));
    // Comes after the standard driver's call, as its window has to exist before it can be centred.
    recentre();
}

void UpdateBannerUserDriver::extractionStarted()
{
    m_standard->extractionStarted();
    recentre();
}

void UpdateBannerUserDriver::readyToInstall(const QString& savedPath, ReplyFunction reply)
{
    m_standard->readyToInstall(savedPath, std::move(reply));
    recentre();
}

UpdateBannerController::UpdateBannerController(bool startingUpdater, UpdateBanner& banner, UpdaterSetup setup,
    std::unique_ptr<UpdateUserDriver> standard, QObject* parent)
    : QObject(parent)
{
    // Read before setup is moved into the updater below.
    const QString current = setup.currentVersion.toString();
    if (!standard)
        standard = std::make_unique<StandardUserDriver>(bannerAppName(), current);
    // Built before the updater, which is given a reference to it.
    m_userDriver = std::make_unique<UpdateBannerUserDriver>(std::move(standard), banner, current);
    m_updater = std::make_unique<SoftwareUpdater>(std::move(setup), *m_userDriver);
    if (startingUpdater)
        startUpdater();
}

UpdateBannerController::~UpdateBannerController()
{
    // The updater goes first, while the driver it was given still exists, whatever the order of
    // the members.
    m_updater.reset();
}

void UpdateBannerController::startUpdater()
{
    // A failed start is only logged; the controller stays usable and startUpdater() can be called
    // again.
    if (const auto started = m_updater->start(); !started)
        qWarning().noquote() << QStringLiteral("UpdateBannerController: the updater failed to start: %1").arg(started.error());
}

void UpdateBannerController::checkForUpdates()
{
    m_updater->checkForUpdates();
}

} // namespace UpdateBannerKit
