#pragma once
// Connects the update service to the bar. The controller owns the service
// and the user driver; the driver shows an automatic offer in the bar when
// a window can carry it and hands everything else to the service's own
// windows, which it centres over the bar's window after an Install.
#include "UpdateBannerKit/Service/SoftwareUpdater.h"
#include "UpdateBannerKit/Service/UserDriver.h"
#include "UpdateBannerKit/UpdateBanner.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

namespace UpdateBannerKit {

class UpdateBannerUserDriver : public QObject, public UpdateUserDriver {
    Q_OBJECT
public:
    UpdateBannerUserDriver(std::unique_ptr<UpdateUserDriver> standard, UpdateBanner& banner, QString currentVersion);
    ~UpdateBannerUserDriver() override;

    UpdateUserDriver& standard() const { return *m_standard; }
    std::optional<QRect> installFrame() const { return m_installFrame; }
    bool holdsOffer() const { return m_held.has_value(); }

    // The offer the bar shows for an update.
    UpdateBanner::Offer offer(const UpdateItem& item, const UpdateState& state) const;

    void updateFound(const UpdateItem& item, const UpdateState& state, ReplyFunction reply) override;
    void bringUpdateToFront() override;
    void updateInstallationDismissed() override;
    void askPermission(std::function<void(bool)> reply) override { m_standard->askPermission(std::move(reply)); }
    void userCheckStarted(Cancellation cancel) override { m_standard->userCheckStarted(std::move(cancel)); }
    void releaseNotesLoaded(const QByteArray& data) override { m_standard->releaseNotesLoaded(data); }
    void releaseNotesFailed(const QString& error) override { m_standard->releaseNotesFailed(error); }
    void noUpdateFound(const QString& error, Acknowledgement ack) override { m_standard->noUpdateFound(error, std::move(ack)); }
    void updaterFailed(const QString& error, Acknowledgement ack) override { m_standard->updaterFailed(error, std::move(ack)); }
    void downloadStarted(Cancellation cancel) override;
    void downloadSizeKnown(quint64 expected) override { m_standard->downloadSizeKnown(expected); }
    void downloadProgressed(quint64 received) override { m_standard->downloadProgressed(received); }
    void extractionStarted() override;
    void extractionProgressed(double progress) override { m_standard->extractionProgressed(progress); }
    void readyToInstall(const QString& savedPath, ReplyFunction reply) override;
    void installing(bool terminated, Acknowledgement retry) override { m_standard->installing(terminated, std::move(retry)); }
    void updateInstalled(bool relaunched, Acknowledgement ack) override { m_standard->updateInstalled(relaunched, std::move(ack)); }

private:
    struct Held {
        UpdateItem item;
        UpdateState state;
        ReplyFunction reply;
    };
    void chosen(UpdateBannerChoice choice);
    void recentre();

    std::unique_ptr<UpdateUserDriver> m_standard;
    UpdateBanner& m_banner;
    QString m_currentVersion;
    std::optional<QRect> m_installFrame;
    std::optional<Held> m_held;
};

class UpdateBannerController : public QObject {
    Q_OBJECT
public:
    // `standard` is the service's own driver; a StandardUserDriver when null.
    UpdateBannerController(bool startingUpdater, UpdateBanner& banner, UpdaterSetup setup,
        std::unique_ptr<UpdateUserDriver> standard = nullptr, QObject* parent = nullptr);
    ~UpdateBannerController() override;

    SoftwareUpdater& updater() const { return *m_updater; }
    UpdateBannerUserDriver& userDriver() const { return *m_userDriver; }

    void startUpdater();
    // A check the user asked for.
    void checkForUpdates();

private:
    std::unique_ptr<UpdateBannerUserDriver> m_userDriver;
    std::unique_ptr<SoftwareUpdater> m_updater;
};

} // namespace UpdateBannerKit
