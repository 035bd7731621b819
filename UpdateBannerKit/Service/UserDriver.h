#pragma once
// What the updater tells whoever speaks to the user: every step a user
// could see, each as one call. Replies, acknowledgements and cancellations
// are functions the driver calls when the user has answered; a reply that
// is never called ends when the next check starts.
#include "UpdateBannerKit/Service/UpdateFeed.h"

#include <QString>
#include <functional>

namespace UpdateBannerKit {

struct UpdateState {
    bool userInitiated = false;
    // 0 not downloaded, 1 downloaded, 2 installing (never reached here:
    // this build saves the archive and leaves the rest to the user).
    int stage = 0;
};

enum class UpdateReply { skip, install, dismiss };

using ReplyFunction = std::function<void(UpdateReply)>;
using Acknowledgement = std::function<void()>;
using Cancellation = std::function<void()>;

class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;

    virtual void updateFound(const UpdateItem& item, const UpdateState& state, ReplyFunction reply) = 0;
    // Not every driver can bring an update to the front.
    virtual bool canBringUpdateToFront() const { return true; }
    virtual void bringUpdateToFront() = 0;
    virtual void updateInstallationDismissed() = 0;
    // Whether to check on its own; the reply says yes or no.
    virtual void askPermission(std::function<void(bool automatic)> reply) = 0;
    virtual void userCheckStarted(Cancellation cancel) = 0;
    virtual void releaseNotesLoaded(const QByteArray& data) = 0;
    virtual void releaseNotesFailed(const QString& error) = 0;
    virtual void noUpdateFound(const QString& error, Acknowledgement ack) = 0;
    virtual void updaterFailed(const QString& error, Acknowledgement ack) = 0;
    virtual void downloadStarted(Cancellation cancel) = 0;
    virtual void downloadSizeKnown(quint64 expected) = 0;
    virtual void downloadProgressed(quint64 received) = 0;
    virtual void extractionStarted() = 0;
    virtual void extractionProgressed(double progress) = 0;
    // The checked archive is at `savedPath`; replying install opens its folder.
    virtual void readyToInstall(const QString& savedPath, ReplyFunction reply) = 0;
    virtual void installing(bool applicationTerminated, Acknowledgement retryTerminating) = 0;
    virtual void updateInstalled(bool relaunched, Acknowledgement ack) = 0;
};

} // namespace UpdateBannerKit
