/*
 * Carries an update from the feed to the Downloads folder as a chain of callbacks. A check fetches
 * the feed, then its signature, verifies the one with the other before parsing, and offers a
 * release to the driver. An install reply starts the download, which is verified in the cache
 * folder, moved, and verified again. m_busy spans each of these stretches and settle() ends it,
 * while m_session and m_replyOutstanding tell a current reply from a stale one. start() has to
 * succeed first, because it decodes the key that the later steps use without testing it.
 */
#include "UpdateBannerKit/Service/SoftwareUpdater.h"

#include "Core/Files.h"
#include "UpdateBannerKit/Service/SecureFetch.h"
#include "UpdateBannerKit/Service/Signature.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdateBannerKit {

namespace {

const QString skippedKey = QStringLiteral("updateSkippedVersion");
const QString lastCheckKey = QStringLiteral("updateLastCheck");
const QString automaticKey = QStringLiteral("updateAutomaticChecks");

// A name in the Downloads folder that nothing has yet: "name.tar.gz",
// then "name (2).tar.gz" and so on.
QString freeName(const QString& folder, const QString& fileName)
{
    // The extension stays at the end, ".tar.gz" and the like as one.
    qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype tar = fileName.lastIndexOf(QStringLiteral(".tar."));
    // Only a ".tar." directly before the last extension joins it: "app-1.2.tar.gz" splits into
    // "app-1.2" and ".tar.gz", while "a.tar.b.gz" splits before ".gz".
    if (tar > 0 && tar == fileName.lastIndexOf(u'.', dot - 1))
        dot = tar;
    // A name without a dot, or whose only dot comes first, has no extension: the number goes at
    // its end.
    if (dot <= 0)
        dot = fileName.size();
    const QString stem = fileName.left(dot);
    const QString extension = fileName.mid(dot);
    QString candidate = fileName;
    // This only finds a name that is free now. Should another program take it before the move,
    // link() and O_EXCL in moveInto() and copyInto() refuse to replace it.
    for (int n = 2; QFileInfo::exists(folder + u'/' + candidate); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
    return candidate;
}

// The free bytes of the disk that holds `path`, or of the nearest folder
// above it that is there; none when the system can't tell.
std::optional<qint64> freeBytes(const QString& path)
{
    QDir dir(path);
    while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
    }
    const QStorageInfo disk(dir.absolutePath());
    if (!disk.isValid() || disk.bytesAvailable() < 0)
        return std::nullopt;
    return disk.bytesAvailable();
}

// A path that can't be examined counts as being on another disk, so the caller checks for room
// once more rather than skipping that check.
bool sameDisk(const QString& a, const QString& b)
{
    struct stat first {}, second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev;
}

// Copies `from` to `to`, a new file, and says whether every byte went out
// and the file was closed without a failure; a file cut short is removed.
bool copyInto(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL makes the call fail when the name exists, so the unlink() at the end can only hit a
    // file created here.
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and leaves the copy good; a negative result other than an
        // interrupted call makes it fail.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // write() may take less than it was given: of 65536 bytes it may accept 40000, and the
        // next round sends the other 25536. A result of 0 counts as a failure, so the loop can't
        // spin.
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // The calls stand to the left of `&& ok` so that they run even after a failure; otherwise the
    // descriptor would leak. Both can report a write error that write() itself didn't show.
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    if (!ok)
        ::unlink(QFile::encodeName(to).constData());
    return ok;
}

// Puts the file at `target`, a name nothing has, never over anything there:
// a second name on the same disk, else a copy. False when it isn't there
// whole; the source is removed only when it is.
bool moveInto(const QString& from, const QString& target)
{
    const QByteArray source = QFile::encodeName(from);
    // link() fails when the target exists, where rename() would replace it.
    if (::link(source.constData(), QFile::encodeName(target).constData()) != 0) {
        // Another disk, or one without links: a copy, unless the name was taken.
        if (errno == EEXIST || !copyInto(from, target))
            return false;
    }
    ::unlink(source.constData());
    // The result of unlink() isn't looked at: the target is whole by now, and download() clears a
    // leftover partial file before it starts.
    return true;
}

} // namespace

SoftwareUpdater::SoftwareUpdater(UpdaterSetup setup, UpdateUserDriver& driver, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_driver(driver)
{
    m_network = makeNetworkManager(this);
    // The timer fires once, so each round has to arm it again, which scheduleNext() does.
    m_schedule.setSingleShot(true);
    connect(&m_schedule, &QTimer::timeout, this, &SoftwareUpdater::checkInBackground);
}

// Aborting can run the transfer's callback from here, which settles and may call the driver. It is
// done while the members still exist, and the driver has to outlive this object.
SoftwareUpdater::~SoftwareUpdater()
{
    if (m_transfer)
        m_transfer->abort();
}

QSettings& SoftwareUpdater::settings()
{
    if (m_setup.settings)
        return *m_setup.settings;
    // Created on first use, and only when the setup brought no settings of its own.
    if (!m_ownSettings)
        m_ownSettings = std::make_unique<QSettings>();
    return *m_ownSettings;
}

QString SoftwareUpdater::downloadsFolder() const
{
    if (!m_setup.downloadsFolder.isEmpty())
        return m_setup.downloadsFolder;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QString SoftwareUpdater::cacheFolder() const
{
    if (!m_setup.cacheFolder.isEmpty())
        return m_setup.cacheFolder;
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Updates");
}

std::expected<void, QString> SoftwareUpdater::start()
{
    m_key = Signature::publicKey(m_setup.publicKey);
    // Each fault of the build's settings is named: a feed that is there but
    // wrong is not a feed that is missing.
    const QString feed = m_setup.feed.toDisplayString();
    // The first fault found is the one reported. The empty feed comes first because an empty URL
    // is also an invalid one.
    if (m_setup.feed.isEmpty())
        m_startFailure = StartFailure{QStringLiteral("No update feed is set in this build."), {}};
    else if (!m_setup.feed.isValid() || m_setup.feed.scheme() != u"https" || m_setup.feed.host().isEmpty())
        m_startFailure = StartFailure{QStringLiteral("The update feed \u201C%@\u201D isn\u2019t an https address, so it "
                                                     "isn\u2019t used."),
                                      {feed}};
    else if (!m_key)
        m_startFailure = StartFailure{QStringLiteral("The update key in this build isn\u2019t a valid public key "
                                                     "(32 bytes in base64), so no update can be checked."),
                                      {}};
    else
        m_startFailure.reset();
    // The caller gets the text in English. The untranslated text and its values stay in
    // m_startFailure, so that checkForUpdates() can build the message anew for the user.
    if (m_startFailure)
        return std::unexpected(bannerText(m_startFailure->english, m_startFailure->values, QStringLiteral("en")));
    m_started = true;
    m_schedule.start(m_setup.firstCheckDelayMs);
    return {};
}

bool SoftwareUpdater::isDue() const
{
    // The cast is needed because settings() may create its object on first use. A stamp that is
    // missing or isn't a number makes the check due.
    const QVariant stored = const_cast<SoftwareUpdater*>(this)->settings().value(lastCheckKey);
    if (!stored.isValid())
        return true;
    bool ok = false;
    const double last = stored.toDouble(&ok);
    if (!ok)
        return true;
    const double elapsed = VodudAde::Files::secondsSince2001(m_setup.now()) - last;
    // A stamp in the future (the clock was set back) makes the check due.
    return elapsed >= checkInterval || elapsed < 0;
}

// Arms the timer for the rest of the day since the last automatic check, but for no less than a
// minute and no more than a day. A stamp 80000 s old leaves 6400 s; a missing or overdue one gives
// 60 s; one in the future is cut to 86400 s, whose 86400000 ms fit an int.
void SoftwareUpdater::scheduleNext()
{
    if (!m_started)
        return;
    const QVariant stored = settings().value(lastCheckKey);
    double wait = 0;
    if (stored.isValid())
        wait = stored.toDouble() + checkInterval - VodudAde::Files::secondsSince2001(m_setup.now());
    m_schedule.start(int(std::clamp(wait, 60.0, checkInterval) * 1000));
}

void SoftwareUpdater::endOutstandingReply()
{
    if (!m_replyOutstanding)
        return;
    m_replyOutstanding = false;
    // A new number makes a late reply to the old offer miss in answer(). Both fields change before
    // the driver is told, so a reply sent from inside that call is ignored too.
    ++m_session;
    m_driver.updateInstallationDismissed();
}

void SoftwareUpdater::checkForUpdates()
{
    if (!m_started) {
        // The fallback text covers a check made when start() was never called.
        const StartFailure failure = m_startFailure.value_or(StartFailure{QStringLiteral("No update feed is set in this build."), {}});
        m_driver.updaterFailed(bannerText(failure.english, failure.values), [] {});
        emit idle();
        return;
    }
    if (m_busy)
        return;
    endOutstandingReply();
    // Cancelling aborts whichever request is current, since m_transfer moves on from the feed to
    // its signature. It does nothing once the work has settled.
    m_driver.userCheckStarted([this] {
        if (m_transfer)
            m_transfer->abort();
    });
    runCheck(true);
}

void SoftwareUpdater::checkInBackground()
{
    if (!m_started || m_busy)
        return;
    const QVariant automatic = settings().value(automaticKey);
    // No stored value means that the question hasn't been answered yet. A yes is stored before
    // this method is called again, so the second pass goes on to the due test. The pointer guards
    // against an answer that comes after this object is gone.
    if (!automatic.isValid()) {
        m_driver.askPermission([this, alive = QPointer<SoftwareUpdater>(this)](bool yes) {
            if (!alive)
                return;
            settings().setValue(automaticKey, yes);
            if (yes)
                checkInBackground();
        });
        return;
    }
    // The timer isn't armed again here, so after a no it stays still until other work settles.
    if (!automatic.toBool())
        return;
    if (!isDue()) {
        scheduleNext();
        return;
    }
    endOutstandingReply();
    // Stamped before the request, so a failed check also counts and the next one waits a day
    // instead of a minute. Checks the user asks for leave the stamp alone.
    settings().setValue(lastCheckKey, VodudAde::Files::secondsSince2001(m_setup.now()));
    runCheck(false);
}

void SoftwareUpdater::runCheck(bool userInitiated)
{
    m_busy = true;
    FetchOptions options;
    options.maxBytes = UpdateFeed::maxBytes;
    options.stallTimeoutMs = options.totalTimeoutMs = m_setup.timeoutMs;
    options.ssl = m_setup.ssl;
    options.headers = {{"Accept", "application/json"}};
    m_transfer = secureFetch(*m_network, m_setup.feed, options, [this, userInitiated, options](const FetchResult& feed) {
        // ok() alone isn't enough: a 404 arrives without a failure, and its body would be taken
        // for the feed.
        if (!feed.ok() || feed.status != 200) {
            fail(userInitiated, QStringLiteral("The update information couldn\u2019t be loaded."));
            return;
        }
        QUrl signatureUrl = m_setup.feed;
        // Only the path changes: "/feed.json" becomes "/feed.json.sig", and a query stays as it
        // was.
        signatureUrl.setPath(m_setup.feed.path() + QStringLiteral(".sig"));
        FetchOptions small = options;
        small.maxBytes = 1024;
        small.headers.clear();
        // Copied because `feed` belongs to the first request, which is released before the
        // signature arrives.
        const QByteArray document = feed.body;
        m_transfer = secureFetch(*m_network, signatureUrl, small, [this, userInitiated, document](const FetchResult& sig) {
            if (!sig.ok() || sig.status != 200) {
                fail(userInitiated, QStringLiteral("The update information didn\u2019t pass its check."));
                return;
            }
            checked(userInitiated, document, sig.body);
        });
    });
}

void SoftwareUpdater::checked(bool userInitiated, const QByteArray& document, const QByteArray& signatureText)
{
    // The signature covers the feed's exact bytes, so it is checked on the raw document, before
    // the parser sees any of it.
    const auto signature = QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !Signature::verify(*m_key, document, signature.decoded)) {
        fail(userInitiated, QStringLiteral("The update information didn\u2019t pass its check."));
        return;
    }
    const auto releases = UpdateFeed::parse(document);
    if (!releases) {
        fail(userInitiated, QStringLiteral("The update information couldn\u2019t be loaded."));
        return;
    }
    // A skipped version counts only in automatic checks; a user who asks gets it offered again.
    std::optional<QVersionNumber> skipped;
    if (!userInitiated)
        skipped = UpdateFeed::parseVersion(settings().value(skippedKey).toString());
    const auto item = UpdateFeed::offer(*releases, m_setup.currentVersion, skipped);
    if (!item) {
        settle([this, userInitiated] {
            if (userInitiated)
                m_driver.noUpdateFound(QString(), [] {});
        });
        return;
    }
    // Set before the driver hears of the offer, because it may reply from inside updateFound().
    const quint64 session = ++m_session;
    m_replyOutstanding = true;
    settle([this, userInitiated, session, found = *item] {
        m_driver.updateFound(found, {userInitiated, 0}, [this, alive = QPointer<SoftwareUpdater>(this), session, found](UpdateReply reply) {
            if (alive)
                answer(session, found, reply);
        });
    });
}

// Clearing m_replyOutstanding makes the first reply the one that counts; a second for the same
// offer is dropped.
void SoftwareUpdater::answer(quint64 session, const UpdateItem& item, UpdateReply reply)
{
    // A reply for an offer that a later check has replaced counts for nothing.
    if (session != m_session || !m_replyOutstanding)
        return;
    m_replyOutstanding = false;
    switch (reply) {
    case UpdateReply::skip:
        settings().setValue(skippedKey, item.version.toString());
        break;
    case UpdateReply::dismiss:
        break;
    case UpdateReply::install:
        if (item.package && !m_busy)
            download(item);
        break;
    }
}

void SoftwareUpdater::download(const UpdateItem& item)
{
    // Set before the room checks: when one of them fails, settle() reports idle only if work was
    // under way.
    m_busy = true;
    const QString folder = cacheFolder();
    QDir().mkpath(folder);
    const QString partial = folder + QStringLiteral("/download.part");
    QFile::remove(partial);
    // Nothing is written that a disk can't hold: a package that says it is
    // larger than the free space where it is downloaded, or where it then
    // goes, is refused before a byte arrives.
    const qint64 length = item.package->length;
    // roomFor() has already told the driver and ended the work. The `||` stops at the first
    // refusal, so it is reported once.
    if (!roomFor(length, folder) || !roomFor(length, downloadsFolder()))
        return;
    m_driver.downloadStarted([this] {
        if (m_transfer)
            m_transfer->abort();
    });
    m_driver.downloadSizeKnown(quint64(item.package->length));

    FetchOptions options;
    // The cap is the announced length itself, so one byte more ends the transfer as too large.
    options.maxBytes = item.package->length;
    options.stallTimeoutMs = m_setup.timeoutMs;
    // A package sent a byte at a time would keep the stall timer happy for
    // ever: the whole transfer is bounded by what its length takes at the
    // slowest rate allowed.
    const qint64 rate = std::max<qint64>(1, m_setup.minimumBytesPerSecond);
    // Whole seconds and the remainder are worked out apart, which keeps the milliseconds without
    // multiplying the full length by 1000. For 100000 bytes at 32768 a second that is 3000 + 51
    // ms, so 18051 ms with a timeoutMs of 15000. The cap keeps a huge length within an int.
    options.totalTimeoutMs = int(std::min<qint64>(std::numeric_limits<int>::max(),
                                                  m_setup.timeoutMs + length / rate * 1000 + (length % rate) * 1000 / rate));
    options.ssl = m_setup.ssl;
    options.saveTo = partial;
    options.progress = [this](qint64 received) { m_driver.downloadProgressed(quint64(received)); };
    m_transfer = secureFetch(*m_network, item.package->url, options, [this, item, partial](const FetchResult& result) {
        const bool ok = result.ok() && result.status == 200;
        downloaded(item, partial, ok, result.failure == FetchResult::Failure::tooLarge, result.received);
    });
}

void SoftwareUpdater::downloaded(const UpdateItem& item, const QString& partial, bool ok, bool tooLong, qint64 received)
{
    const QString rejected = QStringLiteral("The download didn\u2019t pass its check and was deleted.");
    if (!ok) {
        QFile::remove(partial);
        // Reported as user-initiated because a download starts only from an install reply.
        fail(true, tooLong ? rejected : QStringLiteral("The update couldn\u2019t be downloaded."));
        return;
    }
    m_driver.extractionStarted();
    // The length is compared first, as it costs nothing; a file cut short fails there without
    // being read.
    if (received != item.package->length || !Signature::verifyFile(*m_key, partial, item.package->signature)) {
        QFile::remove(partial);
        fail(true, rejected);
        return;
    }
    m_driver.extractionProgressed(1.0);

    // The name comes from the URL, so one that isn't a safe single component, or that would be
    // hidden by a leading dot, gives way to one built from the version.
    QString name = QFileInfo(item.package->url.path()).fileName();
    if (!VodudAde::Files::isSafeComponent(name) || name.startsWith(u'.'))
        name = QStringLiteral("Tagsmith-%1").arg(item.version.toString());
    const QString folder = downloadsFolder();
    QDir().mkpath(folder);
    // A folder on another disk takes a copy: it needs the room again, and
    // what arrives there is checked as the download was before it is said
    // to be saved.
    if (!sameDisk(partial, folder) && !roomFor(item.package->length, folder)) {
        // roomFor() has reported the failure already; only the file is left to clear.
        QFile::remove(partial);
        return;
    }
    const QString target = folder + u'/' + freeName(folder, name);
    if (!moveInto(partial, target)
        || QFileInfo(target).size() != item.package->length
        || !Signature::verifyFile(*m_key, target, item.package->signature)) {
        // When moveInto() fails, it leaves the partial file in place, and the target may be a file
        // that someone else put there. So the target is deleted only once the partial file is
        // gone.
        if (!QFileInfo::exists(partial))
            QFile::remove(target); // the only copy left, and not the update
        QFile::remove(partial);
        fail(true, QStringLiteral("The update couldn\u2019t be put in your Downloads folder."));
        return;
    }
    settle([this, target, folder] {
        m_driver.readyToInstall(target, [this, alive = QPointer<SoftwareUpdater>(this), folder](UpdateReply reply) {
            if (!alive || reply != UpdateReply::install)
                return;
            // Install opens the folder that holds the file, not the file itself.
            const QUrl url = QUrl::fromLocalFile(folder);
            if (m_setup.openUrl)
                m_setup.openUrl(url);
            else
                QDesktopServices::openUrl(url);
        });
    });
}

bool SoftwareUpdater::roomFor(qint64 length, const QString& folder)
{
    const auto free = freeBytes(folder);
    if (!free || *free >= length)
        return true;
    // The need is rounded up and the free space down, so the message can't show two equal numbers:
    // 10500000 bytes needed and 10400000 free read as 11 MB and 9 MB.
    fail(true, QStringLiteral("There isn\u2019t enough free space for the update: it needs %@ MB, and %@ MB are free."),
         {QString::number((length + (1 << 20) - 1) >> 20), QString::number(*free >> 20)});
    return false;
}

// A failed automatic check tells the driver nothing, but still settles, so that the next one is
// scheduled.
void SoftwareUpdater::fail(bool userInitiated, const QString& englishText, const QStringList& values)
{
    settle([this, userInitiated, englishText, values] {
        if (userInitiated)
            m_driver.updaterFailed(bannerText(englishText, values), [] {});
    });
}

// The busy flag and the transfer are cleared before `tell`, because the driver may answer from
// inside it and start a download that sets both again. Clearing them afterwards would lose that
// download, and idle is held back while it runs.
void SoftwareUpdater::settle(const std::function<void()>& tell)
{
    const bool wasBusy = m_busy;
    m_busy = false;
    m_transfer = nullptr;
    scheduleNext();
    tell();
    if (wasBusy && !m_busy)
        emit idle();
}

} // namespace UpdateBannerKit
