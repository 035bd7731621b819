#pragma once
// Tagsmith's one entry to updates: made just after the main window shows,
// it starts the update service's daily checks, and answers Help's "Check
// for Updates…" with a HEAD request to the feed before letting the service
// check: a feed that is gone means this is the newest version, one that
// cannot be reached means the check failed.
#include "UpdateBannerKit/Service/FeedProbe.h"
#include "UpdateBannerKit/UpdateBannerController.h"

#include <QObject>
#include <functional>
#include <memory>

namespace Tagsmith {

class Updater : public QObject {
    Q_OBJECT
public:
    Updater(UpdateBannerKit::UpdaterSetup setup, UpdateBannerKit::UpdateBanner& banner,
        std::unique_ptr<UpdateBannerKit::UpdateUserDriver> standard = nullptr, QObject* parent = nullptr);
    ~Updater() override;

    // The one updater, made on first use with this build's feed and key.
    static Updater& shared();
    // The settings of this build: its feed address and public key (both
    // empty unless the build sets them), the running version.
    static UpdateBannerKit::UpdaterSetup buildSetup();

    UpdateBannerKit::UpdateBannerController& controller() const { return *m_controller; }
    bool checking() const { return m_check.checking(); }
    void checkForUpdates();

    // Shows an informational alert; a message box by default.
    std::function<void(const QString& title, const QString& detail)> alert;

    // The application's name and version as the alerts say them.
    static QString appName();
    static QString upToDateDetail();
    static QString failedDetail();

private:
    std::unique_ptr<UpdateBannerKit::UpdateBannerController> m_controller;
    UpdateBannerKit::ManualUpdateCheck m_check;
};

} // namespace Tagsmith
