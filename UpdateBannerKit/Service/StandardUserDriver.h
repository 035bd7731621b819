#pragma once
// The updater's own windows: asking permission, checking, the offer with
// its notes, progress, the saved archive, "up to date" and errors. One
// window at a time, each marked as an updater window.
#include "UpdateBannerKit/Service/UserDriver.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

#include <QDialog>
class QProgressBar;

namespace UpdateBannerKit {

class StandardUserDriver : public QObject, public UpdateUserDriver {
    Q_OBJECT
public:
    StandardUserDriver(QString appName, QString currentVersion, QObject* parent = nullptr);
    ~StandardUserDriver() override;

    // Opens https release-notes addresses; the desktop's browser by default.
    std::function<void(const QUrl&)> openUrl;
    // The window showing now, if any.
    QDialog* window() const { return m_window; }

    void updateFound(const UpdateItem& item, const UpdateState& state, ReplyFunction reply) override;
    void bringUpdateToFront() override;
    void updateInstallationDismissed() override;
    void askPermission(std::function<void(bool)> reply) override;
    void userCheckStarted(Cancellation cancel) override;
    void releaseNotesLoaded(const QByteArray&) override {}
    void releaseNotesFailed(const QString&) override {}
    void noUpdateFound(const QString& error, Acknowledgement ack) override;
    void updaterFailed(const QString& error, Acknowledgement ack) override;
    void downloadStarted(Cancellation cancel) override;
    void downloadSizeKnown(quint64 expected) override;
    void downloadProgressed(quint64 received) override;
    void extractionStarted() override;
    void extractionProgressed(double progress) override;
    void readyToInstall(const QString& savedPath, ReplyFunction reply) override;
    void installing(bool, Acknowledgement ack) override { ack(); }
    void updateInstalled(bool, Acknowledgement ack) override { ack(); }

private:
    struct Button {
        QString text;
        std::function<void()> action;
        bool isDefault = false;
    };
    // Replaces the window showing with a new one. `onClose` runs when the
    // window is closed without a button.
    QDialog* present(const QString& title, const QString& text, const QList<Button>& buttons,
        std::function<void()> onClose = {}, const QString& notes = {}, bool progress = false);

    QString m_appName;
    QString m_currentVersion;
    QPointer<QDialog> m_window;
    QPointer<QProgressBar> m_progress;
    quint64 m_expected = 0;
};

} // namespace UpdateBannerKit
