#pragma once
// Our update service: reads the signed feed, offers the newest release to
// the user driver, and on Install downloads the release archive, checks
// its length and signature and puts it in the Downloads folder. It never
// runs, unpacks or opens what it downloads. Automatic checks ask once,
// then run at most once a day, the first a minute after launch.
#include "UpdateBannerKit/Service/UserDriver.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>
#include <expected>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

namespace UpdateBannerKit {

struct UpdaterSetup {
    QUrl feed;
    QString publicKey; // base64 of the 32-byte Ed25519 key
    QVersionNumber currentVersion;
    QString downloadsFolder; // the user's Downloads folder when empty
    QString cacheFolder;     // the cache's "Updates" folder when empty
    std::optional<QSslConfiguration> ssl;
    int timeoutMs = 15000;
    // A package must arrive at this rate at least, on average: its whole
    // transfer may take timeoutMs plus its length at this rate, no longer.
    qint64 minimumBytesPerSecond = 32 * 1024;
    int firstCheckDelayMs = 60000;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<void(const QUrl&)> openUrl; // the desktop's when empty
    QSettings* settings = nullptr;            // the application's when null
};

class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr double checkInterval = 86400;

    SoftwareUpdater(UpdaterSetup setup, UpdateUserDriver& driver, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    // Checks the build's settings and schedules the automatic checks.
    std::expected<void, QString> start();
    QUrl feedURL() const { return m_setup.feed; }

    // A check the user asked for: every outcome is shown.
    void checkForUpdates();
    // An automatic check, when allowed and due; failures stay quiet.
    void checkInBackground();
    bool isDue() const;

    bool busy() const { return m_busy; }

signals:
    // A check or download has ended, however it ended.
    void idle();

private:
    void runCheck(bool userInitiated);
    void checked(bool userInitiated, const QByteArray& feed, const QByteArray& signature);
    void answer(quint64 session, const UpdateItem& item, UpdateReply reply);
    void download(const UpdateItem& item);
    void downloaded(const UpdateItem& item, const QString& partial, bool ok, bool tooLong, qint64 received);
    // True when the disk of `folder` has `length` bytes free, or can't tell;
    // otherwise the download fails, saying how much is needed and free.
    bool roomFor(qint64 length, const QString& folder);
    // `englishText` is a banner text, its "%@" filled from `values`.
    void fail(bool userInitiated, const QString& englishText, const QStringList& values = {});
    void endOutstandingReply();
    void scheduleNext();
    // Ends the current work, tells the driver, then reports idle unless
    // the driver's answer started new work.
    void settle(const std::function<void()>& tell);
    QSettings& settings();
    QString downloadsFolder() const;
    QString cacheFolder() const;

    UpdaterSetup m_setup;
    UpdateUserDriver& m_driver;
    QNetworkAccessManager* m_network = nullptr;
    std::unique_ptr<QSettings> m_ownSettings;
    std::optional<QByteArray> m_key;
    // Why start() failed: a banner text and the values for its "%@".
    struct StartFailure {
        QString english;
        QStringList values;
    };
    std::optional<StartFailure> m_startFailure;
    bool m_started = false;
    bool m_busy = false;
    quint64 m_session = 0;
    bool m_replyOutstanding = false;
    QPointer<QNetworkReply> m_transfer;
    QTimer m_schedule;
};

} // namespace UpdateBannerKit
