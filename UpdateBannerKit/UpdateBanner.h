#pragma once
// The one shared model of the update bar: the offer it shows, who hears
// the user's choice, the host that mounts the bar in a window, the
// launcher count and the spoken notice. Lives on the GUI thread.
#include "UpdateBannerKit/UpdateBannerLogic.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace UpdateBannerKit {

class UpdateBannerHost;

// The count on the application's launcher icon. The desktop cannot tell
// us what others put there, so the badge remembers what was last set.
class LauncherBadge {
public:
    virtual ~LauncherBadge() = default;
    virtual std::optional<QString> current() const = 0;
    virtual void set(const std::optional<QString>& text) = 0;
};

// The launcher count of the desktop's dock or panel, sent as the
// com.canonical.Unity.LauncherEntry signal for our desktop file.
class UnityLauncherBadge : public LauncherBadge {
public:
    explicit UnityLauncherBadge(QString desktopId);
    std::optional<QString> current() const override { return m_text; }
    void set(const std::optional<QString>& text) override;

private:
    QString m_desktopId;
    std::optional<QString> m_text;
};

class UpdateBanner : public QObject {
    Q_OBJECT
public:
    struct Offer {
        QString appName;
        QString version;
        QString currentVersion;
        QString notes;
        std::optional<QUrl> notesURL;
        UpdateBannerStage stage = UpdateBannerStage::notDownloaded;

        bool hasNotes() const { return !notes.isEmpty() || notesURL.has_value(); }
        QList<UpdateBannerAction> actions() const { return UpdateBannerLogic::actions(stage, hasNotes()); }
        bool operator==(const Offer&) const = default;
    };
    using Handler = std::function<void(UpdateBannerChoice)>;

    // `badge` may be null: no launcher count is kept then.
    explicit UpdateBanner(std::unique_ptr<LauncherBadge> badge = nullptr, QObject* parent = nullptr);
    ~UpdateBanner() override;
    static UpdateBanner& shared();

    const std::optional<Offer>& offer() const { return m_offer; }
    // Notifies only when the value changes.
    void setOffer(const std::optional<Offer>& offer);

    bool isEnabled = true;
    bool attachesToWindows = true;
    bool usesDockBadge = true;
    Handler handler;
    std::optional<QRect> lastFrame;
    bool badgeIsOurs = false;
    // Opens release-notes addresses; the desktop's browser by default.
    std::function<void(const QUrl&)> openUrl;

    UpdateBannerHost& host();
    LauncherBadge* badge() const { return m_badge.get(); }
    // The last spoken notice, for whoever wants to check what was said.
    QString lastAnnouncement() const { return m_announcement; }

    void show(const Offer& offer, Handler handler);
    void choose(UpdateBannerChoice choice);
    void setBadge();
    void clearBadge();
    // A sample offer for demonstrations; its choices do nothing.
    void showcase(const QString& version, const QString& notes);

signals:
    void offerChanged();

private:
    std::optional<Offer> m_offer;
    std::unique_ptr<LauncherBadge> m_badge;
    std::unique_ptr<UpdateBannerHost> m_host;
    QString m_announcement;
};

} // namespace UpdateBannerKit
